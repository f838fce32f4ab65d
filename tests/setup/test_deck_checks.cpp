// Molecule descriptions outside the design end the run with a diagnostic naming the deck line;
// the sequence lines and the level table as they are read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck.h"
#include "toolkit/templates.h"

namespace {

using settest::f72;
using settest::ints;

// The deck is taken by value, so one const head can start many decks: the copy grows and the head
// stays as it was.
std::vector<std::string> with(std::vector<std::string> deck, const std::vector<std::string>& more) {
    deck.insert(deck.end(), more.begin(), more.end());
    return deck;
}

// One data set, a level of zero parameters on a continuous axis.
std::vector<std::string> level_records() {
    // Four deck lines: a title, the six helix values with axis mode 1 and no axis change, then one
    // base record for each of two strands. The triplex decks below pick these lines by index, so
    // their number and order matter.
    return {"level", f72({0, 0, 0, 0, 0, 0}) + ints(2, {1, 0}), f72({0, 0, 0, 0, 0, 0}), f72({0, 0, 0, 0, 0, 0})};
}

struct BadDeck {
    const char* name;
    std::vector<std::string> deck;
    const char* condition;  // part of the diagnostic
    int line;               // deck line named
};

// Adding or dropping a line in one of these decks shifts the line number expected of it, so the
// two must be changed together.
std::vector<BadDeck> bad_decks() {
    const auto two = settest::head(2, 1, 0, 0);     // two strands, two level-table columns
    const auto paired = settest::head(2, 1, 0, 2);  // automatic pairing
    const auto four = settest::head(3, 1, 0, 1);    // four level-table columns
    const auto none = settest::head(0, 1, 2, 0);    // no strands
    // In these series the line after a level's schedule flags holds its axis sets, five columns
    // each: a number of four columns and a letter.
    const auto none_axes = settest::head(0, 2, 2, 0);
    // One digit for each schedule flag. The deck with a bad flag writes its own line, where the 2
    // in column 4 is reported as parameter 4.
    const std::string zeros18(18, '0');
    const std::string empty_table = ints(3, {0});
    return {
        {"unknown_code", with(two, {"ACXG"}), "'X' in column 3", 3},
        {"tab_in_sequence", with(two, {"AC\tG"}), "is not a base code", 3},
        {"no_end_mark", with(two, {std::string(76, 'A')}), "no end mark", 3},
        {"too_many_bases", with(two, {std::string(75, 'A') + "*", std::string(75, 'A') + "*",
                                      std::string(75, 'A') + "*", std::string(75, 'A') + "*",
                                      std::string(75, 'A') + "*", std::string(75, 'A') + "*",
                                      std::string(75, 'A') + "*", std::string(75, 'A') + "*",
                                      std::string(75, 'A') + "*", std::string(75, 'A') + "*",
                                      std::string(75, 'A') + "*", std::string(75, 'A') + "*",
                                      std::string(75, 'A') + "*", std::string(75, 'A') + "*"}),
         "ResidueTable residues", 16},
        {"sequences_end_early", with(two, {"ACG"}), "ends early", 4},
        {"table_entry_too_high", with(two, {"AC", "GT", ints(4, {2, 1, 0}), ints(3, {1, 5}), ints(3, {4, 3})}),
         "names sequence position 5", 6},
        {"table_entry_negative", with(two, {"AC", "GT", ints(4, {2, 1, 0}), ints(3, {1, 2}), ints(3, {4, -3})}),
         "names sequence position -3", 7},
        {"pairing_counts", with(paired, {"AAA", "TT", ints(4, {3, 1, 0})}), "two strands of 3 bases", 5},
        {"data_sets_over_999", with(none, {ints(4, {1, 1000, 0})}), "data sets", 3},
        {"negative_level_count", with(none, {ints(4, {-1, 1, 0})}), "negative", 3},
        {"series_over_99_levels", with(none, {ints(4, {100, 2, 0})}), "levels of a series", 3},
        {"table_over_975_levels", with(none, {ints(4, {976, 1, 0})}), "level count 976", 3},
        {"third_strand_in_series",
         with(four, {"A", "T", "T", ints(4, {1, 2, 0}), ints(3, {1}), ints(3, {2}), ints(3, {3}), ints(3, {0})}),
         "third-strand base at level 1 in a series", 9},
        {"schedule_flag_2", with(none, {ints(4, {1, 2, 0}), empty_table, empty_table, "000200000000000000"}),
         "schedule flag 2 of parameter 4", 6},
        {"no_last_segment",
         with(none, {ints(4, {1, 20, 0}), empty_table, empty_table, "100000000000000000",
                     f72({0, 10, 20}), "       " + ints(7, {10, 19})}),
         "no breakpoint at the last data set 20", 8},
        {"axis_ranges_start_at_0",
         with(none_axes, {ints(4, {1, 8, 0}), empty_table, empty_table, zeros18, "   0l"}), "start at data set 0", 7},
        {"axis_set_at_level_1",
         with(none_axes, {ints(4, {1, 8, 0}), empty_table, empty_table, zeros18, "   1l  -5g"}), "level 1", 7},
        {"axis_range_beyond_tables",
         with(none_axes, {ints(4, {1, 8, 0}), empty_table, empty_table, zeros18, "   1l5000g"}),
         "starts at data set 5000", 7},
        {"eleven_axis_sets",
         with(none_axes, {ints(4, {2, 20, 0}), empty_table, empty_table, zeros18, "   1l", zeros18,
                          "  -1g  -2g  -3g  -4g  -5g  -6g  -7g  -8g  -9g -10g -11g", "", "", "", "", "", "", "",
                          "", "", ""}),
         "axis sets per level", 9},
        {"axis_reference_beyond_tables",
         with(none, {ints(4, {1, 1, 0}), empty_table, empty_table, "level",
                     f72({0, 0, 0, 0, 0, 0}) + ints(2, {1, 1}), f72({0}), f72({0}), "skipped",
                     f72({0, 0, 0, 0, 0, 0}) + ints(4, {1000})}),
         "refers to level 1000", 11},
        {"triplex_partner_3",
         with(four, {"A", "T", "T", ints(4, {1, 1, 0}), ints(3, {1}), ints(3, {2}), ints(3, {3}), ints(3, {0}),
                     level_records()[0], level_records()[1], level_records()[2], level_records()[3],
                     "   " + ints(2, {3, 0, 0})}),
         "partner 3", 15},
        {"triplex_partner_empty",
         with(four, {"A", "T", "T", ints(4, {1, 1, 0}), ints(3, {1}), ints(3, {0}), ints(3, {3}), ints(3, {0}),
                     level_records()[0], level_records()[1], level_records()[2], level_records()[3],
                     "   " + ints(2, {2, 0, 0})}),
         "holds no base", 15},
    };
}

class DeckCheck : public ::testing::TestWithParam<BadDeck> {};

// Goes through the complete program rather than settest::Built, so the exit status and the absence
// of a model file are checked along with the message.
TEST_P(DeckCheck, EndsTheRunNamingTheLine) {
    const BadDeck& bd = GetParam();
    nbtest::TempFolder folder;
    folder.write("data.in", nbtest::text(bd.deck));
    auto r = nbtest::run_program(folder.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(bd.condition), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("data.in:" + std::to_string(bd.line) + "\n"), std::string::npos) << r.err;
    EXPECT_FALSE(folder.exists("data.pdb"));
}

// The name becomes part of the test name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Decks, DeckCheck, ::testing::ValuesIn(bad_decks()),
                         [](const auto& info) { return std::string(info.param.name); });

