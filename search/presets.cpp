/*
 * Loads, moves and tests the rows of a ZMatrix while a nucleotide is built onto its base. GTBSAT
 * and MKC1A4 copy atoms into rows 1 to 4, and a group of small functions derives further torsions
 * from ones already set, by steps of 120 degrees. The chirality and closure tests then measure the
 * coordinates and answer 1 or 0 through ok. PresetState carries values between calls: the last
 * frame atoms found, the rows set aside by COOMOV, and the point that GTGLYN saves for BCKTST.
 */
#include "search/presets.h"

#include <algorithm>

#include <cmath>
#include <string>

#include "toolkit/error.h"
#include "toolkit/geometry.h"

namespace nb::search {

namespace {

constexpr Name4 name_n7 = Name4::from(" N7 ");
constexpr Name4 name_c7 = Name4::from(" C7 ");
constexpr Name4 name_c8 = Name4::from(" C8 ");
constexpr Name4 name_n9 = Name4::from(" N9 ");
constexpr Name4 name_c5 = Name4::from(" C5 ");
constexpr Name4 name_c6 = Name4::from(" C6 ");
constexpr Name4 name_n1 = Name4::from(" N1 ");

// Case matters: 'a' and 'g' belong here, but 'c', 'u' and 't' are in neither set. The two sets
// share no code, so the order in which callers test them is free.
bool is_purine_code(char c) {
    switch (c) {
        case 'p': case 'g': case 'a': case 'I': case 'A': case 'G': return true;
        default: return false;
    }
}

bool is_pyrimidine_code(char c) {
    switch (c) {
        case 'S': case 'o': case 'O': case 'Z': case 'U': case 'B': case 'H': case 'M': case 'C': case 'T': return true;
        default: return false;
    }
}

inline const Vec3& row(const ZMatrix& z, int k) { return z.zmat_xyz[static_cast<std::size_t>(k)]; }

inline float torsion_of_rows(const ZMatrix& z, int a, int b, int c, int d) {
    const Vec3 &p = row(z, a), &q = row(z, b), &r = row(z, c), &s = row(z, d);
    return CONFOR(p[0], p[1], p[2], q[0], q[1], q[2], r[0], r[1], r[2], s[0], s[1], s[2]);
}

inline float distance_of_rows(const ZMatrix& z, int a, int b) {
    const Vec3 &p = row(z, a), &q = row(z, b);
    // DISTIJ takes its arguments axis by axis, x with x and so on, whereas CONFOR and ANGLE take
    // them point by point.
    return DISTIJ(p[0], q[0], p[1], q[1], p[2], q[2]);
}

inline float angle_of_rows(const ZMatrix& z, int a, int b, int c) {
    const Vec3 &p = row(z, a), &q = row(z, b), &r = row(z, c);
    return ANGLE(p[0], p[1], p[2], q[0], q[1], q[2], r[0], r[1], r[2]);
}

// Strictly inside (ideal - tolerance, ideal + tolerance).
inline bool inside(float value, float ideal, float tolerance) {
    return value > ideal - tolerance && value < ideal + tolerance;
}

// The chirality window: torsion strictly within 30 n of u, with no wrap-around.
inline int window(float u, int n, float torsion) {
    // With n = 1 and u = 350 the window runs from 320 to 380, so a torsion of 5 is refused
    // although it is the same direction as 365. Both values must be on the same scale.
    const float half = static_cast<float>(30 * n);
    return u - half < torsion && u + half > torsion ? 1 : 0;
}

void check_zmat_row(int k) {
    if (k < 1 || k > atom_capacity) capacity_exceeded("ZMatrix rows", atom_capacity);
}

void check_save_row(int k) {
    if (k < 1 || k > 6) fatal("COOMOV save buffer row " + std::to_string(k) + " outside rows 1 to 6");
}

}  // namespace

bool find_frame_atoms(const Tables& t, int b, std::array<int, 4>& rows, bool& purine) {
    rows = {};
    purine = false;
    if (b < 1 || b > residue_capacity) return false;
    const char code = t.strands.sequence_codes[static_cast<std::size_t>(b)];
    purine = is_purine_code(code);
    if (!purine && !is_pyrimidine_code(code)) return false;
    const AtomTable& m = t.atoms;
    // The residue's range is clamped to the atom table, so a range reaching outside it cannot
    // index past the arrays.
    const int first = std::max(1, t.residues.residue_first_atom[static_cast<std::size_t>(b)]);
    const int last = std::min(atom_capacity, t.residues.residue_last_atom[static_cast<std::size_t>(b)]);
    // The search does not stop at a hit, so if a name occurs twice the last atom is used.
    for (int i = first; i <= last; ++i) {
        const Name4& name = m.atom_name[static_cast<std::size_t>(i)];
        if (purine) {
            if (name == name_n7 || name == name_c7) rows[1] = i;
            else if (name == name_c8) rows[2] = i;
            else if (name == name_n9) rows[3] = i;
        } else {
            if (name == name_c5) rows[1] = i;
            else if (name == name_c6) rows[2] = i;
            else if (name == name_n1) rows[3] = i;
        }
    }
    // True means just that the code was recognised; an atom that was not found leaves 0 in its
    // entry, and the caller has to check for it.
    return true;
}

void GTBSAT(ZMatrix& z, const Tables& t, PresetState& ps, int b) {
    if (b < 1 || b > residue_capacity) capacity_exceeded("ResidueTable residues", residue_capacity);
    std::array<int, 4> found{};
    bool purine = false;
    if (!find_frame_atoms(t, b, found, purine)) {
        const char code = t.strands.sequence_codes[static_cast<std::size_t>(b)];
        fatal("base " + std::to_string(b) + " has the code '" + std::string(1, code) +
              "', which names no purine or pyrimidine for the link frame");
    }
    const AtomTable& m = t.atoms;
    static constexpr const char* purine_names[4] = {"", "N7 or C7", "C8", "N9"};
    static constexpr const char* pyrimidine_names[4] = {"", "C5", "C6", "N1"};
    for (int r = 1; r <= 3; ++r) {
        // An atom missing from this base falls back on the atom row remembered from an earlier
        // call. The error comes only when no call has found one yet, so the result depends on the
        // order in which bases are handled.
        if (found[r] != 0) ps.frame_rows[r] = found[r];
        else if (ps.frame_rows[r] == 0)
            fatal("base " + std::to_string(b) + " has no atom " + (purine ? purine_names[r] : pyrimidine_names[r]) +
                  " for the link frame");
        const std::size_t k = static_cast<std::size_t>(ps.frame_rows[r]);
        z.zmat_xyz[static_cast<std::size_t>(r)] = {m.atom_x[k], m.atom_y[k], m.atom_z[k]};
    }
}

void MKC1A4(ZMatrix& z, const AtomTable& m, int k) {
    if (k < 1 || k > atom_capacity) capacity_exceeded("AtomTable rows", atom_capacity);
    const std::size_t i = static_cast<std::size_t>(k);
    z.zmat_xyz[4] = {m.atom_x[i], m.atom_y[i], m.atom_z[i]};
}

void GTANG4(ZMatrix& z, const StrandTable& s, const BaseFields& bases, int b) {
    if (b < 1 || b > residue_capacity) capacity_exceeded("ResidueTable residues", residue_capacity);
    const char code = s.sequence_codes[static_cast<std::size_t>(b)];
    const int form = bases.base_backbone_form[static_cast<std::size_t>(b)];
    // Forms 1 and 4 have their own angles and every other form takes the last value. A code in
    // neither set leaves the angle as it was.
    if (is_purine_code(code)) z.zmat_bond_angle[4] = form == 1 ? 128.3f : form == 4 ? 128.8f : 127.5f;
    else if (is_pyrimidine_code(code)) z.zmat_bond_angle[4] = form == 1 ? 121.0f : form == 4 ? 120.7f : 119.41f;
}

// Must run while row 3 still holds the wanted point, and before BCKTST, which measures its angle
// against this copy.
void GTGLYN(const ZMatrix& z, PresetState& ps) { ps.saved_glycosidic_n = z.zmat_xyz[3]; }

void BLANG7(ZMatrix& z) {
    z.zmat_bond_length[7] = 1.42f;
    z.zmat_bond_angle[7] = 109.2f;
}

// Mode 1 copies within the matrix, mode 2 from the matrix to the save buffer and mode 3 back
// again. The shift is added to the destination, so rows 4 to 6 saved with shift -3 come back by
// going through 1 to 3 with shift 3.
void COOMOV(ZMatrix& z, PresetState& ps, int first, int last, int step, int shift, int mode) {
    if (step == 0 || mode < 1 || mode > 3) return;
    // The direction matters when source and destination overlap in mode 1. Moving rows 1 to 3 up
    // by one needs 3, 2, 1 with step -1; with step 1, row 1 would be copied into rows 2, 3 and 4.
    // A step of 0 would never end and is refused above.
    for (int k = first; step > 0 ? k <= last : k >= last; k += step) {
        if (mode == 1) {
            check_zmat_row(k);
            check_zmat_row(k + shift);
            z.zmat_xyz[static_cast<std::size_t>(k + shift)] = z.zmat_xyz[static_cast<std::size_t>(k)];
        } else if (mode == 2) {
            check_zmat_row(k);
            check_save_row(k + shift);
            ps.coord_save[static_cast<std::size_t>(k + shift)] = z.zmat_xyz[static_cast<std::size_t>(k)];
        } else {
            check_save_row(k);
            check_zmat_row(k + shift);
            z.zmat_xyz[static_cast<std::size_t>(k + shift)] = ps.coord_save[static_cast<std::size_t>(k)];
        }
    }
}

// Torsions 5, 6, 7, 9, 11 and 12 must be set before this call. The other substituents of a
// tetrahedral atom lie about 120 degrees to either side of the known one, which gives rows 13 to
// 21. Results are not wrapped: -100 less 120 stays -220.
void ADDHYD(ZMatrix& z) {
    auto& w = z.zmat_torsion;
    const float chi = w[5], v1 = w[6], v2 = w[7], zeta = w[9], beta = w[11], gamma = w[12];
    w[13] = chi - 120.0f;
    w[14] = v1 - 120.0f;
    w[15] = v1 + 120.0f;
    w[16] = v2 + 120.0f;
    w[17] = zeta + 120.0f;
    w[18] = zeta - 120.0f;
    w[19] = beta + 120.0f;
    w[20] = beta - 120.0f;
    w[21] = gamma - 120.0f;
}

// Supplies the opposite sides to ADDHYD: row 22 is torsion 5 plus 120 where row 13 is minus 120,
// and row 23 pairs with row 16 in the same way.
void T22T23(ZMatrix& z) {
    auto& w = z.zmat_torsion;
    w[22] = w[5] + 120.0f;
    w[23] = w[7] - 120.0f;
}

// Row 25 between the two is left untouched.
void T24T26(ZMatrix& z, float t) {
    z.zmat_torsion[24] = t + 120.0f;
    z.zmat_torsion[26] = t - 120.0f;
}

// Writes rows 7, 9 and 11, which ADDHYD reads as inputs, so on the same matrix the order of the
// two calls changes the result.
void BB3TOR(ZMatrix& z, float t) {
    auto& w = z.zmat_torsion;
    const float chi = w[5], v1 = w[6];
    w[7] = t + 120.0f;
    w[8] = chi - 120.0f;
    w[9] = v1 - 120.0f;
    w[10] = v1 + 120.0f;
    w[11] = t - 120.0f;
}

void C1CHIR(const ZMatrix& z, int n, int& ok) {
    ok = 0;
    // The torsion expected in row 5 is derived from the coordinates and brought up from negative
    // values: a measured 60 gives -60, then 300. The stored torsion has to use that same scale,
    // because window does not wrap.
    float u = torsion_of_rows(z, 12, 4, 3, 2) - 120.0f;
    if (u < 0.0f) u += 360.0f;
    ok = window(u, n, z.zmat_torsion[5]);
}

void C4CHIR(const ZMatrix& z, int n, int& ok) {
    ok = 0;
    float u = torsion_of_rows(z, 6, 11, 10, 9) - 120.0f;
    if (u < 0.0f) u += 360.0f;
    ok = window(u, n, z.zmat_torsion[12]);
}

void C3CHIR(const ZMatrix& z, int n, int& ok) {
    ok = 0;
    // The offset is positive here, unlike in the other two chirality tests: a measured -170 gives
    // -50, then 310.
    float u = torsion_of_rows(z, 11, 6, 5, 4) + 120.0f;
    if (u < 0.0f) u += 360.0f;
    ok = window(u, n, z.zmat_torsion[7]);
}

void SUGTST(const ZMatrix& z, SearchTolerances& tol, int& ok) {
    ok = 0;
    const float d = distance_of_rows(z, 11, 6);
    // The distance is tested first, and each failure returns before the next angle is computed. An
    // early return leaves sugar_closure_score at its former value.
    if (!inside(d, 1.525f, tol.sugar_bond_tolerance)) return;
    const float at = tol.sugar_angle_tolerance;
    const float a1 = angle_of_rows(z, 12, 11, 6);
    if (!inside(a1, 106.5f, at)) return;
    const float a2 = angle_of_rows(z, 11, 6, 5);
    if (!inside(a2, 102.4f, at)) return;
    const float a3 = angle_of_rows(z, 5, 4, 12);
    if (!inside(a3, 106.5f, at)) return;
    const float a4 = angle_of_rows(z, 4, 12, 11);
    if (!inside(a4, 110.2f, at)) return;
    // A bond error of 0.01 weighs as much as one degree. With d = 1.545 and angle errors of 1, 0,
    // 2 and 0.5 degrees the score is 2 + 3.5 = 5.5. The limit itself still passes, while the
    // tolerance windows exclude their ends.
    tol.sugar_closure_score = 100.0f * std::fabs(1.525f - d) + std::fabs(106.5f - a1) + std::fabs(102.4f - a2) +
                              std::fabs(106.5f - a3) + std::fabs(110.2f - a4);
    if (tol.sugar_closure_score <= tol.sugar_score_limit) ok = 1;
}

// Tests the closure between matrix row 7 and atom k of the atom table, in the same two stages as
// SUGTST. GTGLYN must have saved its point for the current base beforehand. With d = 1.40 and an
// angle of 110.2 the score is 2 + 2 = 4, and it is stored even when it exceeds the limit.
void BCKTST(const ZMatrix& z, const AtomTable& m, const PresetState& ps, SearchTolerances& tol, int k, int& ok) {
    ok = 0;
    if (k < 1 || k > atom_capacity) capacity_exceeded("AtomTable rows", atom_capacity);
    const Vec3& e = z.zmat_xyz[7];
    const std::size_t c = static_cast<std::size_t>(k);
    const float cx = m.atom_x[c], cy = m.atom_y[c], cz = m.atom_z[c];
    const float d = DISTIJ(e[0], cx, e[1], cy, e[2], cz);
    if (!inside(d, 1.42f, tol.backbone_bond_tolerance)) return;
    const auto& n = ps.saved_glycosidic_n;
    const float a = ANGLE(e[0], e[1], e[2], cx, cy, cz, n[0], n[1], n[2]);
    if (!inside(a, 108.2f, tol.backbone_angle_tolerance)) return;
    tol.backbone_closure_score = 100.0f * std::fabs(1.42f - d) + std::fabs(108.2f - a);
    if (tol.backbone_closure_score <= tol.backbone_score_limit) ok = 1;
}

}  // namespace nb::search
