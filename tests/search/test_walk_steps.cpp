// The bookkeeping steps of the walk on tables set up by hand: the grid neighbour and third-turn
// rules of the predecessor rating, the predecessor choice, the commit, repeat ownership and
// compaction, the continuation of tracts, the last-base reduction and the tract list.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "search/search_state.h"
#include "search/walk.h"
#include "support/run_folder.h"
#include "toolkit/error.h"

namespace {

using namespace nb;
using namespace nb::search;

// A walk on an empty model: chi and v1 in steps of 30 (12 x 12 points), v2 in steps of 90,
// eps to gamma in steps of 60 with gamma starting at 60. One strand of bases 1 to 5.
struct Steps {
    // Declared first, so it is destroyed last: the listing held by f lives in this folder and has
    // to go before the folder does.
    nbtest::TempFolder dir;
    std::unique_ptr<Tables> tp = std::make_unique<Tables>();
    std::unique_ptr<SearchState> sp = std::make_unique<SearchState>();
    // The references bind to the heap objects above, so tp and sp must stay declared before t and
    // s, and k, which is built from t, s and f, must stay after all of them.
    Tables& t = *tp;
    SearchState& s = *sp;
    RunFiles f;
    std::ostringstream console;
    Walk k{t, s, f, s.walk};

    Steps() {
        f.folder = dir.path();
        f.listing = OutputText::create(dir.path(), "data.add");
        f.console = &console;
        t.cases.data_set_index = 1;
        t.cases.data_set_count = 1;
        TorsionGrid& g = s.grid;
        // Both arrays are indexed by torsion number: 5 is chi, 6 is v1, 7 is v2 and 8 to 12 are
        // eps to gamma; slots 0 to 4 are not used here. A gamma digit d therefore stands for 60 +
        // 60 * d degrees, so digit 5 is 360, not 300.
        g.torsion_step = {0, 0, 0, 0, 0, 30, 30, 90, 60, 60, 60, 60, 60};
        g.torsion_offset = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 60};
        g.chi_grid_size = g.v1_grid_size = 12;
        // The 12 x 12 points of chi and v1, numbered 1 to 144 by point().
        g.sugar_grid_size = 144;
        g.v2_grid_size = 4;
        // Six steps in each of five torsions, 6^5 = 7776, so entry() runs from 1 for all digits 0
        // to 7776 for all digits 5.
        s.library.library_entry_count = 7776;
        size_walk_scratch(s.walk);
        s.walk.strand = 1;
        s.walk.strand_first_base = 1;
        s.walk.strand_last_base = 5;
        SETERR(s.tolerances);
    }
    // Flushes first, because the lines are read back from the file on disk and text still held in
    // the stream would be missed.
    std::vector<std::string> listing() {
        f.listing.flush();
        return dir.lines("data.add");
    }
    // Writes solution k of a base straight into the table and leaves solution_count alone; a test
    // whose step loops over the solutions must set the count itself. The parameter k hides the
    // walk member of the same name.
    void solution(int base, int k, int p, int v, int e, int previous, float score) {
        SolutionTable& st = s.solutions;
        st.solution_sugar_point(base, k) = p;
        st.solution_v2_index(base, k) = v;
        st.solution_library_entry(base, k) = e;
        st.solution_previous(base, k) = previous;
        st.solution_score(base, k) = score;
    }
    // Fills one slot of the candidate list, again without setting a count. Sugar entry 100 + c and
    // half the score are marks that show which candidate a record came from after renumbering:
    // candidate 3 with score 3.0 carries 103 and 1.50.
    void candidate(int c, int p, int v, int e, int previous, float score, int flag = 0) {
        CandidateList& cl = s.candidates;
        cl.candidate_sugar_point[c] = p;
        cl.candidate_v2_index[c] = v;
        cl.candidate_library_entry[c] = e;
        cl.candidate_previous[c] = previous;
        cl.candidate_score[c] = score;
        cl.candidate_flag[c] = flag;
        cl.candidate_sugar_entry[c] = 100 + c;
        cl.candidate_sugar_score[c] = score / 2;
    }
    // Appends an active tract to strand 1 and returns its number, counted from 1. members[0]
    // belongs to base start, so open_tract(3, 4, {9, 2}) stores 9 at base 3 and 2 at base 4. The
    // vector needs at least end - start + 1 values; further ones are ignored.
    int open_tract(int start, int end, std::vector<int> members) {
        RepeatTractTable& rt = s.tracts;
        const int t = ++rt.repeat_tract_count[1];
        rt.repeat_tract_start[t] = start;
        rt.repeat_tract_end[t] = end;
        rt.tract_active[t] = 1;
        for (int b = start; b <= end; ++b) rt.tract_solution(b, t) = members[static_cast<std::size_t>(b - start)];
        return t;
    }
};

// Library entry of the digits of eps to gamma (grid sizes 6).
int entry(int d8, int d9, int d10, int d11, int d12) { return (((d8 * 6 + d9) * 6 + d10) * 6 + d11) * 6 + d12 + 1; }
// Sugar grid point of chi index i and v1 index j (both from 1).
int point(int i, int j) { return (i - 1) * 12 + j; }

