// Refusals of the level loop, found after every level record has been read, name the deck line
// of the record that holds the refused field: the axis-change record of the level, its helix
// record (axis mode), or the level-table line of its strand column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck.h"

namespace {

using settest::f72;
using settest::ints;
using settest::Level;

// Two strands of two bases each (positions 1-2 and 3-4) on the level-table lines given (lines 6
// and 7); level 1 on line 8 (helix record line 9), level 2 from line 12 (helix record line 13).
std::vector<std::string> two_levels(int axis_option, const Level& second, const std::string& column1,
                                    const std::string& column2) {
    auto deck = settest::head(2, axis_option, 0, 0);
    for (const char* l : {"GG", "CC"}) deck.push_back(l);
    deck.push_back(ints(4, {2, 1, 0}));
    deck.push_back(column1);
    deck.push_back(column2);
    Level first;
    first.axis_mode = 0;
    settest::add_level(deck, first);
    settest::add_level(deck, second);
    return deck;
}

Level own_axis(int mode = 0, int change = 0) {
    Level l;
    l.rise = 3.38;
    l.twist = 36.0;
    l.axis_mode = mode;
    l.axis_change = change;
    return l;
}

// Level 2 changes the axis on line 17, based on level 5 of a two-level molecule.
std::vector<std::string> reference_not_built() {
    auto deck = two_levels(0, own_axis(0, 1), ints(3, {1, 2}), ints(3, {4, 3}));
    deck.push_back("axis change");
    deck.push_back(f72({0, 0, 0, 0, 0, 0}) + ints(4, {5}));
    return deck;
}

// Three strands in four level-table columns (lines 7 to 10): two pyrimidines paired in columns 1
// and 2, a purine in column 4.
std::vector<std::string> fourth_strand_purine() {
    auto deck = settest::head(3, 1, 0, 1);
    for (const char* l : {"C", "T", "G"}) deck.push_back(l);
    deck.push_back(ints(4, {1, 1, 0}));
    for (int position : {1, 2, 0, 3}) deck.push_back(ints(3, {position}));
    settest::add_level(deck, own_axis(1));
    return deck;
}

// 26 levels in two blocks of the level table (lines 6 and 7, then 8 and 9): the first residue
// stands at level 26 of column 1, on line 8.
std::vector<std::string> first_residue_in_second_block() {
    auto deck = settest::head(2, 0, 0, 0);
    deck.push_back(std::string(26, 'G'));
    deck.push_back(std::string(26, 'C'));
    deck.push_back(ints(4, {26, 1, 0}));
    std::string column1, column2;
    for (int level = 1; level <= 25; ++level) {
        column1 += ints(3, {level + 1});
        column2 += ints(3, {53 - level});
    }
    deck.push_back(column1);
    deck.push_back(column2);
    deck.push_back(ints(3, {1}));
    deck.push_back(ints(3, {27}));
    for (int level = 1; level <= 26; ++level) settest::add_level(deck, own_axis());
    return deck;
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> deck;
    const char* condition;  // part of the diagnostic
    int line;               // deck line named
};

std::vector<RefusalCase> refusal_cases() {
    return {
        {"axis_reference_not_built", reference_not_built(), "refers to level 5, not built in this data set", 17},
        {"axis_mode_3", two_levels(2, own_axis(3), ints(3, {1, 2}), ints(3, {4, 3})), "axis mode 3 at level 2",
         13},
        {"first_residue_at_level_2_column_2", two_levels(0, own_axis(), ints(3, {2, 3}), ints(3, {4, 1})),
         "first residue must stand at level 1 when axis frames are tracked (residue at level 2)", 7},
        {"first_residue_in_second_block", first_residue_in_second_block(), "(residue at level 26)", 8},
        {"fourth_strand_without_its_ring_kind", fourth_strand_purine(),
         "purine in strand column 4 at level 1 follows no purine", 10},
    };
}

class RefusalLine : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalLine, NamesTheRecordOfTheRefusedField) {
    const RefusalCase& rc = GetParam();
    nbtest::TempFolder folder;
    folder.write("data.in", nbtest::text(rc.deck));
    auto r = nbtest::run_program(folder.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(rc.condition), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(": data.in:" + std::to_string(rc.line) + "\n"), std::string::npos) << r.err;
    EXPECT_FALSE(folder.exists("data.pdb"));
}

INSTANTIATE_TEST_SUITE_P(Decks, RefusalLine, ::testing::ValuesIn(refusal_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
