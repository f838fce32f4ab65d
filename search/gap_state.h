// What the gap filling and the tract joining of a strand keep while they walk its repeat tracts:
// the strand, the walked tract and its anchor, the known-solution lists, the predecessor count,
// the search state of the last successful gap search, the flags by which the joining steers the
// walk, the best join into every tract and the results of a last-base gap search.
#pragma once
#include <array>

#include "search/records.h"
#include "search/tolerances.h"
#include "search/zero_block.h"
#include "toolkit/geometry.h"
#include "toolkit/tables.h"

namespace nb::search {

// The strand whose tracts are walked.
struct GapStrand {
    int strand = 0;
    int strand_first_base = 0;
    int strand_last_base = 0;
    int lowest_start_tract = 0;  // the counting tract of the strand with the lowest start, 0 for none
};

// Which side of the tract the walk is on: the base before its start, or the bases after its end.
enum class WalkCase { initial, end };

// Tolerances, widening stage and clash distance of the last successful gap search.
struct GapSearchSave {
    SearchTolerances tolerances;
    int gap_widening_stage = 1;
    float clash_distance = clash_distance_start;
};

// A sugar found for a strand's last base: its grid point, its closure score and the predecessor
// entry it was built on (renumbered to a solution of the base before at the commit).
struct LastBaseSugar {
    int sugar_point = 0;
    float score = 0.0f;
    int predecessor = 0;
};

struct GapFillingState {
    GapStrand strand;

    // The walked tract, its case, and the anchor the walk starts from.
    int tract = 0;
    WalkCase walk_case = WalkCase::end;
    int anchor_base = 0;
    int anchor_solution = 0;

    // Entries of the predecessor list of the gap base in hand; after a gap search, its candidates.
    int predecessor_count = 0;
    // The predecessor list the last commit used (the list a recalculation searches again).
    int committed_predecessor_count = 0;

    // Solutions of the gap base that continue the anchor solution, and the same of the base before.
    std::array<int, solution_capacity + 1> known_solutions{};
    int known_count = 0;
    std::array<int, solution_capacity + 1> previous_known_solutions{};
    int previous_known_count = 0;

    // solution_count of the base before the gap base, when the walk reached it.
    int saved_previous_count = 0;
    int gap_widening_stage = 1;
    GapSearchSave saved;

    // Set by the joining: end the walk; restart it from the shortened anchor; search the gap
    // base again with wider tolerances.
    int walk_stop = 0;
    int indirect_mode = 0;
    int recalculation_request = 0;
    // Solutions the joins at the gap base in hand added since its commit.
    int joins_since_commit = 0;

    // Per tract: the solution of the base before its start that its best join came from.
    std::array<int, tract_capacity + 1> best_join_solution{};
    // Per base: the connection records of the base before it taken up so far.
    std::array<int, search_base_capacity + 1> repcon_position{};

    // Per predecessor entry: the solution of the base before that the commit made of it.
    ZeroBlock<int> committed_solution{candidate_capacity + 1};
    // Per solution of the base before: 1 when it is one of the previous known solutions.
    std::array<unsigned char, solution_capacity + 1> known_mark{};

    // The sugars a last-base gap search found; they replace the base's solutions at the commit.
    std::array<LastBaseSugar, solution_capacity + 1> last_base_sugars{};
    int last_base_sugar_count = 0;

    // The gap search's trial rows: the predecessor's gamma, and rows 1-6 and 11-12 of the gap
    // base as the sugar tests of the grid point left them.
    float kept_gamma = 0.0f;
    std::array<Vec3, 13> sugar_rows{};
};

}  // namespace nb::search