// Checks the two parts of the rating one at a time. The predecessor of a step b is a solution of
// base b - 2, so with b = 3 each key is compared with solution 1 of base 1.
TEST(WalkSteps, NeighboursCountAroundTheFullTurnAndThirdTurnsExcludeAFullTurn) {
    struct Case { const char* what; int p, v, e; int near; };
    // Both keys are 1, the lowest point and entry, so that the highest index of each torsion can
    // be tested as a neighbour across the full turn.
    const int p0 = point(1, 1), e0 = entry(0, 0, 0, 0, 0);
    const Case cases[] = {
        {"same key", p0, 1, e0, 1},
        {"chi last index next to the first", point(12, 1), 1, e0, 1},
        {"chi two steps away", point(3, 1), 1, e0, 0},
        {"v1 last index next to the first", point(1, 12), 1, e0, 1},
        {"v2 last index next to the first", p0, 4, e0, 1},
        {"v2 two steps away", p0, 3, e0, 0},
        {"gamma last digit next to the first", p0, 1, entry(0, 0, 0, 0, 5), 1},
        {"eps last digit next to the first", p0, 1, entry(5, 0, 0, 0, 0), 1},
        {"zeta two digits away", p0, 1, entry(0, 2, 0, 0, 0), 0},
        {"one step in every torsion", point(2, 2), 2, entry(1, 1, 1, 1, 1), 1},
    };
    for (const Case& c : cases) {
        Steps st;
        // The predecessor stays at the lowest key while the candidate key varies. For example
        // point(12, 1) = 133 is far from 1 as a number, yet its chi of 330 is one step from 0.
        st.solution(1, 1, p0, 1, e0, 0, 0.0f);
        EXPECT_EQ(FNDNRP(st.k, 3, 1, c.p, c.v, c.e), c.near) << c.what;
    }
    Steps fixed;
    // A standard-form base has no grid key, hence the -1 values. The form flag on the next line
    // marks it as such.
    fixed.solution(1, 1, -1, -1, -1, 0, 0.0f);
    fixed.s.bases.base_backbone_form[1] = 1;
    EXPECT_EQ(FNDNRP(fixed.k, 3, 1, 1, 1, 1), 0) << "a standard-form predecessor is never near";

    struct Turns { const char* what; int v, e, count; };
    // A torsion counts when it lies at 0, 120 or 240. In the first row v2 and eps are at 0 and
    // give 2; gamma digit 5 gives 60 + 5 * 60 = 360, which would make 3 if it were reduced to 0
    // first.
    const Turns turns[] = {
        {"v2 0, eps 0; zeta to beta 60; gamma 360 is not counted", 1, entry(0, 1, 1, 1, 5), 2},
        {"v2 0, eps 120, zeta 240, gamma 120", 1, entry(2, 4, 1, 1, 1), 4},
        {"v2 90, gamma 240", 2, entry(1, 1, 1, 1, 3), 1},
    };
    for (const Turns& c : turns) {
        Steps st;
        // The sugar point is 1 in each row because chi and v1 have no part in these counts.
        st.solution(1, 1, 1, c.v, c.e, 0, 0.0f);
        EXPECT_EQ(CHKTRS(st.k, 3, 1), c.count) << c.what;
    }
}

