// Built bases: rows, names and counts per base code, coordinates of built bases, the ring
// templates' remembered first torsion and the geometry of every completed base.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "toolkit/error.h"
#include "toolkit/geometry.h"
#include "toolkit/templates.h"

namespace {

using nb::Name4;

constexpr int first_atom = 101;

// Builds the base of `code` in `column` as the set-up does, without placing it on the helix.
void build_base(nb::Tables& t, char code, int column) {
    const nb::BaseCode* b = nb::find_base_code(code);
    ASSERT_NE(b, nullptr) << code;
    nb::SETCOO(t, 1);
    if (b->purine)
        nb::PURBAS(t, column, first_atom);
    else
        nb::PYRBAS(t, column, first_atom);
    b->completion(t, first_atom);
    nb::COORD(t.zmat, 4, t.atoms.atom_count);
}

float distance(const nb::ZMatrix& z, int i, int j) {
    const auto& a = z.zmat_xyz[i];
    const auto& b = z.zmat_xyz[j];
    return nb::DISTIJ(a[0], b[0], a[1], b[1], a[2], b[2]);
}

bool is_hydrogen(const Name4& n) { return n[1] == 'H'; }

struct CodeCase {
    char code;
    int last_row;
    const char* residue_name;
    const char* last_name;  // name of the last model row
    int with_hydrogens;
    int heavy;
};

constexpr CodeCase code_cases[] = {
    {'A', 17, "ADE ", " H8 ", 14, 10}, {'a', 18, "7DA ", " H8 ", 15, 10},
    {'p', 17, "2AP ", " H8 ", 14, 10}, {'G', 18, "GUA ", " H8 ", 15, 11},
    {'g', 19, "7DG ", " H8 ", 16, 11}, {'I', 16, "INO ", " H8 ", 13, 10},
    {'T', 17, "THY ", " O4 ", 14, 9},  {'C', 15, "CYT ", " H42", 12, 8},
    {'B', 15, "5BC ", " H42", 12, 9},  {'U', 14, "URA ", " H3 ", 11, 8},
    {'H', 16, "3HC ", " H3 ", 13, 8},  {'M', 18, "5MC ", " H42", 15, 9},
    {'Z', 13, "ZEB ", " H4 ", 10, 7},  {'O', 16, "ZOH ", " H3 ", 13, 8},
    {'o', 16, "ZOH ", " H3 ", 13, 8},  {'S', 14, "ZBS ", " H4 ", 11, 8},
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << "code " << c.code; }

class EveryCode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(EveryCode, RowsNamesAndCounts) {
    const CodeCase& c = GetParam();
    auto t = std::make_unique<nb::Tables>();
    const nb::BaseCode* b = nb::find_base_code(c.code);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->last_row, c.last_row);
    EXPECT_EQ(Name4::from(b->residue_name), c.residue_name);
    build_base(*t, c.code, 1);
    EXPECT_EQ(t->atoms.atom_count, c.last_row);

    // The names fill exactly the base's model rows, as many as ATMTOT counts with hydrogens,
    // and the heavy-atom count agrees with the names written.
    const int last_model_row = first_atom + c.last_row - 4;
    EXPECT_EQ(t->atoms.atom_name[first_atom - 1], Name4{});
    EXPECT_EQ(t->atoms.atom_name[last_model_row + 1], Name4{});
    int heavy = 0;
    for (int i = first_atom; i <= last_model_row; ++i) {
        ASSERT_NE(t->atoms.atom_name[i], Name4{}) << "model row " << i;
        if (!is_hydrogen(t->atoms.atom_name[i])) ++heavy;
    }
    EXPECT_EQ(last_model_row - first_atom + 1, c.with_hydrogens);
    EXPECT_EQ(heavy, c.heavy);
    EXPECT_EQ(t->atoms.atom_name[last_model_row], c.last_name);
    EXPECT_EQ(t->atoms.atom_name[first_atom], b->purine ? " N1 " : " N3 ");

    // ATMTOT counts hydrogens for modes 0 and 2 only, and adds to what the total holds.
    t->strands.sequence_codes[7] = c.code;
    for (int mode : {0, 1, 2, 3, 4}) {
        int total = 5;
        nb::ATMTOT(t->strands, 7, mode, total);
        EXPECT_EQ(total, 5 + ((mode == 0 || mode == 2) ? c.with_hydrogens : c.heavy)) << "mode " << mode;
    }
}

