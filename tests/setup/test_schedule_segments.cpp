// Schedules of a series with two and three segments, evaluated by the level heads of every data
// set of the run, against the polyline through the schedule's points computed here; and level
// tables of one, two and three blocks read from the deck.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "deck.h"
#include "setup/run_control.h"
#include "setup/stages.h"

namespace {

using settest::f72;
using settest::ints;

// A deck read in-process, up to the data-set loop.
struct Read {
    nbtest::TempFolder folder;
    std::unique_ptr<nb::Tables> t = std::make_unique<nb::Tables>();
    std::unique_ptr<nb::setup::SetupState> s = std::make_unique<nb::setup::SetupState>();
    nb::RunFiles f;
    explicit Read(const std::vector<std::string>& deck) {
        folder.write("data.in", nbtest::text(deck));
        f.folder = folder.path();
        nb::setup::start_run(*t, f);
        nb::setup::begin_case(*t, *s);
        nb::setup::read_molecule_description(*t, *s, f);
    }
    // Data set d built: its level heads evaluate the schedules.
    void build(int d) {
        t->cases.data_set_index = d;
        nb::setup::build_data_set(*t, *s, f);
    }
};

// The schedule of one parameter: values at data set 0 and at each breakpoint.
struct Schedule {
    int level;
    int k;  // parameter 1 to 18
    std::vector<double> values;
    std::vector<int> breakpoints;

    // The polyline through (0, V1), (B1, V2), ... at data set d, in double precision.
    double at(int d) const {
        int before = 0;
        for (std::size_t j = 0; j < breakpoints.size(); ++j) {
            if (d <= breakpoints[j]) {
                const double slope = (values[j + 1] - values[j]) / (breakpoints[j] - before);
                return values[j] + (d - before) * slope;
            }
            before = breakpoints[j];
        }
        ADD_FAILURE() << "data set " << d << " beyond the schedule";
        return 0;
    }
};

// Records of a series of `levels` empty levels (no strands) with the given schedules.
std::vector<std::string> series_deck(int levels, int data_sets, const std::vector<Schedule>& schedules) {
    auto deck = settest::head(0, 1, 2, 0);
    deck.push_back(ints(4, {levels, data_sets, 0}));
    deck.push_back(ints(3, {0}));
    deck.push_back(ints(3, {0}));
    for (int i = 1; i <= levels; ++i) {
        std::string flags(18, '0');
        for (const Schedule& sc : schedules)
            if (sc.level == i) flags[static_cast<std::size_t>(sc.k - 1)] = '1';
        deck.push_back(flags);
        for (int k = 1; k <= 18; ++k)
            for (const Schedule& sc : schedules) {
                if (sc.level != i || sc.k != k) continue;
                std::string v;
                for (std::size_t j = 0; j < 11; ++j) v += f72({j < sc.values.size() ? sc.values[j] : 0.0});
                deck.push_back(v);
                std::string b = "break  ";
                for (std::size_t j = 0; j < 10; ++j) b += ints(7, {j < sc.breakpoints.size() ? sc.breakpoints[j] : 0});
                deck.push_back(b);
            }
    }
    return deck;
}

// Two and three segments on several parameters and levels: every data set from 1 to the last,
// so each breakpoint, the data set after it and the last data set are all evaluated, and the
// segment a parameter finds never depends on the parameter evaluated before it.
TEST(ScheduleSegments, TwoAndThreeSegmentsAtEveryDataSet) {
    constexpr int data_sets = 10;
    const std::vector<Schedule> schedules = {
        {1, 1, {3.40, 3.60, 3.00}, {4, 10}},                // rise: two segments
        {1, 2, {30.00, 36.00, 33.00, 39.00}, {3, 7, 10}},   // twist: three segments
        {1, 3, {0.00, 1.00}, {10}},                         // shift_a: one segment
        {2, 5, {-2.00, 4.00, 1.00, 7.00, 50.00}, {2, 5, 10, 12}},  // rot_x: a fourth segment never reached
        {2, 18, {0.50, -0.50, 0.25}, {6, 10}},             // base_shift_x of strand 2
        {2, 1, {3.10, 3.70}, {10}},
    };
    Read r(series_deck(2, data_sets, schedules));
    for (int d = 1; d <= data_sets; ++d) {
        r.build(d);
        for (const Schedule& sc : schedules)
            EXPECT_NEAR(r.s->levels.at(sc.level, sc.k), sc.at(d), 1e-4)
                << "data set " << d << ", level " << sc.level << ", parameter " << sc.k;
        // Parameters without a schedule are 0.
        EXPECT_EQ(r.s->levels.at(1, 4), 0.0f);
        EXPECT_EQ(r.s->levels.at(2, 2), 0.0f);
    }
}

// A level table of n levels in whole blocks of 25: per block the line of column 1, then of
// column 2, each with 25 fields; then the level records, which must be read from the first line
// after the table.
class LevelTableBlocks : public ::testing::TestWithParam<int> {};

TEST_P(LevelTableBlocks, EveryLevelTakesItsPositionsAndRecords) {
    const int n = GetParam();
    auto deck = settest::head(2, 1, 2, 0);
    deck.push_back(std::string(static_cast<std::size_t>(n), 'G'));
    deck.push_back(std::string(static_cast<std::size_t>(n), 'C'));
    deck.push_back(ints(4, {n, 1, 0}));
    const int blocks = (n + 24) / 25;
    // Column 1 takes strand 1 from its first base, column 2 strand 2 from its last.
    const auto position = [n](int level, int column) {
        if (level > n) return 0;
        return column == 1 ? level : 2 * n + 1 - level;
    };
    for (int k = 1; k <= blocks; ++k)
        for (int c = 1; c <= 2; ++c) {
            std::string line;
            for (int level = 25 * k - 24; level <= 25 * k; ++level) line += ints(3, {position(level, c)});
            deck.push_back(line);
        }
    for (int i = 1; i <= n; ++i) {
        settest::Level l;
        l.rise = 3.0 + 0.01 * i;
        settest::add_level(deck, l);
    }
    deck.push_back("a line after the last level record");
    Read r(deck);
    ASSERT_EQ(r.s->level_count, n);
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(r.t->strands.strand_sequence_position[i][1], position(i, 1)) << "level " << i;
        EXPECT_EQ(r.t->strands.strand_sequence_position[i][2], position(i, 2)) << "level " << i;
        EXPECT_NEAR(r.s->levels.at(i, 1), 3.0 + 0.01 * i, 1e-5) << "level " << i;
    }
    EXPECT_EQ(r.f.deck.require("deck"), "a line after the last level record");
}

INSTANTIATE_TEST_SUITE_P(Counts, LevelTableBlocks, ::testing::Values(25, 26, 50, 75));

}  // namespace