// Each case puts three sugars in one cell and differs only in their predecessors, scores and clash
// flags, so that one rule at a time decides: first clash, then repeat, then rating, then sugar
// score, then order.
TEST(WalkSteps, PredecessorChoiceRepeatsWinTiesGoToTheLowerSugarScoreThenTheEarlierSugar) {
    // The cell (p, v) = (point(2, 2), 2) holds sugars 4 to 6 of base 2 (b = 3, b-2 = 1).
    const int p = point(2, 2), v = 2, e = entry(1, 1, 1, 1, 1);
    // previous is a solution number of base 1, so it selects which of the four ratings the sugar
    // gets.
    struct Sugar { int previous; float score; int clash; };
    struct Case {
        const char* what;
        std::vector<Sugar> sugars;
        int chosen;
        bool repeat;
    };
    // Solutions of base 1: 1 near with four third turns (rating 1), 2 with the candidate's own
    // key, 3 far with four third turns (rating -4), 4 far with three (rating -3).
    const Case cases[] = {
        {"a repeat beats an earlier better-rated sugar", {{1, 1.0f, 0}, {2, 9.0f, 0}, {3, 0.5f, 0}}, 5, true},
        {"the best rating wins over a lower sugar score", {{3, 0.5f, 0}, {1, 3.0f, 0}, {4, 0.1f, 0}}, 5, false},
        {"equal ratings: the lower sugar score", {{3, 2.0f, 0}, {3, 1.0f, 0}, {3, 1.5f, 0}}, 5, false},
        {"equal ratings and sugar scores: the earlier sugar", {{3, 1.0f, 0}, {3, 1.0f, 0}, {3, 1.0f, 0}}, 4, false},
        {"a clashing sugar is passed over, even a repeat", {{2, 1.0f, 1}, {3, 2.0f, 0}, {3, 3.0f, 0}}, 5, false},
    };
    // In the second case the sugars rate -4, 1 and -3, so sugar 5 wins although its score of 3.0
    // is the highest. In the last case sugar 4 would be a repeat but clashes, and the tie at -4
    // goes to 2.0 over 3.0.
    for (const Case& c : cases) {
        Steps st;
        // Near means one step in every torsion: digits 2 against 1, and v2 index 3 against 2. Eps
        // to beta all lie at 120 and give the four third turns, while gamma at 180 and v2 at 180
        // add none.
        st.solution(1, 1, point(3, 3), 3, entry(2, 2, 2, 2, 2), 0, 0.0f);
        st.solution(1, 2, p, v, e, 0, 0.0f);
        st.solution(1, 3, point(6, 6), 4, entry(4, 4, 4, 4, 4), 0, 0.0f);
        // Differs from solution 3 in the beta digit, where 180 replaces 240; that removes one
        // third turn and lifts the rating from -4 to -3.
        st.solution(1, 4, point(7, 9), 4, entry(4, 4, 4, 3, 4), 0, 0.0f);
        SugarList& sl = st.s.sugars;
        // First and last are both inclusive, so the loop below fills entries 4, 5 and 6.
        sl.sugar_block_first(p, v) = 4;
        sl.sugar_block_last(p, v) = 6;
        for (std::size_t i = 0; i < c.sugars.size(); ++i) {
            sl.sugar_previous[4 + i] = c.sugars[i].previous;
            sl.sugar_score[4 + i] = c.sugars[i].score;
            sl.sugar_clash[4 + i] = c.sugars[i].clash;
        }
        // Seven candidates are already stored, so a repeat found now is recorded under number 8,
        // the number the candidate is about to get.
        st.s.candidates.candidate_count = 7;
        // Enters the total of the listed repeat: 1.25 for the closure plus 9.00 for the sugar
        // gives 10.25.
        st.s.tolerances.backbone_closure_score = 1.25f;
        EXPECT_EQ(choose_predecessor(st.k, 3, p, v, e), c.chosen) << c.what;
        EXPECT_EQ(st.s.tracts.repeat_candidate_count, c.repeat ? 1 : 0) << c.what;
        const std::vector<std::string> l = st.listing();
        if (c.repeat) {
            EXPECT_EQ(st.s.tracts.repeat_candidates[1], 8) << c.what;
            ASSERT_EQ(l.size(), 1u);
            //              1-6     17      24-27 28-30 31-38   45-51 52-57 58-64  65-71  72-77
            EXPECT_EQ(l[0], "Repeat          :        14  2    1556        10.25     2   1.25   9.00     5");
        } else {
            EXPECT_TRUE(l.empty()) << c.what;
        }
    }
}

// At step b = 4 the candidates of base 3 are sorted out. Candidates 1 and 4 share predecessor 7
// with the repeat and are dropped; 2, 3 and 5 move down to 1, 2 and 3 with all their fields.
TEST(WalkSteps, OwnershipStripsThePredecessorOfARepeatFromTheOthersAndCompactionKeepsOrder) {
    Steps st;
    // Candidates of base 3 (b = 4): 2 is a repeat candidate continuing solution 7 of base 2.
    st.candidate(1, 10, 1, 100, 7, 1.0f);
    st.candidate(2, 11, 2, 200, 7, 2.0f);
    st.candidate(3, 12, 3, 300, 5, 3.0f);
    st.candidate(4, 13, 4, 400, 7, 4.0f);
    st.candidate(5, 14, 1, 500, 6, 5.0f);
    st.k.solution_count(3) = 5;
    st.s.tracts.repeat_candidate_count = 1;
    // Holds a candidate number, not a solution number, so it has to change from 2 to 1 when
    // candidate 1 is removed.
    st.s.tracts.repeat_candidates[1] = 2;
    repeat_ownership(st.k, 4);
    EXPECT_EQ(st.k.solution_count(3), 3);
    const CandidateList& cl = st.s.candidates;
    const int want_points[] = {0, 11, 12, 14};
    const int want_previous[] = {0, 7, 5, 6};
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(cl.candidate_sugar_point[c], want_points[c]);
        EXPECT_EQ(cl.candidate_previous[c], want_previous[c]);
    }
    EXPECT_EQ(cl.candidate_library_entry[3], 500);
    EXPECT_FLOAT_EQ(cl.candidate_score[2], 3.0f);
    EXPECT_EQ(st.s.tracts.repeat_candidates[1], 1) << "the repeat list follows the new numbers";
}