// The bonds that close the rings are made by no row; a mistyped length, angle or reference
// shows up in them, in a stray hydrogen, in two atoms on top of each other or in a bent ring.
TEST_P(EveryCode, RingsCloseAndAtomsSitSensibly) {
    const CodeCase& c = GetParam();
    auto t = std::make_unique<nb::Tables>();
    build_base(*t, c.code, 1);
    const nb::ZMatrix& z = t->zmat;
    const nb::BaseCode* b = nb::find_base_code(c.code);
    if (b->purine) {
        EXPECT_GE(distance(z, 9, 4), 1.30f) << "C6-N1";
        EXPECT_LE(distance(z, 9, 4), 1.45f) << "C6-N1";
        EXPECT_GE(distance(z, 7, 12), 1.30f) << "C4-N9";
        EXPECT_LE(distance(z, 7, 12), 1.45f) << "C4-N9";
    } else {
        EXPECT_GE(distance(z, 9, 4), 1.30f) << "C4-N3";
        EXPECT_LE(distance(z, 9, 4), 1.45f) << "C4-N3";
    }
    const int last_ring_row = b->purine ? 12 : 9;
    for (int i = 4; i <= last_ring_row; ++i) EXPECT_NEAR(z.zmat_xyz[i][2], 0.0f, 1e-4f) << "ring row " << i;

    auto name = [&](int row) { return t->atoms.atom_name[first_atom + row - 4].str(); };
    for (int i = 4; i <= c.last_row; ++i) {
        for (int j = i + 1; j <= c.last_row; ++j)
            EXPECT_GE(distance(z, i, j), 1.0f) << name(i) << " and " << name(j);
        if (!is_hydrogen(t->atoms.atom_name[first_atom + i - 4])) continue;
        float nearest_heavy = 1e9f;
        for (int j = 4; j <= c.last_row; ++j)
            if (!is_hydrogen(t->atoms.atom_name[first_atom + j - 4]))
                nearest_heavy = std::min(nearest_heavy, distance(z, i, j));
        EXPECT_LE(nearest_heavy, 1.1f) << name(i);
    }
}

INSTANTIATE_TEST_SUITE_P(BaseCodes, EveryCode, ::testing::ValuesIn(code_cases),
                         [](const auto& info) {
                             const char ch = info.param.code;
                             return std::string(1, ch) + (std::islower(static_cast<unsigned char>(ch)) ? "_lower" : "");
                         });

TEST(BaseCodes, UnknownCodesCountNothing) {
    auto t = std::make_unique<nb::Tables>();
    EXPECT_EQ(nb::find_base_code(' '), nullptr);
    EXPECT_EQ(nb::find_base_code('X'), nullptr);
    EXPECT_EQ(nb::find_base_code('t'), nullptr);  // codes are case-sensitive
    t->strands.sequence_codes[3] = ' ';
    for (int mode : {0, 1, 2, 4}) {
        int total = 12;
        nb::ATMTOT(t->strands, 3, mode, total);
        EXPECT_EQ(total, 12);
    }
}

struct Point {
    int row;
    float x, y, z;
};

void expect_at(const nb::ZMatrix& z, const Point& p) {
    EXPECT_NEAR(z.zmat_xyz[p.row][0], p.x, 0.001f) << "row " << p.row;
    EXPECT_NEAR(z.zmat_xyz[p.row][1], p.y, 0.001f) << "row " << p.row;
    EXPECT_NEAR(z.zmat_xyz[p.row][2], p.z, 0.001f) << "row " << p.row;
}

TEST(BuiltBases, AdenineFacesAcrossTheOriginInColumnsOneAndTwo) {
    auto t = std::make_unique<nb::Tables>();
    build_base(*t, 'A', 1);
    // N1, N9, H8
    expect_at(t->zmat, {4, 0.0f, 0.547f, 0.0f});
    expect_at(t->zmat, {12, 0.130f, 4.507f, 0.0f});
    expect_at(t->zmat, {17, 2.035f, 5.600f, 0.0f});
    const auto column1 = t->zmat.zmat_xyz;
    build_base(*t, 'A', 2);
    expect_at(t->zmat, {4, 0.0f, -0.547f, 0.0f});
    expect_at(t->zmat, {12, 0.130f, -4.507f, 0.0f});
    expect_at(t->zmat, {17, 2.035f, -5.600f, 0.0f});
    for (int i = 4; i <= 17; ++i) {  // half a turn about x
        EXPECT_NEAR(t->zmat.zmat_xyz[i][0], column1[i][0], 1e-4f);
        EXPECT_NEAR(t->zmat.zmat_xyz[i][1], -column1[i][1], 1e-4f);
        EXPECT_NEAR(t->zmat.zmat_xyz[i][2], -column1[i][2], 1e-4f);
    }
}