struct SequenceCase {
    const char* name;
    std::vector<std::string> lines;  // the sequence lines of two strands
    int bases1, bases2;
    // Strands follow one another without a gap, so strand 2 starts at position bases1 + 1.
    std::string codes;  // the codes at positions 1 onward
};

class SequenceLines : public ::testing::TestWithParam<SequenceCase> {};

// Strands end at a blank and go on after "*"; every line read is echoed as 76 columns.
TEST_P(SequenceLines, GiveStrandsPositionsAndRows) {
    const SequenceCase& sc = GetParam();
    auto deck = settest::head(2, 1, 2, 0);
    deck.insert(deck.end(), sc.lines.begin(), sc.lines.end());
    // No levels and one data set: the two table lines are still needed, but no level records
    // follow them.
    deck.push_back(ints(4, {0, 1, 0}));
    deck.push_back(ints(3, {0}));
    deck.push_back(ints(3, {0}));
    nbtest::TempFolder folder;
    settest::Built b(folder, deck);
    const nb::Tables& t = *b.t;
    EXPECT_EQ(t.strands.strand_base_count[1], sc.bases1);
    EXPECT_EQ(t.strands.strand_base_count[2], sc.bases2);
    const int n = static_cast<int>(sc.codes.size());
    EXPECT_EQ(t.residues.residue_count, n);
    // Model rows count from 1 and residues follow each other without gaps, so each first row is
    // the previous last row plus 1.
    int next_row = 1;
    for (int p = 1; p <= n; ++p) {
        EXPECT_EQ(t.strands.sequence_codes[static_cast<std::size_t>(p)], sc.codes[static_cast<std::size_t>(p - 1)]);
        EXPECT_EQ(t.residues.residue_first_atom[p], next_row) << p;
        const int count = nb::find_base_code(sc.codes[static_cast<std::size_t>(p - 1)])->atoms_with_hydrogens;
        EXPECT_EQ(t.residues.residue_last_atom[p], next_row + count - 1) << p;
        for (int i = next_row; i < next_row + count; ++i) EXPECT_EQ(t.atoms.atom_residue_number[i], p);
        next_row += count;
    }
    EXPECT_EQ(t.cases.fixed_atom_count, next_row - 1);
    // The listing is still open for writing inside Built; closing it puts its whole text in the
    // file before that is read.
    b.f.listing.close();
    auto listing = folder.lines("data.add");
    // Two listing lines come before the echoes. Stopping here keeps the index 2 + k below within
    // the listing.
    ASSERT_GE(listing.size(), 2 + sc.lines.size());
    for (std::size_t k = 0; k < sc.lines.size(); ++k) {
        std::string echo = sc.lines[k];
        echo.resize(76, ' ');
        EXPECT_EQ(listing[2 + k], echo);
    }
}

