// Tract joining: the connections of a gap base to the counting tracts that start after it, by a
// form-3 base's connection records, by known solutions or by the joining search, with the
// bookkeeping of the best join, the files of both bases, the stop rule and the failures that send
// the walk back (a new search, a shortened anchor, a recalculation).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gap_fixture.h"
#include "search/gap_search.h"
#include "search/solution_records.h"
#include "search/stages.h"
#include "search/tract_joining.h"
#include "toolkit/fixedcol.h"

namespace {

using namespace gaptest;

const char* const strand_one = "GCATGCAT";
const char* const strand_two = "ATGCATGC";

// The library around the B form in steps of 60 degrees (7776 entries): fine enough for joins.
LibraryGridSpec join_grid() {
    LibraryGridSpec g = b_form_grid();
    for (int k = 8; k <= 12; ++k) g.torsion_step[k] = 60;
    return g;
}

// An adenine strand whose bases 1 to 3 have the standard B form: the gap search of base 4 from
// it finds links, and the keys of the one of lowest value stand for a searched solution of base 4.
struct JoinCase {
    Fixture x{"AAAAAAAA", "TTTTTTTT", join_grid()};
    std::array<int, 3> link4{};
    std::array<int, 2> sugar5{};
    JoinCase() {
        for (int b = 1; b <= 3; ++b) x.standard_b(b, b == 1 ? 0 : 1);
        // The first link of base 4 (in list order) on which a sugar of base 5 closes.
        x.best_link(4, 1);
        const CandidateList& c = x.s.candidates;
        std::vector<std::array<int, 3>> links;
        for (int i = 1; i <= c.candidate_count; ++i)
            links.push_back({c.candidate_sugar_point[i], c.candidate_v2_index[i], c.candidate_library_entry[i]});
        for (const auto& l : links) {
            x.keyed(4, 1, l, 1, 0.0f);
            sugar5 = x.closing_sugar(5, 1);
            if (sugar5[0] != 0) {
                link4 = l;
                break;
            }
        }
        x.s.solutions.solution_count[4] = 0;
    }
    // Keys of a solution of base 5 whose sugar closes on the link of solution m of base 4.
    std::array<int, 3> closing_at_5(int m) {
        const std::array<int, 2> sugar = x.closing_sugar(5, m);
        return {sugar[0], sugar[1], link4[2]};
    }
};

std::string record_text(Fixture& x, int b, int m) { return x.file_lines(b)[static_cast<std::size_t>(m)]; }

// The direct join: tract 1 ends at base 4 with a searched solution, tract 2 starts at base 5.
struct DirectCase : JoinCase {
    DirectCase() {
        x.keyed(4, 1, link4, 1, 1.5f);
        x.tract(1, 1, 1, 4, {1, 1, 1, 1});
        x.keyed(5, 1, {sugar5[0], sugar5[1], link4[2]}, 0, 2.0f);
        x.tract(1, 2, 5, 8, {1, 1, 1, 1});
        for (int b = 6; b <= 8; ++b) x.keyed(b, 1, {sugar5[0], sugar5[1], link4[2]}, 1, 2.0f);
    }
};

TEST(TractJoining, ADirectJoinLinksTheTargetToTheAnchorSolutionAndAddsNoSolution) {
    DirectCase c;
    Fixture& x = c.x;
    x.own_files(4, 8);
    const std::string record4 = record_text(x, 4, 1);
    x.fill(1, 1, 8, 1);
    const std::vector<std::string> l = x.listing_from("Base   4");
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(l[0].substr(0, 35), "Base   4:  End of Repeat Tract    1");
    EXPECT_EQ(l[1].substr(0, 35), "Base   5:  Start of Repeat Tract  2");
    // The line shows the anchor solution's score, its number and the target; factor 1.
    EXPECT_EQ(l[2].substr(0, 51), "RTs 1- 2:  Connected      1.50     1(  4)    1(  5)");
    EXPECT_EQ(l[2].substr(74), " 1");
    EXPECT_EQ(x.count(4), 1);
    EXPECT_EQ(x.s.solutions.solution_previous(5, 1), 1);
    EXPECT_FLOAT_EQ(x.s.solutions.solution_score(5, 1), 2.0f);
    EXPECT_EQ(x.s.tracts.tract_connection(1, 2), 1);
    // Base 4's record is retagged as for a connection; base 5's record gets the link, its score kept.
    EXPECT_EQ(record_text(x, 4, 1), record4.substr(0, 48) + "(repcon)    1");
    const SolutionRecord r5 = read_solution_record(record_text(x, 5, 1), Where{"solbb005.dat", 2});
    EXPECT_EQ(r5.previous, 1);
    EXPECT_FLOAT_EQ(r5.score, 2.0f);
}

TEST(TractJoining, AJoinThatNeedsWiderChiralityWindowsIsFoundInTheSecondPassAndShowsFactorTwo) {
    DirectCase c;
    Fixture& x = c.x;
    // A sugar of base 5 that closes on the anchor's link only with windows of 60 degrees.
    x.keyed(4, 1, c.link4, 1, 1.5f);
    const auto narrow = x.closing_sugars(5, 1, 1), broad = x.closing_sugars(5, 1, 2);
    std::array<int, 2> sugar{};
    for (const auto& b : broad)
        if (std::find(narrow.begin(), narrow.end(), b) == narrow.end()) {
            sugar = b;
            break;
        }
    ASSERT_NE(sugar[0], 0);
    x.keyed(5, 1, {sugar[0], sugar[1], c.link4[2]}, 0, 2.0f);
    x.own_files(4, 8);
    x.fill(1, 1, 8, 1);
    const std::vector<std::string> l = x.listing_from("Base   4");
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(l[2].substr(0, 51), "RTs 1- 2:  Connected      1.50     1(  4)    1(  5)");
    EXPECT_EQ(l[2].substr(74), " 2");
}

TEST(TractJoining, AFailedDirectJoinRestartsTheWalkFromTheBaseBeforeAndAFailedIndirectJoinStopsIt) {
    DirectCase c;
    Fixture& x = c.x;
    x.own_files(4, 8);
    x.block_solution(5, 1);
    x.fill(1, 1, 8, 1);
    const std::vector<std::string> l = x.listing_from("Base   4");
    ASSERT_GE(l.size(), 6u);
    EXPECT_EQ(l[2], "RTs 1- 2:  No Direct Connection");
    EXPECT_EQ(l[3].substr(0, 21), "Base   4:  Solutions:");  // searched from the shortened anchor at base 3
    EXPECT_EQ(l[4].substr(0, 35), "Base   5:  Start of Repeat Tract  2");
    EXPECT_EQ(l[5], "RTs 1- 2:  No Indirect Connection");
    const std::string walk = " repeat            1\n                    4\n                    3\n                    4\n"
                             " repeat            2\n";
    EXPECT_EQ(x.console.str().substr(0, walk.size()), walk);
    EXPECT_EQ(x.s.gap_filling.indirect_mode, 0);
    EXPECT_EQ(x.s.tracts.tract_connection(1, 2), 0);
    EXPECT_EQ(x.count(4), 1);
    EXPECT_EQ(x.s.solutions.solution_previous(5, 1), 0);
}

TEST(TractJoining, WhenTheJoinToOneTargetFailsTheNextTargetOfTheSameStartIsTriedWithoutRecalculation) {
    DirectCase c;
    Fixture& x = c.x;
    // Tract 2's start solution turns its link the other way at eps, and its phosphorus is blocked;
    // tract 3 starts at the same base with the solution that joins.
    std::array<int, 3> other = {c.sugar5[0], c.sugar5[1], c.link4[2] + 3 * 1296};
    x.keyed(5, 2, {c.sugar5[0], c.sugar5[1], c.link4[2]}, 0, 2.0f);
    x.keyed(5, 1, other, 0, 2.0f);
    x.block_solution(5, 1, 8);
    x.tract(1, 3, 5, 8, {2, 1, 1, 1});
    x.own_files(4, 8);
    x.fill(1, 1, 8, 1);
    const std::vector<std::string> l = x.listing_from("Base   4");
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[1].substr(0, 35), "Base   5:  Start of Repeat Tract  2");
    EXPECT_EQ(l[2].substr(0, 35), "Base   5:  Start of Repeat Tract  3");
    EXPECT_EQ(l[3].substr(0, 51), "RTs 1- 3:  Connected      1.50     1(  4)    2(  5)");
    EXPECT_TRUE(Fixture::containing(l, "Direct").empty());
    EXPECT_TRUE(Fixture::containing(l, "Recalculating").empty());
    EXPECT_EQ(x.s.tracts.tract_connection(1, 2), 0);
    EXPECT_EQ(x.s.tracts.tract_connection(1, 3), 1);
}

