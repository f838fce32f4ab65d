/*
 * Writes small label libraries as text into a temporary folder, opens them with
 * nb::open_label_library and checks what the readers store or refuse. One InputText runs through
 * each test, so the order of calls matters: the header puts its counts into the
 * LabelLibraryRecord, the modified atoms are then read or skipped, and the label atoms that follow
 * go into the ZMatrix. The refusal tests catch FatalError and compare its condition, file and
 * line, or just expect the throw.
 */
#include "toolkit/label_library.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/run_folder.h"
#include "toolkit/error.h"

namespace {

using nb::FatalError;

// Header: count 1-3, col 4 unread, residue 5-8, modified count 9-10, 11-16 unread, anchors
// 17-20, 21-24, 25-28.
const std::string header_2_atoms_1_modified = "  2xNIT  1zzzzzz C5  C4  C6 ";

// Modified atom: 1-3 unread, new name 4-7, references 8-19, bond 20-27, angle 28-35, torsion
// 36-43, target 44-47, reference names 48-59, measure flags 60-65.
const std::string modified_line =
    "xyz C7    3   2   1   1.500 109.500 -60.000 H5  C5  C4  N3  1 0 1";

// Label atoms: 1-3 unread, name 4-7, references 8-19, bond 20-27, angle 28-35, torsion 36-43.
// The second record writes its reals without decimal points (the last three digits are the
// decimals) and its fields touch.
const std::string atom_line_1 = "x.y N1    3   2   1   1.480 110.000 180.000";
// With three implied decimals 1270 reads as 1.27, 117500 as 117.5 and -1000 as -1.0.
const std::string atom_line_2 = "  2 O1    4   3   2    1270  117500   -1000";

// One folder, matrix and record per test or per case, so no stored value carries over from an
// earlier library.
struct Library {
    nbtest::TempFolder folder;
    nb::ZMatrix z;
    nb::LabelLibraryRecord lib;

