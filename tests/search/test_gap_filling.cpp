// Tract gap filling: the walk of the gap bases around every counting tract, the known solutions it
// follows, the gap search with its cap and widening, the commit and its "(intcon)" solutions, the
// recalculation and the end of a tract, on a placed duplex and a coarse library around the B form.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gap_fixture.h"
#include "support/workers.h"
#include "search/gap_search.h"
#include "toolkit/fixedcol.h"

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

// Wide start tolerances: every search of the walk finds links at once, and the widening is
// exhausted after one cycle.
void wide(Fixture& x) {
    SearchTolerances& tol = x.s.tolerances;
    tol.sugar_bond_tolerance_start = tol.backbone_bond_tolerance_start = 0.8f;
    tol.sugar_angle_tolerance_start = tol.backbone_angle_tolerance_start = 80.0f;
    SETERR(tol);
}

TEST(GapFilling, TheLastBaseKeepsItsSolutionsWholeWhenItsSearchIsGivenUp) {
    Fixture x("AAAAAAAA", "TTTTTTTT");
    wide(x);
    x.t.backbone_input.max_candidates = 1;
    standard_start(x);
    // Base 7 takes its solutions from a file that gave it none: the last base has no predecessor.
    x.s.bases.base_backbone_form[7] = 3;
    x.s.bases.known_solution_total[7] = 0;
    x.solution(8, 1, 400, 0, 0, 3, 1.25f);
    x.solution(8, 2, 401, 0, 0, 4, 2.5f);
    x.own_files(4, 8);
    x.fill(1, 1, 8, 1);
    const std::vector<std::string> l = x.listing_from("Base   3");
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[l.size() - 2].rfind("No Connection Between Tracts", 0), 0u);
    EXPECT_EQ(l.back(), "");
    const SolutionTable& st = x.s.solutions;
    EXPECT_EQ(x.count(8), 2);
    EXPECT_EQ(st.solution_sugar_point(8, 1), 400);
    EXPECT_EQ(st.solution_previous(8, 2), 4);
    EXPECT_FLOAT_EQ(st.solution_score(8, 2), 2.5f);
}

TEST(GapFilling, TheLastBaseSolutionsArePlacedAtTheCommitAndPointAtTheSolutionsAddedToTheBaseBefore) {
    // A strand of five bases: base 4 has a solution of its own when the walk reaches base 5.
    Fixture x("AAAAAAAA", "TTTTTTTT");
    wide(x);
    standard_start(x);
    x.b_like(4, 1, 9, 1.0f);
    x.solution(5, 1, 400, 0, 0, 1, 1.25f);
    x.own_files(4, 5);
    x.fill(1, 1, 5, 1);
    const GapFillingState& w = x.s.gap_filling;
    const SolutionTable& st = x.s.solutions;
    const CandidateList& c = x.s.candidates;
    ASSERT_GT(w.last_base_sugar_count, 0);
    EXPECT_EQ(x.count(5), w.last_base_sugar_count);
    ASSERT_GT(x.count(4), 2);  // more than one predecessor became a solution after solution 1
    for (int i = 1; i <= x.count(5); ++i) {
        SCOPED_TRACE(i);
        const LastBaseSugar& r = w.last_base_sugars[static_cast<std::size_t>(i)];
        const int m = st.solution_previous(5, i);
        EXPECT_EQ(st.solution_sugar_point(5, i), r.sugar_point);
        EXPECT_FLOAT_EQ(st.solution_score(5, i), r.score);
        ASSERT_GT(m, 1);
        ASSERT_LE(m, x.count(4));
        // The solution of base 4 it points at is the predecessor it was built on.
        const std::size_t j = static_cast<std::size_t>(r.predecessor);
        EXPECT_EQ(st.solution_sugar_point(4, m), c.alternate_sugar_point[j]);
        EXPECT_EQ(st.solution_v2_index(4, m), c.alternate_v2_index[j]);
        EXPECT_EQ(st.solution_library_entry(4, m), c.alternate_library_entry[j]);
    }
    // Base 4's file: its own record, then one "(intcon)" record per solution added.
    const std::vector<std::string> file = x.file_lines(4);
    ASSERT_EQ(static_cast<int>(file.size()), x.count(4) + 1);
    for (int m = 2; m <= x.count(4); ++m)
        EXPECT_EQ(file[static_cast<std::size_t>(m)].substr(36, 20), "            (intcon)");
}