// A target joined from two tracts: from tract 1 through a known solution of base 4 first, then
// from tract 2, whose anchor is solution 2 of base 4, by a direct join. The target keeps the join
// from the lower-scored solution of base 4, in the table and in base 5's file alike.
TEST(TractJoining, ATargetJoinedFromTwoTractsKeepsTheJoinFromTheLowerScoredSolution) {
    struct Want {
        float score1, score2;
        int previous;
        std::string tail1, tail2;  // columns 49 on of base 4's records 1 and 2
    };
    const std::vector<Want> cases = {
        {1.0f, 3.0f, 1, "(repcon)    1", "(repcon)"},
        {3.0f, 1.0f, 2, "(repcon)", "(repcon)    1"},
    };
    for (const Want& w : cases) {
        SCOPED_TRACE(w.previous);
        JoinCase c;
        Fixture& x = c.x;
        x.b_like(4, 1, 1, w.score1);
        x.keyed(4, 2, c.link4, 1, w.score2);
        x.keyed(5, 1, {c.sugar5[0], c.sugar5[1], c.link4[2]}, 1, 2.0f);
        x.tract(1, 1, 1, 3, {1, 1, 1});
        x.tract(1, 2, 2, 4, {1, 1, 2});
        x.tract(1, 3, 5, 8, {1, 1, 1, 1});
        for (int b = 6; b <= 8; ++b) x.keyed(b, 1, {c.sugar5[0], c.sugar5[1], c.link4[2]}, 1, 2.0f);
        x.own_files(4, 8);
        const std::string record1 = record_text(x, 4, 1).substr(0, 48), record2 = record_text(x, 4, 2).substr(0, 48);
        x.fill(1, 1, 8, 1);
        const std::vector<std::string> l = x.listing_from("Base   3");
        EXPECT_EQ(Fixture::containing(l, "Connected (Known)").size(), 1u);
        EXPECT_EQ(Fixture::containing(l, "RTs 2- 3:  Connected ").size(), 1u);
        const SolutionTable& st = x.s.solutions;
        EXPECT_EQ(st.solution_previous(5, 1), w.previous);
        EXPECT_FLOAT_EQ(st.solution_score(5, 1), 2.0f);
        EXPECT_EQ(x.s.tracts.tract_connection(3, 0), 2);
        EXPECT_EQ(x.s.gap_filling.best_join_solution[3], w.previous);
        const SolutionRecord r5 = read_solution_record(record_text(x, 5, 1), Where{"solbb005.dat", 2});
        EXPECT_EQ(r5.previous, st.solution_previous(5, 1));
        EXPECT_FLOAT_EQ(r5.score, st.solution_score(5, 1));
        EXPECT_EQ(record_text(x, 4, 1), record1 + w.tail1);
        EXPECT_EQ(record_text(x, 4, 2), record2 + w.tail2);
    }
}