// At b = 6, past the last base, repeat ownership works on the solutions of base 5 instead of the
// candidate list, and builds the repeat list itself from the sugar points of the open tracts.
TEST(WalkSteps, AtTheLastBaseOnlyTractSolutionsThatKeepTheTractsSugarAreRepeats) {
    Steps st;
    // Base 4 is before the last base 5; tracts 1 (open, member 2 at base 4) and 2 (closed,
    // member 3 at base 4).
    st.solution(4, 1, 20, 1, 1, 1, 1.0f);
    // Member 2 of the open tract; its sugar point 30 is the one a solution of base 5 must have to
    // continue the tract.
    st.solution(4, 2, 30, 1, 1, 1, 1.0f);
    st.solution(4, 3, 40, 1, 1, 1, 1.0f);
    st.k.solution_count(4) = 3;
    // Solution 9 of base 3 is never filled in; the outcome rests on the members at base 4 alone.
    const int open = st.open_tract(3, 4, {9, 2});
    const int closed = st.open_tract(3, 4, {9, 3});
    st.s.tracts.tract_active[closed] = 0;
    ASSERT_EQ(open, 1);
    struct Sol { int point, previous; };
    const std::vector<Sol> last = {
        {30, 2},  // tract sugar, tract member: a repeat
        {30, 1},  // tract sugar, previous in no tract: dropped
        {30, 3},  // tract sugar, previous a member of the closed tract: stays
        {50, 2},  // other sugar on the tract member: dropped
        {50, 1},  // neither: stays
    };
    // Scores run from 2.0 to 6.0 in input order and identify the survivors: the fifth solution has
    // 6.0 and ends up as number 3.
    for (std::size_t i = 0; i < last.size(); ++i)
        st.solution(5, static_cast<int>(i) + 1, last[i].point, 0, 0, last[i].previous, 2.0f + static_cast<float>(i));
    st.k.solution_count(5) = 5;
    repeat_ownership(st.k, 6);
    ASSERT_EQ(st.k.solution_count(5), 3);
    EXPECT_EQ(st.s.solutions.solution_previous(5, 1), 2);
    EXPECT_EQ(st.s.solutions.solution_previous(5, 2), 3);
    EXPECT_EQ(st.s.solutions.solution_sugar_point(5, 3), 50);
    EXPECT_FLOAT_EQ(st.s.solutions.solution_score(5, 3), 6.0f);
    // Solution 3 has the tract's sugar too, but its predecessor belongs to a closed tract, so it
    // survives without being counted as a repeat.
    EXPECT_EQ(st.s.tracts.repeat_candidate_count, 1);
    EXPECT_EQ(st.s.tracts.repeat_candidates[1], 1);
    const std::vector<std::string> l = st.listing();
    ASSERT_EQ(l.size(), 1u);
    //              1-6     17      24-27                45-51             66-69  70-76
    EXPECT_EQ(l[0], "Repeat          :        30                    2.00                 1      2");
}

// The commit at step b turns candidates of base b - 2 into solutions and drops unflagged ones
// outside open tracts. Candidates 1, 3 and 4 become 1, 2 and 3, and the tracts, the sugars and,
// before the last base, the solutions of base 5 must all follow that map.
TEST(WalkSteps, CommitKeepsFlaggedAndTractCandidatesAndRenumbersEveryLinkToThem) {
    struct Case { const char* what; int b; int form_before; };
    // b = 4 commits base 2 (a middle base); b = 6 commits base 4 before the last base 5.
    for (const Case& c : {Case{"middle base", 4, 0}, Case{"before the last base", 6, 0}}) {
        Steps st;
        const int base = c.b - 2;
        st.candidate(1, 10, 1, 100, 3, 1.0f, 1);
        st.candidate(2, 11, 2, 200, 3, 2.0f, 0);
        st.candidate(3, 12, 3, 300, 4, 3.0f, 0);  // the solution of an open tract
        st.candidate(4, 13, 4, 400, 5, 4.0f, 1);
        st.k.solution_count(base) = 4;
        const int t = st.open_tract(base - 1, base, {1, 3});
        SugarList& sl = st.s.sugars;
        sl.sugar_count = 3;
        // Sugars of the next base still name candidates here; 4, 1, 4 must read 3, 1, 3
        // afterwards, or they would point at the wrong solution or past the end.
        sl.sugar_previous[1] = 4;
        sl.sugar_previous[2] = 1;
        sl.sugar_previous[3] = 4;
        if (c.b == 6) {
            // Before the last base the next base already has solutions, which carry their own copy
            // of the links and need the same renumbering.
            for (int j = 1; j <= 3; ++j) st.solution(5, j, 7, 0, 0, sl.sugar_previous[j], 0.5f);
            st.k.solution_count(5) = 3;
        }
        // False when the next base is a searched one; the test below gets true where the next base
        // has a standard form.
        EXPECT_FALSE(commit_base(st.k, c.b)) << c.what;
        EXPECT_EQ(st.k.solution_count(base), 3) << c.what;
        const SolutionTable& so = st.s.solutions;
        EXPECT_EQ(so.solution_sugar_point(base, 1), 10);
        EXPECT_EQ(so.solution_sugar_point(base, 2), 12);
        EXPECT_EQ(so.solution_library_entry(base, 3), 400);
        EXPECT_EQ(so.solution_previous(base, 3), 5);
        EXPECT_EQ(st.s.tracts.tract_solution(base, t), 2) << "the tract follows its candidate";
        EXPECT_EQ(st.s.candidates.candidate_sugar_entry[2], 103);
        EXPECT_EQ(sl.sugar_previous[1], 3);
        EXPECT_EQ(sl.sugar_previous[2], 1);
        EXPECT_EQ(sl.sugar_previous[3], 3);
        if (c.b == 6) {
            EXPECT_EQ(so.solution_previous(5, 1), 3);
            EXPECT_EQ(so.solution_previous(5, 2), 1);
        }
        const std::vector<std::string> l = st.listing();
        ASSERT_EQ(l.size(), 2u);
        EXPECT_EQ(l[0], "Base   " + std::to_string(base) + ":  Backbone solutions:     3  connected to next sugar");
        EXPECT_EQ(l[1], "");
        const std::vector<std::string> file = st.dir.lines("solbb00" + std::to_string(base) + ".dat");
        // Four lines: the heading repeated from the listing and one record for each of the three
        // kept solutions.
        ASSERT_EQ(file.size(), 4u);
        EXPECT_EQ(file[0], l[0]);
        //                 1-5  6-12    15-18 19-21 22-29  32-36 37-41 42-48
        EXPECT_EQ(file[2], "    2   3.00    12  3     300      4  103   1.50");
    }
}