// "GA*" and "TC" make one strand of 4 bases, a lone "*" adds none and reads on, and a leading
// blank gives a strand of 0. With 75 bases, column 76 is the blank that ends the strand.
INSTANTIATE_TEST_SUITE_P(
    Strands, SequenceLines,
    ::testing::Values(SequenceCase{"four_codes", {"GATC", "CA"}, 4, 2, "GATCCA"},
                      SequenceCase{"continued", {"GA*", "TC", "CA"}, 4, 2, "GATCCA"},
                      SequenceCase{"blank_first", {" GATC", "CA"}, 0, 2, "CA"},
                      SequenceCase{"star_first", {"*", "GATC", "CA"}, 4, 2, "GATCCA"},
                      SequenceCase{"three_and_five", {"ACG  ignored", "TTaGg"}, 3, 5, "ACGTTaGg"},
                      SequenceCase{"seventy_five", {std::string(75, 'C'), "G"}, 75, 1, std::string(75, 'C') + "G"}),
    [](const auto& info) { return std::string(info.param.name); });

// 30 levels and two columns: column 1 levels 1-25, column 2 levels 1-25, then the same for 26-50.
TEST(LevelTable, IsReadInBlocksOf25) {
    auto deck = settest::head(2, 1, 2, 0);
    deck.push_back(std::string(30, 'A'));
    deck.push_back(std::string(30, 'T'));
    deck.push_back(ints(4, {30, 1, 0}));
    // One table line of 25 three-column entries counting up or down from a start; a value outside
    // the 60 sequence positions would become 0.
    auto block = [](int from, int step) {
        std::string s;
        for (int n = 0; n < 25; ++n) s += ints(3, {from + step * n > 0 && from + step * n <= 60 ? from + step * n : 0});
        return s;
    };
    deck.push_back(block(1, 1));    // column 1, levels 1-25
    deck.push_back(block(60, -1));  // column 2, levels 1-25
    deck.push_back(block(26, 1));   // column 1, levels 26-50 (beyond 30 stored as read)
    // Runs from 35 down to 11, going on from the 36 that ends the first block of column 2. Level
    // 30 is its fifth entry, 31, which is 61 - 30.
    deck.push_back(block(35, -1));  // column 2, levels 26-50
    for (int i = 0; i < 30; ++i)
        for (const auto& l : level_records()) deck.push_back(l);
    nbtest::TempFolder folder;
    settest::Built b(folder, deck);
    const auto& pos = b.t->strands.strand_sequence_position;
    for (int level = 1; level <= 30; ++level) {
        EXPECT_EQ(pos[level][1], level);
        EXPECT_EQ(pos[level][2], 61 - level);
    }
    // Entries past the 30 levels in use are kept too: level 31 is the sixth entry of its block, 26
    // + 5, and level 50 the last of column 2, 35 - 24.
    EXPECT_EQ(pos[31][1], 31);
    EXPECT_EQ(pos[50][2], 11);
}

TEST(LevelTable, AutomaticPairingIsAntiparallel) {
    // Pairing 2 takes the level table from the strand lengths, so the level records follow the
    // counts line directly.
    auto deck = settest::head(2, 1, 2, 2);
    deck.push_back(std::string(10, 'G'));
    deck.push_back(std::string(10, 'C'));
    deck.push_back(ints(4, {10, 1, 0}));
    for (int i = 0; i < 10; ++i)
        for (const auto& l : level_records()) deck.push_back(l);
    nbtest::TempFolder folder;
    settest::Built b(folder, deck);
    for (int level = 1; level <= 10; ++level) {
        EXPECT_EQ(b.t->strands.strand_sequence_position[level][1], level);
        // Strand 2 holds positions 11 to 20 and is run through backwards: level 1 pairs 1 with 20,
        // level 10 pairs 10 with 11.
        EXPECT_EQ(b.t->strands.strand_sequence_position[level][2], 21 - level);
    }
    EXPECT_EQ(b.s->strand_column_count, 2);
}

}  // namespace