// Two candidates of base 4 with the same link and the same value (3.0), split differently between
// link and sugar score: the joining search keeps the first, so the new solution of base 4 has the
// first one's link score and the target the first one's sugar score.
TEST(TractJoining, AmongJoinsOfEqualValueTheFirstCandidateIsKept) {
    JoinCase c;
    Fixture& x = c.x;
    x.tract(1, 1, 1, 3, {1, 1, 1});
    x.keyed(5, 1, {c.sugar5[0], c.sugar5[1], c.link4[2]}, 0, 5.0f);
    x.tract(1, 2, 5, 8, {1, 1, 1, 1});
    for (int b = 6; b <= 8; ++b) x.keyed(b, 1, {c.sugar5[0], c.sugar5[1], c.link4[2]}, 1, 2.0f);
    x.own_files(4, 8);
    CandidateList& cl = x.s.candidates;
    cl.candidate_count = 2;
    const float link_score[] = {0.0f, 1.0f, 2.0f}, sugar_score[] = {0.0f, 2.0f, 1.0f};
    for (int j = 1; j <= 2; ++j) {
        cl.candidate_sugar_point[j] = c.link4[0];
        cl.candidate_v2_index[j] = c.link4[1];
        cl.candidate_library_entry[j] = c.link4[2];
        cl.candidate_previous[j] = 1;
        cl.candidate_score[j] = link_score[j];
        cl.candidate_sugar_score[j] = sugar_score[j];
    }
    GapFillingState& w = x.s.gap_filling;
    w.strand = GapStrand{1, 1, 8, 1};
    w.tract = 1;
    w.walk_case = WalkCase::end;
    w.anchor_base = 3;
    w.anchor_solution = 1;
    w.predecessor_count = 2;
    w.known_count = 0;
    EXPECT_EQ(join_tracts(x.t, x.s, x.f, 4, JoinSource::candidates), JoinEnd::walk_on);
    const SolutionTable& st = x.s.solutions;
    ASSERT_EQ(x.count(4), 1);
    EXPECT_EQ(st.solution_previous(5, 1), 1);
    EXPECT_FLOAT_EQ(st.solution_score(4, 1), 1.0f);
    EXPECT_FLOAT_EQ(st.solution_score(5, 1), 2.0f);
    EXPECT_EQ(st.solution_v2_index(4, 1), c.link4[1]);
    const SolutionRecord r5 = read_solution_record(record_text(x, 5, 1), Where{"solbb005.dat", 2});
    EXPECT_FLOAT_EQ(r5.score, 2.0f);
}

