// Best paths: the ranking of a strand's complete paths against a literal depth-first walk, its
// tie rules, the short strands, and the connection file with the strand totals.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "search/search_state.h"
#include "search/stages.h"
#include "support/run_folder.h"
#include "toolkit/error.h"
#include "toolkit/fixedcol.h"

namespace {

using namespace nb;
using namespace nb::search;

// One solution: the solution of the base before that it continues, and its score.
struct Sol {
    // One-based number of the continued solution in the base before. Since solution numbers begin
    // at 1, a value of 0 or below matches none, and the first base's entries carry 0.
    int previous;
    float score;
};
using Strand = std::vector<std::vector<Sol>>;  // per base of the strand, its solutions

// Common form for the ranking's result and the literal walk's, so the two compare field by field.
// `complete` counts the paths found and `kept` the count reported as kept; `kept` can exceed
// `paths.size()`, as with 2003 kept paths of which 2000 have a stored rank.
struct Ranked {
    std::vector<std::vector<int>> paths;  // by rank: the solutions from the first base to the last
    std::vector<float> scores;
    int complete = 0, kept = 0;
};

// Each fixture owns a fresh state, because `rank` writes just the solutions it is given and would
// otherwise leave entries of an earlier strand beside them.
struct Fixture {
    std::unique_ptr<SearchState> s = std::make_unique<SearchState>();

