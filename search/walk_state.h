// What the search walk keeps from one base to the next: the strand in hand, the widening switch
// of the sugar search, the work values of the link search and of the repeat tracts, and the
// scratch tables of the per-base steps (allocated once, reused by every base).
#pragma once
#include <array>
#include <exception>
#include <memory>
#include <vector>

#include "search/link_reach.h"
#include "search/presets.h"
#include "search/tolerances.h"
#include "toolkit/parallel.h"
#include "toolkit/tables.h"

namespace nb::search {

// A sugar solution as the middle-base search finds it: its cell, score and the candidate of the
// preceding base that carries it. The list is ordered by cell when the search ends.
struct FoundSugar {
    int cell = 0;  // (p - 1) x v2_grid_size + v
    float score = 0;
    int previous = 0;
};

// Work values of one link trial's choice of its predecessor and of its sugar tests.
struct LinkWork {
    int predecessor_rating = 0;
    int best_rating = 0;
    float best_sugar_score = 0;
    int chosen_sugar = 0;
    int near_flag = 0;
    int third_turn_count = 0;
    int clear_count = 0;
};

// A link trial that became a candidate: its keys, its closure score, the sugar chosen as its
// predecessor and whether that sugar makes it a repeat candidate; `reached` counts the trials
// of its chunk that reached the next C1', this one included.
struct FoundLink {
    int point = 0, entry = 0, chosen = 0;
    float reach_score = 0;
    bool repeat = false;
    int reached = 0;
};

// Per position of a v2 index: the key (pass, v, eps) and (pass, v, eps, zeta) last looked at and
// whether the rows that depend on it alone touch a base.
struct PrefixMemo {
    std::vector<long long> eps_key, zeta_key;
    std::vector<unsigned char> eps_clash, zeta_clash;
};

// The copies of the tables a link trial writes, for one worker thread: the link rows of the
// ZMatrix, the preset state, the tolerance record, the clash flag and the sugar clash flags.
struct LinkWorker {
    static constexpr int rows = 64;  // above every link row a trial builds
    ZMatrix zmat;
    PresetState presets;
    SearchTolerances tolerances;
    int clash_flag = 0;
    std::vector<int> sugar_clash;
    LinkWork work;
    PrefixMemo prefix;
    LinkWorker();
};

// One chunk of the trials of a v2 index, run by a worker, and what it found.
struct LinkChunk {
    int v = 0, begin = 0, end = 0;
    bool last_of_v = false;
    std::vector<FoundLink> found;
    int reached = 0;            // trials that reached the next C1'
    bool scored = false;        // a closure score was recorded; the last one
    float score = 0;
    bool flagged = false;       // a clash flag was set; its value after the chunk
    int flag = 0;
    long long tests = 0, passes = 0;
};

// One chunk of link candidates of b-2 in the middle-base or last-base sugar search: the sugars
// found (for the last base: its grid point, score and candidate), the end of each candidate's
// run of them, and the last sugar closure score recorded.
struct SugarChunk {
    std::vector<FoundSugar> found;
    std::vector<int> last_of_candidate;
    bool scored = false;
    float score = 0;
    bool flagged = false;  // the last base: a clash flag was set; its value after the chunk
    int flag = 0;
};

struct WalkState : LinkWork {
    // The strand being searched and its bases (sequence positions), and the step b.
    int strand = 0;
    int strand_first_base = 0;
    int strand_last_base = 0;
    int search_base = 0;
    // 1 when a too small sugar result may be answered by widening.
    int sugar_widening_allowed = 0;
    // The counting tract of the strand with the lowest start (0: none).
    int lowest_start_tract = 0;

    // Work values of the link search.
    int link_v2_index = 0;
    float v2_base_value = 0;
    int link_entry = 0;
    int link_point = 0;

    // The trials of a v2 index come from the reach index instead of the scan of every library
    // entry; the scan stays the reference, and is used wherever a frame atom name is missing.
    bool use_reach_index = true;
    // The trials the reach index proposes for the v2 index in hand.
    std::vector<ReachTrial> reach_trials;
    // Every frame and every trial built in full, without the caches below: the reference that
    // the fast walk is compared with.
    bool literal_reference = false;

