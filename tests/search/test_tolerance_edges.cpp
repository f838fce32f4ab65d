// Both sides of every edge that decides a trial: the clash limits of base atoms, light rows,
// link rows and the extra molecule just inside and just outside, above and below the clash
// distance where a first contact is tolerated; the sugar ring and link end closure windows, each
// measurement just inside and just outside on either side of its ideal, with the score they give.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "search/search_state.h"

namespace {

using namespace nb;
using namespace nb::search;

// ---- clash limits ----

struct ClashFixture {
    std::unique_ptr<Tables> tp = std::make_unique<Tables>();
    Tables& t = *tp;
    ZMatrix& z = t.zmat;
    ClashFixture() {
        // One base of three atoms far apart; atom 2 at the origin. Every ZMatrix row far away.
        t.residues.residue_count = 1;
        t.residues.residue_first_atom[1] = 1;
        t.residues.residue_last_atom[1] = 3;
        t.atoms.atom_x[1] = -500.0f;
        t.atoms.atom_x[3] = 500.0f;
        for (int k = 1; k <= 40; ++k) z.zmat_xyz[k] = {1000.0f + 100.0f * k, 0.0f, 0.0f};
        // Link row 6 and the extra molecule's one atom at the origin.
        z.zmat_xyz[6] = {0.0f, 0.0f, 0.0f};
        t.extra.extra_list_end = 1;
    }
};

enum class Against { base_heavy, base_light_a, base_light_b, link_rows, extra_molecule };

struct ClashCase {
    Against against;
    float cut;
    float distance;
    int flag;  // after one test starting from 0
};

std::string label(Against a) {
    switch (a) {
        case Against::base_heavy: return "base atoms, heavy row";
        case Against::base_light_a: return "base atoms, first light row";
        case Against::base_light_b: return "base atoms, second light row";
        case Against::link_rows: return "link rows";
        case Against::extra_molecule: return "extra molecule";
    }
    return "";
}

// The limits: base atoms cut + 0.3, light rows cut - 0.2, link rows cut, extra molecule
// cut - 0.5; a contact is a clash (1) from a cut of 1.5, a tolerated first contact (2) below.
constexpr ClashCase clash_cases[] = {
    {Against::base_heavy, 2.0f, 2.29f, 1},      {Against::base_heavy, 2.0f, 2.31f, 0},
    {Against::base_heavy, 1.4f, 1.69f, 2},      {Against::base_heavy, 1.4f, 1.71f, 0},
    {Against::base_light_a, 2.0f, 1.79f, 1},    {Against::base_light_a, 2.0f, 1.81f, 0},
    {Against::base_light_b, 2.0f, 1.79f, 1},    {Against::base_light_b, 2.0f, 1.81f, 0},
    {Against::base_light_a, 1.4f, 1.19f, 2},    {Against::base_light_a, 1.4f, 1.21f, 0},
    {Against::base_light_b, 1.4f, 1.19f, 2},    {Against::base_light_b, 1.4f, 1.21f, 0},
    {Against::link_rows, 2.0f, 1.99f, 1},       {Against::link_rows, 2.0f, 2.01f, 0},
    {Against::link_rows, 1.5f, 1.49f, 1},       {Against::link_rows, 1.4f, 1.39f, 2},
    {Against::link_rows, 1.4f, 1.41f, 0},       {Against::extra_molecule, 2.0f, 1.49f, 1},
    {Against::extra_molecule, 2.0f, 1.51f, 0},  {Against::extra_molecule, 1.4f, 0.89f, 2},
    {Against::extra_molecule, 1.4f, 0.91f, 0},
};

TEST(ClashLimits, JustInsideAndJustOutsideEveryLimit) {
    ClashFixture f;
    for (const ClashCase& c : clash_cases) {
        SCOPED_TRACE(label(c.against) + ", cut " + std::to_string(c.cut) + ", distance " + std::to_string(c.distance));
        // The tested row 24 at the distance from the atom at the origin.
        f.z.zmat_xyz[24] = {0.0f, c.distance, 0.0f};
        int flag = 0;
        switch (c.against) {
            case Against::base_heavy: CLBASE(f.z, f.t, 24, 24, 0, 0, 0, 0, flag, c.cut); break;
            case Against::base_light_a: CLBASE(f.z, f.t, 24, 24, 0, 0, 24, 0, flag, c.cut); break;
            case Against::base_light_b: CLBASE(f.z, f.t, 24, 24, 0, 0, 0, 24, flag, c.cut); break;
            case Against::link_rows: CLBBBB(f.z, 24, 24, 4, 9, 0, 0, 0, 0, flag, c.cut); break;
            case Against::extra_molecule: CLMOLS(f.z, f.t.extra, 24, 24, flag, c.cut); break;
        }
        EXPECT_EQ(flag, c.flag);
    }
}

// A light row named for one row leaves the heavy limit on every other row of the range.
TEST(ClashLimits, TheLightLimitHoldsOnlyForTheNamedRows) {
    ClashFixture f;
    f.z.zmat_xyz[23] = {1000.0f, 0.0f, 0.0f};
    f.z.zmat_xyz[24] = {0.0f, 1.85f, 0.0f};
    int flag = 0;
    CLBASE(f.z, f.t, 23, 24, 0, 0, 23, 0, flag, 2.0f);
    EXPECT_EQ(flag, 1);
    flag = 0;
    CLBASE(f.z, f.t, 23, 24, 0, 0, 23, 24, flag, 2.0f);
    EXPECT_EQ(flag, 0);
}

// ---- closure windows ----

constexpr double pi = 3.14159265358979323846;

// A planar sugar ring C1'(4), C2'(5), C3'(6), C4'(11), O4'(12) whose tested measurements take
// the given values exactly: the angles at C1', C3', C4' and O4' and the C3'-C4' bond. The sides
// C1'-C2' and C2'-C3' are 1.525; the angle at C2' makes up the pentagon's 540 degrees and the
// sides C4'-O4' and O4'-C1' close the ring.
void sugar_ring(ZMatrix& z, double at_c1, double at_c3, double at_c4, double at_o4, double c3_c4) {
    const double interior[5] = {at_c1, 540.0 - at_c1 - at_c3 - at_c4 - at_o4, at_c3, at_c4, at_o4};
    double heading[5];
    heading[0] = 0.0;
    for (int k = 1; k < 5; ++k) heading[k] = heading[k - 1] + (180.0 - interior[k]) * pi / 180.0;
    const double fixed[3] = {1.525, 1.525, c3_c4};
    double sx = 0, sy = 0;
    for (int k = 0; k < 3; ++k) {
        sx += fixed[k] * std::cos(heading[k]);
        sy += fixed[k] * std::sin(heading[k]);
    }
    const double a = std::cos(heading[3]), b = std::cos(heading[4]), c = std::sin(heading[3]), d = std::sin(heading[4]);
    const double det = a * d - b * c;
    const double l3 = (-sx * d + sy * b) / det, l4 = (-sy * a + sx * c) / det;
    ASSERT_GT(l3, 1.0);
    ASSERT_GT(l4, 1.0);
    const int rows[5] = {4, 5, 6, 11, 12};
    const double len[5] = {fixed[0], fixed[1], fixed[2], l3, l4};
    double x = 0, y = 0;
    for (int k = 0; k < 5; ++k) {
        z.zmat_xyz[rows[k]] = {static_cast<float>(x), static_cast<float>(y), 0.0f};
        x += len[k] * std::cos(heading[k]);
        y += len[k] * std::sin(heading[k]);
    }
}

struct SugarCase {
    const char* what;
    int angle;     // 0 the C3'-C4' bond, 1 O4'-C4'-C3', 2 C4'-C3'-C2', 3 C2'-C1'-O4', 4 C1'-O4'-C4'
    double sign;   // side of the ideal
};

constexpr SugarCase sugar_cases[] = {
    {"C3'-C4' long", 0, 1},       {"C3'-C4' short", 0, -1},   {"O4'-C4'-C3' wide", 1, 1},
    {"O4'-C4'-C3' narrow", 1, -1}, {"C4'-C3'-C2' wide", 2, 1}, {"C4'-C3'-C2' narrow", 2, -1},
    {"C2'-C1'-O4' wide", 3, 1},   {"C2'-C1'-O4' narrow", 3, -1}, {"C1'-O4'-C4' wide", 4, 1},
    {"C1'-O4'-C4' narrow", 4, -1},
};

TEST(SugarClosureWindows, EachMeasurementJustInsideAndJustOutsideOnEitherSide) {
    constexpr double bond_off = 0.05, angle_off = 2.0;
    for (const SugarCase& c : sugar_cases) {
        SCOPED_TRACE(c.what);
        auto t = std::make_unique<Tables>();
        ZMatrix& z = t->zmat;
        double value[5] = {1.525, 106.5, 102.4, 106.5, 110.2};  // the ideals
        value[c.angle] += c.sign * (c.angle == 0 ? bond_off : angle_off);
        sugar_ring(z, value[3], value[2], value[1], value[4], value[0]);
        const double off = c.angle == 0 ? bond_off : angle_off;
        const double margin = c.angle == 0 ? 1.0e-4 : 1.0e-2;
        for (bool inside : {true, false}) {
            SCOPED_TRACE(inside ? "just inside" : "just outside");
            SearchTolerances tol;
            tol.sugar_bond_tolerance = 0.2f;
            tol.sugar_angle_tolerance = 5.0f;
            tol.sugar_score_limit = 1000.0f;
            tol.sugar_closure_score = -1.0f;
            const float edge = static_cast<float>(inside ? off + margin : off - margin);
            if (c.angle == 0) tol.sugar_bond_tolerance = edge;
            else tol.sugar_angle_tolerance = edge;
            int ok = 7;
            SUGTST(z, tol, ok);
            EXPECT_EQ(ok, inside ? 1 : 0);
            if (inside) EXPECT_NEAR(tol.sugar_closure_score, c.angle == 0 ? 100.0 * bond_off : angle_off, 2e-3);
            else EXPECT_EQ(tol.sugar_closure_score, -1.0f) << "no score outside a window";
        }
    }
}

struct LinkEndCase {
    const char* what;
    double distance, angle;  // of the link end from the next C1', and O4'-C1'-N
    bool bond_decides;
};

constexpr LinkEndCase link_end_cases[] = {
    {"end far", 1.42 + 0.05, 108.2, true},   {"end near", 1.42 - 0.05, 108.2, true},
    {"angle wide", 1.42, 108.2 + 3.0, false}, {"angle narrow", 1.42, 108.2 - 3.0, false},
};

TEST(LinkClosureWindows, DistanceAndAngleJustInsideAndJustOutsideOnEitherSide) {
    for (const LinkEndCase& c : link_end_cases) {
        SCOPED_TRACE(c.what);
        auto t = std::make_unique<Tables>();
        auto s = std::make_unique<SearchState>();
        ZMatrix& z = t->zmat;
        // The next C1' at model row 9 at the origin, its glycosidic N along +x; the link end in
        // the xy plane at the angle from it.
        z.zmat_xyz[3] = {1.47f, 0.0f, 0.0f};
        GTGLYN(z, s->presets);
        const double a = c.angle * pi / 180.0;
        z.zmat_xyz[7] = {static_cast<float>(c.distance * std::cos(a)), static_cast<float>(c.distance * std::sin(a)), 0.0f};
        const double off = c.bond_decides ? 0.05 : 3.0;
        const double margin = c.bond_decides ? 1.0e-4 : 1.0e-2;
        for (bool inside : {true, false}) {
            SCOPED_TRACE(inside ? "just inside" : "just outside");
            SearchTolerances& tol = s->tolerances;
            tol.backbone_bond_tolerance = 0.2f;
            tol.backbone_angle_tolerance = 5.0f;
            tol.backbone_score_limit = 1000.0f;
            tol.backbone_closure_score = -1.0f;
            const float edge = static_cast<float>(inside ? off + margin : off - margin);
            if (c.bond_decides) tol.backbone_bond_tolerance = edge;
            else tol.backbone_angle_tolerance = edge;
            int ok = 7;
            BCKTST(z, t->atoms, s->presets, tol, 9, ok);
            EXPECT_EQ(ok, inside ? 1 : 0);
            if (inside) EXPECT_NEAR(tol.backbone_closure_score, c.bond_decides ? 100.0 * off : off, 2e-3);
            else EXPECT_EQ(tol.backbone_closure_score, -1.0f) << "no score outside a window";
        }
    }
}

}  // namespace