TEST(BuiltBases, ThymineRingAndMethylHydrogens) {
    auto t = std::make_unique<nb::Tables>();
    build_base(*t, 'T', 1);
    expect_at(t->zmat, {4, 0.0f, 2.313f, 0.0f});     // N3
    expect_at(t->zmat, {6, -1.218f, 4.341f, 0.0f});  // N1
    EXPECT_EQ(t->atoms.atom_name[first_atom + 15 - 4], " H72");
    EXPECT_EQ(t->atoms.atom_name[first_atom + 16 - 4], " H73");
    EXPECT_NEAR(t->zmat.zmat_xyz[15][2], 0.893f, 0.001f);
    EXPECT_NEAR(t->zmat.zmat_xyz[16][2], -0.893f, 0.001f);
}

TEST(BuiltBases, PurineAndPyrimidineOfOppositeColumnsFaceEachOther) {
    auto t = std::make_unique<nb::Tables>();
    build_base(*t, 'G', 1);
    const auto n1 = t->zmat.zmat_xyz[4];
    build_base(*t, 'C', 2);
    const auto& n3 = t->zmat.zmat_xyz[4];
    EXPECT_NEAR(nb::DISTIJ(n1[0], n3[0], n1[1], n3[1], n1[2], n3[2]), 2.86f, 0.001f);
}

TEST(RingTemplates, FirstTorsionIsUnsetUntilColumnOneOrTwo) {
    auto t = std::make_unique<nb::Tables>();
    nb::PURBAS(*t, 4, first_atom);
    EXPECT_EQ(t->zmat.zmat_torsion[4], 9999.99f);
    nb::PYRBAS(*t, 3, first_atom);
    EXPECT_EQ(t->zmat.zmat_torsion[4], 9999.99f);
}

TEST(RingTemplates, EachRingKeepsTheTorsionOfItsLastColumnOneOrTwoCall) {
    auto t = std::make_unique<nb::Tables>();
    nb::PURBAS(*t, 1, first_atom);
    nb::PURBAS(*t, 2, first_atom);
    nb::PYRBAS(*t, 1, first_atom);
    // A caller such as the third-strand placement may change row 4 in the ZMatrix; the ring
    // keeps its own value.
    t->zmat.zmat_torsion[4] = 37.0f;
    nb::PURBAS(*t, 4, first_atom);
    EXPECT_EQ(t->zmat.zmat_torsion[4], 180.0f);
    nb::PYRBAS(*t, 3, first_atom);
    EXPECT_EQ(t->zmat.zmat_torsion[4], 0.0f);
    nb::PURBAS(*t, 1, first_atom);
    nb::PURBAS(*t, 3, first_atom);
    EXPECT_EQ(t->zmat.zmat_torsion[4], 0.0f);
}

TEST(RingTemplates, SevenDeazaGuanineKeepsTheRenamedRingCarbon) {
    auto t = std::make_unique<nb::Tables>();
    nb::SETCOO(*t, 1);
    nb::PURBAS(*t, 1, first_atom);
    EXPECT_EQ(t->atoms.atom_name[first_atom + 6], " N7 ");  // the template itself names it N7
    t->atoms.atom_name[first_atom + 6] = Name4::from(" C7 ");  // as the stacking step renames it
    const auto ring_refs = t->zmat.zmat_bond_ref;
    const auto ring_xyz = t->zmat.zmat_xyz;
    nb::DAGFUN(*t, first_atom);
    EXPECT_EQ(t->atoms.atom_count, 19);
    EXPECT_EQ(t->atoms.atom_name[first_atom + 6], " C7 ");
    EXPECT_EQ(t->atoms.atom_name[first_atom + 14], " H7 ");
    // The completion leaves the anchors and the ring rows alone and writes no coordinates.
    for (int i = 1; i <= 12; ++i) {
        EXPECT_EQ(t->zmat.zmat_bond_ref[i], ring_refs[i]) << "row " << i;
        EXPECT_EQ(t->zmat.zmat_xyz[i], ring_xyz[i]) << "row " << i;
    }
    for (int i = 13; i <= 19; ++i) EXPECT_EQ(t->zmat.zmat_atom_name[i], Name4{}) << "row " << i;
}

TEST(RingTemplates, NamesBeyondTheModelEndTheRun) {
    auto t = std::make_unique<nb::Tables>();
    EXPECT_THROW(nb::PURBAS(*t, 1, nb::atom_capacity - 3), nb::FatalError);
    EXPECT_THROW(nb::CYMFUN(*t, nb::atom_capacity - 10), nb::FatalError);
    EXPECT_NO_THROW(nb::CYMFUN(*t, nb::atom_capacity - 14));
}

}  // namespace