    // Loads the strand at bases first.. and ranks it as strand 1.
    Ranked rank(const Strand& strand, int capacity, int first = 1) {
        for (std::size_t k = 0; k < strand.size(); ++k) {
            const int b = first + static_cast<int>(k);
            // Bases and solutions are numbered from 1 in the state but from 0 in `Strand`, hence
            // the shifts. The count is set even for a base without solutions.
            s->solutions.solution_count[b] = static_cast<int>(strand[k].size());
            for (std::size_t j = 0; j < strand[k].size(); ++j) {
                s->solutions.solution_previous(b, static_cast<int>(j) + 1) = strand[k][j].previous;
                s->solutions.solution_score(b, static_cast<int>(j) + 1) = strand[k][j].score;
            }
        }
        const int last = first + static_cast<int>(strand.size()) - 1;
        const StrandPaths r = rank_strand(s->solutions, s->paths, s->ranking, 1, first, last, capacity);
        Ranked out;
        out.complete = r.complete;
        out.kept = r.kept;
        // Reads back by the saved count, not by `r.kept`, since a two-base strand may report more
        // kept paths than there are stored ranks.
        for (int rank = 1; rank <= s->paths.saved_path_count[1]; ++rank) {
            std::vector<int> p;
            // Paths are stored under the absolute base number, so a strand starting at base 4 is
            // read from 4, not from 1.
            for (int b = first; b <= last; ++b) p.push_back(s->paths.path_solution(1, b, rank));
            out.paths.push_back(p);
            out.scores.push_back(s->paths.path_score(1, rank));
        }
        return out;
    }
};

// The walk as the ranking is defined: depth first over the solutions of the second, third, ...
// base in ascending order, each path summed from the first base to the last, kept in a list
// that removes its worst before inserting when full.
Ranked literal_walk(const Strand& st, int capacity) {
    // Needs at least two bases, because the second base's solutions drive the outer loop. A
    // two-base strand yields an empty result here; those strands follow another rule and have
    // their own tests with written-out expectations.
    Ranked out;
    const int n = static_cast<int>(st.size());
    std::vector<int> choice(static_cast<std::size_t>(n));
    auto insert = [&](float score) {
        if (capacity <= 0) return;
        if (static_cast<int>(out.scores.size()) == capacity) {
            // Only a strictly worse score is turned away. An equal one goes on to evict the last
            // entry, so with capacity 1 and three paths of 1.5 the third is the one left.
            if (score > out.scores.back()) return;
            out.scores.pop_back();
            out.paths.pop_back();
        }
        // The scan passes over equal scores, so a newcomer lands behind its equals and ties stay
        // in enumeration order. With capacity 2 and scores 2, 3, 1 the 3 is removed first, then 1
        // goes to the front, giving paths 3, 1.
        std::size_t at = 0;
        while (at < out.scores.size() && out.scores[at] <= score) ++at;
        std::vector<int> path;
        for (int c : choice) path.push_back(c);
        out.scores.insert(out.scores.begin() + static_cast<long>(at), score);
        out.paths.insert(out.paths.begin() + static_cast<long>(at), path);
    };
    // `b` is the zero-based base, while `choice` holds one-based solution numbers. Entries of
    // `choice` past `b` may be left over from an earlier branch; they are overwritten before a
    // path is summed.
    std::function<void(int)> walk = [&](int b) {
        for (int j = 1; j <= static_cast<int>(st[static_cast<std::size_t>(b)].size()); ++j) {
            // Choices are at least 1, so a link of 0 or -1 can never match and ends the branch.
            if (st[static_cast<std::size_t>(b)][static_cast<std::size_t>(j - 1)].previous != choice[static_cast<std::size_t>(b - 1)])
                continue;
            choice[static_cast<std::size_t>(b)] = j;
            if (b < n - 1) {
                walk(b + 1);
            } else {
                // Counted before the insertion, so `complete` does not depend on the capacity.
                ++out.complete;
                // The sum is redone from the first base for every path in single precision, as the
                // order of additions decides the rounding and with it the ties.
                float sum = 0.0f;
                for (int k = 0; k < n; ++k)
                    sum = sum + st[static_cast<std::size_t>(k)][static_cast<std::size_t>(choice[static_cast<std::size_t>(k)] - 1)].score;
                insert(sum);
            }
        }
    };
    // The outer order is that of the second base; the first base's solution follows from its link.
    // If solution 1 of the second base links to 2, the paths through first-base solution 2 come
    // first.
    for (int c = 1; c <= static_cast<int>(st[1].size()); ++c) {
        const int p = st[1][static_cast<std::size_t>(c - 1)].previous;
        // Keeps a link outside the first base's range out of `choice[0]`, which later serves as an
        // index into that base.
        if (p < 1 || p > static_cast<int>(st[0].size())) continue;
        choice[0] = p;
        choice[1] = c;
        if (n == 2) continue;
        walk(2);
    }
    out.kept = static_cast<int>(out.scores.size());
    return out;
}

TEST(BestPaths, MatchesTheLiteralDepthFirstWalkOnRandomStrands) {
    // The seed is fixed and the numbers are drawn with `%` instead of a standard distribution,
    // whose results may differ between libraries, so a failing trial number can be reproduced.
    std::mt19937 rng(7);
    // Six values for all scores make equal sums frequent, which exercises the tie rules together
    // with capacities of only 1 to 6.
    const float score_values[] = {0.0f, 0.1f, 0.2f, 0.3f, 1.25f, 2.5f};
    for (int trial = 0; trial < 300; ++trial) {
        const int bases = 3 + static_cast<int>(rng() % 5);
        Strand st(static_cast<std::size_t>(bases));
        for (int b = 0; b < bases; ++b) {
            const int count = 1 + static_cast<int>(rng() % 6);
            const int before = b == 0 ? 0 : static_cast<int>(st[static_cast<std::size_t>(b - 1)].size());
            for (int j = 0; j < count; ++j) {
                // Links to any solution of the base before, now and then to none (0) or a dropped one (-1).
                int p = b == 0 ? 0 : 1 + static_cast<int>(rng() % static_cast<unsigned>(before));
                // About one link in nine is broken, so some strands lose branches and a few may
                // have no complete path at all.
                if (b > 0 && rng() % 9 == 0) p = (rng() % 2) ? 0 : -1;
                st[static_cast<std::size_t>(b)].push_back({p, score_values[rng() % 6]});
            }
        }
        const int capacity = 1 + static_cast<int>(rng() % 6);
        Fixture fx;
        // The start base varies from 1 to 50, which would expose a ranking that confuses the
        // position in the strand with the absolute base number.
        const Ranked got = fx.rank(st, capacity, 1 + static_cast<int>(rng() % 50));
        const Ranked want = literal_walk(st, capacity);
        ASSERT_EQ(got.complete, want.complete) << "trial " << trial;
        ASSERT_EQ(got.kept, want.kept) << "trial " << trial;
        ASSERT_EQ(got.paths, want.paths) << "trial " << trial;
        ASSERT_EQ(got.scores, want.scores) << "trial " << trial;
    }
}

struct TieCase {
    const char* what;
    Strand strand;
    int capacity;
    // This number is enough to identify a path: each last-base solution has a single link back,
    // and so on to the first base.
    std::vector<int> last_by_rank;  // last-base solution of each kept path
};

// In the full-list cases the capacity is 2. For scores 1, 2, 2 the third path replaces the second
// at rank 2, giving 1, 3; for 1, 2, 3 the third is above the worst and the list stays 1, 2.
TEST(BestPaths, TieRulesOfTheKeptList) {
    const std::vector<TieCase> cases = {
        // 0.3 + 0.0 and 0.1 + 0.2 tie in single precision (not in double): enumeration order decides.
        {"single-precision tie", {{{0, 0.1f}, {0, 0.3f}}, {{2, 0.0f}, {1, 0.2f}}, {{1, 0.0f}, {2, 0.0f}}}, 5, {1, 2}},
        {"equal paths, list not full: first enumerated first",
         {{{0, 0.0f}}, {{1, 1.0f}}, {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}}}, 5, {1, 2, 3}},
        {"one kept path among equals: the last enumerated",
         {{{0, 0.0f}}, {{1, 1.0f}}, {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}}}, 1, {3}},
        {"full list, a new path equal to the worst takes the last rank",
         {{{0, 0.0f}}, {{1, 0.0f}}, {{1, 1.0f}, {1, 2.0f}, {1, 2.0f}}}, 2, {1, 3}},
        {"full list, a new path above the worst is dropped",
         {{{0, 0.0f}}, {{1, 0.0f}}, {{1, 1.0f}, {1, 2.0f}, {1, 3.0f}}}, 2, {1, 2}},
        {"full list, a new best path goes first", {{{0, 0.0f}}, {{1, 0.0f}}, {{1, 2.0f}, {1, 3.0f}, {1, 1.0f}}}, 2,
         {3, 1}},
        // The walk takes the second base's solutions in order, then the third's under each.
        {"depth-first order", {{{0, 0.0f}}, {{1, 0.0f}, {1, 0.0f}}, {{2, 0.0f}, {1, 0.0f}, {2, 0.0f}}}, 9, {2, 1, 3}},
    };
    for (const TieCase& c : cases) {
        Fixture fx;
        const Ranked r = fx.rank(c.strand, c.capacity);
        std::vector<int> last;
        for (const auto& p : r.paths) last.push_back(p.back());
        EXPECT_EQ(last, c.last_by_rank) << c.what;
    }
}