// A standard-form base has a single solution, whose link was stored as a candidate number.
// Candidate 2 is dropped, so link 3 becomes 2 and link 1 stays; 0 means no predecessor and must
// not be mapped.
TEST(WalkSteps, ACommitBeforeAStandardFormBaseTurnsItsCandidateNumberIntoTheSolutionNumber) {
    struct Case { int previous; int want; };
    for (const Case c : {Case{3, 2}, Case{0, 0}, Case{1, 1}}) {
        Steps st;
        st.candidate(1, 10, 1, 100, 1, 1.0f, 1);
        st.candidate(2, 11, 1, 100, 1, 1.0f, 0);
        st.candidate(3, 12, 1, 100, 1, 1.0f, 1);
        st.k.solution_count(2) = 3;
        st.s.bases.base_backbone_form[3] = 1;
        st.s.bases.base_fixed[3] = 1;
        st.solution(3, 1, -1, -1, -1, c.previous, 0.0f);
        st.s.sugars.sugar_count = 1;
        EXPECT_TRUE(commit_base(st.k, 4));
        EXPECT_EQ(st.s.solutions.solution_previous(3, 1), c.want);
        const std::vector<std::string> l = st.listing();
        ASSERT_EQ(l.size(), 3u);
        EXPECT_EQ(l[2], "Base   3:  B-DNA backbone");
    }
}

// Equal keys alone cannot tell the tracts apart, so a candidate taken by one tract must not serve
// another. Tract 1 takes candidate 1 and tract 2 takes candidate 2; with one repeat candidate
// tract 2 finds none left and is closed.
TEST(WalkSteps, TwoOpenTractsWithOneKeyTakeTheMatchingCandidatesInTractOrder) {
    struct Case { const char* what; int repeats; bool second_open; };
    for (const Case c : {Case{"two matching candidates", 2, true}, Case{"one matching candidate", 1, false}}) {
        Steps st;
        // Base 2 solutions 1 and 2 share one key; tracts 1 and 2 end there.
        st.solution(2, 1, 10, 2, 300, 0, 1.0f);
        st.solution(2, 2, 10, 2, 300, 0, 2.0f);
        st.open_tract(1, 2, {1, 1});
        st.open_tract(1, 2, {1, 2});
        st.candidate(1, 10, 2, 300, 1, 3.0f);
        st.candidate(2, 10, 2, 300, 2, 4.0f);
        st.k.solution_count(3) = 2;
        st.s.tracts.repeat_candidate_count = c.repeats;
        st.s.tracts.repeat_candidates[1] = 1;
        // Set in both cases; with a count of 1 this second entry lies outside the list and must
        // not be used.
        st.s.tracts.repeat_candidates[2] = 2;
        continue_tracts(st.k, 4);
        const RepeatTractTable& rt = st.s.tracts;
        EXPECT_EQ(rt.tract_active[1], 1) << c.what;
        EXPECT_EQ(rt.tract_solution(3, 1), 1) << c.what;
        EXPECT_EQ(rt.repeat_tract_end[1], 3) << c.what;
        EXPECT_EQ(rt.tract_active[2], c.second_open ? 1 : 0) << c.what;
        const std::vector<std::string> l = st.listing();
        ASSERT_EQ(l.size(), c.second_open ? 2u : 1u);
        //              1-12        13-15 19-21 24-27 28-30 31-38 39-44 45-51 52-57 58-64
        EXPECT_EQ(l[0], "Cont.Repeat   3 :   1    10  2     300     1   3.00     1   1.00");
    }
}

