// Which reach trials of the link search can pass. The end atom of every library entry, as row 7
// takes it from the entry, lies at a fixed place in the frame of the link's own C3', C2', C1'
// (rows 6, 5, 4): the v2 index only turns it about the C2'-C3' axis. The index keeps these places
// in a neighbour grid, built at every library load. For a sugar cell of the base the next base's
// C1' and glycosidic nitrogen are brought into that frame, turned back by the v2 base value, and
// the entries whose end atom lies in the distance shell and the angle cone of the closure test
// (widened by safe margins for single-precision rounding) are proposed. The caller runs the full
// reach trial on every proposal: the index decides which trials run, never their outcome.
// The gap search asks the same of one sugar grid point of its gap base, whose rows 1 to 6 it has
// built itself.
#pragma once
#include <vector>

#include "search/library.h"
#include "search/tolerances.h"
#include "toolkit/neighbour_grid.h"
#include "toolkit/geometry.h"
#include "toolkit/tables.h"

namespace nb::search {

struct SearchState;

// One reach trial: library entry and position in v2_point_list(., v).
struct ReachTrial {
    int entry;
    int position;
};

// End atoms of the library entries in the frame of the link's own C3', C2', C1', row 7 torsion
// taken less (v2 - 180).
struct LinkReachIndex {
    NeighbourGrid grid;
    int entry_count = 0;  // library entries indexed; 0 before the first build
};

// Edge of the index cells, Angstrom.
inline constexpr float link_reach_cell_size = 0.25f;

// Builds the index of the loaded library (replacing the one before).
void build_link_reach_index(LinkReachIndex& index, const BackboneLibrary& lib);

// True when base b has all three atoms that GTBSAT takes for the link frame. When the base of a
// link search lacks one, GTBSAT keeps rows of earlier calls and the frame depends on the order
// of the trials: such a link search runs every trial.
bool base_has_frame_atoms(const Tables& t, int b);

// For the link search from base b-1 to base b at v2 index v (v2 base value
// (v - 1) x torsion_step(7) - 180): fills `out` with every (library entry, position in
// v2_point_list(., v)) whose reach trial can come inside both windows of BCKTST at the current
// backbone tolerances, sorted by entry and then position. These are the trials that can pass
// and the trials whose BCKTST records a backbone_closure_score: running the literal trial on
// them alone leaves the candidates and that score as the full scan leaves them. The buffer is reused: it allocates only to grow.
// Base b-1 must have its frame atoms (base_has_frame_atoms) and the index must be that of the
// loaded library.
void gather_reach_trials(const LinkReachIndex& index, const Tables& t, const SearchState& s, int b, int v,
                         float v2_base, std::vector<ReachTrial>& out);

// For the gap search at base k, one (sugar grid point, v2 index): rows 1 to 6 of `z` are the
// frame, C1', C2' and C3' of base k as the reach trial builds them for the grid point, and
// `v2_base` is (v - 1) x torsion_step(7) - 180. Fills `out` with every library entry (position
// 1) whose reach trial against `next_c1` and `nitrogen` (base k+1's C1' and the glycosidic
// nitrogen GTGLYN saved) can come inside both windows of BCKTST at the current backbone
// tolerances, in ascending entry order. The index must be that of the loaded library of
// `entries` entries.
void gather_gap_reach_entries(const LinkReachIndex& index, const ZMatrix& z, const Vec3& next_c1,
                              const Vec3& nitrogen, const SearchTolerances& tol, int entries, float v2_base,
                              std::vector<ReachTrial>& out);

}  // namespace nb::search