TEST(BestPaths, ScoresAreSummedFromTheFirstBaseInSinglePrecision) {
    Fixture fx;
    // Single-precision neighbours near 1e8 are 8 apart, so adding 1 leaves the sum unchanged.
    const Ranked r = fx.rank({{{0, 1.0e8f}}, {{1, 1.0f}}, {{1, -1.0e8f}}}, 1);
    ASSERT_EQ(r.kept, 1);
    // (1e8 + 1) - 1e8 is 0 in single precision; summed from the last base it would be 1.
    EXPECT_EQ(r.scores[0], 0.0f);
    EXPECT_EQ(r.paths[0], (std::vector<int>{1, 1, 1}));
}

TEST(BestPaths, TwoBaseStrandsKeepEveryPathBeyondTheStructureCount) {
    Fixture fx;
    // The capacity of 1 has no effect on two bases. Solution 3 of the last base links to
    // first-base solution 2, giving 0.0 + 0.0 and rank 1; solution 4 links to 1, giving 0.5 + 0.75
    // and the last rank.
    const Ranked r = fx.rank({{{0, 0.5f}, {0, 0.0f}}, {{2, 1.0f}, {1, 0.5f}, {2, 0.0f}, {1, 0.75f}}}, 1);
    EXPECT_EQ(r.complete, 4);
    EXPECT_EQ(r.kept, 4);
    // Scores 1.0, 1.0, 0.0, 1.25: equal ones in the order of the last base.
    const std::vector<std::vector<int>> want = {{2, 3}, {2, 1}, {1, 2}, {1, 4}};
    EXPECT_EQ(r.paths, want);
    EXPECT_EQ(r.scores, (std::vector<float>{0.0f, 1.0f, 1.0f, 1.25f}));
}