// Bases 1 to 3 of standard B form (tract 1) and a solution of base 4 that continues them.
void known_start(Fixture& x) {
    for (int b = 1; b <= 3; ++b) x.standard_b(b, b == 1 ? 0 : 1);
    x.tract(1, 1, 1, 3, {1, 1, 1});
    x.b_like(4, 1, 1, 1.0f);
}

// Two tracts that end at base 3 on the same solution both reach tract 3 through the same known
// solution of base 4: the second connection is not the best join (its base-4 solution scores no
// lower), and a connection writes no score, so the target keeps its own in the table, in the
// connection file and in the ranked path.
TEST(TractJoining, ASecondKnownConnectionIntoATargetKeepsTheTargetsScore) {
    Fixture x("AAAAAAAA", "TTTTTTTT");
    x.t.backbone_input.min_repeat_tract_length = 2;
    x.t.backbone_input.max_structures = 5;
    known_start(x);
    x.tract(1, 2, 2, 3, {1, 1});
    x.b_like(5, 1, 1, 2.5f);
    x.tract(1, 3, 5, 8, {1, 1, 1, 1});
    for (int b = 6; b <= 8; ++b) x.b_like(b, 1, 1, 1.0f);
    // Base 4's second solution is the best join into some other tract of an earlier walk.
    x.b_like(4, 2, 0, 0.5f);
    x.own_files(4, 8);
    {
        std::vector<std::string> file = x.file_lines(4);
        file[2] += "(repcon)    2";
        x.dir.write(solution_file_name(1, 4, 1), nbtest::text(file));
    }
    const std::string record4_2 = record_text(x, 4, 2);
    const std::string record5 = record_text(x, 5, 1);
    x.fill(1, 1, 8, 1);
    const std::vector<std::string> l = x.listing_from("Base   3");
    EXPECT_EQ(Fixture::containing(l, "RTs 1- 3:  Connected (Known)").size(), 1u);
    EXPECT_EQ(Fixture::containing(l, "RTs 2- 3:  Connected (Known)").size(), 1u);
    EXPECT_EQ(x.s.tracts.tract_connection(3, 0), 2);
    const SolutionTable& st = x.s.solutions;
    EXPECT_EQ(st.solution_previous(5, 1), 1);
    EXPECT_FLOAT_EQ(st.solution_score(5, 1), 2.5f);
    EXPECT_EQ(record_text(x, 5, 1), record5);
    // Base 4's records: the first connection's partner stays, the second connection changes
    // nothing, and the other record keeps its partner.
    EXPECT_EQ(record_text(x, 4, 1).substr(48), "(repcon)    1");
    EXPECT_EQ(record_text(x, 4, 2), record4_2);

    rank_paths(x.t, x.s, x.f);
    const std::vector<std::string> c = x.dir.lines("srtcnnct.dat");
    const auto base5 = std::find(c.begin(), c.end(), "base   5     1");
    ASSERT_NE(base5, c.end());
    ASSERT_LT(base5 + 3, c.end());
    EXPECT_EQ(base5[2], "   2.50");
    EXPECT_EQ(base5[3], "      1");
    // One path through solution 1 of every base: 0 + 0 + 0 + 1.0 + 2.5 + 1.0 + 1.0 + 1.0.
    EXPECT_EQ(x.s.paths.saved_path_count[1], 1);
    EXPECT_FLOAT_EQ(x.s.paths.path_score(1, 1), 6.5f);
}

