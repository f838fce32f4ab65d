// The sugar-phosphate link: names, groups and sizes of its three shapes, and the load rules that
// keep the search torsions the caller has set.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "toolkit/tables.h"
#include "toolkit/templates.h"

namespace {

using nb::Name4;

// Every row 1..40 carries a recognisable torsion, name and group before a template runs.
std::unique_ptr<nb::ZMatrix> prefilled() {
    // Row k gets torsion 1000 + k, a whole number that float holds exactly, so a later EXPECT_EQ
    // tells an untouched row from an overwritten one.
    auto z = std::make_unique<nb::ZMatrix>();
    for (int k = 1; k <= 40; ++k) {
        z->zmat_torsion[k] = 1000.0f + static_cast<float>(k);
        z->zmat_atom_name[k] = Name4::from("OLD ");
        z->zmat_group[k] = Name4::from("OLD ");
    }
    return z;
}

// One form of the link with the loader calls that make it and the rows they must leave behind.
struct Shape {
    const char* base;
    void (*load)(nb::ZMatrix&);
    // Rows 1 to 3 are anchors and atoms start at row 4, so 29 rows mean 26 atoms.
    int last_row;
    int atoms;
    // Atom names per group.
    std::map<std::string, std::set<std::string>> groups;
};

// The comma operator runs the loaders from left to right. BBDATA comes first because the end
// loaders replace or extend what it lays down.
void first_base(nb::ZMatrix& z) { nb::BBDATA(z), nb::BBINTR(z), nb::BB5END(z); }
void middle_base(nb::ZMatrix& z) { nb::BBDATA(z), nb::BBINTR(z); }
void last_base(nb::ZMatrix& z) { nb::BBDATA(z), nb::BB3END(z); }

// The group sizes add up to the atom counts: 15 + 3 + 7 + 1 = 26, 8 + 3 + 7 = 18 and 8 + 1 = 9.
const Shape shapes[] = {
    {"first", first_base, 29, 26,
     {{"SG1 ", {" C1'", " C2'", " C3'", " O3'", " H1'", "H2'1", "H2'2", " H3'", " O1'", " C4'", " C5'",
                " O5'", " H4'", "H5'1", "H5'2"}},
      {"POM ", {" P  ", " OA ", " OB "}},
      {"SG2 ", {" O5'", " C5'", " C4'", " O1'", "H5'1", "H5'2", " H4'"}},
      {"HB  ", {" H  "}}}},
    {"middle", middle_base, 21, 18,
     {{"SG1 ", {" C1'", " C2'", " C3'", " O3'", " H1'", "H2'1", "H2'2", " H3'"}},
      {"POM ", {" P  ", " OA ", " OB "}},
      {"SG2 ", {" O5'", " C5'", " C4'", " O1'", "H5'1", "H5'2", " H4'"}}}},
    {"last", last_base, 12, 9,
     {{"SG1 ", {" C1'", " C2'", " C3'", " O3'", " H1'", "H2'1", "H2'2", " H3'"}}, {"HE  ", {" H  "}}}},
};

TEST(LinkShapes, NamesGroupsAndAtomCounts) {
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.base);
        // A new matrix rather than a prefilled one, so that rows the loaders leave alone still
        // hold the empty Name4.
        auto z = std::make_unique<nb::ZMatrix>();
        s.load(*z);
        std::map<std::string, std::set<std::string>> groups;
        // In the first shape O5', C5' and other names stand in both SG1 and SG2, so the names are
        // collected per group.
        for (int k = 4; k <= s.last_row; ++k) {
            const std::string g = z->zmat_group[k].str(), n = z->zmat_atom_name[k].str();
            // Within a group every name is unique: the assembly finds atoms by name and group.
            EXPECT_TRUE(groups[g].insert(n).second) << "row " << k << " repeats " << n << " in " << g;
        }
        EXPECT_EQ(s.last_row - 3, s.atoms);
        EXPECT_EQ(groups, s.groups);
        // Rows after the last atom must stay unnamed, otherwise the shape would be longer than its
        // table entry says.
        for (int k = s.last_row + 1; k <= 30; ++k) EXPECT_EQ(z->zmat_atom_name[k], Name4{}) << k;
        // Every row refers only to rows built before it.
        for (int k = 4; k <= s.last_row; ++k) {
            // Coordinates are built row by row, so a reference to the row itself or a later one
            // would use a position not yet computed.
            EXPECT_LT(z->zmat_bond_ref[k], k);
            EXPECT_LT(z->zmat_angle_ref[k], k);
            EXPECT_LT(z->zmat_torsion_ref[k], k);
            EXPECT_GT(z->zmat_torsion_ref[k], 0);
        }
    }
}

TEST(LinkLoading, SearchTorsionsSetBeforeTheLoadSurviveIt) {
    auto z = prefilled();
    nb::BBDATA(*z);
    nb::BBINTR(*z);
    nb::BBIRNA(*z);
    // Row 22 is included because BBIRNA fills one row more than the middle shape, which ends at
    // 21.
    for (int k = 1; k <= 22; ++k) EXPECT_EQ(z->zmat_torsion[k], 1000.0f + static_cast<float>(k)) << k;
    // Row 4's bond angle is left to the caller, marked as unset.
    EXPECT_EQ(z->zmat_bond_angle[4], nb::torsion_unset_marker);
    EXPECT_EQ(z->zmat_bond_length[4], 1.49f);
}