// In the first case predecessor 2 opens slot 1 and its score falls from 5.0 to 3.0 in place, while
// predecessor 1 keeps point 12 because an equal 4.0 does not replace it. A tract sugar overrides
// this comparison in both directions.
TEST(WalkSteps, LastBaseReductionKeepsOneSolutionPerPredecessorAndTheTractSugarFirst) {
    struct Sol { int previous, point; float score; };
    struct Case {
        const char* what;
        std::vector<Sol> solutions;
        bool tract;  // an open tract with member 2 at base 4 (sugar point 30)
        std::vector<Sol> kept;
    };
    const Case cases[] = {
        {"the lowest score per predecessor, in the order they appear",
         {{2, 11, 5.0f}, {1, 12, 4.0f}, {2, 13, 3.0f}, {1, 14, 4.0f}},
         false,
         {{2, 13, 3.0f}, {1, 12, 4.0f}}},
        {"the tract's sugar replaces a lower score and is never replaced",
         {{2, 11, 1.0f}, {2, 30, 5.0f}, {2, 12, 0.5f}, {1, 30, 2.0f}},
         true,
         {{2, 30, 5.0f}, {1, 30, 2.0f}}},
        {"the tract's sugar first takes the next slot",
         {{1, 12, 1.0f}, {2, 30, 5.0f}, {2, 13, 0.5f}},
         true,
         {{1, 12, 1.0f}, {2, 30, 5.0f}}},
    };
    for (const Case& c : cases) {
        Steps st;
        // Solution 2 gets point 30, the tract's sugar; solutions 1 and 3 get 41 and 43, which no
        // solution of base 5 uses.
        for (int j = 1; j <= 3; ++j) st.solution(4, j, j == 2 ? 30 : 40 + j, 1, 1, 1, 0.0f);
        st.k.solution_count(4) = 3;
        // Here the tract already reaches base 5, as it would after being continued; its member at
        // base 4 is solution 2.
        if (c.tract) st.open_tract(3, 5, {1, 2, 2});
        for (std::size_t i = 0; i < c.solutions.size(); ++i)
            st.solution(5, static_cast<int>(i) + 1, c.solutions[i].point, 0, 0, c.solutions[i].previous, c.solutions[i].score);
        st.k.solution_count(5) = static_cast<int>(c.solutions.size());
        reduce_last_base(st.k, 6);
        ASSERT_EQ(st.k.solution_count(5), static_cast<int>(c.kept.size())) << c.what;
        for (std::size_t i = 0; i < c.kept.size(); ++i) {
            const int k = static_cast<int>(i) + 1;
            EXPECT_EQ(st.s.solutions.solution_previous(5, k), c.kept[i].previous) << c.what << " " << k;
            EXPECT_EQ(st.s.solutions.solution_sugar_point(5, k), c.kept[i].point) << c.what << " " << k;
            EXPECT_FLOAT_EQ(st.s.solutions.solution_score(5, k), c.kept[i].score) << c.what << " " << k;
        }
        const std::vector<std::string> file = st.dir.lines("solbb005.dat");
        ASSERT_EQ(file.size(), c.kept.size() + 1) << c.what;
        // The spaces are laid out for a count of one digit, which holds for these cases.
        EXPECT_EQ(file[0], "Base   5:  Backbone solutions:     " + std::to_string(c.kept.size()) + "    0.00   0.0   0.0");
        // In the record layout of a commit, columns 32 to 36 hold the predecessor; records of the
        // last base stop there, without sugar entry and sugar score.
        EXPECT_EQ(file[1].size(), 36u) << "short records end at column 36";
        const std::vector<std::string> l = st.listing();
        ASSERT_EQ(l.size(), 2u);
        EXPECT_EQ(l[0], file[0]);
        const std::string count = std::to_string(c.kept.size());
        // The count is right-aligned in 12 columns after the base number.
        EXPECT_EQ(st.console.str(), std::string(26, ' ') + "5" + std::string(12 - count.size(), ' ') + count + "\n");
    }
}

// A tract's length counts both ends, so 4 to 5 is 2 bases. In the first case tract 1 is too short
// although it starts at 2, and tracts 3 and 4 tie at that start; the longer tract 4 gains nothing
// by its length.
TEST(WalkSteps, TractListCountsATractOfTheMinimumLengthAndTheLowerNumberWinsATie) {
    struct Tract { int start, end; };
    struct Case { const char* what; std::vector<Tract> tracts; int min_length; int lowest; int listed; };
    const Case cases[] = {
        {"equal starts: the lower number", {{2, 3}, {3, 5}, {2, 4}, {2, 6}}, 3, 3, 3},
        {"the minimum length counts", {{4, 5}, {1, 2}}, 2, 2, 2},
        {"nothing counts", {{4, 5}}, 3, 0, 0},
    };
    for (const Case& c : cases) {
        Steps st;
        st.t.backbone_input.min_repeat_tract_length = c.min_length;
        // Twenty members are more than any of these tracts spans, and open_tract ignores the
        // surplus.
        for (const Tract& tr : c.tracts) st.open_tract(tr.start, tr.end, std::vector<int>(20, 1));
        list_tracts(st.k);
        EXPECT_EQ(st.s.walk.lowest_start_tract, c.lowest) << c.what;
        const std::vector<std::string> l = st.listing();
        // The three extra lines are the one before the heading, the heading and the closing blank
        // line. With no tract long enough a single blank line remains.
        ASSERT_EQ(l.size(), c.listed == 0 ? 1u : static_cast<std::size_t>(c.listed) + 3) << c.what;
        if (c.listed > 0) {
            EXPECT_EQ(l[1], "Repeat Tracts:");
            if (c.min_length == 2) {
                EXPECT_EQ(l[2], "    tract  1:  4 -   5");
            }
        }
        EXPECT_EQ(l.back(), "");
    }
}

