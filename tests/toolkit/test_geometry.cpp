/*
 * Checks the geometry kernels by placing points from bond lengths, angles and torsions and
 * measuring them back, and by moving atoms through turns and shifts with known results. The
 * fixture gives each test its own tables, with short names for the row table and the atom table
 * inside them. COORD places a row from three earlier points, so rows 1 to 3 must be filled first,
 * by SETCOO in mode 1 or by the test itself. A separate torsion in double precision catches a sign
 * error that COORD and CONFOR might share.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "toolkit/error.h"
#include "toolkit/geometry.h"
#include "toolkit/tables.h"

namespace {

using nb::Vec3;

// IUPAC dihedral in double precision, written independently of the kernel:
// atan2(|b2| b1 . (b2 x b3), (b1 x b2) . (b2 x b3)).
double reference_torsion(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4) {
    double b1[3], b2[3], b3[3];
    for (int k = 0; k < 3; ++k) {
        // Widening before the subtraction keeps the differences in double, so the reference adds
        // no single-precision rounding of its own.
        b1[k] = double(p2[k]) - p1[k];
        b2[k] = double(p3[k]) - p2[k];
        b3[k] = double(p4[k]) - p3[k];
    }
    auto cross = [](const double* a, const double* b, double* c) {
        c[0] = a[1] * b[2] - a[2] * b[1];
        c[1] = a[2] * b[0] - a[0] * b[2];
        c[2] = a[0] * b[1] - a[1] * b[0];
    };
    double n1[3], n2[3];
    cross(b1, b2, n1);
    cross(b2, b3, n2);
    // The factor |b2| gives y the same scale as x; without it the angle would be skewed whenever
    // the middle bond is not of length 1. For the points (0,1,0), (0,0,0), (1,0,0), (1,0,1), y is
    // 1 and x is 0, which gives +90.
    const double lb2 = std::sqrt(b2[0] * b2[0] + b2[1] * b2[1] + b2[2] * b2[2]);
    const double y = lb2 * (b1[0] * n2[0] + b1[1] * n2[1] + b1[2] * n2[2]);
    const double x = n1[0] * n2[0] + n1[1] * n2[1] + n1[2] * n2[2];
    return std::atan2(y, x) * 180.0 / 3.14159265358979323846;
}

float confor(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
    return nb::CONFOR(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], d[0], d[1], d[2]);
}

float angle(const Vec3& a, const Vec3& b, const Vec3& c) {
    return nb::ANGLE(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]);
}

// DISTIJ takes its arguments axis by axis, both x first, while CONFOR and ANGLE take them point by
// point. Mixing up the two orders still compiles, since every argument is a float.
float distance(const Vec3& a, const Vec3& b) { return nb::DISTIJ(a[0], b[0], a[1], b[1], a[2], b[2]); }

class Geometry : public ::testing::Test {
protected:
    // Must stay declared before the two references, which bind into the tables while the members
    // are initialised in order.
    std::unique_ptr<nb::Tables> t = std::make_unique<nb::Tables>();
    nb::ZMatrix& z = t->zmat;
    nb::AtomTable& m = t->atoms;

    // Row i lies at distance r from row b, with angle theta at b towards row a and torsion phi
    // about the a-b axis measured from row tr. Angles are in degrees.
    void set_row(int i, int b, int a, int tr, float r, float theta, float phi) {
        z.zmat_bond_ref[i] = b;
        z.zmat_angle_ref[i] = a;
        z.zmat_torsion_ref[i] = tr;
        z.zmat_bond_length[i] = r;
        z.zmat_bond_angle[i] = theta;
        z.zmat_torsion[i] = phi;
    }
    void set_atom(int i, float x, float y, float zz) {
        m.atom_x[i] = x;
        m.atom_y[i] = y;
        m.atom_z[i] = zz;
    }
    Vec3 atom(int i) const { return {m.atom_x[i], m.atom_y[i], m.atom_z[i]}; }
};

// Each row hangs on the three before it (row 4 on 3, 2 and 1), so COORD has to work upwards, and a
// misplaced row spoils those after it.
TEST_F(Geometry, CoordAndConforRoundTrip) {
    nb::SETCOO(*t, 1);
    const float torsions[] = {60.0f, -60.0f, 180.0f, 0.0f, 120.0f, -179.5f, 35.0f, -95.0f, 150.0f};
    const float angles[] = {109.5f, 120.0f, 104.0f, 95.0f, 130.0f, 111.0f, 117.0f, 100.0f, 125.0f};
    const float bonds[] = {1.53f, 1.43f, 1.60f, 1.09f, 1.34f, 1.47f, 1.52f, 0.96f, 1.40f};
    for (int i = 4; i <= 12; ++i) set_row(i, i - 1, i - 2, i - 3, bonds[i - 4], angles[i - 4], torsions[i - 4]);
    nb::COORD(z, 4, 12);
    for (int i = 4; i <= 12; ++i) {
        const Vec3 &p = z.zmat_xyz[i], &b = z.zmat_xyz[i - 1], &a = z.zmat_xyz[i - 2], &tr = z.zmat_xyz[i - 3];
        // CONFOR reports a trans torsion as -180, never as the +180 that went in.
        const float want = torsions[i - 4] == 180.0f ? -180.0f : torsions[i - 4];
        // The arc cosine is ill-conditioned next to 0 and 180 degrees: a few hundredths of a
        // degree there in single precision.
        const double tol = std::fabs(std::fabs(want) - 90.0f) > 80.0f ? 0.05 : 2e-3;
        EXPECT_NEAR(confor(tr, a, b, p), want, tol) << "row " << i;
        const double ref = reference_torsion(tr, a, b, p);
        // Rounding can put the reference on either side of the half turn, so values beyond 179.9
        // are folded to -180. The row with -179.5 stays outside the fold and still has its sign
        // checked.
        EXPECT_NEAR(std::fabs(ref) > 179.9 ? -180.0 : ref, want, tol) << "IUPAC sign, row " << i;
        EXPECT_NEAR(angle(a, b, p), angles[i - 4], 2e-3) << "row " << i;
        EXPECT_NEAR(distance(b, p), bonds[i - 4], 1e-5) << "row " << i;
    }
}

TEST_F(Geometry, ConforSignAndPlanarCases) {
    const Vec3 p2{0, 0, 0}, p3{1, 0, 0};
    EXPECT_EQ(confor({0, 1, 0}, p2, p3, {1, -1, 0}), -180.0f);  // trans
    EXPECT_EQ(confor({0, 1, 0}, p2, p3, {1, 1, 0}), 0.0f);      // cis
    // Looking along p2 -> p3 (+x), p2 -> p1 along +y must turn clockwise to reach p3 -> p4
    // along +z: +90 by the IUPAC rule.
    EXPECT_NEAR(confor({0, 1, 0}, p2, p3, {1, 0, 1}), reference_torsion({0, 1, 0}, p2, p3, {1, 0, 1}), 1e-4);
    EXPECT_NEAR(confor({0, 1, 0}, p2, p3, {1, 0, 1}), 90.0f, 1e-4);
    EXPECT_NEAR(confor({0, 1, 0}, p2, p3, {1, 0, -1}), -90.0f, 1e-4);
}

// Rows 4 and 5 share all references and differ only in the sign of the torsion; if COORD lost the
// sign, both would land on one point.
TEST_F(Geometry, CoordTorsionSignAsConforMeasuresIt) {
    nb::SETCOO(*t, 1);
    set_row(4, 3, 2, 1, 1.5f, 110.0f, 60.0f);
    set_row(5, 3, 2, 1, 1.5f, 110.0f, -60.0f);
    nb::COORD(z, 4, 5);
    EXPECT_NEAR(confor(z.zmat_xyz[1], z.zmat_xyz[2], z.zmat_xyz[3], z.zmat_xyz[4]), 60.0f, 1e-3);
    EXPECT_NEAR(confor(z.zmat_xyz[1], z.zmat_xyz[2], z.zmat_xyz[3], z.zmat_xyz[5]), -60.0f, 1e-3);
}

// The axis has no length here, so dividing by it would give NaN. No particular angle is expected,
// only a finite one.
TEST_F(Geometry, CoincidentMiddlePointsGiveAFiniteTorsion) {
    const float w = confor({0, 1, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 0});
    EXPECT_TRUE(std::isfinite(w));
}

TEST_F(Geometry, AngleCollinearCases) {
    EXPECT_EQ(angle({2, 0, 0}, {0, 0, 0}, {5, 0, 0}), 0.0f);
    EXPECT_NEAR(angle({2, 0, 0}, {0, 0, 0}, {-5, 0, 0}), 180.0f, 1e-4);
    // The two arms are exactly opposite, but a rounded cosine can fall just below -1, where the
    // arc cosine is NaN.
    EXPECT_FALSE(std::isnan(angle({2.1f, 0.3f, 0}, {0, 0, 0}, {-4.2f, -0.6f, 0})));
    EXPECT_NEAR(angle({1, 0, 0}, {0, 0, 0}, {0, 1, 0}), 90.0f, 1e-4);
}

TEST_F(Geometry, CoordOnCollinearReferencesPlacesTheRowOnTheLine) {
    z.zmat_xyz[1] = {-2, 0, 0};  // t
    z.zmat_xyz[2] = {-1, 0, 0};  // a
    z.zmat_xyz[3] = {0, 0, 0};   // b
    set_row(4, 3, 2, 1, 2.0f, 120.0f, 77.0f);  // beyond b
    set_row(5, 3, 2, 1, 2.0f, 60.0f, -33.0f);  // back towards a
    nb::COORD(z, 4, 5);
    // With no plane to turn in, the torsion is ignored and only the part along the line remains: 2
    // cos 120 = -1 towards a, hence x = +1, and 2 cos 60 = 1 towards a, hence x = -1. The row
    // therefore ends up 1 from b, not 2.
    EXPECT_NEAR(z.zmat_xyz[4][0], 1.0f, 1e-5);
    EXPECT_NEAR(z.zmat_xyz[5][0], -1.0f, 1e-5);
    for (int i : {4, 5}) {
        EXPECT_NEAR(z.zmat_xyz[i][1], 0.0f, 1e-5);
        EXPECT_NEAR(z.zmat_xyz[i][2], 0.0f, 1e-5);
    }
}

TEST_F(Geometry, EmptyRangesChangeNothing) {
    nb::SETCOO(*t, 1);
    set_row(5, 3, 2, 1, 1.5f, 110.0f, 60.0f);
    z.zmat_xyz[5] = {7, 8, 9};
    nb::COORD(z, 5, 4);
    EXPECT_EQ(z.zmat_xyz[5], (Vec3{7, 8, 9}));
    set_atom(5, 1, 2, 3);
    nb::ROTATX(m, 5, 4, 30.0f);
    nb::ROTATY(m, 5, 4, 30.0f);
    nb::ROTATZ(m, 5, 4, 30.0f);
    nb::TRANXY(m, 5, 4, 1.0f, 2.0f, 30.0f);
    nb::TRANSZ(m, 5, 4, 1.0f);
    EXPECT_EQ(atom(5), (Vec3{1, 2, 3}));
    // An empty range may even start at row 0.
    nb::ROTATZ(m, 0, -1, 30.0f);
    // Emptiness has to be tested before the bounds, because a range from row 0 that is not empty
    // is fatal.
    nb::COORD(z, 0, -1);
}

TEST_F(Geometry, NinetyDegreeTurnsAndShifts) {
    set_atom(1, 1, 0, 0);
    set_atom(2, 0, 1, 0);
    set_atom(3, 0, 0, 1);
    // The turns are right-handed: about z, x goes to y; about x, y goes to z; about y, z goes to
    // x.
    nb::ROTATZ(m, 1, 1, 90.0f);
    nb::ROTATX(m, 2, 2, 90.0f);
    nb::ROTATY(m, 3, 3, 90.0f);
    const Vec3 want[] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    for (int i = 1; i <= 3; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(atom(i)[k], want[i - 1][k], 1e-6) << i << "," << k;

    set_atom(4, 1, 2, 3);
    nb::TRANXY(m, 4, 4, 0.5f, 0.25f, 0.0f);  // deg 0: +a on x, -b on y
    EXPECT_EQ(atom(4), (Vec3{1.5f, 1.75f, 3}));
    nb::TRANXY(m, 4, 4, 1.0f, 0.0f, 90.0f);  // a along y at 90 degrees
    // Compared with a tolerance because the cosine of 90 degrees is not exactly zero in floating
    // point; y goes from 1.75 to 2.75.
    EXPECT_NEAR(atom(4)[0], 1.5f, 1e-6);
    EXPECT_NEAR(atom(4)[1], 2.75f, 1e-6);
    nb::TRANSZ(m, 4, 4, -1.0f);
    EXPECT_EQ(atom(4)[2], 2.0f);
}

TEST_F(Geometry, ReferencePointsAndSaveArea) {
    EXPECT_EQ(t->reference_points[1], (Vec3{0, 0, 0}));
    EXPECT_EQ(t->reference_points[3], (Vec3{0, 0, 0}));  // zero until SETCOO fills it

    for (int i = 1; i <= 7; ++i) set_atom(i, float(i), float(-i), 0.5f);
    nb::SETCOO(*t, 4);  // any other mode: nothing
    nb::SETCOO(*t, 0);
    EXPECT_EQ(z.zmat_xyz[2], (Vec3{0, 0, 0}));
    EXPECT_EQ(atom(5), (Vec3{5, -5, 0.5f}));

    nb::SETCOO(*t, 2);
    EXPECT_EQ(t->reference_points[2], (Vec3{-1, 0, 0}));
    EXPECT_EQ(t->reference_points[3], (Vec3{-1, 1, 0}));
    nb::SETCOO(*t, 1);
    EXPECT_EQ(z.zmat_xyz[1], (Vec3{0, 0, 0}));
    EXPECT_EQ(z.zmat_xyz[3], (Vec3{-1, 1, 0}));

    // A restore before any save writes zeros into rows 1 to 7, and only those.
    set_atom(8, 8, 8, 8);
    // Mode 2 restores and mode 1 saves atom rows 1 to 7.
    nb::CHLD7C(*t, 2);
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(atom(i), (Vec3{0, 0, 0})) << i;
    EXPECT_EQ(atom(8), (Vec3{8, 8, 8}));

    // Every row and axis gets its own value, so a row or axis mixed up by the save area would
    // show.
    for (int i = 1; i <= 7; ++i) set_atom(i, float(i), 2.0f * i, 3.0f * i);
    nb::CHLD7C(*t, 1);
    // Mode 3 overwrites atom rows 4 to 6 with the reference points, which is why the save has to
    // come before it and the restore after.
    nb::SETCOO(*t, 3);  // rows 4 to 6 as scratch
    EXPECT_EQ(atom(4), (Vec3{0, 0, 0}));
    EXPECT_EQ(atom(6), (Vec3{-1, 1, 0}));
    nb::CHLD7C(*t, 3);  // nothing
    EXPECT_EQ(atom(6), (Vec3{-1, 1, 0}));
    nb::CHLD7C(*t, 2);
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(atom(i), (Vec3{float(i), 2.0f * i, 3.0f * i})) << i;

    int a = 1, b = 2, c = 3;
    nb::MKZERO(a, b, c);
    EXPECT_EQ(a + b + c, 0);
}

TEST_F(Geometry, RangesOutsideTheTablesAreFatal) {
    // Atom rows count from 1 to atom_capacity, and a range that leaves them at either end is
    // refused.
    EXPECT_THROW(nb::ROTATZ(m, 0, 3, 10.0f), nb::FatalError);
    EXPECT_THROW(nb::TRANSZ(m, 1, nb::atom_capacity + 1, 1.0f), nb::FatalError);
    EXPECT_THROW(nb::COORD(z, 0, 4), nb::FatalError);
}

}  // namespace