    // The library name is passed padded with blanks, while the file on disk has none. The last
    // argument is the deck place that a failed open reports.
    nb::InputText open(const std::string& text) {
        folder.write("lab.lib", text);
        return nb::open_label_library(folder.path(), "lab.lib             ", {"data.in", 1});
    }
};

// The letters x, z and xyz fill the unread columns: a reader that took one column too many would
// pick them up and fail here.
TEST(LabelLibrary, ReadsHeaderModifiedAtomsAndLabelAtomsByColumn) {
    Library t;
    nb::InputText in = t.open(nbtest::text({header_2_atoms_1_modified, modified_line, atom_line_1, atom_line_2}));
    nb::read_label_header(in, t.lib);
    EXPECT_EQ(t.lib.label_atom_count, 2);
    // Names keep the blanks of their four columns, so the comparison needs the trailing one.
    EXPECT_TRUE(t.lib.label_residue_name == "NIT ");
    EXPECT_EQ(t.lib.label_modified_count, 1);
    EXPECT_TRUE(t.lib.label_anchor_name[1] == " C5 ");
    EXPECT_TRUE(t.lib.label_anchor_name[2] == " C4 ");
    EXPECT_TRUE(t.lib.label_anchor_name[3] == " C6 ");

    // Reads the single modified record and leaves the stream at the first label atom. Without this
    // call the next read would start one line too early.
    const nb::ModifiedAtomRecord m = nb::read_modified_atom(in);
    EXPECT_TRUE(m.modified_new_name == " C7 ");
    EXPECT_EQ(m.bond_ref, 3);  // modified-atom references are taken as they stand
    EXPECT_EQ(m.angle_ref, 2);
    EXPECT_EQ(m.torsion_ref, 1);
    EXPECT_FLOAT_EQ(m.bond_length, 1.5f);
    EXPECT_FLOAT_EQ(m.bond_angle, 109.5f);
    EXPECT_FLOAT_EQ(m.torsion, -60.0f);
    EXPECT_TRUE(m.modified_target_name == " H5 ");
    EXPECT_TRUE(m.modified_reference_name[1] == " C5 ");
    EXPECT_TRUE(m.modified_reference_name[2] == " C4 ");
    EXPECT_TRUE(m.modified_reference_name[3] == " N3 ");
    EXPECT_EQ(m.modified_measure_flag[1], 1);
    EXPECT_EQ(m.modified_measure_flag[2], 0);
    EXPECT_EQ(m.modified_measure_flag[3], 1);

    nb::read_label_atoms(in, t.lib, t.z);
    EXPECT_TRUE(t.lib.label_atom_name[1] == " N1 ");
    EXPECT_TRUE(t.lib.label_atom_name[2] == " O1 ");
    // Label atom k is row k + 6 and a reference v names row v + 3.
    EXPECT_EQ(t.z.zmat_bond_ref[7], 6);
    // Atom 1 sits on row 7 and its references 3, 2, 1 become rows 6, 5, 4.
    EXPECT_EQ(t.z.zmat_angle_ref[7], 5);
    EXPECT_EQ(t.z.zmat_torsion_ref[7], 4);
    // Atom 2 sits on row 8; its reference 4 means row 7, so a label atom can stand on an earlier
    // label atom.
    EXPECT_EQ(t.z.zmat_bond_ref[8], 7);
    EXPECT_EQ(t.z.zmat_angle_ref[8], 6);
    EXPECT_EQ(t.z.zmat_torsion_ref[8], 5);
    EXPECT_FLOAT_EQ(t.z.zmat_bond_length[7], 1.48f);
    EXPECT_FLOAT_EQ(t.z.zmat_bond_angle[7], 110.0f);
    EXPECT_FLOAT_EQ(t.z.zmat_torsion[7], 180.0f);
    EXPECT_FLOAT_EQ(t.z.zmat_bond_length[8], 1.27f);
    EXPECT_FLOAT_EQ(t.z.zmat_bond_angle[8], 117.5f);
    EXPECT_FLOAT_EQ(t.z.zmat_torsion[8], -1.0f);
}

TEST(LabelLibrary, SkippingModifiedAtomsReachesTheLabelAtoms) {
    Library t;
    nb::InputText in = t.open(nbtest::text({header_2_atoms_1_modified, modified_line, atom_line_1, atom_line_2}));
    nb::read_label_header(in, t.lib);
    // Passes as many records as the header announced, here one. If it passed none, the modified
    // line would be taken as atom 1 and the name found would be C7, not N1.
    nb::skip_modified_atoms(in, t.lib);
    nb::read_label_atoms(in, t.lib, t.z);
    EXPECT_TRUE(t.lib.label_atom_name[1] == " N1 ");
    EXPECT_TRUE(t.lib.label_atom_name[2] == " O1 ");
}

// One refused library with the expected diagnostic. The condition is matched as a part of the
// message.
struct BadCase {
    const char* what;
    std::string text;
    // True where the header announces a modified atom, which has to be passed before the label
    // atoms.
    bool skip_modified;
    std::string condition;
    // Line of the library at which reading stops. For a file that ends early it is one past the
    // last line: three lines written give 4, an empty file gives 1.
    int line;
};

TEST(LabelLibrary, RefusesLibrariesOutsideTheDesign) {
    const std::string header_1_atom = "  1 NIT  0       C5  C4  C6 ";
    // With one label atom the last row is 7. Reference -3 gives row 0, 5 gives row 8 and 4 gives
    // row 7, the atom itself. In the two-atom case reference 5 of atom 1 gives row 8, which exists
    // but is built later.
    const BadCase cases[] = {
        {"atoms end early", nbtest::text({header_2_atoms_1_modified, modified_line, atom_line_1}), true,
         "label library ends early", 4},
        {"modified atoms end early", nbtest::text({header_2_atoms_1_modified}), true,
         "label library ends early", 2},
        {"no header", "", false, "label library ends early", 1},
        {"no atoms", nbtest::text({"  0 NIT  0       C5  C4  C6 "}), false, "label atom count below 1", 1},
        {"too many atoms", nbtest::text({"501 NIT  0       C5  C4  C6 "}), false,
         "capacity exceeded", 1},
        {"reference below row 1", nbtest::text({header_1_atom, "  1 N1   -3   2   1   1.480 110.000 180.000"}),
         false, "label atom reference names no row of the label", 2},
        {"reference beyond the label", nbtest::text({header_1_atom, "  1 N1    5   2   1   1.480 110.000 180.000"}),
         false, "label atom reference names no row of the label", 2},
        // COORD builds the label atoms in order: an atom cannot stand on itself or a later one.
        {"reference to the atom itself", nbtest::text({header_1_atom, "  1 N1    4   2   1   1.480 110.000 180.000"}),
         false, "label atom reference names no row of the label built before it", 2},
        {"reference to a later atom",
         nbtest::text({header_2_atoms_1_modified, modified_line, "  1 N1    3   2   5   1.480 110.000 180.000",
                       atom_line_2}),
         true, "label atom reference names no row of the label built before it", 3},
        {"field not a number", nbtest::text({header_1_atom, "  1 N1    3   2   1   1.4x0 110.000 180.000"}),
         false, "cannot convert", 2},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        Library t;
        nb::InputText in = t.open(c.text);
        try {
            nb::read_label_header(in, t.lib);
            if (c.skip_modified) nb::skip_modified_atoms(in, t.lib);
            nb::read_label_atoms(in, t.lib, t.z);
            // Reached when no call throws. It records a failure without ending the loop, so the
            // other cases still run.
            ADD_FAILURE() << "no fatal diagnostic";
        } catch (const FatalError& e) {
            EXPECT_NE(e.condition().find(c.condition), std::string::npos) << e.condition();
            // Faults in the content name the library, not the deck file handed over at the open.
            EXPECT_EQ(e.file(), "lab.lib");
            EXPECT_EQ(e.line(), c.line);
        }
    }
}

TEST(LabelLibrary, ModifiedAtomReferencesMustNameRowsOneToThree) {
    Library t;
    // The bond reference 4 is one above the highest row allowed for a modified atom.
    nb::InputText in = t.open(nbtest::text({header_2_atoms_1_modified,
                                            "xyz C7    4   2   1   1.500 109.500 -60.000 H5  C5  C4  N3  1 1 1"}));
    nb::read_label_header(in, t.lib);
    EXPECT_THROW(nb::read_modified_atom(in), FatalError);
}

TEST(LabelLibrary, MissingLibraryIsFatalAtItsDeckLineAndNamesTheFileWithoutTrailingBlanks) {
    nbtest::TempFolder folder;
    try {
        nb::open_label_library(folder.path(), "absent.lib          ", {"data.in", 7});
        ADD_FAILURE() << "no fatal diagnostic";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.condition(), "cannot open label library \"absent.lib\" (No such file or directory)");
        EXPECT_EQ(e.file(), "data.in");
        EXPECT_EQ(e.line(), 7);
    }
}

}  // namespace