    // Per base of the data set: 0 not looked at yet, 1 every frame atom found (its rows below),
    // 2 a frame atom missing (the frame then depends on the call before).
    std::vector<int> frame_known;
    std::vector<std::array<int, 4>> frame_rows;
    // Rows 4, 5 and 6 of the link of b-1 for each grid point of the v2 index in hand.
    std::vector<std::array<std::array<float, 3>, 3>> reach_rows;
    bool reach_rows_ready = false;
    // Per grid point the next C1' seen from its C3', in the frame in which the end atom is
    // built (squared distance; the part along the C3'-C2' bond; the parts on the two axes about
    // it); per library entry its bond from C3', the cosine and sine of its angle there and of its
    // stored torsion; the cosine and sine of the v2 base value in hand; the squared distance
    // within which an end atom can still pass the bond window; and the grid points of one entry
    // that may reach.
    std::vector<float> reach_squared, reach_along, reach_on_m, reach_on_n;
    std::vector<float> entry_bond, entry_cos, entry_sin, entry_torsion_cos, entry_torsion_sin;
    float v2_base_cos = 1, v2_base_sin = 0;
    // The scan's work rows: per block of entries their torsion about the C3'-C2' bond, and per
    // grid point the entries of the block whose end may reach.
    static constexpr int reach_block = 1024;
    std::vector<float> block_torsion_cos, block_torsion_sin;
    std::vector<unsigned char> reach_mask;
    std::vector<int> reach_pairs;
    // Counts of the run: end atoms built for a reach test, and trials that reached.
    long long reach_tests = 0;
    long long reach_passes = 0;
    float reach_limit_squared = 0;
    // The last trial of the scan reached the next C1' (its rows are then those of a full trial).
    bool last_trial_reached = false;

    // The base atoms and extra atoms of the clash tests in neighbour grids, built at every step.
    ClashAtomIndex clash_atoms;
    // Rows 4 to 6 of the link of b-1 per sugar grid point (they depend on neither the v2 index
    // nor the entry), for the trials the reach index proposes; kept for the base in point_rows_base.
    std::vector<std::array<std::array<float, 3>, 3>> point_rows;
    int point_rows_base = 0;
    // The trials the reach index proposed per v2 index in the pass before; a pass at the same
    // bond and angle windows takes them again (they do not depend on the score limit or the
    // clash distance, and the sugars stay as they are between passes).
    std::vector<std::vector<ReachTrial>> pass_trials;
    std::vector<std::exception_ptr> pass_faults;
    // Per v2 index and position of v2_point_list: 1 when the rows of the cell that depend on
    // nothing else touch a base (the cell clash memo of the pass).
    std::vector<std::vector<unsigned char>> cell_clashes;
    bool pass_trials_ready = false;
    // Passes of link searches so far, for the keys of the prefix memo.
    long long link_pass = 0;
    float pass_bond_tolerance = 0, pass_angle_tolerance = 0;
    // The worker copies, the chunks of a pass and their faults.
    std::vector<std::unique_ptr<LinkWorker>> link_workers;
    std::vector<LinkChunk> link_chunks;
    ChunkFaults link_faults;
    std::vector<SugarChunk> sugar_chunks;
    std::vector<FoundSugar> replay_sugars;

    // Scratch of the steps, sized once.
    std::vector<FoundSugar> found_sugars;   // middle-base sugars in the order found
    std::vector<int> cell_fill;             // per cell, the next free entry while ordering
    std::vector<int> renumbered;            // commit: old candidate number -> new solution number
    std::vector<int> owner;                 // ownership: solution of b-2 -> repeat candidate
    std::vector<int> slot, locked;          // last-base reduction, per solution of the base before
    std::vector<float> best_score;
    std::vector<float> kept_score;          // last-base reduction: the solutions before they move
    std::vector<int> kept_point, kept_previous;
};

}  // namespace nb::search