TEST(TractJoining, AFormThreeGapBaseTakesItsConnectionRecordsInTargetOrderOneForEachTarget) {
    Fixture x("AAAAAAAA", "TTTTTTTT");
    known_start(x);
    SearchState& s = x.s;
    s.bases.base_backbone_form[4] = 3;
    s.bases.known_solution_total[4] = 1;
    // Three tracts start at base 5; base 4's file held two connection records.
    for (int m = 1; m <= 3; ++m) x.b_like(5, m, 0, 1.0f);
    for (int u = 2; u <= 4; ++u) x.tract(1, u, 5, 8, {u - 1, 1, 1, 1});
    for (int b = 6; b <= 8; ++b) x.b_like(b, 1, 1, 1.0f);
    s.repcon.repcon_count[5] = 2;
    s.repcon.repcon_partner(5, 1) = 1;
    s.repcon.repcon_solution(5, 1) = 1;
    s.repcon.repcon_partner(5, 2) = 7;
    s.repcon.repcon_partner(5, 3) = 3;  // a record of an earlier file, not read for this one
    s.repcon.repcon_solution(5, 3) = 1;
    x.fill(1, 1, 8, 1);
    const std::vector<std::string> want = {
        "Base   3:  End of Repeat Tract    1:  -1 -1      -1",
        "Base   4:  Known Solutions:        1",
        "Base   5:  Start of Repeat Tract  2:1167  8      78",
        "RTs 1- 2:  Connected (Known)       1(  4)    1(  5)",
        "Base   5:  Start of Repeat Tract  3:1167  8      78",
        "RTs 1- 3:  No Connection Requested",
        "Base   5:  Start of Repeat Tract  4:1167  8      78",
        "RTs 1- 4:  No Connection Requested",
    };
    EXPECT_EQ(x.listing_from("Base   3"), want);
    EXPECT_EQ(s.solutions.solution_previous(5, 1), 1);
    EXPECT_EQ(s.solutions.solution_previous(5, 3), 0);
    EXPECT_EQ(s.repcon.repcon_count[5], 2);
    EXPECT_EQ(s.gap_filling.repcon_position[5], 3);
    EXPECT_EQ(s.tracts.tract_connection(2, 0), 0);  // a form-3 base keeps no join count and no file
}

