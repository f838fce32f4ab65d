// Level records as the listing shows them: field conventions of the deck, the schedules of a
// series and the axis ranges with their summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "deck.h"
#include "setup/levels.h"

namespace {

using settest::f72;
using settest::ints;

// A deck of no strands and `levels` empty levels: the records are read and listed, no base is built.
std::vector<std::string> empty_levels_deck(int axis_option, int levels, int data_sets, int format = 0) {
    auto deck = settest::head(0, axis_option, 2, 0, format);
    deck.push_back(ints(4, {levels, data_sets, 0}));
    for (int k = 0; k < (levels + 24) / 25; ++k) {
        deck.push_back(ints(3, {0}));
        deck.push_back(ints(3, {0}));
    }
    return deck;
}

// The four lines listed for `level` in data set `d`.
std::vector<std::string> level_lines(const std::vector<std::string>& listing, int d, int level) {
    const std::string head = "Data for Structure:" + ints(4, {d});
    for (std::size_t i = 0; i < listing.size(); ++i) {
        if (listing[i] != head) continue;
        EXPECT_EQ(listing[i - 1], "") << "the data-set line follows an empty line";
        for (std::size_t j = i + 1; j + 3 < listing.size(); ++j)
            if (listing[j] == ints(4, {level}))
                return {listing[j], listing[j + 1], listing[j + 2], listing[j + 3]};
    }
    ADD_FAILURE() << "no lines of level " << level << " in data set " << d;
    return {"", "", "", ""};
}

std::vector<std::string> run_listing(const std::vector<std::string>& deck) {
    nbtest::TempFolder folder;
    folder.write("data.in", nbtest::text(deck));
    auto r = nbtest::run_program(folder.path());
    EXPECT_EQ(r.status, 0) << r.err;
    return folder.lines("data.add");
}

struct HelixCase {
    const char* name;
    int format;
    std::string record;
};

class HelixRecord : public ::testing::TestWithParam<HelixCase> {};

// Implied decimals, touching fields, blanks inside a field and the 12-column format all give
// the same parameters, listed in the one 7-column layout.
TEST_P(HelixRecord, ListsTheSameParameters) {
    const HelixCase& hc = GetParam();
    auto deck = empty_levels_deck(1, 1, 1, hc.format);
    deck.push_back("skipped line: 1.0 2.0 3.0");
    deck.push_back(hc.record);
    if (hc.format == 0) {
        deck.push_back("    100    -50   1250    010   0.01  -9.99");
        deck.push_back(f72({0, 0, 0, 0, 0, 0}));
    } else {
        deck.push_back("   1.0000000  -0.5000000  12.5000000   0.1000000   0.0100000  -9.9900000");
        deck.push_back("");
    }
    auto listing = run_listing(deck);
    auto lines = level_lines(listing, 1, 1);
    EXPECT_EQ(lines[1], "   3.38  36.00   0.50  -0.25   1.00   2.00 1 0");
    EXPECT_EQ(lines[2], "   1.00  -0.50  12.50   0.10   0.01  -9.99");
    EXPECT_EQ(lines[3], "   0.00   0.00   0.00   0.00   0.00   0.00");
}

INSTANTIATE_TEST_SUITE_P(
    Fields, HelixRecord,
    ::testing::Values(
        HelixCase{"explicit", 0, "   3.38  36.00   0.50  -0.25   1.00   2.00 1 0"},
        HelixCase{"implied", 0, "    338   3600     50    -25    100    200 1 0"},
        HelixCase{"touching", 0, "3.3800036.00000.50000-0.25001.000002.00000 1 0"},
        HelixCase{"blanks", 0, std::string("  3 .38") + "  3 600" + "   0.5 " + "   -.25" + "     1." + "     2." + " 1 0"},
        HelixCase{"twelve", 1, "   3.3812345  36.0000000   0.5000000  -0.2500000   1.0000000   2.0000000 1 0"}),
    [](const auto& info) { return std::string(info.param.name); });

// The axis-change record follows the level's records, after its own skipped line.
TEST(AxisChangeRecord, IsReadAfterALineOfItsOwn) {
    auto deck = empty_levels_deck(1, 2, 1);
    for (int level = 1; level <= 2; ++level) {
        deck.push_back("skipped");
        deck.push_back(f72({3.38, 36, 0, 0, 0, 0}) + ints(2, {1, level == 1 ? 1 : 0}));
        deck.push_back(f72({0, 0, 0, 0, 0, 0}));
        deck.push_back(f72({0, 0, 0, 0, 0, 0}));
        if (level == 1) {
            deck.push_back("skipped before the axis change");
            deck.push_back(f72({0.5, 1.5, 0.25, -0.25, 2, -2}) + ints(4, {7}));
        }
    }
    nbtest::TempFolder folder;
    settest::Built b(folder, deck);
    const auto& p = b.s->levels;
    EXPECT_EQ(p.axis_change_flag[1], 1);
    EXPECT_FLOAT_EQ(p.axis_delta_rise[1], 0.5f);
    EXPECT_FLOAT_EQ(p.axis_delta_twist[1], 1.5f);
    EXPECT_FLOAT_EQ(p.axis_delta_shift_a[1], 0.25f);
    EXPECT_FLOAT_EQ(p.axis_delta_shift_b[1], -0.25f);
    EXPECT_FLOAT_EQ(p.axis_delta_rot_x[1], 2.0f);
    EXPECT_FLOAT_EQ(p.axis_delta_rot_y[1], -2.0f);
    EXPECT_EQ(p.axis_reference_level[1], 7);
    EXPECT_EQ(p.axis_change_flag[2], 0);
    EXPECT_FLOAT_EQ(p.at(2, 1), 3.38f);
}

// A level with an axis change and a third-strand base reads the axis change (after its skipped
// line) before the third-strand record.
TEST(AxisChangeRecord, ComesBeforeTheThirdStrandRecord) {
    auto deck = settest::head(3, 2, 2, 1);
    for (const char* strand : {"A", "T", "T"}) deck.push_back(strand);
    deck.push_back(ints(4, {1, 1, 0}));
    for (int c = 1; c <= 4; ++c) deck.push_back(ints(3, {c <= 3 ? c : 0}));
    deck.push_back("skipped");
    deck.push_back(f72({3.38, 36, 0, 0, 0, 0}) + ints(2, {0, 1}));
    deck.push_back(f72({0, 0, 0, 0, 0, 0}));
    deck.push_back(f72({0, 0, 0, 0, 0, 0}));
    deck.push_back("skipped before the axis change");
    deck.push_back(f72({0.5, 1.5, 0.25, -0.25, 2, -2}) + ints(4, {0}));
    deck.push_back("   " + ints(2, {1, 0, 1}) + "  3.5" + f72({120, 240}));
    nbtest::TempFolder folder;
    settest::Built b(folder, deck);
    const auto& p = b.s->levels;
    EXPECT_FLOAT_EQ(p.axis_delta_twist[1], 1.5f);
    EXPECT_EQ(p.triplex_partner[1], 1);
    EXPECT_EQ(p.triplex_mode[1], 1);
    EXPECT_FLOAT_EQ(p.triplex_distance[1], 3.5f);
    EXPECT_FLOAT_EQ(p.triplex_angle_1[1], 120.0f);
    EXPECT_FLOAT_EQ(p.triplex_angle_2[1], 240.0f);
}

// Axis options 0 and 1 give every level their own value, whatever its record says; option 2
// takes the record's.
TEST(AxisOption, OverridesTheAxisModeOfTheRecord) {
    for (int option : {0, 1, 2}) {
        auto deck = empty_levels_deck(option, 2, 1);
        for (int level = 1; level <= 2; ++level) {
            deck.push_back("skipped");
            deck.push_back(f72({3.38, 36, 0, 0, 0, 0}) + ints(2, {level == 1 ? 1 : 0, 0}));
            deck.push_back(f72({0, 0, 0, 0, 0, 0}));
            deck.push_back(f72({0, 0, 0, 0, 0, 0}));
        }
        nbtest::TempFolder folder;
        settest::Built b(folder, deck);
        const auto& p = b.s->levels;
        EXPECT_EQ(p.axis_mode[1], option == 2 ? 1 : option) << option;
        EXPECT_EQ(p.axis_mode[2], option == 2 ? 0 : option) << option;
    }
}

// With a parameter format other than 0 and 1 a level reads only its skipped line.
TEST(ParameterFormat, OtherValuesReadOnlyTheSkippedLine) {
    auto deck = empty_levels_deck(1, 2, 1, 3);
    deck.push_back("skipped at level 1");
    deck.push_back("skipped at level 2");
    nbtest::TempFolder folder;
    folder.write("data.in", nbtest::text(deck));
    auto r = nbtest::run_program(folder.path());
    EXPECT_EQ(r.status, 0) << r.err;
    deck.pop_back();
    nbtest::TempFolder short_folder;
    short_folder.write("data.in", nbtest::text(deck));
    EXPECT_EQ(nbtest::run_program(short_folder.path()).status, 1);
}

std::string schedule_values(std::initializer_list<double> v) {
    std::vector<double> all(v);
    all.resize(11, 0.0);
    std::string s;
    for (double x : all) s += f72({x});
    return s;
}

std::string schedule_breaks(std::initializer_list<int> b) {
    std::string s = "ignored";
    for (int x : b) s += ints(7, {x});
    return s;
}

// Values 0, 10, 20 at breakpoints 10 and 20 in a series of 20: data set 1 is already one step
// along; the third segment of breakpoints 10, 20, 30 is never used.
TEST(Schedule, FollowsTheSlopeOfItsSegment) {
    auto deck = empty_levels_deck(1, 1, 20);
    deck.push_back("110000000000000000");
    deck.push_back(schedule_values({0, 10, 20}));
    deck.push_back(schedule_breaks({10, 20}));
    deck.push_back(schedule_values({5, 15, 25, 1000}));
    deck.push_back(schedule_breaks({10, 20, 30}));
    auto listing = run_listing(deck);
    struct Expect {
        int d;
        const char* line;
    };
    for (const Expect& e : {Expect{1, "   1.00   6.00"}, Expect{5, "   5.00  10.00"}, Expect{10, "  10.00  15.00"},
                            Expect{15, "  15.00  20.00"}, Expect{20, "  20.00  25.00"}}) {
        auto lines = level_lines(listing, e.d, 1);
        // Parameters that do not vary take 0.0.
        EXPECT_EQ(lines[1], std::string(e.line) + f72({0, 0, 0, 0}) + ints(2, {1, 0})) << "data set " << e.d;
        EXPECT_EQ(lines[2], f72({0, 0, 0, 0, 0, 0}));
    }

    nbtest::TempFolder folder;
    settest::Built b(folder, deck);
    EXPECT_EQ(b.s->schedule.schedule_last_segment[1][1], 2);
    EXPECT_EQ(b.s->schedule.schedule_last_segment[1][2], 2);
    EXPECT_EQ(b.s->schedule.schedule_last_segment[1][3], 0);
}

// Ranges (1, l), (5, g) over 8 data sets; a range without a kind keeps the last kind; a range
// opening an axis set in the record of level 3 changes the axis of level 2.
TEST(AxisRanges, SetModesAndAxisSetsPerDataSet) {
    auto deck = empty_levels_deck(2, 3, 8);
    deck.push_back(std::string(18, '0'));
    deck.push_back("   1l   5g");
    deck.push_back(std::string(18, '0'));
    deck.push_back("   1");
    deck.push_back(std::string(18, '0'));
    deck.push_back("   1l  -5g");
    deck.push_back(f72({0.5, -0.5, 1.0, 2.0}));
    auto listing = run_listing(deck);

    const std::vector<std::string> summary = {"axis change summary:", "  1  00001111", "  2  11111111",
                                              "  3  00001111"};
    auto at = std::find(listing.begin(), listing.end(), summary[0]);
    ASSERT_NE(at, listing.end());
    EXPECT_EQ(std::vector<std::string>(at, at + 4), summary);
    EXPECT_LT(at - listing.begin(), std::find(listing.begin(), listing.end(), "") - listing.begin())
        << "the summary comes before the first data set";

    for (int d = 1; d <= 8; ++d) {
        const std::string zeros = f72({0, 0, 0, 0, 0, 0});
        EXPECT_EQ(level_lines(listing, d, 1)[1], zeros + ints(2, {d >= 5 ? 1 : 0, 0}));
        EXPECT_EQ(level_lines(listing, d, 2)[1], zeros + ints(2, {1, d >= 5 ? 1 : 0}));
        EXPECT_EQ(level_lines(listing, d, 3)[1], zeros + ints(2, {d >= 5 ? 1 : 0, 0}));
    }

    nbtest::TempFolder folder;
    settest::Built b(folder, deck);
    b.t->cases.data_set_index = 6;
    nb::setup::level_head(*b.t, *b.s, b.f, 2);
    const auto& p = b.s->levels;
    EXPECT_EQ(p.axis_change_flag[2], 1);
    EXPECT_FLOAT_EQ(p.axis_delta_shift_a[2], 0.5f);
    EXPECT_FLOAT_EQ(p.axis_delta_shift_b[2], -0.5f);
    EXPECT_FLOAT_EQ(p.axis_delta_rot_x[2], 1.0f);
    EXPECT_FLOAT_EQ(p.axis_delta_rot_y[2], 2.0f);
    EXPECT_FLOAT_EQ(p.axis_delta_rise[2], 0.0f);
    EXPECT_FLOAT_EQ(p.axis_delta_twist[2], 0.0f);
    EXPECT_EQ(p.axis_reference_level[2], 0);
}

// More than 500 data sets continue the summary line, the layout taken again from its start.
TEST(AxisRanges, SummaryGoesOnAfter500DataSets) {
    auto deck = empty_levels_deck(2, 1, 503);
    deck.push_back(std::string(18, '0'));
    deck.push_back("   1g 502l");
    auto listing = run_listing(deck);
    auto at = std::find(listing.begin(), listing.end(), "axis change summary:");
    ASSERT_NE(at, listing.end());
    EXPECT_EQ(at[1], "  1  " + std::string(500, '1'));
    EXPECT_EQ(at[2], "  1  00");
}

}  // namespace
