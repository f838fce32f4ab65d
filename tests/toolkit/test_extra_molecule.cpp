/*
 * Checks how GETMOL appends the coordinates of mol.in behind the atoms already counted in an
 * ExtraAtomList. The tests set the count, write the file into a temporary folder, call GETMOL, and
 * inspect the rows or the FatalError with its file and line.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/run_folder.h"
#include "toolkit/error.h"
#include "toolkit/extra_molecule.h"
#include "toolkit/tables.h"

namespace {

// A PDB-style record with x, y, z in columns 31-54.
std::string record(const char* head, const char* x, const char* y, const char* z) {
    std::string l = std::string(head);
    // Pads or cuts the head to 30 characters, so x starts in column 31. Each coordinate must be 8
    // characters wide for y and z to start in columns 39 and 47.
    l.resize(30, ' ');
    return l + x + y + z;
}

class ExtraMolecule : public ::testing::Test {
protected:
    std::unique_ptr<nb::ExtraAtomList> owned = std::make_unique<nb::ExtraAtomList>();
    // Bound to *owned, so owned has to be declared first.
    nb::ExtraAtomList& e = *owned;
    nbtest::TempFolder dir;
};

TEST_F(ExtraMolecule, AtomAndHetatmLinesGoBehindTheExtraAtoms) {
    e.extra_atom_count = 3;
    e.extra_list_end = 3;
    // Three of the six lines count, and rows 4 to 6 follow the 3 existing atoms. The shortened
    // head HETAT is accepted, and the carriage return behind the blank z does not disturb that
    // field.
    dir.write("mol.in", nbtest::text({
                            "REMARK   a molecule",
                            record("HETATM    1  C1  LIG A   1", "-123.456", "   1.000", "  -0.5  "),
                            "TER",
                            record("ATOM      2  N1  LIG A   1", "  123456", "       7", "        ") + "\r",
                            record("HETAT", "      1.", "      .5", "      -2"),
                            "END",
                        }));
    nb::GETMOL(e, dir.path());
    EXPECT_EQ(e.extra_atom_count, 3);  // the molecule is never written with a model
    ASSERT_EQ(e.extra_list_end, 6);
    EXPECT_FLOAT_EQ(e.extra_x[4], -123.456f);
    EXPECT_FLOAT_EQ(e.extra_y[4], 1.0f);
    EXPECT_FLOAT_EQ(e.extra_z[4], -0.5f);
    EXPECT_FLOAT_EQ(e.extra_x[5], 123.456f);  // no point: three implied decimals
    EXPECT_FLOAT_EQ(e.extra_y[5], 0.007f);
    EXPECT_FLOAT_EQ(e.extra_z[5], 0.0f);      // all blank
    EXPECT_FLOAT_EQ(e.extra_x[6], 1.0f);
    EXPECT_FLOAT_EQ(e.extra_y[6], 0.5f);
    EXPECT_FLOAT_EQ(e.extra_z[6], -0.002f);
    EXPECT_EQ(e.extra_atom_name[4], nb::Name4{});  // names are not set
}

TEST_F(ExtraMolecule, OnlyRemarksAddNoRowsAndARereadReplacesTheRows) {
    dir.write("mol.in", "REMARK 1\nREMARK 2\n");
    e.extra_atom_count = 2;
    // The old end must not survive: with no atom lines it falls back to the count, 2.
    e.extra_list_end = 40;  // from an earlier data set
    nb::GETMOL(e, dir.path());
    EXPECT_EQ(e.extra_list_end, 2);

    nbtest::TempFolder other;
    other.write("mol.in", record("ATOM", "   1.000", "   2.000", "   3.000") + "\n");
    e.extra_atom_count = 0;
    nb::GETMOL(e, other.path());
    EXPECT_EQ(e.extra_list_end, 1);
    EXPECT_FLOAT_EQ(e.extra_z[1], 3.0f);
}

TEST_F(ExtraMolecule, MissingFileUnconvertibleFieldAndCapacityAreFatal) {
    try {
        nb::GETMOL(e, dir.path());
        FAIL() << "no error";
    } catch (const nb::FatalError& err) {
        EXPECT_EQ(err.file(), "mol.in");
    }

    dir.write("mol.in", "REMARK\n" + record("ATOM", "   1.000", "   x.000", "   3.000") + "\n");
    try {
        nb::GETMOL(e, dir.path());
        FAIL() << "no error";
    } catch (const nb::FatalError& err) {
        EXPECT_EQ(err.file(), "mol.in");
        EXPECT_EQ(err.line(), 2);
    }

    nbtest::TempFolder full;
    full.write("mol.in", nbtest::text({record("ATOM", "       1", "       2", "       3"), record("ATOM", "       1", "       2", "       3")}));
    e.extra_atom_count = nb::atom_capacity - 1;
    try {
        nb::GETMOL(e, full.path());
        FAIL() << "no error";
    } catch (const nb::FatalError& err) {
        EXPECT_NE(std::string(err.what()).find("capacity exceeded"), std::string::npos) << err.what();
        EXPECT_EQ(err.line(), 2);
    }
}

}  // namespace