// The walk goes on after a join only while a counting tract numbered above the target starts
// after the walked tract's end and inside the target's span.
TEST(TractJoining, StopRule) {
    struct Case {
        const char* what;
        int end2, start3, end3;
        bool goes_on;
    };
    const std::vector<Case> cases = {
        {"no tract above the target", 8, 0, 0, false},
        {"a tract above starting inside the target", 7, 6, 8, true},
        {"a tract above too short to count", 7, 8, 8, false},
        {"a tract above starting after the target", 6, 7, 8, false},
        {"a tract above starting before the walked tract's end", 8, 2, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture x("AAAAAAAA", "TTTTTTTT");
        x.t.backbone_input.min_repeat_tract_length = 2;
        known_start(x);
        for (int b = 5; b <= 8; ++b) x.b_like(b, 1, 1, 1.0f);
        x.tract(1, 2, 5, c.end2, std::vector<int>(static_cast<std::size_t>(c.end2 - 4), 1));
        if (c.start3 > 0)
            x.tract(1, 3, c.start3, c.end3, std::vector<int>(static_cast<std::size_t>(c.end3 - c.start3 + 1), 1));
        x.own_files(4, 8);
        x.fill(1, 1, 8, 1);
        const std::string console = x.console.str();
        const std::string walk1 = console.substr(0, console.find(" repeat ", 1));
        EXPECT_EQ(walk1.find("                    5\n") != std::string::npos, c.goes_on) << walk1;
    }
}

TEST(TractJoining, KnownSolutionsThatDoNotReachTheTargetSendTheWalkToASearchOfTheSameBase) {
    Fixture x("AAAAAAAA", "TTTTTTTT");
    known_start(x);
    x.b_like(5, 1, 2, 1.0f);
    x.tract(1, 2, 5, 8, {1, 1, 1, 1});
    for (int b = 6; b <= 8; ++b) x.b_like(b, 1, 1, 1.0f);
    x.own_files(4, 8);
    x.fill(1, 1, 8, 1);
    const std::vector<std::string> l = x.listing_from("Base   4");
    ASSERT_GE(l.size(), 6u);
    EXPECT_EQ(l[0], "Base   4:  Known Solutions:        1");
    EXPECT_EQ(l[1].substr(0, 35), "Base   5:  Start of Repeat Tract  2");
    EXPECT_EQ(l[2], "RTs 1- 2:  No Connection from Known");
    // At the first gap base the anchor solution is the known list of the base before.
    EXPECT_EQ(l[3], "Base   3:  Known Solutions:        1");
    EXPECT_EQ(l[4].substr(0, 21), "Base   4:  Solutions:");
    EXPECT_EQ(l[5].substr(0, 35), "Base   5:  Start of Repeat Tract  2");
}

// Two tracts start at base 6. The join from base 5 into the first one takes a new solution of
// base 5 whose predecessor the commit at base 5 had just added to base 4; the join into the
// second fails, and base 5 is recalculated until the tract is given up. The joined solution keeps
// that predecessor with its keys and score: the one complete path through it is the path of the
// same walk without the failing target.
TEST(TractJoining, ARecalculationAfterAJoinKeepsTheJoinedSolutionsPredecessor) {
    struct Result {
        std::array<int, 4> joined{}, predecessor{};  // keys and previous of (5, 1) and of (4, P)
        float joined_score = 0, predecessor_score = 0;
        int added = 0, saved = 0, path_at_4 = 0;
        float path_score = 0;
        bool recalculated = false;
    };
    Result r[2];
    for (int failing = 0; failing <= 1; ++failing) {
        SCOPED_TRACE(failing == 1 ? "with the failing target" : "alone");
        Fixture x("AAAAAAAA", "TTTTTTTT");
        x.t.backbone_input.max_structures = 5;
        x.t.backbone_input.max_candidates = 2;
        SearchTolerances& tol = x.s.tolerances;
        tol.sugar_bond_tolerance_start = tol.backbone_bond_tolerance_start = 0.8f;
        tol.sugar_angle_tolerance_start = tol.backbone_angle_tolerance_start = 80.0f;
        for (int b = 1; b <= 3; ++b) x.standard_b(b, b == 1 ? 0 : 1);
        x.tract(1, 1, 1, 3, {1, 1, 1});
        x.b_like(6, 1, 0, 1.0f);
        x.tract(1, 2, 6, 8, {1, 1, 1});
        for (int b = 7; b <= 8; ++b) x.b_like(b, 1, 1, 1.0f);
        if (failing == 1) {
            // The second target's link turns eps by 120 degrees; its phosphorus is blocked.
            x.solution(6, 2, b_sugar_point, b_v2_index, b_library_entry + 81, 0, 1.0f);
            for (int b = 7; b <= 8; ++b) x.b_like(b, 2, 2, 1.0f);
            x.tract(1, 3, 6, 8, {2, 2, 2});
            x.block_solution(6, 2, 8);
        }
        x.own_files(4, 8);
        x.fill(1, 1, 8, 1);
        const std::vector<std::string> l = x.listing_from("Base   3");
        EXPECT_EQ(Fixture::containing(l, "RTs 1- 2:  Connected ").size(), 1u);
        Result& o = r[failing];
        o.recalculated = !Fixture::containing(l, "Recalculating Solutions").empty();
        const SolutionTable& st = x.s.solutions;
        ASSERT_EQ(st.solution_previous(6, 1), 1);
        const int p = st.solution_previous(5, 1);
        ASSERT_GT(p, 0);
        o.joined = {st.solution_sugar_point(5, 1), st.solution_v2_index(5, 1), st.solution_library_entry(5, 1), p};
        o.predecessor = {st.solution_sugar_point(4, p), st.solution_v2_index(4, p), st.solution_library_entry(4, p),
                         st.solution_previous(4, p)};
        o.joined_score = st.solution_score(5, 1);
        o.predecessor_score = st.solution_score(4, p);
        o.added = x.count(4);
        rank_paths(x.t, x.s, x.f);
        o.saved = x.s.paths.saved_path_count[1];
        o.path_at_4 = x.s.paths.path_solution(1, 4, 1);
        o.path_score = x.s.paths.path_score(1, 1);
    }
    EXPECT_FALSE(r[0].recalculated);
    EXPECT_TRUE(r[1].recalculated);
    EXPECT_GE(r[1].added, r[0].added);
    EXPECT_EQ(r[1].joined, r[0].joined);
    EXPECT_EQ(r[1].predecessor, r[0].predecessor);
    EXPECT_EQ(r[1].joined_score, r[0].joined_score);
    EXPECT_EQ(r[1].predecessor_score, r[0].predecessor_score);
    for (const Result& o : r) {
        EXPECT_EQ(o.saved, 1);
        EXPECT_EQ(o.path_at_4, o.joined[3]);
    }
    EXPECT_EQ(r[1].path_score, r[0].path_score);
}

TEST(TractJoining, JoinsThatFailAfterBothPassesRecalculateTheGapBaseUntilTheTractIsGivenUp) {
    Fixture x("AAAAAAAA", "TTTTTTTT");
    for (int b = 1; b <= 3; ++b) x.standard_b(b, b == 1 ? 0 : 1);
    x.tract(1, 1, 1, 3, {1, 1, 1});
    x.t.backbone_input.max_candidates = 1;
    SearchTolerances& tol = x.s.tolerances;
    tol.sugar_bond_tolerance_start = tol.backbone_bond_tolerance_start = 0.8f;
    tol.sugar_angle_tolerance_start = tol.backbone_angle_tolerance_start = 80.0f;
    x.b_like(6, 1, 0, 1.0f);
    x.tract(1, 2, 6, 8, {1, 1, 1});
    for (int b = 7; b <= 8; ++b) x.b_like(b, 1, 1, 1.0f);
    x.block_solution(6, 1);
    x.own_files(4, 8);
    x.fill(1, 1, 8, 1);
    const std::vector<std::string> l = x.listing_from("Base   3");
    const std::vector<std::string> recalculations = Fixture::containing(l, "Recalculating Solutions");
    EXPECT_FALSE(recalculations.empty());
    const std::vector<std::string> given_up = Fixture::containing(l, "No Connection Between Tracts");
    ASSERT_EQ(given_up.size(), 1u);
    EXPECT_EQ(given_up[0].size(), 80u);
    // Every join at base 5 failed: the solutions the commits added to base 4 are dropped again.
    EXPECT_EQ(x.count(4), 0);
    EXPECT_EQ(x.s.tracts.tract_connection(1, 2), 0);
    // The line after the last "No Connection Between Tracts" is empty.
    for (std::size_t i = 0; i + 1 < l.size(); ++i)
        if (l[i].rfind("No Connection Between Tracts", 0) == 0) {
            EXPECT_EQ(l[i + 1], "");
        }
}

}  // namespace
