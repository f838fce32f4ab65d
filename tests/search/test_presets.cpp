// Link frame presets, chirality windows and closure tests.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "search/search_state.h"
#include "toolkit/error.h"
#include "toolkit/geometry.h"

namespace {

using namespace nb;
using namespace nb::search;

// Checks the routines that place a link's frame atoms, set its glycosidic angle, copy coordinate
// rows, derive torsions, test chirality and score closure. Each test makes its own Fixture, fills
// the rows its routine reads, calls it directly and reads the answer from the same tables, the
// tolerances or an int result. Atoms added by residue() carry their row number as x, so a
// coordinate found in a frame row tells which atom was taken. Window tests set their bounds at or
// near the edge, where strict and inclusive limits differ.
struct Fixture {
    std::unique_ptr<Tables> tp = std::make_unique<Tables>();
    std::unique_ptr<SearchState> sp = std::make_unique<SearchState>();
    Tables& t = *tp;
    ZMatrix& z = t.zmat;
    SearchState& s = *sp;

    // Residue b with the given atom names at consecutive model rows; row i sits at (i, 0, 0).
    void residue(int b, char code, std::initializer_list<const char*> names) {
        t.strands.sequence_codes[b] = code;
        // Rows count from 1 and a residue starts right behind the one before: after a first
        // residue of five names, the second starts at row 6.
        const int first = t.atoms.atom_count + 1;
        for (const char* n : names) {
            const int i = ++t.atoms.atom_count;
            t.atoms.atom_name[i] = Name4::from(n);
            t.atoms.atom_x[i] = static_cast<float>(i);
        }
        t.residues.residue_first_atom[b] = first;
        t.residues.residue_last_atom[b] = t.atoms.atom_count;
        // The count is set, not raised, so residues must be added in rising order of b for it to
        // end at the highest one.
        t.residues.residue_count = b;
    }
    float frame_x(int row) const { return z.zmat_xyz[row][0]; }
};

TEST(FramePreset, TakesTheFrameAtomsByNameTheLastOfTwiceAndKeepsMissingOnesFromTheLastCall) {
    Fixture f;
    // These are model rows 1 to 5, with N7 at both 3 and 5; frame row 1 must come out as 5, the
    // later of the two.
    f.residue(1, 'A', {" N9 ", " C8 ", " N7 ", " C4 ", " N7 "});
    // Rows 6 to 8. C7 takes the place of N7, and the missing N9 leaves frame row 3 as base 1 set
    // it.
    f.residue(2, 'a', {" C7 ", " C8 ", " C5 "});           // 7-deaza, no N9
    f.residue(3, 'T', {" C6 ", " C5 ", " N1 ", " C2 "});
    f.residue(4, 'C', {" N1 ", " C6 "});                   // no C5
    // The calls must run in the order 1 to 4, because bases 2 and 4 each lack an atom and keep the
    // one an earlier call found.
    GTBSAT(f.z, f.t, f.s.presets, 1);
    EXPECT_EQ(f.frame_x(1), 5.0f);
    EXPECT_EQ(f.frame_x(2), 2.0f);
    EXPECT_EQ(f.frame_x(3), 1.0f);
    GTBSAT(f.z, f.t, f.s.presets, 2);
    EXPECT_EQ(f.frame_x(1), 6.0f);
    EXPECT_EQ(f.frame_x(2), 7.0f);
    EXPECT_EQ(f.frame_x(3), 1.0f);  // N9 of base 1
    GTBSAT(f.z, f.t, f.s.presets, 3);
    // For this pyrimidine the frame rows take C5, C6 and N1, which stand at model rows 10, 9 and
    // 11.
    EXPECT_EQ(f.frame_x(1), 10.0f);
    EXPECT_EQ(f.frame_x(2), 9.0f);
    EXPECT_EQ(f.frame_x(3), 11.0f);
    GTBSAT(f.z, f.t, f.s.presets, 4);
    EXPECT_EQ(f.frame_x(1), 10.0f);  // C5 of base 3
    EXPECT_EQ(f.frame_x(2), 14.0f);
    EXPECT_EQ(f.frame_x(3), 13.0f);
}

TEST(FramePreset, AMissingNameNeverFoundBeforeOrAnUnknownCodeIsFatal) {
    Fixture f;
    f.residue(1, 'G', {" N9 ", " C8 "});
    try {
        GTBSAT(f.z, f.t, f.s.presets, 1);
        ADD_FAILURE();
    } catch (const FatalError& e) {
        // The blank after the number keeps the search from matching base 10 or 12.
        EXPECT_NE(e.condition().find("base 1 "), std::string::npos) << e.condition();
    }
    // All three pyrimidine frame atoms are present, so the failure can come only from the code X.
    f.residue(2, 'X', {" N1 ", " C6 ", " C5 "});
    EXPECT_THROW(GTBSAT(f.z, f.t, f.s.presets, 2), FatalError);
}

TEST(FramePreset, GlycosidicAngleByFormAndCode) {
    Fixture f;
    struct Case { char code; int form; float angle; };
    for (const Case c : {Case{'G', 1, 128.3f}, Case{'p', 4, 128.8f}, Case{'I', 0, 127.5f}, Case{'A', 2, 127.5f},
                         Case{'T', 1, 121.0f}, Case{'S', 4, 120.7f}, Case{'o', 3, 119.41f}, Case{'C', 2, 119.41f},
                         Case{'X', 1, -7.0f}}) {
        f.t.strands.sequence_codes[9] = c.code;
        f.s.bases.base_backbone_form[9] = c.form;
        // The angle is reset before each call, so a value left by the case before cannot pass, and
        // code X must leave the -7 as it is.
        f.z.zmat_bond_angle[4] = -7.0f;
        GTANG4(f.z, f.t.strands, f.s.bases, 9);
        EXPECT_EQ(f.z.zmat_bond_angle[4], c.angle) << c.code << " form " << c.form;
    }
}

TEST(RowCopies, MoveUpwardsWithANegativeStepAndThroughTheSaveBuffer) {
    Fixture f;
    for (int k = 1; k <= 60; ++k) f.z.zmat_xyz[k] = {float(k), float(-k), 0.5f};
    // Rows 39 down to 22 move up by 8 onto rows 47 to 30. Source and target overlap, so the copy
    // has to start at the top; going upwards would overwrite rows 30 to 39 before they were read.
    COOMOV(f.z, f.s.presets, 39, 22, -1, 8, 1);
    for (int k = 30; k <= 47; ++k) EXPECT_EQ(f.z.zmat_xyz[k][0], float(k - 8)) << k;
    EXPECT_EQ(f.z.zmat_xyz[29][0], 29.0f);
    COOMOV(f.z, f.s.presets, 4, 11, 1, 18, 1);
    for (int k = 22; k <= 29; ++k) EXPECT_EQ(f.z.zmat_xyz[k][1], float(18 - k)) << k;
    // Mode 2 puts rows 50 to 55 into places 1 to 6 of the save buffer, and mode 3 brings them back
    // to rows 101 to 106. Rows 1 to 6 of the matrix still hold 1 to 6, so finding 50 to 55 proves
    // that the buffer was read.
    COOMOV(f.z, f.s.presets, 50, 55, 1, -49, 2);
    COOMOV(f.z, f.s.presets, 1, 6, 1, 100, 3);
    for (int k = 101; k <= 106; ++k) EXPECT_EQ(f.z.zmat_xyz[k][0], float(k - 51)) << k;
    // Six rows fit the save buffer, as shown above; a seventh must be refused.
    EXPECT_THROW(COOMOV(f.z, f.s.presets, 1, 7, 1, 0, 2), FatalError);
}

TEST(DerivedTorsions, AreTheSourcePlusOrMinus120Unreduced) {
    Fixture f;
    auto& w = f.z.zmat_torsion;
    for (int k = 5; k <= 12; ++k) w[k] = 10.0f * k;  // chi 50, v1 60, v2 70, zeta 90, beta 110, gamma 120
    ADDHYD(f.z);
    // For example chi 50 gives 50 - 120 = -70 in row 13, and zeta 90 gives 210 and -30 in rows 17
    // and 18. 210 is not brought back to -150.
    const float want[] = {-70, -60, 180, 190, 210, -30, 230, -10, 0};
    for (int k = 13; k <= 21; ++k) EXPECT_EQ(w[k], want[k - 13]) << k;
    T22T23(f.z);
    EXPECT_EQ(w[22], 170.0f);
    EXPECT_EQ(w[23], -50.0f);
    // -170 + 120 = -50 and -170 - 120 = -290, again without reduction to one turn.
    T24T26(f.z, -170.0f);
    EXPECT_EQ(w[24], -50.0f);
    EXPECT_EQ(w[26], -290.0f);
    // Rows 7 and 11 become 30 + 120 and 30 - 120, while rows 8 to 10 lose their 80, 90 and 100.
    BB3TOR(f.z, 30.0f);
    EXPECT_EQ(w[7], 150.0f);
    EXPECT_EQ(w[8], -70.0f);
    EXPECT_EQ(w[9], -60.0f);
    EXPECT_EQ(w[10], 180.0f);
    EXPECT_EQ(w[11], -90.0f);
}

// Rows b, c, d at fixed points and row a built on them with the torsion t (a, b, c, d).
float place_torsion(ZMatrix& z, int a, int b, int c, int d, float t) {
    z.zmat_xyz[d] = {0.3f, 1.4f, 0.2f};
    z.zmat_xyz[c] = {0.0f, 0.0f, 0.0f};
    z.zmat_xyz[b] = {1.5f, 0.1f, -0.1f};
    z.zmat_bond_ref[a] = b;
    z.zmat_angle_ref[a] = c;
    z.zmat_torsion_ref[a] = d;
    z.zmat_bond_length[a] = 1.45f;
    z.zmat_bond_angle[a] = 109.0f;
    z.zmat_torsion[a] = t;
    COORD(z, a, a);
    const auto& x = z.zmat_xyz;
    // The torsion is measured again from the placed coordinates, because float rounding moves it
    // slightly off t and the window tests need the value the coordinates really give.
    return CONFOR(x[a][0], x[a][1], x[a][2], x[b][0], x[b][1], x[b][2], x[c][0], x[c][1], x[c][2], x[d][0], x[d][1],
                  x[d][2]);
}

using Chirality = void (*)(const ZMatrix&, int, int&);

int chir(Chirality test, const ZMatrix& z, int n) {
    // 7 is neither of the two answers, so a test that leaves its result unset shows up.
    int ok = 7;
    test(z, n, ok);
    return ok;
}

TEST(Chirality, WindowsAreStrictAroundTheMeasuredTorsionShifted) {
    Fixture f;
    struct Case { Chirality test; int a, b, c, d; int torsion_row; float shift; };
    const Case cases[] = {{C1CHIR, 12, 4, 3, 2, 5, -120.0f}, {C4CHIR, 6, 11, 10, 9, 12, -120.0f},
                          {C3CHIR, 11, 6, 5, 4, 7, 120.0f}};
    for (const Case& c : cases) {
        // With a shift of -120 these give 250, 90 and 335 after the turn is added; with +120 they
        // give 130, 330 and 215.
        for (float t : {10.0f, -150.0f, 95.0f}) {
            const float measured = place_torsion(f.z, c.a, c.b, c.c, c.d, t);
            ASSERT_NEAR(measured, t, 1e-3f);
            float u = measured + c.shift;
            if (u < 0.0f) u += 360.0f;
            float& w = f.z.zmat_torsion[c.torsion_row];
            for (int n : {1, 2}) {
                const float half = 30.0f * n;
                w = u - half + 0.1f;  EXPECT_EQ(chir(c.test, f.z, n), 1) << t;
                w = u + half - 0.1f;  EXPECT_EQ(chir(c.test, f.z, n), 1) << t;
                w = u - half - 0.1f;  EXPECT_EQ(chir(c.test, f.z, n), 0) << t;
                w = u + half + 0.1f;  EXPECT_EQ(chir(c.test, f.z, n), 0) << t;
                w = u - half;         EXPECT_EQ(chir(c.test, f.z, n), 0) << "lower bound is outside, " << t;
                w = u + half;         EXPECT_EQ(chir(c.test, f.z, n), 0) << "upper bound is outside, " << t;
                // One float step above the excluded lower bound is already inside, which pins the
                // bound exactly.
                w = std::nextafter(u - half, 1000.0f); EXPECT_EQ(chir(c.test, f.z, n), 1) << t;
            }
        }
    }
}

TEST(Chirality, WindowsDoNotWrapAroundTheFullTurn) {
    Fixture f;
    // C4'-C3'-C2'-C1' of -150 gives 330: v2 0 fails, 310 passes.
    place_torsion(f.z, 11, 6, 5, 4, -150.0f);
    f.z.zmat_torsion[7] = 0.0f;
    EXPECT_EQ(chir(C3CHIR, f.z, 1), 0);
    f.z.zmat_torsion[7] = 310.0f;
    EXPECT_EQ(chir(C3CHIR, f.z, 1), 1);
    // -130 gives 350: v2 5 is 15 degrees away around the turn, still outside.
    place_torsion(f.z, 11, 6, 5, 4, -130.0f);
    f.z.zmat_torsion[7] = 5.0f;
    EXPECT_EQ(chir(C3CHIR, f.z, 1), 0);
    // 365 is the same direction as 5, but it lies between 320 and 380; the torsion is compared as
    // it stands.
    f.z.zmat_torsion[7] = 365.0f;
    EXPECT_EQ(chir(C3CHIR, f.z, 1), 1);
    // O4'-C1'-N-C of 10 gives 250.
    place_torsion(f.z, 12, 4, 3, 2, 10.0f);
    f.z.zmat_torsion[5] = 220.01f;
    EXPECT_EQ(chir(C1CHIR, f.z, 1), 1);
    f.z.zmat_torsion[5] = 279.99f;
    EXPECT_EQ(chir(C1CHIR, f.z, 1), 1);
    f.z.zmat_torsion[5] = 219.99f;
    EXPECT_EQ(chir(C1CHIR, f.z, 1), 0);
}

// A planar five-ring C1'(4), C2'(5), C3'(6), C4'(11), O4'(12) with the four tested angles at
// their ideals and C4'-C3' at 1.525; the sides from C4' to O4' and on to C1' close the ring.
void ideal_sugar(ZMatrix& z) {
    const double pi = std::acos(-1.0);
    // The five angles add up to 540 degrees, as a planar five-ring requires, so the walk below
    // makes exactly one full turn.
    const double interior[5] = {106.5, 114.4, 102.4, 106.5, 110.2};  // at C1', C2', C3', C4', O4'
    double heading[5];
    heading[0] = 0.0;
    // Each corner turns the walk by 180 less its interior angle: 65.6 at C2', then 77.6 more,
    // giving a heading of 143.2 for the third side.
    for (int k = 1; k < 5; ++k) heading[k] = heading[k - 1] + (180.0 - interior[k]) * pi / 180.0;
    const double fixed[3] = {1.525, 1.525, 1.525};  // C1'-C2', C2'-C3', C3'-C4'
    double sx = 0, sy = 0;
    for (int k = 0; k < 3; ++k) {
        sx += fixed[k] * std::cos(heading[k]);
        sy += fixed[k] * std::sin(heading[k]);
    }
    // l3 * u3 + l4 * u4 = -(sx, sy)
    const double a = std::cos(heading[3]), b = std::cos(heading[4]), c = std::sin(heading[3]), d = std::sin(heading[4]);
    // Cramer's rule for the two open sides. The determinant equals the sine of the 69.8 degrees
    // between their headings, so it is well away from zero; the sides come out near 1.65 and 1.37.
    const double det = a * d - b * c;
    const double l3 = (-sx * d + sy * b) / det, l4 = (-sy * a + sx * c) / det;
    // A failed ASSERT_GT returns from this helper alone, which must therefore be void; the calling
    // test goes on.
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

TEST(SugarClosure, AnIdealRingScoresNearZeroAndAScoreEqualToTheLimitPasses) {
    Fixture f;
    ideal_sugar(f.z);
    SearchTolerances& tol = f.s.tolerances;
    tol.sugar_bond_tolerance = 0.1f;
    tol.sugar_angle_tolerance = 5.0f;
    tol.sugar_score_limit = 100.0f;
    int ok = 0;
    SUGTST(f.z, tol, ok);
    EXPECT_EQ(ok, 1);
    EXPECT_LT(tol.sugar_closure_score, 0.01f);
    // Open the ring a little: the score grows with the bond deviation.
    f.z.zmat_xyz[11][0] += 0.02f;
    SUGTST(f.z, tol, ok);
    ASSERT_EQ(ok, 1);
    const float score = tol.sugar_closure_score;
    EXPECT_GT(score, 1.0f);
    // A limit equal to the score passes, and the next smaller float fails.
    tol.sugar_score_limit = score;
    SUGTST(f.z, tol, ok);
    EXPECT_EQ(ok, 1);
    tol.sugar_score_limit = std::nextafter(score, 0.0f);
    SUGTST(f.z, tol, ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(tol.sugar_closure_score, score);  // measured inside the windows: the score is set
    // Windows are strict: a zero tolerance lets nothing through, and the score is not set.
    tol.sugar_score_limit = 100.0f;
    tol.sugar_closure_score = -1.0f;
    // The first turn closes the bond window and the second the angle window, so each is shown to
    // reject by itself.
    for (int which = 0; which < 2; ++which) {
        tol.sugar_bond_tolerance = which == 0 ? 0.0f : 0.1f;
        tol.sugar_angle_tolerance = which == 0 ? 5.0f : 0.0f;
        SUGTST(f.z, tol, ok);
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(tol.sugar_closure_score, -1.0f);
    }
}

TEST(LinkClosure, TheEndMustLieStrictlyInsideTheBondWindowOfTheNextC1) {
    Fixture f;
    // The next C1' at model row 5 at the origin; its glycosidic N at 108.2 degrees from +x.
    f.t.atoms.atom_x[5] = f.t.atoms.atom_y[5] = f.t.atoms.atom_z[5] = 0.0f;
    const float rad = 108.2f * 0.017453292f;
    f.z.zmat_xyz[3] = {1.47f * std::cos(rad), 1.47f * std::sin(rad), 0.0f};
    // The nitrogen in row 3 has to be set before this call, as BCKTST is given the presets and not
    // the angle itself.
    GTGLYN(f.z, f.s.presets);
    SearchTolerances& tol = f.s.tolerances;
    tol.backbone_bond_tolerance = 0.1f;
    tol.backbone_angle_tolerance = 5.0f;
    tol.backbone_score_limit = 100.0f;
    int ok = 0;
    // The end sits on the bond window's upper edge, which is outside, so the score must keep its
    // -1.
    f.z.zmat_xyz[7] = {1.42f + 0.1f, 0.0f, 0.0f};
    tol.backbone_closure_score = -1.0f;
    BCKTST(f.z, f.t.atoms, f.s.presets, tol, 5, ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(tol.backbone_closure_score, -1.0f);
    f.z.zmat_xyz[7] = {1.42f - 0.05f, 0.0f, 0.0f};
    BCKTST(f.z, f.t.atoms, f.s.presets, tol, 5, ok);
    EXPECT_EQ(ok, 1);
    EXPECT_NEAR(tol.backbone_closure_score, 5.0f, 0.01f);
    const float score = tol.backbone_closure_score;
    tol.backbone_score_limit = score;
    BCKTST(f.z, f.t.atoms, f.s.presets, tol, 5, ok);
    EXPECT_EQ(ok, 1);
    tol.backbone_score_limit = std::nextafter(score, 0.0f);
    BCKTST(f.z, f.t.atoms, f.s.presets, tol, 5, ok);
    EXPECT_EQ(ok, 0);
    // The angle window: the end turned 6 degrees off the ideal.
    tol.backbone_score_limit = 100.0f;
    // The bond stays at 1.42 and only the angle changes, from 108.2 to 102.2: outside a tolerance
    // of 5, inside one of 7.
    const float off = 6.0f * 0.017453292f;
    f.z.zmat_xyz[7] = {1.42f * std::cos(off), 1.42f * std::sin(off), 0.0f};
    BCKTST(f.z, f.t.atoms, f.s.presets, tol, 5, ok);
    EXPECT_EQ(ok, 0);
    tol.backbone_angle_tolerance = 7.0f;
    BCKTST(f.z, f.t.atoms, f.s.presets, tol, 5, ok);
    EXPECT_EQ(ok, 1);
}

TEST(LinkClosure, Row7BackToTheTemplateGeometry) {
    Fixture f;
    f.z.zmat_bond_length[7] = 5.5f;
    f.z.zmat_bond_angle[7] = 33.0f;
    f.z.zmat_torsion[7] = 12.0f;
    BLANG7(f.z);
    EXPECT_EQ(f.z.zmat_bond_length[7], 1.42f);
    EXPECT_EQ(f.z.zmat_bond_angle[7], 109.2f);
    EXPECT_EQ(f.z.zmat_torsion[7], 12.0f);
}

}  // namespace
