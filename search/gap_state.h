// What the gap filling and the tract joining of a strand keep while they walk its repeat tracts:
// the strand, the walked tract and its anchor, the known-solution lists, the predecessor count,
// the search state of the last successful gap search, the flags by which the joining steers the
// walk, the best join into every tract and the results of a last-base gap search.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "search/link_reach.h"
#include "search/presets.h"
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

// A sugar found for a strand's last base: its grid point (and the v2 index that closed it), its
// closure score and the predecessor entry it was built on (renumbered to a solution of the base
// before at the commit).
struct LastBaseSugar {
    int sugar_point = 0;
    int v2_index = 0;
    float score = 0.0f;
    int predecessor = 0;
};

// The library entries whose link end reaches the next base's C1' from a (sugar grid point, v2
// index) of the gap base, with their closure scores. The reach test depends on the gap base, the
// grid point, the v2 index and the tolerances, not on the predecessor: the entries found for a
// cell at its first visit in a search attempt serve every later predecessor of that attempt. A
// cell is valid while its stamp is the attempt's; cells that no longer fit the pool are not kept
// and are scanned again at every visit. Per cell also the closure score that the cell's last
// reach test inside both windows recorded (BCKTST records one also above the score limit), so
// that a later visit leaves backbone_closure_score as its full scan would.
struct ReachCache {
    static constexpr std::size_t cells = static_cast<std::size_t>(sugar_grid_capacity + 1) * (v2_grid_capacity + 1);
    static constexpr std::size_t pool_capacity = 8000000;
    static std::size_t cell(int p, int v) {
        return static_cast<std::size_t>(p) * (v2_grid_capacity + 1) + static_cast<std::size_t>(v);
    }
    unsigned attempt = 0;
    ZeroBlock<unsigned> stamp{cells};
    ZeroBlock<int> first{cells};
    ZeroBlock<int> count{cells};
    ZeroBlock<int> entry{pool_capacity};
    ZeroBlock<float> score{pool_capacity};
    ZeroBlock<unsigned char> recorded{cells};
    ZeroBlock<float> last_recorded_score{cells};
    std::size_t used = 0;

    void new_attempt() {
        ++attempt;
        used = 0;
    }
};

// The gap search on worker threads: a worker's own trial rows and the state its trials change,
// and per cell (grid point, v2 index) of one predecessor what its trials found, for the merge in
// cell order.
struct GapWorker {
    static constexpr std::size_t rows = 64;  // the link and predecessor rows 1 to 39, with room
    ZMatrix z{rows};
    PresetState presets;
    SearchTolerances tolerances;
    int clash_flag = 0;
    std::vector<ReachTrial> reach_trials;
};

struct GapCell {
    int p = 0, v = 0;
    float sugar_score = 0.0f;
    // Found by the worker.
    bool first_visit = false;
    bool indexed = false;         // a first visit that proposed from the reach index
    int proposals = 0;
    int reach_first = 0, reach_count = 0;  // the entries that reached (first visit), in the chunk
    int build_first = 0, build_count = 0;  // the link builds, in the chunk
    bool score_set = false;       // the cell's trials leave backbone_closure_score at score
    float score = 0.0f;
    bool recorded = false;        // a first visit's trials recorded a score (the reach cache's)
    int last_build_entry = 0;     // 0: no build
    int last_clash_flag = 0;
};

struct GapBuild {
    int entry = 0;
    int clash_flag = 0;
    float value = 0.0f;  // closure score + sugar score
};

struct GapChunk {
    int first_cell = 0, cell_count = 0, cells_done = 0;
    std::vector<int> reach_entry;
    std::vector<float> reach_score;
    std::vector<GapBuild> builds;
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
    // The count of the base before that a recalculation goes back to: saved_previous_count, or
    // more once a join at the gap base has linked a new solution to solutions added after it.
    int kept_previous_count = 0;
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

    // The gap search tests every library entry of every cell for every predecessor when set
    // (the reference the cached search is compared with).
    bool exhaustive_gap_search = false;
    ReachCache reach;
    // The first scan of a cell takes its entries from the link reach index (only those that can
    // reach the next base's C1') when set and the index belongs to the loaded library; else it
    // tests every entry.
    bool use_reach_index = true;
    // Of the search attempt in hand: the first scan proposes from the index (the gap base has all
    // its frame atoms, so its rows 1 to 3 do not depend on the trials before).
    bool indexed_first_scan = false;
    std::vector<ReachTrial> reach_trials;  // the proposals of one cell; grows, never shrinks
    // The threaded search: its workers, the cells of the predecessor in hand and the chunks of
    // one wave; made at the first search, grown, never shrunk.
    std::vector<std::unique_ptr<GapWorker>> workers;
    std::vector<GapCell> cells;
    std::vector<GapChunk> chunks;
    // Of the search in hand: the last predecessor with a link build and its cells, and the last
    // predecessor with cells and its cells.
    int built_predecessor = 0;
    std::vector<GapCell> built_cells;
    int last_predecessor_with_cells = 0;
    std::vector<GapCell> last_cells;
    // Counts over the run: cells scanned first with the index, the entries proposed for them,
    // and cell scans that tested every entry (first scans without the index, and every scan of
    // the exhaustive search).
    std::int64_t indexed_cells = 0;
    std::int64_t proposed_entries = 0;
    std::int64_t full_scan_cells = 0;

    // The gap search's trial rows: the predecessor's gamma, and rows 1-6 and 11-12 of the gap
    // base as the sugar tests of the grid point left them.
    float kept_gamma = 0.0f;
    std::array<Vec3, 13> sugar_rows{};
};

}  // namespace nb::search