// The count of 3 stands for what an earlier step left behind. With no solutions at base 4 there is
// nothing to link to, and the old count must still be cleared, or later steps would read stale
// candidate numbers as repeats.
TEST(WalkSteps, ALastBaseWithoutSolutionsKeepsNoRepeatCandidateOfTheLinkSearchBefore) {
    Steps st;
    st.s.tracts.repeat_candidate_count = 3;
    st.k.solution_count(4) = 0;
    last_base_sugars(st.k, 6);
    EXPECT_EQ(st.s.tracts.repeat_candidate_count, 0);
    EXPECT_EQ(st.k.solution_count(5), 0);
    EXPECT_EQ(st.s.sugars.sugar_count, 0);
}

// Each case goes one past a capacity and expects a fatal diagnostic naming the table, the base and
// the limit.
TEST(WalkSteps, TablesFullBeforeAnythingIsWrittenPastThemEndTheRunNamingTableBaseAndCapacity) {
    struct Case { const char* what; int kind; std::string condition; };
    const Case cases[] = {
        {"a commit of more solutions than a base holds", 0, "SolutionTable solutions of base 2 holds at most 20000"},
        {"more repeat candidates at the last base", 1, "RepeatTractTable repeat candidates of base 5 holds at most 999"},
    };
    for (const Case& c : cases) {
        Steps st;
        std::string condition;
        try {
            if (c.kind == 0) {
                // Every candidate is flagged, so none is dropped and the commit would have to
                // store 20001 solutions.
                for (int i = 1; i <= solution_capacity + 1; ++i) st.candidate(i, 1, 1, 1, 1, 0.0f, 1);
                st.k.solution_count(2) = solution_capacity + 1;
                commit_base(st.k, 4);
            } else {
                st.solution(4, 1, 30, 1, 1, 1, 0.0f);
                st.k.solution_count(4) = 1;
                st.open_tract(3, 4, {1, 1});
                // All of these have the tract's sugar point 30 and its member 1 as predecessor, so
                // each one is a repeat and the thousandth no longer fits.
                for (int i = 1; i <= repeat_candidate_capacity + 1; ++i) st.solution(5, i, 30, 0, 0, 1, 0.0f);
                st.k.solution_count(5) = repeat_candidate_capacity + 1;
                repeat_ownership(st.k, 6);
            }
        } catch (const FatalError& e) {
            condition = e.condition();
        }
        // Without an exception the condition stays empty, the search finds nothing and the case
        // fails, so a missing diagnostic cannot pass unnoticed.
        EXPECT_NE(condition.find(c.condition), std::string::npos) << c.what << ": " << condition;
        EXPECT_FALSE(st.dir.exists("solbb002.dat")) << c.what;
    }
}

// The ordered insert of one sugar as it is found, on plain arrays: cells after (p, v) move up by
// one entry, from the highest down, and the new entry ends its own cell's block.
struct InsertedList {
    // Index 0 is left unused in both directions, as in the tables; a first of 0 therefore means an
    // empty cell. The vectors start with one dummy element for the same reason.
    static constexpr int points = 4, v2 = 2;
    int first[points + 1][v2 + 1] = {}, last[points + 1][v2 + 1] = {};
    std::vector<float> score = std::vector<float>(1);
    std::vector<int> previous = std::vector<int>(1);
    // The new slot at the end is passed downwards: each later block moves up into it and frees the
    // slot in front. Inserting (2,1), (3,2), then (1,2) moves (3,2) from 2 to 3 and (2,1) from 1
    // to 2, leaving entry 1 for the new sugar.
    void insert(int p, int v, float sc, int prev) {
        score.push_back(0.0f);
        previous.push_back(0);
        int i = static_cast<int>(score.size()) - 1;
        for (int q = points; q >= 1; --q)
            for (int u = v2; u >= 1; --u) {
                // Cells up to and including (p, v) stay where they are, so a new sugar lands
                // behind those already in its cell.
                if (q < p || (q == p && u <= v)) continue;
                if (first[q][u] == 0) continue;
                // Runs from the block's end downwards; upwards, each copy would overwrite the
                // entry to be moved next.
                for (int e = last[q][u]; e >= first[q][u]; --e) {
                    score[static_cast<std::size_t>(e + 1)] = score[static_cast<std::size_t>(e)];
                    previous[static_cast<std::size_t>(e + 1)] = previous[static_cast<std::size_t>(e)];
                }
                ++first[q][u];
                ++last[q][u];
                // The block now begins one higher, so its former first entry is the free slot.
                i = first[q][u] - 1;
            }
        if (first[p][v] == 0) first[p][v] = i;
        last[p][v] = i;
        score[static_cast<std::size_t>(i)] = sc;
        previous[static_cast<std::size_t>(i)] = prev;
    }
};

