// Tract gap filling: the walk of the gap bases around every counting tract, the known solutions it
// follows, the gap search with its cap and widening, the commit and its "(intcon)" solutions, the
// recalculation and the end of a tract, on a placed duplex and a coarse library around the B form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gap_fixture.h"
#include "search/gap_search.h"

namespace {

using namespace gaptest;

// Strand 1 of an eight-base duplex: bases 1 to 8.
const char* const strand_one = "GCATGCAT";
const char* const strand_two = "ATGCATGC";

// A tract of standard-form bases 1 to 3 whose walk follows known solutions.
void standard_start(Fixture& x) {
    for (int b = 1; b <= 3; ++b) x.standard_b(b, b == 1 ? 0 : 1);
    x.tract(1, 1, 1, 3, {1, 1, 1});
}

TEST(GapFilling, ATractOverTheWholeStrandGivesTheConsoleLineAloneAndTheStrandIsClosed) {
    Fixture x(strand_one, strand_two);
    for (int b = 1; b <= 8; ++b) x.standard_b(b, b == 1 ? 0 : 1);
    x.tract(1, 1, 1, 8, std::vector<int>(8, 1));
    x.s.tracts.tract_active[1] = 1;
    const std::vector<std::string> before = x.listing();
    x.fill(1, 1, 8, 1);
    EXPECT_EQ(x.listing(), before);
    EXPECT_EQ(x.console.str(), " repeat            1\n");
    EXPECT_EQ(x.s.tracts.tract_active[1], 0);
    EXPECT_EQ(x.s.tracts.tracts_before_strand, 1);
}

TEST(GapFilling, PreparationCountsTheConnectionSolutionsOfTheStrandsOwnFormThreeBasesAlsoWithoutACountingTract) {
    Fixture x(strand_one, strand_two);
    SearchState& s = x.s;
    s.tracts.tracts_before_strand = 2;
    s.tracts.repeat_tract_count[2] = 3;
    x.tract(2, 3, 10, 11, {1, 1});  // two bases: shorter than the counting length 3
    s.tracts.tract_active[3] = 1;
    for (int b : {4, 12}) {
        s.bases.base_backbone_form[b] = 3;
        s.bases.known_solution_total[b] = 7;
        s.solutions.solution_count[b] = 5;
    }
    s.tracts.tract_connection(3, 3) = 1;
    s.tracts.tract_connection(3, 0) = 2;
    x.fill(2, 9, 16, 0);
    EXPECT_EQ(s.solutions.solution_count[4], 5);  // a base of strand 1 keeps what strand 1 set
    EXPECT_EQ(s.solutions.solution_count[12], 7);
    EXPECT_EQ(s.tracts.tract_connection(3, 3), 0);
    EXPECT_EQ(s.tracts.tract_connection(3, 0), 0);
    EXPECT_EQ(s.tracts.tract_active[3], 0);
    EXPECT_EQ(s.tracts.tracts_before_strand, 3);
    EXPECT_EQ(x.console.str(), "");
}

TEST(GapFilling, KnownSolutionsAreFollowedBaseByBaseToAConnectionWithoutAnySearch) {
    Fixture x(strand_one, strand_two);
    standard_start(x);
    // Base 4 continues the anchor solution with its second solution, base 5 that one with its
    // third; tract 2 starts at base 6 with a solution that continues solution 3 of base 5.
    x.b_like(4, 1, 7, 1.0f);
    x.b_like(4, 2, 1, 2.0f);
    x.b_like(5, 1, 1, 1.0f);
    x.b_like(5, 2, 1, 1.5f);
    x.b_like(5, 3, 2, 3.0f);
    x.b_like(6, 1, 3, 4.0f);
    for (int b = 7; b <= 8; ++b) x.b_like(b, 1, 1, 1.0f);
    x.tract(1, 2, 6, 8, {1, 1, 1});
    x.own_file(5);
    const std::vector<std::string> start_of_file = x.file_lines(5);
    x.fill(1, 1, 8, 1);
    const std::vector<std::string> want = {
        "Base   3:  End of Repeat Tract    1:  -1 -1      -1",
        "Base   4:  Known Solutions:        1",
        "Base   5:  Known Solutions:        1",
        "Base   6:  Start of Repeat Tract  2:1167  8      78",
        "RTs 1- 2:  Connected (Known)       3(  5)    1(  6)",
    };
    EXPECT_EQ(x.listing_from("Base   3"), want);
    EXPECT_EQ(x.console.str(), " repeat            1\n                    3\n                    4\n                    5\n"
                               " repeat            2\n");
    EXPECT_EQ(x.count(4), 2);
    EXPECT_EQ(x.count(5), 3);
    EXPECT_EQ(x.s.tracts.tract_connection(1, 2), 1);
    EXPECT_EQ(x.s.tracts.tract_connection(2, 0), 1);
    EXPECT_EQ(x.s.gap_filling.best_join_solution[2], 3);
    // The first join into tract 2 retags record 3 of base 5 with the partner.
    const std::vector<std::string> file = x.file_lines(5);
    ASSERT_EQ(file.size(), 4u);
    EXPECT_EQ(file[0], start_of_file[0]);
    EXPECT_EQ(file[3], start_of_file[3].substr(0, 48) + "(repcon)    1");
}

TEST(GapFilling, AStartSolutionWithAPreviousSolutionIsConnectedAlreadyAndTheEndCaseFollows) {
    Fixture x(strand_one, strand_two);
    standard_start(x);
    // Tract 2 starts inside tract 1 at base 3, its start solution continues solution 1 of base 2.
    x.b_like(3, 2, 1, 0.5f);
    for (int b = 4; b <= 8; ++b) x.b_like(b, 1, b == 4 ? 2 : 1, 1.0f);
    x.tract(1, 2, 3, 5, {2, 1, 1});
    for (int b = 3; b <= 8; ++b) x.own_file(b);
    x.fill(1, 1, 8, 1);
    const std::vector<std::string> l = x.listing_from("Base   3");
    // Tract 1's walk follows nothing (no solution of base 4 continues its anchor) and searches;
    // tract 2's lines come after it.
    std::vector<std::string> tract2;
    bool on = false;
    for (const auto& s : l) {
        if (s.find("Initial Repeat Tract") != std::string::npos) on = true;
        if (on) tract2.push_back(s);
    }
    ASSERT_GE(tract2.size(), 3u);
    EXPECT_EQ(tract2[0], "Base   3:  Initial Repeat Tract  2:1167  8      78");
    EXPECT_EQ(tract2[1], "           Connected to Previous Solution   1");
    EXPECT_EQ(tract2[2], "Base   5:  End of Repeat Tract    2:1167  8      78");
}

}  // namespace
