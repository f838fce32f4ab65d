// What the link search and the middle-base sugar search leave behind for the steps after them,
// with their trials on worker threads, against the literal reference: the rows and frame of the
// last trial, the closure scores, the clash flag, the candidates and the sugar list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/backbone_input.h"
#include "search/library.h"
#include "search/link_reach.h"
#include "search/solution_files.h"
#include "search/walk.h"
#include "search/walk_run.h"
#include "toolkit/templates.h"

#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

using namespace nb;
using namespace nb::search;

// The first steps of strand 1 up to the link search of base 3, run as the walk runs them; the
// state after each sugar and link search is handed to `look` with the step's name.
struct FirstSteps {
    walktest::WalkRun r;
    explicit FirstSteps(const std::vector<std::string>& deck) : r(deck, 60) {}

    template <typename Look>
    void run(bool literal, Look&& look) {
        Tables& t = r.t;
        SearchState& s = r.s;
        s.walk.literal_reference = literal;
        r.prepare_steps();
        Walk k{t, s, r.f, s.walk};
        size_walk_scratch(s.walk);
        t.cases.fixed_atom_count = t.atoms.atom_count;
        BBDATA(t.zmat);
        t.zmat.zmat_torsion[4] = 180.0f;
        s.walk.strand = 1;
        s.walk.strand_first_base = 1;
        s.walk.strand_last_base = 4;
        s.walk.sugar_widening_allowed = 1;
        const auto reset = [&] {
            SETERR(s.tolerances);
            s.clash_distance = clash_distance_start;
        };
        reset();
        place_c1(k, 1);
        reset();
        place_c1(k, 2);
        first_base_sugars(k, 2);
        write_sugar_solution_file(s.sugars, s.solutions, s.grid, s.tolerances, s.clash_distance, r.dir.path(),
                                  SugarFileKind::FirstBase, 1, 1, 1);
        ASSERT_TRUE(link_search(k, 2));
        look("link search of base 1");
        reset();
        place_c1(k, 3);
        middle_base_sugars(k, 3);
        look("sugars of base 2");
        write_sugar_solution_file(s.sugars, s.solutions, s.grid, s.tolerances, s.clash_distance, r.dir.path(),
                                  SugarFileKind::MiddleBase, 2, 1, 1);
        commit_base(k, 3);
        ASSERT_TRUE(link_search(k, 3));
        look("link search of base 2");
        r.f.listing.close();
    }
};

struct Left {
    std::vector<std::array<float, 3>> rows;
    std::array<int, 4> frame_rows;
    float backbone_score, sugar_score;
    int clash_flag;
    std::vector<std::vector<float>> candidates;
    std::vector<std::vector<float>> sugars;
};

Left left_behind(const FirstSteps& f) {
    const Tables& t = f.r.t;
    const SearchState& s = f.r.s;
    Left l;
    // Rows 1 to 7: what the last trial of a link search (or the last grid point of the sugar
    // search) builds whether it reaches or not.
    for (std::size_t k = 1; k <= 7; ++k) l.rows.push_back(t.zmat.zmat_xyz[k]);
    l.frame_rows = s.presets.frame_rows;
    l.backbone_score = s.tolerances.backbone_closure_score;
    l.sugar_score = s.tolerances.sugar_closure_score;
    l.clash_flag = s.clash_flag;
    const CandidateList& c = s.candidates;
    for (int i = 1; i <= c.candidate_count; ++i)
        l.candidates.push_back({c.candidate_score[i], static_cast<float>(c.candidate_previous[i]),
                                static_cast<float>(c.candidate_sugar_point[i]), static_cast<float>(c.candidate_v2_index[i]),
                                static_cast<float>(c.candidate_library_entry[i]),
                                static_cast<float>(c.candidate_sugar_entry[i]), c.candidate_sugar_score[i],
                                static_cast<float>(c.candidate_flag[i])});
    const SugarList& sl = s.sugars;
    for (int j = 1; j <= sl.sugar_count; ++j)
        l.sugars.push_back({sl.sugar_score[j], static_cast<float>(sl.sugar_previous[j])});
    return l;
}

TEST(LinkSearchState, TrialsOnWorkerThreadsLeaveWhatTheLiteralSearchLeaves) {
    // With the clash distance of 2.0 the cell clash memo passes over trials; the tolerances are
    // widened in several passes, which take the proposals of the pass before.
    const auto deck = walktest::duplex_deck("GCAT", "ATGC", "tst   2   3   8 100  99",
                                            " 30 30 0.20 20.0 0.10 10.0  0 1 0 0 0 0", {"0000", "1111"});
    std::vector<Left> literal, fast;
    std::vector<std::string> steps;
    FirstSteps a(deck), b(deck);
    a.run(true, [&](const char* step) {
        literal.push_back(left_behind(a));
        steps.push_back(step);
    });
#ifdef _OPENMP
    const int before = omp_get_max_threads();
    omp_set_num_threads(4);
#endif
    b.run(false, [&](const char*) { fast.push_back(left_behind(b)); });
#ifdef _OPENMP
    omp_set_num_threads(before);
#endif
    ASSERT_EQ(literal.size(), 3u);
    ASSERT_EQ(fast.size(), 3u);
    for (std::size_t i = 0; i < literal.size(); ++i) {
        const Left &x = literal[i], &y = fast[i];
        EXPECT_EQ(x.rows, y.rows) << steps[i];
        EXPECT_EQ(x.frame_rows, y.frame_rows) << steps[i];
        EXPECT_EQ(x.backbone_score, y.backbone_score) << steps[i];
        EXPECT_EQ(x.sugar_score, y.sugar_score) << steps[i];
        EXPECT_EQ(x.clash_flag, y.clash_flag) << steps[i];
        EXPECT_EQ(x.candidates, y.candidates) << steps[i];
        EXPECT_EQ(x.sugars, y.sugars) << steps[i];
        if (i != 1) EXPECT_FALSE(x.candidates.empty()) << steps[i];
        else EXPECT_FALSE(x.sugars.empty()) << steps[i];
    }
    EXPECT_EQ(a.r.console.str(), b.r.console.str());
    EXPECT_EQ(a.r.dir.read("data.add"), b.r.dir.read("data.add"));
    // Not vacuous: a link search widened, and the fast side built fewer end atoms.
    EXPECT_NE(b.r.dir.read("data.add").find("Backbone solutions:     0"), std::string::npos);
    EXPECT_LT(b.r.s.walk.reach_tests, a.r.s.walk.reach_tests);
}

}  // namespace
