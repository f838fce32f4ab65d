// The closure tolerances of the search and their widening, and the clash tests of a trial.
#pragma once
#include "toolkit/geometry.h"
#include "toolkit/neighbour_grid.h"
#include "toolkit/tables.h"

namespace nb::search {

// Start and current windows, limits and last scores of the sugar ring and the link end.
struct SearchTolerances {
    float sugar_bond_tolerance_start = 0;
    float sugar_angle_tolerance_start = 0;
    float sugar_bond_tolerance = 0;
    float sugar_angle_tolerance = 0;
    float sugar_score_limit = 0;
    float sugar_closure_score = 0;
    float backbone_bond_tolerance_start = 0;
    float backbone_angle_tolerance_start = 0;
    float backbone_bond_tolerance = 0;
    float backbone_angle_tolerance = 0;
    float backbone_score_limit = 0;
    float backbone_closure_score = 0;
};

inline constexpr float clash_distance_start = 2.0f;

// Current tolerances back to the start values, limits from them.
void SETERR(SearchTolerances& tol);
// One widening step of the sugar set, the backbone set, or both. ok 0: give up.
void ADJESG(SearchTolerances& tol, int& ok, int& stage, float& clash_distance, int clash_floor_mode);
void ADJEBB(SearchTolerances& tol, int& ok, int& stage, float& clash_distance, int clash_floor_mode);
void ADJESB(SearchTolerances& tol, int& ok, int& stage, float& clash_distance, int clash_floor_mode);

// Clash tests. clash_flag is carried from one call to the next: 0 no contact, 2 one tolerated
// contact, 1 clash. A row or skip argument of 0 names no row; cut is the clash distance.
void CLBASE(const ZMatrix& z, const Tables& t, int first, int last, int skip_a, int skip_b, int light_a,
            int light_b, int& clash_flag, float cut);
void CLBBBB(const ZMatrix& z, int first, int last, int other_first, int other_last, int skip_a, int skip_b,
            int skip_c, int skip_d, int& clash_flag, float cut);
void CLBBIN(const ZMatrix& z, int& clash_flag, float cut);
void CLSHES(const ZMatrix& z, int mode, int skip13, int& clash_flag, float cut);
void CLMOLS(const ZMatrix& z, const ExtraAtomList& e, int first, int last, int& clash_flag, float cut);

// The atoms CLBASE and CLMOLS test against, in neighbour grids: the placed bases (model rows
// residue_first_atom (1) to residue_last_atom (residue_count)) and the extra atoms (rows 1 to
// extra_list_end), each with the rows and coordinates it was built from. A query reaches every
// atom within its limit with a margin; each is then decided by the same distance and limit as the
// plain tests. Since the result of a clash test depends only on how many contacts it finds, not
// on their order, the indexed tests give the plain tests' flag.
struct ClashAtomIndex {
    NeighbourGrid bases, extra;
    int base_first = 0, base_last = -1;
    int extra_end = 0;
};
// Builds both grids from the tables as they stand; built again whenever the model rows or the
// extra atoms may have changed.
void build_clash_atom_index(ClashAtomIndex& index, const Tables& t);
// CLBASE and CLMOLS over the index, which must have been built from the tables as they stand.
void CLBASE(const ZMatrix& z, const ClashAtomIndex& index, const Tables& t, int first, int last, int skip_a,
            int skip_b, int light_a, int light_b, int& clash_flag, float cut);
void CLMOLS(const ZMatrix& z, const ClashAtomIndex& index, const ExtraAtomList& e, int first, int last,
            int& clash_flag, float cut);

}  // namespace nb::search
