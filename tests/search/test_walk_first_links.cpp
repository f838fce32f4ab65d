// The link search at the strand's third step, where each sugar of a cell is tested against the
// link of the strand's first base with that base's 5' end: every sugar of a cell gets the clash
// result it gets when it is the cell's only sugar.
#include <gtest/gtest.h>

#include <vector>

#include "search/backbone_input.h"
#include "search/library.h"
#include "search/link_reach.h"
#include "search/solution_files.h"
#include "search/walk.h"
#include "search/walk_run.h"
#include "toolkit/templates.h"

namespace {

using namespace nb;
using namespace nb::search;

TEST(WalkFirstLinks, EverySugarOfACellIsTestedAgainstTheIntactLinkOfTheThirdStep) {
    walktest::WalkRun r(walktest::duplex_deck("GCA", "TGC", "tst   2   1  20 100  99",
                                              " 10 10 0.20 20.0 0.20 20.0  0 1 0 0 0 0", {"000", "111"}),
                        60);
    Tables& t = r.t;
    SearchState& s = r.s;
    r.prepare_steps();

    // The walk's first three steps of strand 1, up to the link search of base 2.
    Walk k{t, s, r.f, s.walk};
    size_walk_scratch(s.walk);
    keep_entry_angles(k);
    t.cases.fixed_atom_count = t.atoms.atom_count;
    BBDATA(t.zmat);
    t.zmat.zmat_torsion[4] = 180.0f;
    s.walk.strand = 1;
    s.walk.strand_first_base = 1;
    s.walk.strand_last_base = 3;
    s.walk.sugar_widening_allowed = 1;
    auto reset = [&] {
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
    reset();
    place_c1(k, 3);
    middle_base_sugars(k, 3);
    write_sugar_solution_file(s.sugars, s.solutions, s.grid, s.tolerances, s.clash_distance, r.dir.path(),
                              SugarFileKind::MiddleBase, 2, 1, 1);
    commit_base(k, 3);
    // The clash distance the widening reaches: more trials come to the sugars of their cell.
    s.clash_distance = 1.5f;

    // Trials of cells with two sugars or more that reach the sugar tests.
    SugarList& sl = s.sugars;
    int tested = 0;
    for (int v = 1; v <= s.grid.v2_grid_size && tested < 20; ++v) {
        s.walk.link_v2_index = v;
        s.walk.v2_base_value = static_cast<float>((v - 1) * s.grid.torsion_step[7]) - 180.0f;
        s.walk.reach_rows_ready = false;
        for (int i = 1; i <= sl.v2_point_count[v] && tested < 20; ++i) {
            const int p = sl.v2_point_list(i, v);
            // A cell of one sugar is widened over the next sugar of the list, which continues
            // another link of base 1: the trial reads the cell's sugars only by their range.
            const int first = sl.sugar_block_first(p, v);
            int last = sl.sugar_block_last(p, v);
            const int own_last = last;
            if (last == first && last < sl.sugar_count && sl.sugar_previous[last + 1] != sl.sugar_previous[first]) ++last;
            if (last - first < 1) continue;
            sl.sugar_block_last(p, v) = last;
            for (int e = 1; e <= s.library.library_entry_count && tested < 20; ++e) {
                s.walk.clear_count = -1;
                s.candidates.candidate_count = 0;
                try_link_trial(k, 3, e, i);
                if (s.walk.clear_count < 0) continue;
                ++tested;
                std::vector<int> together;
                for (int j = first; j <= last; ++j) together.push_back(sl.sugar_clash[j]);
                for (int j = first; j <= last; ++j) {
                    sl.sugar_block_first(p, v) = j;
                    sl.sugar_block_last(p, v) = j;
                    s.candidates.candidate_count = 0;
                    try_link_trial(k, 3, e, i);
                    EXPECT_EQ(sl.sugar_clash[j], together[static_cast<std::size_t>(j - first)])
                        << "entry " << e << " point " << p << " v2 " << v << " sugar " << j;
                }
                sl.sugar_block_first(p, v) = first;
                sl.sugar_block_last(p, v) = last;
            }
            sl.sugar_block_last(p, v) = own_last;
        }
    }
    EXPECT_GT(tested, 0) << "no trial of a cell with two sugars reached the sugar tests";
}

}  // namespace
