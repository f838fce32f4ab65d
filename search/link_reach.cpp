#include "search/link_reach.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "search/presets.h"
#include "search/search_state.h"
#include "toolkit/error.h"
#include "toolkit/geometry.h"

namespace nb::search {

namespace {

// The closure test's ideal link end: 1.42 from the next C1', at 108.2 degrees to its nitrogen.
constexpr float ideal_bond = 1.42f;
constexpr float ideal_angle = 108.2f;
// Safe margins. The trial's single-precision build of rows 5 to 7 and the index's own points
// differ by far less than these: a few 1e-7 of the coordinates' size.
constexpr float margin_length = 1.0e-3f;       // Angstrom
constexpr float margin_per_length = 1.0e-6f;   // times the largest coordinate
constexpr float margin_angle = 0.1f;           // degrees
constexpr float margin_cosine = 1.0e-5f;
// Below this distance from the next C1' the angle of an end atom is too uncertain for the cone:
// such entries are always proposed.
constexpr float cone_floor = 0.05f;

// The model rows GTBSAT takes for link rows 1 to 3 of base b; false when one of them is missing
// or the code names neither a purine nor a pyrimidine.
bool frame_atom_rows(const Tables& t, int b, std::array<int, 4>& rows) {
    bool purine = false;
    if (!find_frame_atoms(t, b, rows, purine)) return false;
    return rows[1] != 0 && rows[2] != 0 && rows[3] != 0;
}

Vec3 model_row(const AtomTable& m, int k) {
    if (k < 1 || k > atom_capacity) capacity_exceeded("AtomTable rows", atom_capacity);
    const std::size_t i = static_cast<std::size_t>(k);
    return {m.atom_x[i], m.atom_y[i], m.atom_z[i]};
}

inline Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float guarded(float v) { return v < guard_threshold ? guard_replacement : v; }

// The frame in which COORD places a row on (bond, angle, torsion) references b, a, t: origin at
// b, u2 along a->b, n normal to the plane of t, a, b, m completing it.
struct RowFrame {
    Vec3 base, u2, m, n;
};

RowFrame row_frame(const std::array<Vec3, 8>& rows, int b, int a, int t) {
    const auto at = [&](int k) -> const Vec3& { return rows[static_cast<std::size_t>(k)]; };
    RowFrame f;
    const Vec3 u1 = UNIVEC(minus(at(a), at(t)));
    f.u2 = UNIVEC(minus(at(b), at(a)));
    const Vec3 x = VECPRD(u1, f.u2);
    const float d = u1[0] * f.u2[0] + u1[1] * f.u2[1] + u1[2] * f.u2[2];
    const float s = std::sqrt(guarded(1.0f - d * d));
    f.n = {x[0] / s, x[1] / s, x[2] / s};
    f.m = VECPRD(f.n, f.u2);
    f.base = at(b);
    return f;
}

// A row placed as COORD places it, operation for operation.
Vec3 place_row(const RowFrame& f, float r, float angle, float torsion) {
    const float theta = angle * deg_to_rad;
    const float phi = torsion * deg_to_rad;
    const float ct = std::cos(theta), st = std::sin(theta);
    const float stcp = st * std::cos(phi), stsp = st * std::sin(phi);
    Vec3 out;
    for (std::size_t k = 0; k < 3; ++k) out[k] = f.base[k] + r * (-ct * f.u2[k] + stcp * f.m[k] + stsp * f.n[k]);
    return out;
}

// The references of a link row as the ZMatrix holds them; they must name earlier rows of the
// link frame.
struct RowBuild {
    int b, a, t;
    float bond, angle;
};

RowBuild row_build(const ZMatrix& z, int k) {
    const std::size_t r = static_cast<std::size_t>(k);
    RowBuild rb{z.zmat_bond_ref[r], z.zmat_angle_ref[r], z.zmat_torsion_ref[r], z.zmat_bond_length[r],
                z.zmat_bond_angle[r]};
    for (int ref : {rb.b, rb.a, rb.t})
        if (ref < 1 || ref >= k)
            fatal("link row " + std::to_string(k) + " is not built on earlier rows of the link frame (reference " +
                  std::to_string(ref) + ")");
    return rb;
}

// A point of the frame in frame coordinates, turned back about the frame's first axis by the
// angle whose cosine and sine are given.
Vec3 in_frame(const RowFrame& f, const Vec3& x, float c, float s) {
    const Vec3 w = minus(x, f.base);
    const float a = dot(w, f.u2), b = dot(w, f.m), d = dot(w, f.n);
    return {a, b * c + d * s, d * c - b * s};
}

bool finite(const Vec3& p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

float largest_coordinate(std::initializer_list<Vec3> points) {
    float m = 0.0f;
    for (const Vec3& p : points)
        for (float x : p) m = std::max(m, std::fabs(x));
    return m;
}

// Sorts trials gathered position by position into entry order, positions ascending within an
// entry: a stable radix sort on the entry number, with the back half of the buffer as scratch.
void sort_by_entry(std::vector<ReachTrial>& trials) {
    static_assert(library_capacity < (1 << 22), "entry numbers of two 11-bit digits");
    constexpr int digit_bits = 11;
    constexpr std::size_t buckets = std::size_t{1} << digit_bits;
    const std::size_t n = trials.size();
    if (n < 2) return;
    if (n < 512) {
        std::sort(trials.begin(), trials.end(), [](const ReachTrial& a, const ReachTrial& b) {
            return a.entry != b.entry ? a.entry < b.entry : a.position < b.position;
        });
        return;
    }
    trials.resize(2 * n);
    ReachTrial* from = trials.data();
    ReachTrial* to = from + n;
    std::array<std::size_t, buckets> start;
    for (int shift = 0; shift < 2 * digit_bits; shift += digit_bits) {
        start.fill(0);
        for (std::size_t k = 0; k < n; ++k) ++start[static_cast<std::size_t>(from[k].entry >> shift) & (buckets - 1)];
        std::size_t sum = 0;
        for (std::size_t& c : start) sum += std::exchange(c, sum);
        for (std::size_t k = 0; k < n; ++k)
            to[start[static_cast<std::size_t>(from[k].entry >> shift) & (buckets - 1)]++] = from[k];
        std::swap(from, to);
    }
    trials.resize(n);
}

// The distance shell and angle cone of the closure test at the current backbone tolerances,
// widened by the safe margins for points of the given size, and the turn back by the v2 base.
struct ReachWindows {
    float slack, inner, outer, low_cos, high_cos, turn_c, turn_s;
    bool test_low, test_high;

    ReachWindows(const SearchTolerances& tol, float size, float v2_base) {
        const float bond_window = tol.backbone_bond_tolerance, angle_window = tol.backbone_angle_tolerance;
        slack = margin_length + margin_per_length * size;
        outer = ideal_bond + bond_window + slack;
        inner = std::max(0.0f, ideal_bond - bond_window - slack);
        const float angle_slack = margin_angle + slack / std::max(inner, cone_floor) * angle_rad_to_deg;
        const float low_angle = ideal_angle - angle_window - angle_slack;
        const float high_angle = ideal_angle + angle_window + angle_slack;
        // The cone is open at 0 and 180 degrees.
        test_low = low_angle > 0.0f;
        test_high = high_angle < 180.0f;
        low_cos = std::cos(low_angle * deg_to_rad) + margin_cosine;
        high_cos = std::cos(high_angle * deg_to_rad) - margin_cosine;
        turn_c = std::cos(v2_base * deg_to_rad);
        turn_s = std::sin(v2_base * deg_to_rad);
    }
};

// Appends (entry, position) for every entry whose end atom, placed in the row-7 frame f, can
// come inside the windows of the next C1' and its nitrogen; every entry when the frame is not
// measurable.
void propose_entries(const LinkReachIndex& index, const ReachWindows& w, const RowFrame& f, const Vec3& next_c1,
                     const Vec3& nitrogen, int entries, int position, std::vector<ReachTrial>& out) {
    const Vec3 c = in_frame(f, next_c1, w.turn_c, w.turn_s);
    const Vec3 to_n = minus(in_frame(f, nitrogen, w.turn_c, w.turn_s), c);
    const float to_n_length = std::sqrt(dot(to_n, to_n));
    if (!finite(c) || !finite(to_n) || !std::isfinite(w.slack)) {
        // No frame to measure in: every entry is tried.
        for (int e = 1; e <= entries; ++e) out.push_back({e, position});
        return;
    }
    // A nitrogen on the C1' itself leaves the angle undefined: no cone then.
    const bool cone = to_n_length > 1.0e-3f;
    const Vec3 axis = cone ? Vec3{to_n[0] / to_n_length, to_n[1] / to_n_length, to_n[2] / to_n_length} : to_n;
    index.grid.for_each_in_shell(c, w.inner, w.outer, [&](int entry, const NeighbourGrid::Point& x) {
        if (cone) {
            const Vec3 d3 = minus(x, c);
            const float along = dot(d3, axis);
            const float d = std::sqrt(dot(d3, d3));
            if (d >= cone_floor) {
                if (w.test_high && along < w.high_cos * d) return;
                if (w.test_low && along > w.low_cos * d) return;
            }
        }
        out.push_back({entry, position});
    });
}

}  // namespace

void build_link_reach_index(LinkReachIndex& index, const BackboneLibrary& lib) {
    const int count = lib.library_entry_count;
    std::vector<NeighbourGrid::Point> points(static_cast<std::size_t>(std::max(count, 0)));
    std::vector<int> ids(points.size());
    for (int e = 1; e <= count; ++e) {
        const std::size_t k = static_cast<std::size_t>(e);
        // Row 7 as GTLIB7 sets it with the torsion shift left out, placed in the frame (u2, m, n)
        // of COORD.
        const float r = static_cast<float>(lib.library_bond[k]) / 10.0f;
        const float theta = static_cast<float>(lib.library_angle[k]) / 10.0f * deg_to_rad;
        const float phi = static_cast<float>(lib.library_torsion[k]) / 10.0f * deg_to_rad;
        const float st = std::sin(theta);
        points[k - 1] = {r * -std::cos(theta), r * (st * std::cos(phi)), r * (st * std::sin(phi))};
        ids[k - 1] = e;
    }
    index.grid.build(points.data(), ids.data(), points.size(), link_reach_cell_size);
    index.entry_count = count;
}

bool base_has_frame_atoms(const Tables& t, int b) {
    std::array<int, 4> rows;
    return frame_atom_rows(t, b, rows);
}

void gather_reach_trials(const LinkReachIndex& index, const Tables& t, const SearchState& s, int b, int v,
                         float v2_base, std::vector<ReachTrial>& out) {
    out.clear();
    const int entries = s.library.library_entry_count;
    if (index.entry_count != entries) fatal("link search index does not belong to the loaded backbone library");
    if (b < 2 || b > search_base_capacity) capacity_exceeded("SolutionTable bases", search_base_capacity);
    if (v < 1 || v > v2_grid_capacity) capacity_exceeded("TorsionGrid v2 grid points", v2_grid_capacity);
    const SugarList& sl = s.sugars;
    const int positions = sl.v2_point_count[static_cast<std::size_t>(v)];
    if (positions <= 0) return;
    if (positions > sugar_grid_capacity) capacity_exceeded("SugarList grid points", sugar_grid_capacity);

    // The closure test's windows: d strictly within the bond tolerance of 1.42 and the angle
    // within the angle tolerance of 108.2. A trial inside both records its score, which the
    // search reads after the loop, whether or not the score is within the limit: so the limit
    // narrows nothing here.
    const SearchTolerances& tol = s.tolerances;
    if (!(tol.backbone_bond_tolerance > 0.0f) || !(tol.backbone_angle_tolerance > 0.0f)) return;

    // Rows 1 to 4 as GTBSAT (b-1) and MKC1A4 set them; the next C1' and its nitrogen as BCKTST
    // reads them.
    std::array<int, 4> frame_rows;
    if (!frame_atom_rows(t, b - 1, frame_rows))
        fatal("link search index used for base " + std::to_string(b - 1) + ", which lacks a frame atom");
    const int fixed = t.cases.fixed_atom_count;
    std::array<Vec3, 8> rows{};
    for (int r = 1; r <= 3; ++r) rows[static_cast<std::size_t>(r)] = model_row(t.atoms, frame_rows[static_cast<std::size_t>(r)]);
    rows[4] = model_row(t.atoms, fixed + b - 1);
    const Vec3 next_c1 = model_row(t.atoms, fixed + b);
    const Vec3 nitrogen = s.presets.saved_glycosidic_n;
    const RowBuild row5 = row_build(t.zmat, 5), row6 = row_build(t.zmat, 6), row7 = row_build(t.zmat, 7);
    const ReachWindows windows(tol, largest_coordinate({rows[1], rows[2], rows[3], rows[4], next_c1, nitrogen}), v2_base);

    const TorsionGrid& g = s.grid;
    for (int i = 1; i <= positions; ++i) {
        const int p = sl.v2_point_list(i, v);
        int q = 0, r = 0;
        GTI5I6(p, g.chi_grid_size, g.v1_grid_size, q, r);
        const float chi = static_cast<float>(g.torsion_step[5] * q);
        const float v1 = static_cast<float>((r - 1) * g.torsion_step[6]);
        rows[5] = place_row(row_frame(rows, row5.b, row5.a, row5.t), row5.bond, row5.angle, chi);
        rows[6] = place_row(row_frame(rows, row6.b, row6.a, row6.t), row6.bond, row6.angle, v1);
        propose_entries(index, windows, row_frame(rows, row7.b, row7.a, row7.t), next_c1, nitrogen, entries, i, out);
    }
    sort_by_entry(out);
}

void gather_gap_reach_entries(const LinkReachIndex& index, const ZMatrix& z, const Vec3& next_c1,
                              const Vec3& nitrogen, const SearchTolerances& tol, int entries, float v2_base,
                              std::vector<ReachTrial>& out) {
    out.clear();
    if (index.entry_count != entries) fatal("gap search index does not belong to the loaded backbone library");
    if (!(tol.backbone_bond_tolerance > 0.0f) || !(tol.backbone_angle_tolerance > 0.0f)) return;
    std::array<Vec3, 8> rows{};
    for (std::size_t r = 1; r <= 6; ++r) rows[r] = z.zmat_xyz[r];
    const RowBuild row7 = row_build(z, 7);
    const ReachWindows windows(tol, largest_coordinate({rows[1], rows[2], rows[3], rows[4], rows[5], rows[6], next_c1, nitrogen}),
                               v2_base);
    propose_entries(index, windows, row_frame(rows, row7.b, row7.a, row7.t), next_c1, nitrogen, entries, 1, out);
    sort_by_entry(out);
}

}  // namespace nb::search