TEST(BestPaths, TwoBaseStrandsHoldTheFirst2000RanksOfTheUnlimitedList) {
    Fixture fx;
    Strand st = {{{0, 0.0f}}, {}};
    // The last path would score 2 by the remainder rule but gets 0.5, so it must enter far up a
    // list that is already full. Among the first 2002 paths rank 2000 is i = 1994; the late entry
    // shifts that one out and leaves 1991 there.
    for (int i = 1; i <= 2003; ++i) st[1].push_back({1, i == 2003 ? 0.5f : static_cast<float>(i % 3)});
    const Ranked r = fx.rank(st, 5);
    EXPECT_EQ(r.complete, 2003);
    EXPECT_EQ(r.kept, 2003);
    // Asserted, not just expected, because the checks below index up to rank 2000. Index 0 is rank
    // 1, and the second index picks the last base's solution.
    ASSERT_EQ(fx.s->paths.saved_path_count[1], path_rank_capacity);
    // 667 paths of score 0 (i = 3, 6, ..., 2001), the 0.5 path, 668 of score 1 (i = 1, 4, ...,
    // 2002), then the first 664 of score 2 (i = 2, 5, ..., 1991); a later path of score 2 is
    // not lower than rank 2000 and stays out.
    EXPECT_EQ(r.paths[0][1], 3);
    EXPECT_EQ(r.paths[666][1], 2001);
    EXPECT_EQ(r.paths[667][1], 2003);
    EXPECT_EQ(r.paths[668][1], 1);
    EXPECT_EQ(r.paths[1335][1], 2002);
    EXPECT_EQ(r.paths[1999][1], 1991);
}

TEST(BestPaths, LinksThatNameNoSolutionOfTheFirstBaseBeginNoPath) {
    Fixture fx;
    // The first base has one solution, so links 0, -1 and 2 all miss it and only solution 4 starts
    // a path.
    const Ranked two = fx.rank({{{0, 0.0f}}, {{0, 0.0f}, {-1, 0.0f}, {2, 0.0f}, {1, 3.0f}}}, 5);
    EXPECT_EQ(two.complete, 1);
    EXPECT_EQ(two.kept, 1);
    EXPECT_EQ(two.paths, (std::vector<std::vector<int>>{{1, 4}}));
    Fixture none;
    // The third base's links do name existing solutions of the second, but neither of those
    // reaches the first base, so no path is complete.
    const Ranked three = none.rank({{{0, 0.0f}}, {{0, 0.0f}, {-1, 0.0f}}, {{1, 0.0f}, {2, 0.0f}}}, 5);
    EXPECT_EQ(three.complete, 0);
    EXPECT_EQ(three.kept, 0);
}

TEST(BestPaths, AStrandOfOneBaseHasItsSolutionAsItsPath) {
    Fixture fx;
    // Ranked at base 4, which also covers a single base that is not the first of the data set.
    const Ranked r = fx.rank({{{0, 0.0f}}}, 3, 4);
    EXPECT_EQ(r.complete, 1);
    EXPECT_EQ(r.paths, (std::vector<std::vector<int>>{{1}}));
    EXPECT_EQ(r.scores, (std::vector<float>{0.0f}));
}

