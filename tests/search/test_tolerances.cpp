// Tolerance widening and the clash tests.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "search/search_state.h"

namespace {

using namespace nb;
using namespace nb::search;

// Callers choose only the four start values; SETERR derives the working tolerances and both score
// limits from them. Without that call the limits would not match the chosen start.
SearchTolerances start(float sb, float sa, float bb, float ba) {
    SearchTolerances t;
    t.sugar_bond_tolerance_start = sb;
    t.sugar_angle_tolerance_start = sa;
    t.backbone_bond_tolerance_start = bb;
    t.backbone_angle_tolerance_start = ba;
    SETERR(t);
    return t;
}

// The backbone limit is the mean of 100 times the bond tolerance and the angle tolerance: (100 *
// 0.10 + 10) / 2 = 10.
TEST(Widening, StartLimitsComeFromTheStartTolerances) {
    const SearchTolerances t = start(0.10f, 10.0f, 0.10f, 10.0f);
    EXPECT_FLOAT_EQ(t.sugar_score_limit, 25.0f);
    EXPECT_FLOAT_EQ(t.backbone_score_limit, 10.0f);
    EXPECT_EQ(t.sugar_bond_tolerance, 0.10f);
    EXPECT_EQ(t.backbone_angle_tolerance, 10.0f);
}

TEST(Widening, OneCycleDoublesTheLimitThenLowersTheClashDistanceToTheFloorThenWidens) {
    // clash[k] is the distance expected after call k + 1 of a cycle, and cycle is the total number
    // of calls. Mode 0 stops lowering at 1.5 and mode 1 at 1.0.
    struct Case { int floor_mode; int cycle; std::vector<float> clash; };
    const Case cases[] = {{0, 7, {2.0f, 1.9f, 1.8f, 1.7f, 1.6f, 1.5f}},
                          {1, 12, {2.0f, 1.9f, 1.8f, 1.7f, 1.6f, 1.5f, 1.4f, 1.3f, 1.2f, 1.1f, 1.0f}}};
    for (const Case& c : cases) {
        // The backbone set starts at different values from the sugar set, so a sugar step that
        // wrote to it would show in the check at the end of the cycle.
        SearchTolerances t = start(0.10f, 10.0f, 0.2f, 20.0f);
        // ok starts at a value that is neither 0 nor 1, which shows that the step sets it itself.
        int ok = 7, stage = 1;
        float clash = 2.0f;
        // The call at stage 1 only doubles the score limit, from 25 to 50, and moves to stage 2;
        // the clash distance is still 2.0.
        ADJESG(t, ok, stage, clash, c.floor_mode);
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(stage, 2);
        EXPECT_FLOAT_EQ(t.sugar_score_limit, 50.0f);
        EXPECT_EQ(clash, 2.0f);
        // Starts at 1 because clash[0] belongs to the call above. Each further call takes 0.1 off
        // the distance and leaves the tolerances as they are.
        for (std::size_t k = 1; k < c.clash.size(); ++k) {
            ADJESG(t, ok, stage, clash, c.floor_mode);
            EXPECT_EQ(ok, 1);
            EXPECT_EQ(stage, 2);
            EXPECT_NEAR(clash, c.clash[k], 1e-5f) << "call " << k + 1;
            EXPECT_EQ(t.sugar_bond_tolerance, 0.10f);
        }
        ADJESG(t, ok, stage, clash, c.floor_mode);  // the last call of the cycle
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(stage, 1);
        EXPECT_EQ(clash, 2.0f);
        // A widening adds a third of the start value: 0.10 + 0.0333 for the bond and 10 + 3.333
        // for the angle. The score limit drops from the doubled 50 to the single limit of the new
        // tolerances, 25 * 4/3 = 33.333.
        EXPECT_NEAR(t.sugar_bond_tolerance, 0.13333f, 1e-5f);
        EXPECT_NEAR(t.sugar_angle_tolerance, 13.3333f, 1e-4f);
        EXPECT_NEAR(t.sugar_score_limit, 33.333f, 1e-3f);
        EXPECT_EQ(t.backbone_bond_tolerance, 0.2f) << "the sugar step leaves the backbone set alone";
        EXPECT_EQ(static_cast<int>(c.clash.size()) + 1, c.cycle);
    }
}

// Calls until the widening gives up; returns the calls made and the tolerances at the end.
int calls_until_give_up(void (*step)(SearchTolerances&, int&, int&, float&, int), SearchTolerances& t, int floor_mode) {
    // stage and clash must persist between calls, since each step continues the cycle from them.
    // The returned count includes the call that gives up, and the cap of 10000 ends the loop if ok
    // never leaves 1.
    int ok = 1, stage = 1, calls = 0;
    float clash = 2.0f;
    while (ok == 1 && calls < 10000) {
        step(t, ok, stage, clash, floor_mode);
        ++calls;
    }
    return calls;
}

TEST(Widening, GivesUpOnlyWhenATolerancePassesItsLimit) {
    // Bond 0.5 Angstrom: 0.667, 0.833, 1.0 -- the third widening takes it above 0.99.
    SearchTolerances t = start(0.5f, 10.0f, 0.5f, 10.0f);
    // Tolerances change only on the last call of a cycle, so giving up falls on a whole number of
    // cycles: three widenings of seven calls each.
    EXPECT_EQ(calls_until_give_up(ADJESG, t, 0), 3 * 7);
    EXPECT_GT(t.sugar_bond_tolerance, 0.99f);
    // Angle 30 degrees: 40, ..., 100 after seven widenings; the bond stays below its limit.
    t = start(0.05f, 30.0f, 0.05f, 30.0f);
    EXPECT_EQ(calls_until_give_up(ADJEBB, t, 1), 7 * 12);
    EXPECT_GT(t.backbone_angle_tolerance, 99.9f);
    EXPECT_LT(t.backbone_bond_tolerance, 0.99f);
    // The limit follows the final tolerances: the bond has reached 0.05 + 7 * 0.01667 = 0.1667, so
    // the limit is (16.67 + 100) / 2 = 58.33.
    EXPECT_NEAR(t.backbone_score_limit, (100.0f * t.backbone_bond_tolerance + t.backbone_angle_tolerance) / 2.0f, 1e-3f);
    // Both sets at once: the first set to pass its limit ends it.
    t = start(0.05f, 5.0f, 0.5f, 5.0f);
    // The backbone bond goes from 0.5 to 1.0 in three widenings and ends the run, while the sugar
    // bond has only reached 0.05 + 3 * 0.01667 = 0.1.
    EXPECT_EQ(calls_until_give_up(ADJESB, t, 0), 3 * 7);
    EXPECT_NEAR(t.sugar_bond_tolerance, 0.1f, 1e-5f);
}

TEST(Widening, BothSetsDoubleTogether) {
    SearchTolerances t = start(0.10f, 10.0f, 0.10f, 10.0f);
    int ok = 0, stage = 1;
    float clash = 2.0f;
    ADJESB(t, ok, stage, clash, 0);
    EXPECT_FLOAT_EQ(t.sugar_score_limit, 50.0f);
    EXPECT_FLOAT_EQ(t.backbone_score_limit, 20.0f);
}

// ---- clash tests ----

struct Fixture {
    // tp must stay declared before t and z: members are initialised in declaration order, and both
    // references point into the object it owns.
    std::unique_ptr<Tables> tp = std::make_unique<Tables>();
    Tables& t = *tp;
    ZMatrix& z = t.zmat;
    // Every ZMatrix row far from every other.
    Fixture() {
        // Neighbouring rows are 100 apart, far beyond the limits of about 2 used below, so only
        // rows a test moves on purpose can touch.
        for (int k = 1; k <= 60; ++k) z.zmat_xyz[k] = {100.0f * k, 0.0f, 0.0f};
    }
    // The new place is taken from where the other row stands now; moving that row afterwards
    // breaks the contact.
    void near(int row, int to, float d) { z.zmat_xyz[row] = {z.zmat_xyz[to][0] + d, 0.0f, 0.0f}; }
};

// The flag has three values: 0 for no contact, 2 for one tolerated contact and 1 for a clash. It
// is carried from test to test within a trial, so it has to be reset to 0 wherever a new trial is
// meant.
TEST(ClashRule, AContactIsAClashFrom1Point5AndBelowTheFirstOfATrialIsTolerated) {
    Fixture f;
    f.near(22, 5, 1.0f);
    f.near(30, 8, 1.0f);
    int flag = 0;
    CLBBBB(f.z, 22, 22, 4, 9, 0, 0, 0, 0, flag, 1.5f);
    EXPECT_EQ(flag, 1);
    flag = 0;
    CLBBBB(f.z, 22, 22, 4, 9, 0, 0, 0, 0, flag, 1.4f);
    EXPECT_EQ(flag, 2);
    CLBBBB(f.z, 23, 29, 4, 9, 0, 0, 0, 0, flag, 1.4f);  // nothing near: the flag carries on
    EXPECT_EQ(flag, 2);
    CLBBBB(f.z, 30, 30, 4, 9, 0, 0, 0, 0, flag, 1.4f);  // a second contact in a later test
    EXPECT_EQ(flag, 1);
    // Two contacts within one test.
    flag = 0;
    // Row 22 still lies near row 5, so this call meets two contacts and goes from 0 through 2 to 1
    // by itself.
    f.near(23, 6, 0.5f);
    CLBBBB(f.z, 22, 23, 4, 9, 0, 0, 0, 0, flag, 1.4f);
    EXPECT_EQ(flag, 1);
    // A skipped row is not measured; the distance must be below the limit.
    flag = 0;
    CLBBBB(f.z, 22, 22, 4, 9, 5, 0, 0, 0, flag, 1.5f);
    EXPECT_EQ(flag, 0);
    // The contact lies at exactly 1.0, so a limit of 1.0 does not catch it.
    CLBBBB(f.z, 22, 22, 4, 9, 0, 0, 0, 0, flag, 1.0f);
    EXPECT_EQ(flag, 0);
}

TEST(ClashRule, BaseAtomsAtCutPlus0Point3AndLightRowsAtCutMinus0Point2) {
    Fixture f;
    // Two bases of three atoms; the second base's middle atom at the origin.
    f.t.residues.residue_count = 2;
    f.t.residues.residue_first_atom[1] = 1;
    f.t.residues.residue_last_atom[1] = 3;
    f.t.residues.residue_first_atom[2] = 4;
    f.t.residues.residue_last_atom[2] = 6;
    for (int i = 1; i <= 7; ++i) f.t.atoms.atom_x[i] = i == 5 ? 0.0f : 50.0f * i;
    // Row 24 will be 1.35 from this atom, below even the light limit of 1.8, so testing beyond
    // residue_last_atom would raise the flag.
    f.t.atoms.atom_x[7] = 0.5f;  // a C1' row behind the bases: not tested
    f.z.zmat_xyz[24] = {1.85f, 0.0f, 0.0f};
    f.z.zmat_xyz[25] = {2.25f, 0.0f, 0.0f};
    int flag = 0;
    // The four numbers after the row range are two skipped rows and then two light rows, with 0
    // for none. Row 24 is light in either of the last two places.
    CLBASE(f.z, f.t, 24, 24, 0, 0, 24, 0, flag, 2.0f);
    EXPECT_EQ(flag, 0) << "hydrogen at 1.85 against a limit of 1.8";
    CLBASE(f.z, f.t, 24, 24, 0, 0, 0, 24, flag, 2.0f);
    EXPECT_EQ(flag, 0);
    CLBASE(f.z, f.t, 25, 25, 0, 0, 24, 0, flag, 2.0f);
    EXPECT_EQ(flag, 1) << "heavy row at 2.25 against a limit of 2.3";
    flag = 0;
    CLBASE(f.z, f.t, 24, 25, 25, 0, 0, 0, flag, 2.0f);
    EXPECT_EQ(flag, 1) << "the unskipped heavy row 24 at 1.85";
    flag = 0;
    CLBASE(f.z, f.t, 24, 25, 24, 25, 0, 0, flag, 2.0f);
    EXPECT_EQ(flag, 0);
    // Many base atoms: contacts are found wherever they lie in the list.
    f.t.residues.residue_last_atom[2] = 3000;
    // This also moves atoms 5 and 7 away, so no base atom is near row 26 until the loop below
    // places one.
    for (int i = 4; i <= 3000; ++i) f.t.atoms.atom_x[i] = 1000.0f + i;
    for (int at : {4, 64, 67, 200, 2999, 3000}) {
        // Leaves a gap of 4.25 - 2.0 = 2.25, just inside the heavy limit of 2.3.
        f.t.atoms.atom_x[at] = 2.25f + 2.0f;
        f.z.zmat_xyz[26] = {2.0f, 0.0f, 0.0f};
        flag = 0;
        CLBASE(f.z, f.t, 26, 26, 0, 0, 0, 0, flag, 2.0f);
        EXPECT_EQ(flag, 1) << at;
        // Each position must be put back, or the next one would pass on the contact left here.
        f.t.atoms.atom_x[at] = 1000.0f + at;
    }
}

TEST(ClashRule, TheExtraMoleculeAtCutMinus0Point5AndNothingWithoutOne) {
    Fixture f;
    f.z.zmat_xyz[22] = {0.0f, 0.0f, 0.0f};
    int flag = 0;
    // The atom is in reach from the start, so the first call shows that extra_list_end, not the
    // coordinates, decides whether it is tested.
    f.t.extra.extra_x[1] = 1.4f;
    CLMOLS(f.z, f.t.extra, 22, 22, flag, 2.0f);
    EXPECT_EQ(flag, 0) << "extra_list_end 0";
    f.t.extra.extra_list_end = 1;
    CLMOLS(f.z, f.t.extra, 22, 22, flag, 2.0f);
    EXPECT_EQ(flag, 1);
    flag = 0;
    // At a cut of 2.0 the limit is 1.5, and a distance equal to it is no contact.
    f.t.extra.extra_x[1] = 1.5f;
    CLMOLS(f.z, f.t.extra, 22, 22, flag, 2.0f);
    EXPECT_EQ(flag, 0);
}

// The pairs of rows that the link tests measure, from the tables of tested and skipped pairs:
// (tested rows, against rows, rows left out).
struct Group { int first, last, other_first, other_last; std::vector<int> except; bool junction13; };

std::set<std::pair<int, int>> pairs_of(const std::vector<Group>& groups, int skip13) {
    std::set<std::pair<int, int>> out;
    for (const Group& g : groups) {
        // Groups marked junction13 count only while skip13 is 0.
        if (g.junction13 && skip13 != 0) continue;
        for (int i = g.first; i <= g.last; ++i)
            for (int j = g.other_first; j <= g.other_last; ++j) {
                bool left_out = false;
                for (int e : g.except) left_out |= e == j;
                // The smaller row goes first, so a pair listed from either side is stored once and
                // matches the i < j lookup in the test.
                if (!left_out) out.insert({std::min(i, j), std::max(i, j)});
            }
    }
    return out;
}

TEST(LinkClashTables, EveryTestedPairAndOnlyThoseForTheInternalTestAndEachMode) {
    // Read the first entry as row 22 against rows 25 to 39 without 31, 32 and 33, which makes 12
    // pairs.
    const std::vector<Group> internal = {
        {22, 22, 25, 39, {31, 32, 33}, false}, {23, 23, 26, 39, {31, 32, 33, 34}, false},
        {24, 24, 27, 39, {32, 33, 34}, false}, {25, 25, 28, 39, {34, 35, 36}, false},
        {26, 26, 29, 39, {35, 36}, false},     {27, 27, 30, 39, {35, 36, 37, 38}, false},
        {28, 29, 31, 36, {}, false},           {30, 30, 31, 38, {}, false},
        {31, 31, 32, 39, {}, false},           {32, 33, 34, 39, {}, false},
        {34, 34, 35, 39, {}, false},           {35, 36, 37, 39, {}, false},
        {37, 38, 39, 39, {}, false}};
    // Rows 10, 11, 12 and 21 have entries of their own because each leaves out different link
    // rows. The junction13 entries add some of those pairs back: 10 with 24 is left out in the
    // second entry and returns in the sixth.
    const std::vector<Group> mode1 = {
        {22, 29, 4, 20, {10, 11, 12}, false}, {10, 10, 22, 29, {24}, false}, {11, 11, 26, 28, {}, false},
        {12, 12, 25, 29, {26}, false},        {21, 21, 22, 29, {24}, false}, {10, 10, 24, 24, {}, true},
        {11, 11, 22, 25, {24}, true},         {11, 11, 29, 29, {}, true},    {12, 12, 23, 24, {}, true},
        {12, 12, 26, 26, {}, true},           {21, 21, 24, 24, {}, true}};
    // Differs from mode 1 in running on to row 39, with row 34 in place of 29 for row 11 and row
    // 31 in place of 26 for row 12.
    const std::vector<Group> mode2 = {
        {22, 39, 4, 20, {10, 11, 12}, false}, {10, 10, 22, 39, {24}, false}, {11, 11, 26, 39, {34}, false},
        {12, 12, 25, 39, {31}, false},        {21, 21, 22, 39, {24}, false}, {10, 10, 24, 24, {}, true},
        {11, 11, 22, 25, {24}, true},         {11, 11, 34, 34, {}, true},    {12, 12, 23, 24, {}, true},
        {12, 12, 31, 31, {}, true},           {21, 21, 24, 24, {}, true}};
    // Row 23 against row 6 stays out whatever skip13 is, while row 26 against row 6 returns when
    // skip13 is 0.
    const std::vector<Group> mode3 = {
        {4, 21, 24, 28, {26}, false}, {22, 22, 7, 21, {13}, false}, {23, 23, 8, 21, {16}, false},
        {26, 26, 4, 21, {6}, false},  {22, 22, 5, 6, {}, true},     {22, 22, 13, 13, {}, true},
        {23, 23, 4, 7, {6}, true},    {23, 23, 16, 16, {}, true},   {26, 26, 6, 6, {}, true}};
    // A null groups pointer means that no pair may be measured, as for mode 4.
    struct Case { const char* name; int mode; const std::vector<Group>* groups; };
    Fixture f;
    const Case cases[] = {{"internal", 0, &internal}, {"mode 1", 1, &mode1}, {"mode 2", 2, &mode2},
                          {"mode 3", 3, &mode3}, {"mode 4", 4, nullptr}};
    for (const Case& c : cases) {
        for (int skip13 : {0, 1}) {
            const std::set<std::pair<int, int>> want =
                c.groups ? pairs_of(*c.groups, skip13) : std::set<std::pair<int, int>>{};
            int tested = 0;
            for (int i = 1; i <= 47; ++i)
                for (int j = i + 1; j <= 47; ++j) {
                    // Just one pair is in contact at a time, so the flag tells whether that very
                    // pair is measured. The cut of 2.0 is above 1.5, so a single contact gives 1
                    // and not the tolerated 2.
                    f.near(j, i, 1.0f);
                    int flag = 0;
                    if (c.mode == 0) CLBBIN(f.z, flag, 2.0f);
                    else CLSHES(f.z, c.mode, skip13, flag, 2.0f);
                    f.z.zmat_xyz[j] = {100.0f * j, 0.0f, 0.0f};
                    const bool expected = want.count({i, j}) > 0;
                    EXPECT_EQ(flag == 1, expected) << c.name << " skip13 " << skip13 << ": rows " << i << ", " << j;
                    tested += flag == 1;
                }
            // Also catches an expected pair outside rows 1 to 47, which the loops would never
            // visit.
            EXPECT_EQ(tested, static_cast<int>(want.size())) << c.name;
        }
    }
    // Bonded neighbours of the link are never measured against each other.
    const std::set<std::pair<int, int>> internal_pairs = pairs_of(internal, 0);
    // Checks the expected table itself. It stops at the pair 29, 30 because 30 and 31 are a tested
    // pair.
    for (int k = 22; k < 30; ++k) EXPECT_EQ(internal_pairs.count({k, k + 1}), 0u) << k;
}

}  // namespace