// Compares ordering all found sugars at once with inserting them one by one. The result is cell
// (1,2) at entry 1, (2,1) at 2 to 4, (3,2) at 5 and 6, and (4,1) at 7.
TEST(WalkSteps, SugarsOrderedByCellMatchTheOrderedInsertAndKeepOneCellsSugarsInCandidateOrder) {
    Steps st;
    TorsionGrid& g = st.s.grid;
    g.sugar_grid_size = InsertedList::points;
    g.v2_grid_size = InsertedList::v2;
    struct Found { int p, v, candidate; };
    // Candidates 1 to 3 in turn; each finds its sugars in cell order.
    const Found found[] = {{2, 1, 1}, {3, 2, 1}, {1, 2, 2}, {2, 1, 2}, {4, 1, 2}, {2, 1, 3}, {3, 2, 3}};
    InsertedList want;
    st.s.walk.found_sugars.clear();
    float score = 1.0f;
    for (const Found& f : found) {
        want.insert(f.p, f.v, score, f.candidate);
        // The cell number counts v2 fastest from 1, so (2, 1) is (2 - 1) * 2 + 1 = 3; ordering by
        // it must give the same sequence as the nested loops over p and v.
        st.s.walk.found_sugars.push_back({(f.p - 1) * g.v2_grid_size + f.v, score, f.candidate});
        // Every sugar gets its own score, so a swap inside a cell would show up in the comparison.
        score += 1.0f;
    }
    order_found_sugars(st.s.sugars, g, st.s.walk);
    const SugarList& sl = st.s.sugars;
    ASSERT_EQ(sl.sugar_count, 7);
    for (int p = 1; p <= InsertedList::points; ++p)
        for (int v = 1; v <= InsertedList::v2; ++v) {
            EXPECT_EQ(sl.sugar_block_first(p, v), want.first[p][v]) << p << " " << v;
            EXPECT_EQ(sl.sugar_block_last(p, v), want.last[p][v]) << p << " " << v;
        }
    for (int e = 1; e <= 7; ++e) {
        EXPECT_EQ(sl.sugar_score[static_cast<std::size_t>(e)], want.score[static_cast<std::size_t>(e)]) << e;
        EXPECT_EQ(sl.sugar_previous[static_cast<std::size_t>(e)], want.previous[static_cast<std::size_t>(e)]) << e;
    }
    // Cell (2, 1) holds the sugars of candidates 1, 2 and 3 next to one another, in that order.
    EXPECT_EQ(sl.sugar_block_first(2, 1), 2);
    EXPECT_EQ(sl.sugar_block_last(2, 1), 4);
    EXPECT_EQ(sl.sugar_previous[3], 2);
}

// The checks on strands and bases must come before any output, so the listing has to be empty
// after each refusal.
TEST(WalkSteps, SearchesOutsideTheDesignAreRefusedBeforeAnythingIsWritten) {
    struct Case { const char* what; std::vector<int> strands; int first_form; std::string condition; };
    const Case cases[] = {
        {"five strands", {2, 2, 2, 2, 2}, 0, "at most 4 strands"},
        {"a searched single-base strand", {2, 1}, 0, "strand 2 has fewer than two bases: no backbone can be assembled"},
        {"a strand without bases", {0, 2}, 0, "strand 1 has fewer than two bases: no backbone can be assembled"},
        {"more bases than residues", {2, 2}, 0, "the strands hold 4 bases but the model only 3 residues"},
    };
    for (const Case& c : cases) {
        Steps st;
        st.t.strands.strand_count = static_cast<int>(c.strands.size());
        for (std::size_t i = 0; i < c.strands.size(); ++i) st.t.strands.strand_base_count[i + 1] = c.strands[i];
        // Three residues serve all cases: only the last one is meant to exceed them, with 2 + 2 =
        // 4 bases. Five strands hold 10 bases and exceed them too, yet the strand limit must be
        // the one reported.
        st.t.residues.residue_count = 3;
        std::string condition;
        try {
            run_walk(st.t, st.s, st.f);
        } catch (const FatalError& e) {
            condition = e.condition();
        }
        EXPECT_NE(condition.find(c.condition), std::string::npos) << c.what << ": " << condition;
        EXPECT_TRUE(st.listing().empty()) << c.what;
    }
}

}  // namespace