// The whole step on a data set: file, totals in the listing, the structure counters.
struct Ranking {
    nbtest::TempFolder dir;
    std::unique_ptr<Tables> tp = std::make_unique<Tables>();
    std::unique_ptr<SearchState> sp = std::make_unique<SearchState>();
    // References into the heap objects above; members are initialised in declaration order, so the
    // pointers must stay declared before them.
    Tables& t = *tp;
    SearchState& s = *sp;
    RunFiles f;
    std::ostringstream console;

    explicit Ranking(const std::vector<Strand>& strands, int max_structures = 5) {
        f.folder = dir.path();
        f.listing = OutputText::create(dir.path(), "data.add");
        f.console = &console;
        // With a single data set the connection file has its plain name; a test that wants a
        // numbered one raises the count.
        t.cases.data_set_index = 1;
        t.cases.data_set_count = 1;
        t.backbone_input.max_structures = max_structures;
        t.strands.strand_count = static_cast<int>(strands.size());
        // Runs on across strands, so they occupy consecutive bases: strands of 2 and 3 bases take
        // bases 1 to 2 and 3 to 5.
        int b = 0;
        for (std::size_t k = 0; k < strands.size(); ++k) {
            t.strands.strand_base_count[k + 1] = static_cast<int>(strands[k].size());
            for (const auto& base : strands[k]) {
                ++b;
                s.solutions.solution_count[b] = static_cast<int>(base.size());
                for (std::size_t j = 0; j < base.size(); ++j) {
                    s.solutions.solution_previous(b, static_cast<int>(j + 1)) = base[j].previous;
                    s.solutions.solution_score(b, static_cast<int>(j + 1)) = base[j].score;
                }
            }
        }
    }
    std::vector<std::string> listing() {
        // Flushed first so that reading the file back sees all text written so far.
        f.listing.flush();
        return dir.lines("data.add");
    }
};

// Builds `per_base` parallel chains: solution j links to solution j and scores 0.25 * j at each
// base. The strand therefore has exactly `per_base` complete paths, ranked by j.
Strand many(int bases, int per_base) {
    Strand st(static_cast<std::size_t>(bases));
    for (int b = 0; b < bases; ++b)
        for (int j = 1; j <= per_base; ++j) st[static_cast<std::size_t>(b)].push_back({b == 0 ? 0 : j, 0.25f * static_cast<float>(j)});
    return st;
}

TEST(ConnectionFile, GroupsOfTenWithoutPreviousLinksAtTheFirstBase) {
    Ranking rk({many(2, 11), many(3, 10)}, 4);
    rank_paths(rk.t, rk.s, rk.f);
    const std::vector<std::string> l = rk.dir.lines("srtcnnct.dat");
    std::string ten, ten_scores, ten_links;
    for (int j = 1; j <= 10; ++j) {
        ten += fixedcol::int_field(j, 7);
        ten_scores += fixedcol::real_field(0.25f * static_cast<float>(j), 7, 2);
    }
    // In `many` the previous solution has the same number as the solution itself, so the link row
    // repeats the number row.
    ten_links = ten;
    // Under each base head come the numbers, the scores and, past a strand's first base, the
    // links, each broken after ten fields. Strand 1 saves all 11 paths despite the limit of 4
    // because it has two bases; strand 2 has three and saves 4.
    const std::vector<std::string> want = {
        "strand  1 Sorted Connections",
        "base   1    11", ten, ten_scores, "     11", "   2.75",
        "base   2    11", ten, ten_scores, ten_links, "     11", "   2.75", "     11",
        "", "Strand  1 total backbone solutions:   11", "          saved solutions:   11",
        "strand  2 Sorted Connections",
        "base   3    10", ten, ten_scores,
        "base   4    10", ten, ten_scores, ten_links,
        "base   5    10", ten, ten_scores, ten_links,
        "", "Strand  2 total backbone solutions:   10", "          saved solutions:    4"};
    EXPECT_EQ(l, want);
    const std::vector<std::string> listing = rk.listing();
    const std::vector<std::string> totals = {"", "Strand  1 total backbone solutions:   11",
                                             "          saved solutions:   11", "",
                                             "Strand  2 total backbone solutions:   10",
                                             "          saved solutions:    4"};
    EXPECT_EQ(listing, totals);
    EXPECT_EQ(rk.s.paths.saved_path_count[1], 11);
    EXPECT_EQ(rk.s.paths.saved_path_count[2], 4);
    // The smaller of 11 and 4: the strand with the fewest saved paths sets the minimum.
    EXPECT_EQ(rk.s.paths.min_saved_paths, 4);
    // Strand 2's best path: solution 1 at every base, 0.25 * 3.
    EXPECT_EQ(rk.s.paths.path_solution(2, 3, 1), 1);
    EXPECT_EQ(rk.s.paths.path_solution(2, 5, 1), 1);
    EXPECT_FLOAT_EQ(rk.s.paths.path_score(2, 1), 0.75f);
}

