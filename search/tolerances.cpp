/*
 * Loosens the closure tolerances and the clash distance of a search step by step, and tells
 * whether a trial's atoms come too close to others. SETERR puts the start values back; after it,
 * each ADJ call takes one step, ruled by the stage and the clash distance that the caller keeps
 * between calls. The clash tests share one flag, which the caller clears before a trial and hands
 * from test to test, so that contacts add up across them. The tests against bases and extra atoms
 * also exist over neighbour grids, which have to be built from the tables first.
 */
#include "search/tolerances.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace nb::search {

namespace {

// The kernel's distance, inline for the clash loops: the same operations in the same order.
inline float distance(float xi, float xj, float yi, float yj, float zi, float zj) {
    const float dx = xi - xj, dy = yi - yj, dz = zi - zj;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A contact closer than the limit: at a clash distance of 1.5 or more it is a clash; below, the
// first contact of a trial is tolerated (flag 2) and the second is a clash. True once the flag
// is 1, which ends the test.
inline bool contact(int& clash_flag, float cut) {
    // The border is 1.499 because repeated subtraction of 0.1 can leave a nominal 1.5 slightly
    // low. The clash distance decides here, not the limit of the test: at 2.0 a CLMOLS contact,
    // whose limit is 1.5, is still an outright clash.
    if (cut > 1.499f) {
        clash_flag = 1;
        return true;
    }
    if (cut < 1.499f) {
        // The flag itself does the counting: 0 becomes 2, then 4, which is turned into 1. A flag
        // of 1 must not come in here, as it would become 3 and the clash would be lost; that is
        // why the tests return as soon as it is 1.
        clash_flag += 2;
        if (clash_flag >= 4) {
            clash_flag = 1;
            return true;
        }
    }
    return false;
}

// One point against rows lo..hi of coordinate arrays (x, y, z). A cheap test on the squared
// distance with a margin first tells whether a block of rows holds any candidate contact; only
// such blocks are measured exactly. True once the flag is 1.
bool point_against(float px, float py, float pz, const float* x, const float* y, const float* zc, int lo, int hi,
                   float limit, int& clash_flag, float cut) {
    constexpr int block = 64;
    // For a limit of 2.3 this is about 2.3033, squared about 5.305. The margin keeps rounding from
    // dropping a block that holds a distance just below the limit.
    const float loose = limit * 1.001f + 1.0e-3f;
    const float loose2 = loose * loose;
    for (int j0 = lo; j0 <= hi; j0 += block) {
        // The last block may be short: rows 1 to 100 go as 1 to 64 and 65 to 100.
        const int j1 = std::min(hi, j0 + block - 1);
        int near = 0;
        for (int j = j0; j <= j1; ++j) {
            const float dx = px - x[j], dy = py - y[j], dz = pz - zc[j];
            near |= dx * dx + dy * dy + dz * dz < loose2;
        }
        if (!near) continue;
        // The exact distance decides, so a row that passed through the margin alone adds nothing
        // to the flag.
        for (int j = j0; j <= j1; ++j)
            if (distance(px, x[j], py, y[j], pz, zc[j]) < limit && contact(clash_flag, cut)) return true;
    }
    return false;
}

inline bool named(int row, int arg) { return arg != 0 && row == arg; }

// Must follow every change of the sugar tolerances, since the limit is derived from them: a bond
// tolerance of 0.1 and an angle tolerance of 10 give (10 + 40) / 2 = 25.
void widen_limit_sugar(SearchTolerances& t) {
    t.sugar_score_limit = (100.0f * t.sugar_bond_tolerance + 4.0f * t.sugar_angle_tolerance) / 2.0f;
}

// The angle has weight 1 here against 4 for the sugar, so 0.1 and 10 give (10 + 10) / 2 = 10.
void widen_limit_backbone(SearchTolerances& t) {
    t.backbone_score_limit = (100.0f * t.backbone_bond_tolerance + t.backbone_angle_tolerance) / 2.0f;
}

// Lowers the clash distance; true when it passed the floor (and starts again at 2.0).
bool lower_clash_distance(float& clash_distance, int clash_floor_mode) {
    clash_distance -= 0.1f;
    // Mode 0 goes through 2.0, 1.9 and so on to 1.5; the next value, 1.4, is under the floor and
    // starts the series again. Mode 1 goes on to 1.0. Each floor lies 0.01 under the last value
    // wanted, so rounding does not cut that value off.
    if ((clash_floor_mode == 0 && clash_distance < 1.49f) || (clash_floor_mode == 1 && clash_distance < 0.99f)) {
        clash_distance = clash_distance_start;
        return true;
    }
    return false;
}

constexpr float third = 0.333333f;

// The step is a third of the start value, not of the current one, so the growth is linear: a bond
// start of 0.3 gives 0.4, 0.5 and so on, and the seventh step, 1.0, returns true unless the angle
// has done so earlier. Recomputing the limit also undoes the doubling made in stage 1.
bool widen_sugar(SearchTolerances& t) {
    t.sugar_bond_tolerance += third * t.sugar_bond_tolerance_start;
    t.sugar_angle_tolerance += third * t.sugar_angle_tolerance_start;
    widen_limit_sugar(t);
    return t.sugar_bond_tolerance > 0.99f || t.sugar_angle_tolerance > 99.9f;
}

bool widen_backbone(SearchTolerances& t) {
    t.backbone_bond_tolerance += third * t.backbone_bond_tolerance_start;
    t.backbone_angle_tolerance += third * t.backbone_angle_tolerance_start;
    widen_limit_backbone(t);
    return t.backbone_bond_tolerance > 0.99f || t.backbone_angle_tolerance > 99.9f;
}

}  // namespace

// Leaves the stage, the clash distance and the closure scores alone. A caller that starts a new
// series sets the first two itself, as joining_search does.
void SETERR(SearchTolerances& t) {
    t.sugar_bond_tolerance = t.sugar_bond_tolerance_start;
    t.sugar_angle_tolerance = t.sugar_angle_tolerance_start;
    t.backbone_bond_tolerance = t.backbone_bond_tolerance_start;
    t.backbone_angle_tolerance = t.backbone_angle_tolerance_start;
    t.sugar_score_limit = (100.0f * t.sugar_bond_tolerance_start + 4.0f * t.sugar_angle_tolerance_start) / 2.0f;
    t.backbone_score_limit = (100.0f * t.backbone_bond_tolerance_start + t.backbone_angle_tolerance_start) / 2.0f;
}

// One cycle at fixed tolerances, in floor mode 0, has seven rounds: the plain limit at 2.0, the
// doubled limit at 2.0, then the doubled limit at 1.9 down to 1.5. The call after that widens the
// tolerances and returns to stage 1. When ok comes back 0 the tolerances are already past their
// maximum, so SETERR is needed before another series.
void ADJESG(SearchTolerances& t, int& ok, int& stage, float& clash_distance, int clash_floor_mode) {
    ok = 1;
    if (stage == 1) {
        t.sugar_score_limit *= 2.0f;
        stage = 2;
    } else if (lower_clash_distance(clash_distance, clash_floor_mode)) {
        if (widen_sugar(t)) ok = 0;
        stage = 1;
    }
}

void ADJEBB(SearchTolerances& t, int& ok, int& stage, float& clash_distance, int clash_floor_mode) {
    ok = 1;
    if (stage == 1) {
        t.backbone_score_limit *= 2.0f;
        stage = 2;
    } else if (lower_clash_distance(clash_distance, clash_floor_mode)) {
        if (widen_backbone(t)) ok = 0;
        stage = 1;
    }
}

void ADJESB(SearchTolerances& t, int& ok, int& stage, float& clash_distance, int clash_floor_mode) {
    ok = 1;
    if (stage == 1) {
        t.sugar_score_limit *= 2.0f;
        t.backbone_score_limit *= 2.0f;
        stage = 2;
    } else if (lower_clash_distance(clash_distance, clash_floor_mode)) {
        // Both sets are widened before either result is looked at; joining the two calls with ||
        // would leave the backbone unwidened whenever the sugar had run out.
        const bool sugar_out = widen_sugar(t);
        const bool backbone_out = widen_backbone(t);
        if (sugar_out || backbone_out) ok = 0;
        stage = 1;
    }
}

// The skip and light arguments name rows of the trial, first to last, not rows of the model. The
// model rows run from the first atom of residue 1 to the last atom of the last residue, so
// everything between them is tested.
void CLBASE(const ZMatrix& z, const Tables& t, int first, int last, int skip_a, int skip_b, int light_a,
            int light_b, int& clash_flag, float cut) {
    const int lo = t.residues.residue_first_atom[1];
    const int hi = t.residues.residue_last_atom[static_cast<std::size_t>(t.residues.residue_count)];
    const AtomTable& m = t.atoms;
    for (int i = first; i <= last; ++i) {
        if (clash_flag == 1) return;
        if (named(i, skip_a) || named(i, skip_b)) continue;
        // At a clash distance of 2.0 a light row is allowed down to 1.8, while the others must
        // keep 2.3.
        const float limit = named(i, light_a) || named(i, light_b) ? cut - 0.2f : cut + 0.3f;
        const Vec3& p = z.zmat_xyz[static_cast<std::size_t>(i)];
        if (point_against(p[0], p[1], p[2], m.atom_x.data(), m.atom_y.data(), m.atom_z.data(), lo, hi, limit,
                          clash_flag, cut))
            return;
    }
}

// The skip arguments apply to the second range alone. There is no check for a row meeting itself,
// so the two ranges must not overlap: a distance of 0 would count as a contact.
void CLBBBB(const ZMatrix& z, int first, int last, int other_first, int other_last, int skip_a, int skip_b,
            int skip_c, int skip_d, int& clash_flag, float cut) {
    const auto& x = z.zmat_xyz;
    for (int i = first; i <= last; ++i) {
        if (clash_flag == 1) return;
        const Vec3& p = x[static_cast<std::size_t>(i)];
        for (int j = other_first; j <= other_last; ++j) {
            if (named(j, skip_a) || named(j, skip_b) || named(j, skip_c) || named(j, skip_d)) continue;
            const Vec3& q = x[static_cast<std::size_t>(j)];
            if (distance(p[0], q[0], p[1], q[1], p[2], q[2]) < cut && contact(clash_flag, cut)) return;
        }
    }
}

// Tests rows 22 to 39 among themselves. The second range starts after the first, so no pair is
// counted twice, which matters when one contact is tolerated. No result is checked between the
// calls because CLBBBB returns at once on a flag of 1.
void CLBBIN(const ZMatrix& z, int& f, float cut) {
    CLBBBB(z, 22, 22, 25, 39, 31, 32, 33, 0, f, cut);
    CLBBBB(z, 23, 23, 26, 39, 31, 32, 33, 34, f, cut);
    CLBBBB(z, 24, 24, 27, 39, 32, 33, 34, 0, f, cut);
    CLBBBB(z, 25, 25, 28, 39, 34, 35, 36, 0, f, cut);
    CLBBBB(z, 26, 26, 29, 39, 35, 36, 0, 0, f, cut);
    CLBBBB(z, 27, 27, 30, 39, 35, 36, 37, 38, f, cut);
    CLBBBB(z, 28, 29, 31, 36, 0, 0, 0, 0, f, cut);
    CLBBBB(z, 30, 30, 31, 38, 0, 0, 0, 0, f, cut);
    CLBBBB(z, 31, 31, 32, 39, 0, 0, 0, 0, f, cut);
    CLBBBB(z, 32, 33, 34, 39, 0, 0, 0, 0, f, cut);
    CLBBBB(z, 34, 34, 35, 39, 0, 0, 0, 0, f, cut);
    CLBBBB(z, 35, 36, 37, 39, 0, 0, 0, 0, f, cut);
    CLBBBB(z, 37, 38, 39, 39, 0, 0, 0, 0, f, cut);
}

// Each mode pairs rows 4 to 21 with a different set of rows from 22 up; any other mode leaves the
// flag as it is. With skip13 not 0 the pairs in the inner blocks are left out. Some pairs are in
// neither list, such as 11 with 24 in modes 1 and 2.
void CLSHES(const ZMatrix& z, int mode, int skip13, int& f, float cut) {
    if (mode == 1) {
        // Rows 22 to 29: the 3' part of the next sugar.
        CLBBBB(z, 22, 29, 4, 20, 10, 11, 12, 0, f, cut);
        CLBBBB(z, 10, 10, 22, 29, 24, 0, 0, 0, f, cut);
        CLBBBB(z, 11, 11, 26, 28, 0, 0, 0, 0, f, cut);
        CLBBBB(z, 12, 12, 25, 29, 26, 0, 0, 0, f, cut);
        CLBBBB(z, 21, 21, 22, 29, 24, 0, 0, 0, f, cut);
        if (skip13 == 0) {
            CLBBBB(z, 10, 10, 24, 24, 0, 0, 0, 0, f, cut);
            CLBBBB(z, 11, 11, 22, 25, 24, 0, 0, 0, f, cut);
            CLBBBB(z, 11, 11, 29, 29, 0, 0, 0, 0, f, cut);
            CLBBBB(z, 12, 12, 23, 24, 0, 0, 0, 0, f, cut);
            CLBBBB(z, 12, 12, 26, 26, 0, 0, 0, 0, f, cut);
            CLBBBB(z, 21, 21, 24, 24, 0, 0, 0, 0, f, cut);
        }
    } else if (mode == 2) {
        // Rows 22 to 39: the neighbouring link.
        CLBBBB(z, 22, 39, 4, 20, 10, 11, 12, 0, f, cut);
        CLBBBB(z, 10, 10, 22, 39, 24, 0, 0, 0, f, cut);
        CLBBBB(z, 11, 11, 26, 39, 34, 0, 0, 0, f, cut);
        CLBBBB(z, 12, 12, 25, 39, 31, 0, 0, 0, f, cut);
        CLBBBB(z, 21, 21, 22, 39, 24, 0, 0, 0, f, cut);
        if (skip13 == 0) {
            CLBBBB(z, 10, 10, 24, 24, 0, 0, 0, 0, f, cut);
            CLBBBB(z, 11, 11, 22, 25, 24, 0, 0, 0, f, cut);
            CLBBBB(z, 11, 11, 34, 34, 0, 0, 0, 0, f, cut);
            CLBBBB(z, 12, 12, 23, 24, 0, 0, 0, 0, f, cut);
            CLBBBB(z, 12, 12, 31, 31, 0, 0, 0, 0, f, cut);
            CLBBBB(z, 21, 21, 24, 24, 0, 0, 0, 0, f, cut);
        }
    } else if (mode == 3) {
        // Rows 22 to 28: the 5' completion of a strand's first sugar.
        CLBBBB(z, 4, 21, 24, 28, 26, 0, 0, 0, f, cut);
        CLBBBB(z, 22, 22, 7, 21, 13, 0, 0, 0, f, cut);
        CLBBBB(z, 23, 23, 8, 21, 16, 0, 0, 0, f, cut);
        CLBBBB(z, 26, 26, 4, 21, 6, 0, 0, 0, f, cut);
        if (skip13 == 0) {
            CLBBBB(z, 22, 22, 5, 6, 0, 0, 0, 0, f, cut);
            CLBBBB(z, 22, 22, 13, 13, 0, 0, 0, 0, f, cut);
            CLBBBB(z, 23, 23, 4, 7, 6, 0, 0, 0, f, cut);
            CLBBBB(z, 23, 23, 16, 16, 0, 0, 0, 0, f, cut);
            CLBBBB(z, 26, 26, 6, 6, 0, 0, 0, 0, f, cut);
        }
    }
}

void CLMOLS(const ZMatrix& z, const ExtraAtomList& e, int first, int last, int& clash_flag, float cut) {
    const float limit = cut - 0.5f;
    for (int i = first; i <= last; ++i) {
        if (clash_flag == 1) return;
        const Vec3& p = z.zmat_xyz[static_cast<std::size_t>(i)];
        if (point_against(p[0], p[1], p[2], e.extra_x.data(), e.extra_y.data(), e.extra_z.data(), 1, e.extra_list_end,
                          limit, clash_flag, cut))
            return;
    }
}

namespace {

// Cells of the clash index, Angstrom: about the largest limit of a clash test (2.3).
constexpr float clash_cell_size = 2.5f;
// The query radius exceeds the limit by far more than the rounding of a squared distance.
inline float query_radius(float limit) { return limit * 1.001f + 1.0e-3f; }

// The row number goes in as the id of its point. An empty range, hi below lo, builds a grid of
// zero points.
void build_grid(NeighbourGrid& grid, const float* x, const float* y, const float* zc, int lo, int hi) {
    std::vector<NeighbourGrid::Point> points;
    std::vector<int> ids;
    for (int j = lo; j <= hi; ++j) {
        points.push_back({x[j], y[j], zc[j]});
        ids.push_back(j);
    }
    grid.build(points.data(), ids.data(), points.size(), clash_cell_size);
}

// The atoms of `grid` near the point, each decided as point_against decides it. True once the
// flag is 1.
bool point_against_grid(const Vec3& p, const NeighbourGrid& grid, float limit, int& clash_flag, float cut) {
    // No distance is below a limit of 0 or less, so the result matches the plain scan; the negated
    // form turns away a NaN limit too.
    if (!(limit > 0.0f)) return false;
    bool ended = false;
    grid.for_each_within(p, query_radius(limit), [&](int, const NeighbourGrid::Point& q) {
        // The walk over the grid is not broken off, so later points still arrive here. Passing
        // them to contact could turn the flag from 1 into 3.
        if (ended) return;
        if (distance(p[0], q[0], p[1], q[1], p[2], q[2]) < limit && contact(clash_flag, cut)) ended = true;
    });
    return ended;
}

}  // namespace

// Takes the same row ranges as the plain CLBASE and CLMOLS; a change to a range there has to be
// made here as well.
void build_clash_atom_index(ClashAtomIndex& index, const Tables& t) {
    index.base_first = t.residues.residue_first_atom[1];
    index.base_last = t.residues.residue_last_atom[static_cast<std::size_t>(t.residues.residue_count)];
    const AtomTable& m = t.atoms;
    build_grid(index.bases, m.atom_x.data(), m.atom_y.data(), m.atom_z.data(), index.base_first, index.base_last);
    index.extra_end = t.extra.extra_list_end;
    const ExtraAtomList& e = t.extra;
    build_grid(index.extra, e.extra_x.data(), e.extra_y.data(), e.extra_z.data(), 1, index.extra_end);
}

void CLBASE(const ZMatrix& z, const ClashAtomIndex& index, const Tables&, int first, int last, int skip_a,
            int skip_b, int light_a, int light_b, int& clash_flag, float cut) {
    for (int i = first; i <= last; ++i) {
        if (clash_flag == 1) return;
        if (named(i, skip_a) || named(i, skip_b)) continue;
        const float limit = named(i, light_a) || named(i, light_b) ? cut - 0.2f : cut + 0.3f;
        if (point_against_grid(z.zmat_xyz[static_cast<std::size_t>(i)], index.bases, limit, clash_flag, cut)) return;
    }
}

void CLMOLS(const ZMatrix& z, const ClashAtomIndex& index, const ExtraAtomList&, int first, int last,
            int& clash_flag, float cut) {
    const float limit = cut - 0.5f;
    for (int i = first; i <= last; ++i) {
        if (clash_flag == 1) return;
        if (point_against_grid(z.zmat_xyz[static_cast<std::size_t>(i)], index.extra, limit, clash_flag, cut)) return;
    }
}

}  // namespace nb::search
