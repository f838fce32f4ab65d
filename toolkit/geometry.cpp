/*
 * Measures distances, angles and torsions, builds atom positions from internal coordinates, and
 * turns or shifts ranges of atoms in place. Angles come in and go out in degrees; radians are used
 * only inside. Lengths that serve as divisors are guarded or tested first, so that coinciding
 * points do not spoil the results. Rows count from 1, and functions that take a range check it
 * before they change a table. COORD builds each row on three points already placed, which SETCOO
 * can supply for the start of a chain.
 */
#include "toolkit/geometry.h"

#include <cmath>
#include <string>

#include "toolkit/error.h"

namespace nb {

namespace {

// Applied to squared lengths before the root is taken and divided by. A not-a-number fails the
// comparison and passes through unchanged.
inline float guarded(float v) { return v < guard_threshold ? guard_replacement : v; }

// A range of rows must lie inside rows 1 to atom_capacity; an empty range is always fine.
void check_range(const char* table, int first, int last) {
    if (last < first) return;
    if (first < 1)
        fatal(std::string("row ") + std::to_string(first) + " is outside the " + table + " (rows from 1)");
    if (last > atom_capacity) capacity_exceeded(std::string(table) + " rows", atom_capacity);
}

// Row 0 is a filler so that the index matches points 1 to 3. These form a right angle at point 2,
// so they are never in line, which COORD needs.
constexpr float reference[4][3] = {{0, 0, 0}, {0.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}};

}  // namespace

// The arguments go axis by axis (both x, both y, both z), not point by point as in ANGLE and
// CONFOR.
float DISTIJ(float xi, float xj, float yi, float yj, float zi, float zj) {
    float dx = xi - xj, dy = yi - yj, dz = zi - zj;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The angle at point 2, from 0 to 180 degrees. For (1,0,0), (0,0,0), (0,1,0) the cosine is 0 and
// the angle 90.
float ANGLE(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3) {
    float ux = x1 - x2, uy = y1 - y2, uz = z1 - z2;
    float vx = x3 - x2, vy = y3 - y2, vz = z3 - z2;
    float lu = std::sqrt(guarded(ux * ux + uy * uy + uz * uz));
    float lv = std::sqrt(guarded(vx * vx + vy * vy + vz * vz));
    float c = (ux * vx + uy * vy + uz * vz) / (lv * lu);
    // Close to 1 the arc cosine turns a tiny rounding error into a visible angle, so this band
    // counts as exactly 0.
    if (c >= 0.999999f && c <= 1.000001f) return 0.0f;
    // Rounding may carry the cosine just past -1 or 1: clamp it.
    if (c < -1.0f) c = -1.0f;
    if (c > 1.0f) c = 1.0f;
    return std::acos(c) * angle_rad_to_deg;
}

// Torsion about the bond 2-3, from -180 to 180 degrees with 0 for cis. The outer bonds are reduced
// to their parts across the middle bond, and the angle between those parts is measured.
float CONFOR(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3,
             float x4, float y4, float z4) {
    const float pi = std::acos(-1.0f);
    const float rad_to_deg = 180.0f / pi;
    Vec3 r{x1 - x2, y1 - y2, z1 - z2};
    Vec3 s{x2 - x3, y2 - y3, z2 - z3};
    Vec3 t{x3 - x4, y3 - y4, z3 - z4};
    // The middle bond is not guarded. When points 2 and 3 coincide it has no direction: e is
    // then the zero vector, and the result is the angle between the two outer bonds less 180,
    // instead of a not-a-number that would slip through every later comparison.
    float ls = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    Vec3 e{0.0f, 0.0f, 0.0f};
    if (ls > 0.0f) e = {s[0] / ls, s[1] / ls, s[2] / ls};
    float p = e[0] * r[0] + e[1] * r[1] + e[2] * r[2];
    // Squared length less the squared part along the axis leaves the squared part across it.
    // Rounding can spoil this difference when the outer bond lies along the axis, hence the guard.
    float q = std::sqrt(guarded(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] - p * p));
    Vec3 a{(r[0] - p * e[0]) / q, (r[1] - p * e[1]) / q, (r[2] - p * e[2]) / q};
    float pt = e[0] * t[0] + e[1] * t[1] + e[2] * t[2];
    float qt = std::sqrt(guarded(t[0] * t[0] + t[1] * t[1] + t[2] * t[2] - pt * pt));
    Vec3 b{(t[0] - pt * e[0]) / qt, (t[1] - pt * e[1]) / qt, (t[2] - pt * e[2]) / qt};
    Vec3 eb = VECPRD(e, b);
    float zz = a[0] * eb[0] + a[1] * eb[1] + a[2] * eb[2];
    float c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    if (c < -1.0f) c = -1.0f;
    if (c > 1.0f) c = 1.0f;
    float w = std::acos(c);
    // The arc cosine covers half a turn only; the sign of zz picks the other half. For (0,1,0),
    // (0,0,0), (1,0,0), (1,0,1) c is 0 and zz is -1, so w is 270 degrees and the result 90.
    if (zz < 0.0f) w = 2.0f * pi - w;
    // r and t run against each other in the cis form, where w is 180 degrees; taking off 180 makes
    // that 0. Trans can come out as -180 or 180, depending on the rounding of zz.
    return w * rad_to_deg - 180.0f;
}

// Points from row j to row i; COORD depends on this direction.
Vec3 RELVEC(const ZMatrix& z, int i, int j) {
    const Vec3& a = z.zmat_xyz[static_cast<std::size_t>(i)];
    const Vec3& b = z.zmat_xyz[static_cast<std::size_t>(j)];
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// A vector short enough to be guarded is divided by the replacement length, so its result need not
// have length 1.
Vec3 UNIVEC(const Vec3& v) {
    float l = std::sqrt(guarded(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    return {v[0] / l, v[1] / l, v[2] / l};
}

Vec3 VECPRD(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Places each row from its bond length to b, its angle at b with a, and its torsion about a-b with
// t. Rows are done in rising order, so a row may refer to one placed earlier in the same call; the
// rows referred to must hold coordinates by then.
void COORD(ZMatrix& z, int first, int last) {
    if (last < first) return;
    check_range("ZMatrix", first, last);
    for (int i = first; i <= last; ++i) {
        const std::size_t row = static_cast<std::size_t>(i);
        const int b = z.zmat_bond_ref[row], a = z.zmat_angle_ref[row], t = z.zmat_torsion_ref[row];
        const float theta = z.zmat_bond_angle[row] * deg_to_rad;
        const float phi = z.zmat_torsion[row] * deg_to_rad;
        const Vec3 u1 = UNIVEC(RELVEC(z, a, t));
        const Vec3 u2 = UNIVEC(RELVEC(z, b, a));
        const Vec3 x = VECPRD(u1, u2);
        const float dot = u1[0] * u2[0] + u1[1] * u2[1] + u1[2] * u2[2];
        // The sine of the angle between the two directions, which is the length of x. It goes to
        // zero when t, a and b are in line, where the torsion has no plane to start from.
        const float s = std::sqrt(guarded(1.0f - dot * dot));
        const Vec3 n{x[0] / s, x[1] / s, x[2] / s};
        const Vec3 m = VECPRD(n, u2);
        const float r = z.zmat_bond_length[row];
        const float ct = std::cos(theta), st = std::sin(theta);
        const float stcp = st * std::cos(phi), stsp = st * std::sin(phi);
        const Vec3& base = z.zmat_xyz[static_cast<std::size_t>(b)];
        Vec3 out;
        // An angle of 180 continues straight along u2. Torsion 0 puts the atom on the same side as
        // t, and the sign agrees with CONFOR.
        for (int k = 0; k < 3; ++k) out[k] = base[k] + r * (-ct * u2[k] + stcp * m[k] + stsp * n[k]);
        z.zmat_xyz[row] = out;
    }
}

void ROTATX(AtomTable& m, int first, int last, float deg) {
    check_range("AtomTable", first, last);
    const float t = deg * deg_to_rad, c = std::cos(t), s = std::sin(t);
    for (int i = first; i <= last; ++i) {
        // Both old values are copied first, because the second assignment needs the y from before
        // the turn. A positive angle turns y towards z.
        const float y = m.atom_y[i], z = m.atom_z[i];
        m.atom_y[i] = y * c - z * s;
        m.atom_z[i] = y * s + z * c;
    }
}

void ROTATY(AtomTable& m, int first, int last, float deg) {
    check_range("AtomTable", first, last);
    const float t = deg * deg_to_rad, c = std::cos(t), s = std::sin(t);
    for (int i = first; i <= last; ++i) {
        const float x = m.atom_x[i], z = m.atom_z[i];
        // Here a positive angle turns z towards x, so the signs differ from those in ROTATX and
        // ROTATZ.
        m.atom_x[i] = x * c + z * s;
        m.atom_z[i] = z * c - x * s;
    }
}

void ROTATZ(AtomTable& m, int first, int last, float deg) {
    check_range("AtomTable", first, last);
    const float t = deg * deg_to_rad, c = std::cos(t), s = std::sin(t);
    for (int i = first; i <= last; ++i) {
        const float x = m.atom_x[i], y = m.atom_y[i];
        m.atom_x[i] = x * c - y * s;
        m.atom_y[i] = x * s + y * c;
    }
}

// Shifts by a along the direction `deg` in the xy plane and by b at right angles to it, clockwise.
// With 0 degrees, x grows by a and y falls by b.
void TRANXY(AtomTable& m, int first, int last, float a, float b, float deg) {
    check_range("AtomTable", first, last);
    const float t = deg * deg_to_rad, c = std::cos(t), s = std::sin(t);
    for (int i = first; i <= last; ++i) {
        m.atom_x[i] = m.atom_x[i] + a * c + b * s;
        m.atom_y[i] = m.atom_y[i] + a * s - b * c;
    }
}

void TRANSZ(AtomTable& m, int first, int last, float dz) {
    check_range("AtomTable", first, last);
    for (int i = first; i <= last; ++i) m.atom_z[i] = m.atom_z[i] + dz;
}

// Mode 1 fills the ZMatrix, mode 2 the reference points, and mode 3 the atom rows 4 to 6; other
// modes change nothing.
void SETCOO(Tables& t, int mode) {
    if (mode < 1 || mode > 3) return;
    for (int k = 1; k <= 3; ++k) {
        const Vec3 p{reference[k][0], reference[k][1], reference[k][2]};
        if (mode == 1) {
            t.zmat.zmat_xyz[static_cast<std::size_t>(k)] = p;
        } else if (mode == 2) {
            t.reference_points[static_cast<std::size_t>(k)] = p;
        } else {
            t.atoms.atom_x[k + 3] = p[0];
            t.atoms.atom_y[k + 3] = p[1];
            t.atoms.atom_z[k + 3] = p[2];
        }
    }
}

// Mode 1 saves the coordinates of atoms 1 to 7 and mode 2 puts them back. There is one saved set,
// kept in the tables, so a second save replaces the first.
void CHLD7C(Tables& t, int mode) {
    auto& save = t.toolkit.chld7c_save;
    if (mode == 1) {
        for (int i = 1; i <= 7; ++i) save[i] = {t.atoms.atom_x[i], t.atoms.atom_y[i], t.atoms.atom_z[i]};
    } else if (mode == 2) {
        for (int i = 1; i <= 7; ++i) {
            t.atoms.atom_x[i] = save[i][0];
            t.atoms.atom_y[i] = save[i][1];
            t.atoms.atom_z[i] = save[i][2];
        }
    }
}

void MKZERO(int& a, int& b, int& c) { a = b = c = 0; }

}  // namespace nb