TEST(ConnectionFile, AStrandWithoutACompletePathLeavesNoStructure) {
    // Base 2 of strand 2 has no solutions: its base head stands alone.
    Ranking rk({many(3, 2), {{{0, 0.0f}}, {}, {{1, 0.0f}}}});
    // A leftover value, set so that the zero checked at the end proves the step resets it.
    rk.s.paths.path_rank_used[1] = 3;
    rank_paths(rk.t, rk.s, rk.f);
    const std::vector<std::string> l = rk.dir.lines("srtcnnct.dat");
    // Guards the unsigned subtractions below, which would wrap on a shorter file.
    ASSERT_GE(l.size(), 8u);
    // Strand 1 takes bases 1 to 3, so the empty middle base of strand 2 is base 5. The head of
    // base 6 follows directly, with no number or score rows between.
    EXPECT_EQ(l[l.size() - 8], "base   5     0");
    EXPECT_EQ(l[l.size() - 7], "base   6     1");
    EXPECT_EQ(l[l.size() - 2], "Strand  2 total backbone solutions:    0");
    EXPECT_EQ(l.back(), "          saved solutions:    0");
    // Strand 1 has two complete paths, yet one strand without any brings the minimum to 0.
    EXPECT_EQ(rk.s.paths.min_saved_paths, 0);
    EXPECT_EQ(rk.s.paths.path_rank_used[1], 0);
}

TEST(ConnectionFile, NamedByTheDataSetAndCreatedNew) {
    Ranking rk({many(3, 1)});
    // Changed after construction, which is early enough because the name is formed when the paths
    // are ranked. Set 2 of 3 gives the suffix 002.
    rk.t.cases.data_set_count = 3;
    rk.t.cases.data_set_index = 2;
    rank_paths(rk.t, rk.s, rk.f);
    EXPECT_TRUE(rk.dir.exists("srtcnnct002.dat"));
    try {
        // The second run meets the file of the first and must throw; the error carries the file
        // name without its folder.
        rank_paths(rk.t, rk.s, rk.f);
        ADD_FAILURE() << "an existing connection file was written again";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.file(), "srtcnnct002.dat");
    }
}

TEST(ConnectionFile, MoreThanFourStrandsAreOutsideTheSearch) {
    Ranking rk({many(2, 1), many(2, 1), many(2, 1), many(2, 1), many(2, 1)});
    EXPECT_THROW(rank_paths(rk.t, rk.s, rk.f), FatalError);
    // The strand count has to be refused before the connection file is created, so a rejected run
    // leaves none behind.
    EXPECT_FALSE(rk.dir.exists("srtcnnct.dat"));
}

}  // namespace