// The capped list of a gap search holds the links an uncapped search accepts, placed in their
// order: appended while there is room, then each in place of the lowest-numbered worst entry when
// its value is not above that entry's score.
TEST(GapSearch, AFullCappedListReplacesTheLowestNumberedWorstEntry) {
    Fixture x("AAAAAAAA", "TTTTTTTT");
    wide(x);
    x.standard_b(3, 0);
    GapFillingState& w = x.s.gap_filling;
    w.anchor_base = 3;
    w.anchor_solution = 1;
    w.predecessor_count = 1;
    GapBase g;
    g.k = 4;
    g.first_gap_base = true;
    search_gap_base(x.t, x.s, g);
    const CandidateList& c = x.s.candidates;
    struct Link {
        int p, v, e;
        float score;
    };
    std::vector<Link> all;
    for (int i = 1; i <= c.candidate_count; ++i)
        all.push_back({c.candidate_sugar_point[i], c.candidate_v2_index[i], c.candidate_library_entry[i], c.candidate_score[i]});
    ASSERT_GE(all.size(), 6u);
    const int cap = static_cast<int>(all.size()) / 3;
    std::vector<Link> want;
    for (const Link& l : all) {
        if (static_cast<int>(want.size()) < cap) {
            want.push_back(l);
            continue;
        }
        std::size_t worst = 0;
        for (std::size_t i = 1; i < want.size(); ++i)
            if (want[i].score > want[worst].score) worst = i;
        if (!(l.score > want[worst].score)) want[worst] = l;
    }
    x.t.backbone_input.max_candidates = cap;
    g.capped = true;
    search_gap_base(x.t, x.s, g);
    ASSERT_EQ(c.candidate_count, cap);
    for (int i = 1; i <= cap; ++i) {
        const Link& l = want[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(c.candidate_sugar_point[i], l.p);
        EXPECT_EQ(c.candidate_v2_index[i], l.v);
        EXPECT_EQ(c.candidate_library_entry[i], l.e);
        EXPECT_EQ(c.candidate_score[i], l.score);
        EXPECT_EQ(c.candidate_previous[i], 1);
    }
}

// Two equal predecessors (both the standard link of base 3) give links of equal values: in a full
// list the second one's link replaces the lowest-numbered of the worst entries whenever it equals
// the worst score.
TEST(GapSearch, ALinkEqualToTheWorstReplacesTheLowestNumberedWorstEntry) {
    Fixture x("AAAAAAAA", "TTTTTTTT");
    wide(x);
    x.standard_b(3, 0);
    CandidateList& c = x.s.candidates;
    x.s.gap_filling.predecessor_count = 2;
    GapBase g;
    g.k = 4;
    search_gap_base(x.t, x.s, g);
    struct Link {
        int p, v, e, previous;
        float score;
    };
    std::vector<Link> all;
    for (int i = 1; i <= c.candidate_count; ++i)
        all.push_back({c.candidate_sugar_point[i], c.candidate_v2_index[i], c.candidate_library_entry[i],
                       c.candidate_previous[i], c.candidate_score[i]});
    ASSERT_GE(all.size(), 4u);
    const int cap = static_cast<int>(all.size()) / 4;
    std::vector<Link> want;
    int ties = 0;
    for (const Link& l : all) {
        if (static_cast<int>(want.size()) < cap) {
            want.push_back(l);
            continue;
        }
        std::size_t worst = 0;
        for (std::size_t i = 1; i < want.size(); ++i)
            if (want[i].score > want[worst].score) worst = i;
        if (l.score == want[worst].score) ++ties;
        if (!(l.score > want[worst].score)) want[worst] = l;
    }
    EXPECT_GT(ties, 0);
    x.t.backbone_input.max_candidates = cap;
    g.capped = true;
    search_gap_base(x.t, x.s, g);
    ASSERT_EQ(c.candidate_count, cap);
    for (int i = 1; i <= cap; ++i) {
        const Link& l = want[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(c.candidate_sugar_point[i], l.p);
        EXPECT_EQ(c.candidate_library_entry[i], l.e);
        EXPECT_EQ(c.candidate_previous[i], l.previous);
        EXPECT_EQ(c.candidate_score[i], l.score);
    }
    EXPECT_EQ(c.candidate_flag[1], 1);
    EXPECT_EQ(c.candidate_flag[2], 1);
}

// The same two equal predecessors with a list of one, where the link placed by a tie with the
// worst entry stays in the list to the end: its whole key (v2 index included) and its
// predecessor are the tied link's, not those of the first link the list held.
TEST(GapSearch, ALinkPlacedByATieWithTheWorstStaysWithItsWholeKey) {
    Fixture x("AAAAAAAA", "TTTTTTTT");
    wide(x);
    x.standard_b(3, 0);
    CandidateList& c = x.s.candidates;
    x.s.gap_filling.predecessor_count = 2;
    GapBase g;
    g.k = 4;
    search_gap_base(x.t, x.s, g);
    struct Link {
        int p, v, e, previous;
        float score;
        bool by_tie;
    };
    std::vector<Link> all;
    for (int i = 1; i <= c.candidate_count; ++i)
        all.push_back({c.candidate_sugar_point[i], c.candidate_v2_index[i], c.candidate_library_entry[i],
                       c.candidate_previous[i], c.candidate_score[i], false});
    ASSERT_GE(all.size(), 4u);
    // A list of one: every link not above the one kept takes its place, so the link kept at the
    // end is the last of the lowest value, placed by a tie with its equal from the predecessor
    // before.
    const int cap = 1;
    {
        std::vector<Link> want;
        for (Link l : all) {
            if (want.empty()) {
                want.push_back(l);
                continue;
            }
            l.by_tie = l.score == want[0].score;
            if (!(l.score > want[0].score)) want[0] = l;
        }
        ASSERT_TRUE(want[0].by_tie);
        ASSERT_EQ(want[0].previous, 2);
        x.t.backbone_input.max_candidates = cap;
        g.capped = true;
        search_gap_base(x.t, x.s, g);
        ASSERT_EQ(c.candidate_count, cap);
        for (int i = 1; i <= cap; ++i) {
            const Link& l = want[static_cast<std::size_t>(i - 1)];
            EXPECT_EQ(c.candidate_sugar_point[i], l.p) << i;
            EXPECT_EQ(c.candidate_v2_index[i], l.v) << i;
            EXPECT_EQ(c.candidate_library_entry[i], l.e) << i;
            EXPECT_EQ(c.candidate_previous[i], l.previous) << i;
            EXPECT_EQ(c.candidate_score[i], l.score) << i;
        }
    }
}

// The search that proposes from the link reach index at the first visit of a cell and keeps its
// reach for the later predecessors, the same with every entry tested at the first visit, and the
// search that tests every entry for every predecessor give the same walk: the same listing,
// console, files and tables, and leave the same trial rows and closure scores; the first two on
// one worker and on four.
TEST(GapSearch, TheIndexedAndCachedSearchesGiveTheExhaustiveSearchsWalkExactly) {
    struct Deck {
        const char* first;
        const char* second;
        int max_candidates;
    };
    enum Mode { indexed, cached, exhaustive, modes };
    for (int threads : {1, 4})
    for (const Deck& d : {Deck{"GCATGCAT", "ATGCATGC", 12}, Deck{"AAAAAAAA", "TTTTTTTT", 4}}) {
        SCOPED_TRACE(d.first);
        SCOPED_TRACE(threads);
        nbtest::Workers workers(threads);
        std::vector<std::string> listings[modes], files[modes];
        std::string consoles[modes];
        std::vector<float> tables[modes], left[modes];
        for (int mode = indexed; mode < modes; ++mode) {
            Fixture x(d.first, d.second);
            x.t.backbone_input.max_candidates = d.max_candidates;
            GapFillingState& w = x.s.gap_filling;
            w.exhaustive_gap_search = mode == exhaustive;
            w.use_reach_index = mode == indexed;
            standard_start(x);
            x.b_like(6, 1, 0, 1.0f);
            x.b_like(7, 1, 1, 1.0f);
            x.tract(1, 2, 6, 7, {1, 1});
            x.t.backbone_input.min_repeat_tract_length = 2;
            x.own_files(4, 8);
            x.fill(1, 1, 8, 1);
            if (mode == indexed) {
                // The index served the first scans, and proposed fewer entries than the library.
                EXPECT_GT(w.indexed_cells, 0);
                EXPECT_EQ(w.full_scan_cells, 0);
                EXPECT_LT(w.proposed_entries, w.indexed_cells * x.s.library.library_entry_count / 4);
            }
            listings[mode] = x.listing();
            consoles[mode] = x.console.str();
            for (int b = 4; b <= 8; ++b) {
                files[mode].push_back(x.file(b));
                for (int m = 1; m <= x.count(b); ++m) {
                    const SolutionTable& st = x.s.solutions;
                    tables[mode].insert(tables[mode].end(),
                                        {float(st.solution_sugar_point(b, m)), float(st.solution_v2_index(b, m)),
                                         float(st.solution_library_entry(b, m)), float(st.solution_previous(b, m)),
                                         st.solution_score(b, m)});
                }
            }
            const ZMatrix& z = x.t.zmat;
            for (int r = 1; r <= 39; ++r)
                for (float c : z.zmat_xyz[static_cast<std::size_t>(r)]) left[mode].push_back(c);
            for (int r = 5; r <= 12; ++r) left[mode].push_back(z.zmat_torsion[static_cast<std::size_t>(r)]);
            left[mode].insert(left[mode].end(), {x.s.tolerances.backbone_closure_score,
                                                 x.s.tolerances.sugar_closure_score, float(x.s.clash_flag),
                                                 float(x.s.candidates.candidate_count)});
        }
        EXPECT_GT(listings[exhaustive].size(), 8u);
        for (int mode : {indexed, cached}) {
            SCOPED_TRACE(mode == indexed ? "indexed" : "cached");
            EXPECT_EQ(listings[mode], listings[exhaustive]);
            EXPECT_EQ(consoles[mode], consoles[exhaustive]);
            EXPECT_EQ(files[mode], files[exhaustive]);
            EXPECT_EQ(tables[mode], tables[exhaustive]);
            EXPECT_EQ(left[mode], left[exhaustive]);
        }
    }
}

// A library whose last entry is the B-like link: accepted links are often the library's last
// trial. The C3' window of the next v2 index is still measured on the gap base's own rows: every
// link found stands on a sugar (grid point, v2 index) that closes on the predecessor, as the
// sugars-only search finds them.
TEST(GapSearch, TheC3WindowOfEveryV2IndexIsMeasuredOnTheGapBaseAlsoAfterALinkWasAccepted) {
    LibraryGridSpec last_b = b_form_grid();
    last_b.torsion_offset[8] = 162;  // eps 162 + 240 = 42 + 360
    last_b.torsion_offset[11] = 334; // beta 334 + 240 = 214 + 360
    Fixture x("AAAAAAAA", "TTTTTTTT", last_b);
    wide(x);
    x.standard_b(3, 0);
    GapFillingState& w = x.s.gap_filling;
    w.anchor_base = 3;
    w.anchor_solution = 1;
    w.predecessor_count = 1;
    GapBase g;
    g.k = 4;
    g.first_gap_base = true;
    g.last_base = true;
    search_gap_base(x.t, x.s, g);
    std::vector<std::pair<int, int>> sugars;
    for (int i = 1; i <= w.last_base_sugar_count; ++i)
        sugars.push_back({w.last_base_sugars[i].sugar_point, w.last_base_sugars[i].v2_index});
    g.last_base = false;
    search_gap_base(x.t, x.s, g);
    const CandidateList& c = x.s.candidates;
    const int last_entry = x.s.library.library_entry_count;
    int last_accepted = 0;
    for (int i = 1; i <= c.candidate_count; ++i) {
        const std::pair<int, int> key{c.candidate_sugar_point[i], c.candidate_v2_index[i]};
        EXPECT_NE(std::find(sugars.begin(), sugars.end(), key), sugars.end()) << key.first << " " << key.second;
        if (c.candidate_library_entry[i] == last_entry) ++last_accepted;
    }
    EXPECT_GT(last_accepted, 0);
}

// The exhaustive reference itself tries the library's last entry: with a library whose last entry
// is the B-like link, the reference accepts links on it, and the indexed search finds the same
// candidates in the same order.
TEST(GapSearch, TheExhaustiveReferenceTriesTheLibrarysLastEntry) {
    LibraryGridSpec last_b = b_form_grid();
    last_b.torsion_offset[8] = 162;  // eps 162 + 240 = 42 + 360
    last_b.torsion_offset[11] = 334; // beta 334 + 240 = 214 + 360
    std::vector<std::array<int, 4>> found[2];
    std::vector<float> scores[2];
    int last_entry = 0;
    for (int exhaustive = 0; exhaustive <= 1; ++exhaustive) {
        Fixture x("AAAAAAAA", "TTTTTTTT", last_b);
        wide(x);
        x.standard_b(3, 0);
        GapFillingState& w = x.s.gap_filling;
        w.exhaustive_gap_search = exhaustive == 1;
        w.use_reach_index = exhaustive == 0;
        w.anchor_base = 3;
        w.anchor_solution = 1;
        w.predecessor_count = 1;
        GapBase g;
        g.k = 4;
        g.first_gap_base = true;
        search_gap_base(x.t, x.s, g);
        const CandidateList& c = x.s.candidates;
        last_entry = x.s.library.library_entry_count;
        for (int i = 1; i <= c.candidate_count; ++i) {
            found[exhaustive].push_back({c.candidate_sugar_point[i], c.candidate_v2_index[i],
                                         c.candidate_library_entry[i], c.candidate_previous[i]});
            scores[exhaustive].push_back(c.candidate_score[i]);
        }
        if (exhaustive == 1) {
            EXPECT_GT(w.full_scan_cells, 0);
            EXPECT_EQ(w.indexed_cells, 0);
        }
    }
    int on_last = 0;
    for (const auto& l : found[1]) on_last += l[2] == last_entry ? 1 : 0;
    EXPECT_GT(on_last, 0);
    EXPECT_EQ(found[0], found[1]);
    EXPECT_EQ(scores[0], scores[1]);
}

// The first gap base keeps every link it finds and is too poor only below max_candidates / 5.
TEST(GapFilling, TheFirstGapBaseIsNotCappedAndTooPoorOnlyBelowAFifthOfTheCap) {
    struct Case {
        int max_candidates;
        bool widened;
    };
    for (const Case& c : {Case{2, false}, Case{100, true}}) {
        SCOPED_TRACE(c.max_candidates);
        Fixture x("AAAAAAAA", "TTTTTTTT");
        wide(x);
        x.t.backbone_input.max_candidates = c.max_candidates;
        standard_start(x);
        x.own_files(4, 8);
        x.fill(1, 1, 8, 1);
        const std::vector<std::string> l = x.listing_from("Base   4:  Solutions:");
        ASSERT_FALSE(l.empty());
        const int found = fixedcol::int_at(l[0], 22, 5, Where{});
        // At the start values: sugar limit 200.0 and clash distance 2.0.
        const bool at_start = l[0].substr(26) == "  0.80  80.0 200.0  0.80  80.0  80.0  2.0";
        if (c.widened) {
            EXPECT_GE(found, c.max_candidates / 5);
            EXPECT_FALSE(at_start) << l[0];
        } else {
            EXPECT_GT(found, c.max_candidates);
            EXPECT_TRUE(at_start) << l[0];
        }
    }
}

// The fifth of the cap is an integer division: with f links found at the first gap base at the
// start tolerances, caps of 5 f and 5 f + 4 leave it as it is, a cap of 5 f + 5 widens it.
TEST(GapFilling, TheFirstGapBaseIsTooPoorFromACapOfFiveTimesItsLinksPlusFive) {
    auto first_line = [](int cap) {
        Fixture x("AAAAAAAA", "TTTTTTTT");
        wide(x);
        x.t.backbone_input.max_candidates = cap;
        standard_start(x);
        x.own_files(4, 8);
        x.fill(1, 1, 8, 1);
        const std::vector<std::string> l = x.listing_from("Base   4:  Solutions:");
        return l.empty() ? std::string() : l[0];
    };
    const std::string start = first_line(2);
    ASSERT_EQ(start.size(), 67u);
    const int found = fixedcol::int_at(start, 22, 5, Where{});
    ASSERT_GT(found, 0);
    struct Case {
        int cap;
        bool widened;
    };
    for (const Case& c : {Case{5 * found, false}, Case{5 * found + 4, false}, Case{5 * found + 5, true}}) {
        SCOPED_TRACE(c.cap);
        const std::string l = first_line(c.cap);
        if (c.widened) {
            EXPECT_NE(l.substr(26), start.substr(26));
            EXPECT_GE(fixedcol::int_at(l, 22, 5, Where{}), found + 1);
        } else {
            EXPECT_EQ(l, start);
        }
    }
}

TEST(GapFilling, ATractAtTheStrandsSecondBaseWithoutAPredecessorHasNoInitialWalk) {
    Fixture x("AAAAAAAA", "TTTTTTTT");
    standard_start(x);
    x.b_like(2, 2, 0, 1.0f);
    for (int b = 3; b <= 8; ++b) x.b_like(b, 2, 2, 1.0f);
    x.tract(1, 2, 2, 8, {2, 2, 2, 2, 2, 2, 2});
    // Tract 1's walk finds nothing to follow at base 4: it is left out of this case.
    x.s.tracts.repeat_tract_length[1] = 0;
    x.fill(1, 1, 8, 1);
    EXPECT_EQ(x.listing_from("Base   2"), std::vector<std::string>{"Base   2:  Initial Repeat Tract  2:1167  8      78"});
    EXPECT_EQ(x.console.str(), " repeat            2\n");
}

TEST(GapFilling, AGapBaseOfStandardFormIsNotSearchedAndJoinsOnlyThroughKnownSolutions) {
    Fixture x("AAAAAAAA", "TTTTTTTT");
    standard_start(x);
    x.standard_b(4, 5);  // its one solution continues no solution of the anchor
    x.b_like(5, 1, 1, 1.0f);
    for (int b = 6; b <= 8; ++b) x.b_like(b, 1, 1, 1.0f);
    x.tract(1, 2, 5, 8, {1, 1, 1, 1});
    x.fill(1, 1, 8, 1);
    const std::vector<std::string> want = {
        "Base   3:  End of Repeat Tract    1:  -1 -1      -1",
        "Base   5:  Start of Repeat Tract  2:1167  8      78",
        "RTs 1- 2:  No Connection from Known",
        "Base   3:  Known Solutions:        1",
    };
    EXPECT_EQ(x.listing_from("Base   3"), want);
    EXPECT_EQ(x.count(4), 1);
    EXPECT_EQ(x.s.solutions.solution_previous(5, 1), 1);
}

TEST(GapFilling, ASolutionAddedPastTheCapacityOfItsBaseIsADiagnosticNamingTheBase) {
    Fixture x("AAAAAAAA", "TTTTTTTT");
    wide(x);
    x.t.backbone_input.max_candidates = 1;
    standard_start(x);
    x.s.solutions.solution_count[4] = solution_capacity;
    x.own_files(5, 8);
    {
        OutputText out = create_run_file(x.f, solution_file_name(1, 4, 1));
        out.write_line(connected_header(4, 0));
    }
    try {
        x.fill(1, 1, 8, 1);
        FAIL() << "no diagnostic";
    } catch (const FatalError& e) {
        EXPECT_NE(e.condition().find("SolutionTable solutions of base 4"), std::string::npos) << e.condition();
        EXPECT_NE(e.condition().find("20000"), std::string::npos) << e.condition();
    }
}

}  // namespace