TEST(LinkLoading, AnchorRowsGetNoNameOrGroup) {
    auto z = prefilled();
    nb::BBDATA(*z);
    // The rows held "OLD " before the load, so an empty Name4 shows that BBDATA clears them and
    // does not just skip them.
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(z->zmat_atom_name[k], Name4{}) << k;
        EXPECT_EQ(z->zmat_group[k], Name4{}) << k;
        EXPECT_FALSE(z->zmat_atom_name[k] == "    ");  // a blank name matches nothing here
    }
    EXPECT_EQ(z->zmat_bond_ref[3], 2);
    EXPECT_EQ(z->zmat_angle_ref[3], 1);
}

TEST(LinkLoading, FiveEndSetsItsFixedTorsionsAndMarksTheRest) {
    auto z = prefilled();
    nb::BB5END(*z);
    // Rows 25, 27, 28 and 29 get real angles; 9999.9 marks the other four as not set.
    const std::map<int, float> torsion{{22, 9999.9f}, {23, 9999.9f}, {24, 9999.9f}, {25, 60.0f},
                                       {26, 9999.9f}, {27, 180.0f},  {28, -60.0f},  {29, 180.0f}};
    for (const auto& [k, v] : torsion) EXPECT_EQ(z->zmat_torsion[k], v) << k;
    // Rows 21 and 30 border the block 22 to 29 and must keep their prefilled values.
    EXPECT_EQ(z->zmat_torsion[21], 1021.0f);
    EXPECT_EQ(z->zmat_torsion[30], 1030.0f);
}

TEST(LinkLoading, ThreeEndReplacesRowsSevenToTwelve) {
    auto z = prefilled();
    nb::BBDATA(*z);
    nb::BB3END(*z);
    // Row 7 keeps an O3' but its torsion is now marked as not set, so a value the caller placed
    // there does not survive this loader.
    EXPECT_EQ(z->zmat_atom_name[7], " O3'");
    EXPECT_EQ(z->zmat_torsion[7], 9999.9f);
    EXPECT_EQ(z->zmat_atom_name[8], " H1'");
    EXPECT_EQ(z->zmat_group[8], "SG1 ");
    EXPECT_EQ(z->zmat_bond_ref[8], 4);
    for (int k = 8; k <= 11; ++k) EXPECT_EQ(z->zmat_torsion[k], 9999.9f) << k;
    // The closing hydrogen has a group of its own and a fixed torsion, unlike rows 7 to 11.
    EXPECT_EQ(z->zmat_atom_name[12], " H  ");
    EXPECT_EQ(z->zmat_group[12], "HE  ");
    EXPECT_EQ(z->zmat_torsion[12], 180.0f);
    EXPECT_EQ(z->zmat_bond_length[12], 0.96f);
    // The rows below keep the search torsions and the link's own atoms.
    for (int k = 4; k <= 6; ++k) EXPECT_EQ(z->zmat_torsion[k], 1000.0f + static_cast<float>(k)) << k;
    EXPECT_EQ(z->zmat_atom_name[6], " C3'");
}

TEST(RiboseVariants, OxygenAndItsHydrogenOnC2) {
    auto z = prefilled();
    nb::BBDATA(*z);
    nb::BBIRNA(*z);
    EXPECT_EQ(z->zmat_atom_name[15], " O2'");
    EXPECT_EQ(z->zmat_bond_ref[15], 5);
    // The name H2'2 belongs here to the hydrogen on the oxygen: it is bonded to row 15, the O2',
    // and not to a carbon.
    EXPECT_EQ(z->zmat_atom_name[16], "H2'2");
    EXPECT_EQ(z->zmat_bond_ref[16], 15);
    EXPECT_EQ(z->zmat_atom_name[22], " H4'");
    EXPECT_EQ(z->zmat_group[22], "SG2 ");
    // BBIRNA ends at row 22, so row 23 still has its prefilled name.
    EXPECT_EQ(z->zmat_atom_name[23], "OLD ");

    // Loaded over the same matrix. The pair O2' and H2'2 now takes rows 10 and 11, which moves the
    // closing hydrogen from row 12 of the plain 3' end to row 13.
    nb::BB3RNA(*z);
    EXPECT_EQ(z->zmat_atom_name[10], " O2'");
    EXPECT_EQ(z->zmat_atom_name[11], "H2'2");
    EXPECT_EQ(z->zmat_bond_ref[11], 10);
    EXPECT_EQ(z->zmat_bond_length[11], 1.00f);
    EXPECT_EQ(z->zmat_atom_name[13], " H  ");
    EXPECT_EQ(z->zmat_group[13], "HE  ");
    for (int k = 7; k <= 12; ++k) {
        EXPECT_EQ(z->zmat_torsion[k], 9999.9f) << k;
        EXPECT_EQ(z->zmat_group[k], "SG1 ") << k;
    }
    EXPECT_EQ(z->zmat_torsion[13], 180.0f);
}

}  // namespace
