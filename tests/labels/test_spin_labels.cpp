// Spin-label records and attachment on a hand-placed residue: residue numbers of placed labels
// and conformers, modified atoms in force per label and applied at the end, the first case's
// slots in later cases, and the refusals of records and libraries outside the design.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "label_fixture.h"
#include "toolkit/error.h"

namespace {

using namespace labtest;

// Two set-up labels of one atom each already sit in the 1-based extra-atom list, so the rows under
// test start at 3 and numbering resumes at residue 3. A placed label takes one number, and a
// scanned label takes one per accepted conformer.
TEST(SpinLabels, ResidueNumbersFollowSetupLabelsPlacedLabelsAndAcceptedConformers) {
    LabelRun r;
    r.add_labelled_residue();
    r.t->cases.setup_label_count = 2;
    nb::ExtraAtomList& e = r.t->extra;
    for (int j = 1; j <= 2; ++j) {
        e.extra_atom_name[j] = nb::Name4::from(" O  ");
        e.extra_residue_number[j] = j;
    }
    e.extra_atom_count = 2;
    r.labels(3);
    r.deck({record("cap.lib", 1, 0, 0.3, 0, 0, 0), record("nox.lib", 1, 1, 0.3, 3, 1, 1, 180.0, 60.0, 180.0),
            record("cap.lib", 1, 0, 0.3, 0, 0, 0)});
    r.structure();

    std::vector<int> numbers;
    for (int j = 3; j <= e.extra_atom_count; ++j) numbers.push_back(e.extra_residue_number[j]);
    // The first cap.lib atom is residue 3. The 3 x 1 x 1 grid of nox.lib gives three conformers of
    // 13 atoms, residues 4, 5 and 6, all kept at the small scale of 0.3. The second cap.lib atom
    // is then residue 7, so the list holds 1 + 39 + 1 new rows.
    std::vector<int> expected = {3};
    for (int k = 4; k <= 6; ++k) expected.insert(expected.end(), 13, k);
    expected.push_back(7);
    EXPECT_EQ(numbers, expected);
    // Row 3 holds the single cap.lib atom, so row 4 is the first atom of the first nox.lib
    // conformer.
    EXPECT_TRUE(e.extra_residue_name[4] == "NOX ");
    EXPECT_TRUE(e.extra_atom_name[4] == " C1 ");
    EXPECT_TRUE(e.extra_residue_name[e.extra_atom_count] == "CAP ");
}

// nox.lib renames H71 to HA in place and then moves it as HB, and anchors its torsion on HB;
// cap.lib, the next label, finds H71 again and moves it as HC.
TEST(SpinLabels, ModifiedAtomsHoldForTheirOwnLabelAndTheLastChangeIsWritten) {
    LabelRun r;
    r.add_labelled_residue();
    // The positions are copied before the stage runs, because it rewrites the residue's rows.
    const P3 c4 = r.row(1), c5 = r.row(2), c7 = r.row(3);
    r.labels(2);
    r.deck({record("nox.lib", 1, 0, 0.3, 0, 0, 0), record("cap.lib", 1, 0, 0.3, 0, 0, 0)});
    r.structure();

    // HB as nox.lib builds it: 1.2 from C7, angle 109.5 at C7 from C5, torsion 90 over C4.
    const P3 hb = place(c7, c5, c4, 1.2, 109.5, 90.0);
    // C1 is checked against a rebuilt HB because row 4 holds HC by the time the stage ends. An
    // anchor taken from the final model would therefore test the wrong atom.
    const P3 c1 = r.extra(1);
    EXPECT_NEAR(dist(c1, c7), 1.50, 1e-4);
    EXPECT_NEAR(angle(c1, c7, c5), 110.0, 1e-2);
    EXPECT_NEAR(angle_diff(torsion(hb, c5, c7, c1), 180.0), 0.0, 1e-2);

    // Row 4 is the H71 row. Both labels change that one row in place, and the last label's name
    // and position are what remain in the model.
    const int h = 4;
    EXPECT_TRUE(r.t->atoms.atom_name[h] == " HC ");
    const P3 hc = r.row(h);
    EXPECT_NEAR(dist(hc, c7), 1.05, 1e-4);
    EXPECT_NEAR(angle(hc, c7, c5), 100.0, 1e-2);
    // Torsions of 180 and -180 are the same angle and rounding can give either sign, so the
    // magnitude is compared.
    EXPECT_NEAR(std::fabs(torsion(c4, c5, c7, hc)), 180.0, 1e-2);
}

TEST(SpinLabels, AnAtomChangedTwiceByOneLabelEndsWithItsLastChange) {
    LabelRun r;
    r.add_labelled_residue();
    const P3 c4 = r.row(1), c5 = r.row(2), c7 = r.row(3);
    r.labels(1);
    r.deck({record("nox.lib", 1, 0, 0.3, 0, 0, 0)});
    r.structure();
    EXPECT_TRUE(r.t->atoms.atom_name[4] == " HB ");
    EXPECT_NEAR(dist(r.row(4), place(c7, c5, c4, 1.2, 109.5, 90.0)), 0.0, 1e-4);
    // Each change is counted separately, even though HA and HB are the same model row.
    EXPECT_EQ(r.s->saves.modified_atom_count, 2);
}

// The extra C7 in front takes row 1 and moves the residue's own C4, C5 and C7 to rows 2, 3 and 4.
// Row 4 is the last C7 of residue 1. The C7 added afterwards lies later still but belongs to
// residue 2, so the search must respect the residue number as well as the order.
TEST(SpinLabels, AnAnchorNameThatOccursTwiceInTheResidueTakesTheLaterRow) {
    LabelRun r;
    r.add(" C7 ", 1, {9.0, 9.0, 9.0}, "THY ");
    r.add_labelled_residue();
    r.add(" C7 ", 2, {-9.0, 0.0, 0.0}, "THY ");  // another residue
    r.labels(1);
    r.deck({record("cap.lib", 1, 0, 0.3, 0, 0, 0)});
    r.structure();
    EXPECT_NEAR(dist(r.extra(1), r.row(4)), 1.0, 1e-5);  // X1 is bonded 1.0 A to anchor 1
}

TEST(SpinLabels, LaterCasesTakeTheFirstCasesSlotsAndTheLastRecordsScanValues) {
    LabelRun r;
    r.add_labelled_residue();
    r.labels(2);
    r.t->run.input_structure_mode = 1;
    r.t->cases.case_index = 1;
    r.t->cases.pdb_file_name = nb::FixedText<35>::from("first.pdb");
    r.deck({record("cap.lib", 1, 0, 0.0, 0, 0, 0), record("nox.lib", 1, 1, 0.0, 2, 1, 1, 180.0, 60.0, 180.0)});
    r.structure();
    r.t->cases.case_index = 2;
    // The first case left H71 renamed. Emptying the table and adding the residue again restores
    // the target that the library's modified-atom records look up by name.
    r.t->atoms.atom_count = 0;  // the next case's structure
    r.add_labelled_residue();
    r.t->cases.pdb_file_name = nb::FixedText<35>::from("second.pdb");
    // The second case gets an empty deck, so any attempt to read a label record would end the run.
    // Its labels can come only from what the first case stored.
    r.deck({});
    r.structure();

    const std::vector<std::string> l = r.listing();
    auto has = [&](const std::string& line) { return std::find(l.begin(), l.end(), line) != l.end(); };
    // The scan's scale of 0 is echoed as read and then used, and kept, as 0.75.
    EXPECT_TRUE(has("nox.lib                1 1 0.00  2  1  1  180.0   60.0  180.0"));
    EXPECT_TRUE(has("first.pdb                          "));
    EXPECT_TRUE(has("second.pdb                         "));
    // Library name, residue and mode are kept for each label, but the scale and scan values live
    // in one shared record. cap.lib was read with steps 0 0 0, yet here it is echoed with the 2 1
    // 1 grid and the angles of nox.lib, the last record read.
    EXPECT_TRUE(has("cap.lib                1 0 0.75  2  1  1  180.0   60.0  180.0"));
    EXPECT_TRUE(has("nox.lib                1 1 0.75  2  1  1  180.0   60.0  180.0"));
    EXPECT_FLOAT_EQ(r.s->record.label_vdw_scale, 0.75f);
    // Each case scans its two grid points once.
    EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& x) { return x.rfind("    1    2", 0) == 0; }), 2);
}

TEST(SpinLabels, ANegativeModifiedCountReadsNoModifiedAtomRecords) {
    LabelRun r;
    r.add_labelled_residue();
    // The atom record directly follows the header. Taking the count of -1 as a number of modified
    // records to read would consume that line and leave the label without its atom.
    r.folder.write("neg.lib", nbtest::text({header(1, "NEG", -1, " C7 ", " C5 ", " C4 "),
                                            atom(" X1 ", 3, 2, 1, 1.0, 120.0, 0.0)}));
    r.labels(1);
    r.deck({record("neg.lib", 1, 0, 0.3, 0, 0, 0)});
    r.structure();
    EXPECT_EQ(r.t->extra.extra_atom_count, 1);
    EXPECT_TRUE(r.t->atoms.atom_name[4] == " H71");
    EXPECT_NEAR(dist(r.extra(1), r.row(3)), 1.0, 1e-5);
}

// One input that must be refused. The condition is matched as a part of the diagnostic's text,
// while the file must match exactly: the library for faults in its contents, the deck for most
// faults of a record or a limit on labels.
struct Refusal {
    const char* what;
    std::vector<std::string> library;  // written as "bad.lib" when not empty
    std::vector<std::string> records;
    int label_count;
    const char* condition;
    const char* file;
};

std::vector<std::string> with_atoms(std::vector<std::string> head) {
    for (const auto& a : label_atoms()) head.push_back(a);
    return head;
}

// Every record renames H71 to H71, so the next one still finds its target and the run reaches the
// limit on the count instead of stopping at a missing atom.
std::vector<std::string> many_modified(int count) {
    std::vector<std::string> l = {header(1, "MNY", count, " C7 ", " C5 ", " C4 ")};
    for (int k = 0; k < count; ++k)
        l.push_back(modified(" H71", 3, 2, 1, 0, 0, 0, " H71", " C7 ", " C5 ", " C4 ", 1, 1, 1));
    l.push_back(atom(" X1 ", 3, 2, 1, 1.0, 120.0, 0.0));
    return l;
}

TEST(SpinLabels, RecordsAndLibrariesOutsideTheDesignEndTheRunWithOneDiagnostic) {
    const std::string rec = record("bad.lib", 1, 0, 0.3, 0, 0, 0);
    const std::string scan = record("nox.lib", 1, 1, 0.3, 1, 1, 1);
    std::vector<std::string> no_n1 = with_atoms({header(13, "NOX", 0, " C7 ", " C5 ", " C4 ")});
    // Index 0 is the header, so index 5 is the fifth atom record. Its four-column name starts
    // after the first three columns.
    no_n1[5].replace(3, 4, " N9 ");
    // A zero byte inside and at the end of the library name of a scanned label.
    std::string inner_zero = scan, trailing_zero = scan;
    // In "nox.lib" index 3 is the dot and index 7 is the first column after the name.
    inner_zero[3] = '\0';
    trailing_zero[7] = '\0';
    // Label atoms are numbered after the three anchor rows, so atom 2 is row 5 and a reference to
    // 5 points at itself. The 101-record case supplies one record and still gets the capacity
    // message, so the count is checked before the deck can run out. The grid 100 x 100 x -6 passes
    // 50000 only when the negative step count is taken by its size, giving 60000.
    const std::vector<Refusal> cases = {
        {"missing anchor", {header(1, "BAD", 0, " C7 ", " QQ ", " C4 "), atom(" X1 ", 3, 2, 1, 1, 120, 0)}, {rec}, 1,
         "anchor atom ' QQ ' not found in residue 1", "bad.lib"},
        {"anchor of another residue", {header(1, "BAD", 0, " C7 ", " C5 ", " C4 "), atom(" X1 ", 3, 2, 1, 1, 120, 0)},
         {record("bad.lib", 2, 0, 0.3, 0, 0, 0)}, 1, "not found in residue 2", "bad.lib"},
        {"missing target",
         {header(1, "BAD", 1, " C7 ", " C5 ", " C4 "),
          modified(" HA ", 3, 2, 1, 1, 109, 60, " ZZ ", " C7 ", " C5 ", " C4 ", 0, 0, 0), atom(" X1 ", 3, 2, 1, 1, 120, 0)},
         {rec}, 1, "modified-atom target ' ZZ ' not found in residue 1", "bad.lib"},
        {"missing reference",
         {header(1, "BAD", 1, " C7 ", " C5 ", " C4 "),
          modified(" HA ", 3, 2, 1, 1, 109, 60, " H71", " C7 ", " YY ", " C4 ", 0, 0, 0), atom(" X1 ", 3, 2, 1, 1, 120, 0)},
         {rec}, 1, "modified-atom reference ' YY ' not found", "bad.lib"},
        {"modified reference beyond row 3",
         {header(1, "BAD", 1, " C7 ", " C5 ", " C4 "),
          modified(" HA ", 4, 2, 1, 1, 109, 60, " H71", " C7 ", " C5 ", " C4 ", 0, 0, 0), atom(" X1 ", 3, 2, 1, 1, 120, 0)},
         {rec}, 1, "modified-atom reference outside rows 1 to 3", "bad.lib"},
        {"label atom on itself",
         {header(2, "BAD", 0, " C7 ", " C5 ", " C4 "), atom(" X1 ", 3, 2, 1, 1, 120, 0), atom(" X2 ", 5, 4, 3, 1, 120, 0)},
         {rec}, 1, "spin-label atom 2 refers to 5", "bad.lib"},
        {"label atom on a frame row", {header(1, "BAD", 0, " C7 ", " C5 ", " C4 "), atom(" X1 ", 3, 2, 0, 1, 120, 0)},
         {rec}, 1, "spin-label atom 1 refers to 0", "bad.lib"},
        {"library outside the folder", {}, {record("../nox.lib", 1, 0, 0.3, 0, 0, 0)}, 1,
         "label library name \"../nox.lib\" does not name a file in the working folder", "data.in1"},
        {"library missing", {}, {record("none.lib", 1, 0, 0.3, 0, 0, 0)}, 1,
         "cannot open label library \"none.lib\" (No such file or directory)", "data.in1"},
        {"deck ends early", {}, {scan}, 2, "control deck ends early", "data.in1"},
        {"101 records", {}, {scan}, 101, "capacity exceeded: spin-label records per structure holds at most 100",
         "data.in1"},
        {"51st modified atom", many_modified(51), {rec}, 1,
         "capacity exceeded: modified atoms per structure holds at most 50", "bad.lib"},
        {"fifth scanned label", {}, {scan, scan, scan, scan, scan}, 5,
         "capacity exceeded: scanned spin labels per structure holds at most 4", "data.in1"},
        {"grid past 50000", {}, {record("nox.lib", 1, 1, 0.3, 100, 100, -6)}, 1,
         "capacity exceeded: conformers per scanned label holds at most 50000", "data.in1"},
        {"no label atom", {header(0, "BAD", 0, " C7 ", " C5 ", " C4 ")}, {rec}, 1, "label atom count below 1", "bad.lib"},
        {"501 label atoms", {header(501, "BAD", 0, " C7 ", " C5 ", " C4 ")}, {rec}, 1,
         "capacity exceeded: label atoms holds at most 500", "bad.lib"},
        {"zero byte inside the library name", {}, {inner_zero}, 1,
         "label library name \"nox\\x00lib\" does not name a file in the working folder (holds a control character)",
         "data.in1"},
        {"zero byte after the library name", {}, {trailing_zero}, 1,
         "label library name \"nox.lib\\x00\" does not name a file in the working folder (holds a control character)",
         "data.in1"},
        {"no nitroxide nitrogen", no_n1, {record("bad.lib", 1, 1, 0.3, 1, 1, 1)}, 1,
         "no ' N1 ' or no ' O1 ' atom for its nitroxide (bad.lib)", "data.in1"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh run for each case keeps labels and modified atoms of one refusal out of the
        // next.
        LabelRun r;
        r.add_labelled_residue();
        if (!c.library.empty()) r.folder.write("bad.lib", nbtest::text(c.library));
        r.folder.write("nox lib", nox_library());  // what a zero byte read as a blank would name
        r.labels(c.label_count);
        r.deck(c.records);
        try {
            r.structure();
            ADD_FAILURE() << "no diagnostic";
        } catch (const nb::FatalError& e) {
            EXPECT_NE(e.condition().find(c.condition), std::string::npos) << e.what();
            EXPECT_EQ(e.file(), c.file) << e.what();
        }
    }
}

TEST(SpinLabels, ExtraAtomListFullBeforeAPlacedLabel) {
    LabelRun r;
    r.add_labelled_residue();
    // This leaves 12 free rows for a label of 13 atoms. The count must be unchanged after the
    // refusal, so no part of the label is counted in.
    r.t->extra.extra_atom_count = nb::atom_capacity - 12;
    r.labels(1);
    r.deck({record("nox.lib", 1, 0, 0.3, 0, 0, 0)});
    EXPECT_THROW(r.structure(), nb::FatalError);
    EXPECT_EQ(r.t->extra.extra_atom_count, nb::atom_capacity - 12);
}

// The scan's accepted conformers fill the list: the diagnostic names the library and ends at the
// deck record of the label.
TEST(SpinLabels, ExtraAtomListFullDuringAScan) {
    LabelRun r;
    r.add_labelled_residue();
    // Again 12 rows are free, so the first accepted conformer already fails to fit, whatever the
    // other two grid points give.
    r.t->extra.extra_atom_count = nb::atom_capacity - 12;
    r.labels(1);
    r.deck({record("nox.lib", 1, 1, 0.3, 3, 1, 1, 180.0, 60.0, 180.0)});
    try {
        r.structure();
        ADD_FAILURE() << "no diagnostic";
    } catch (const nb::FatalError& e) {
        EXPECT_EQ(nb::diagnostic_line(e),
                  "nucbuild: error: capacity exceeded: ExtraAtomList rows holds at most 200000 (nox.lib): data.in1:1");
    }
    EXPECT_EQ(r.t->extra.extra_atom_count, nb::atom_capacity - 12);
}

TEST(SpinLabels, NoLabelsWriteNothingAndLeaveTheModel) {
    LabelRun r;
    r.add_labelled_residue();
    r.labels(0);
    // With an empty deck, reading even one record would end the run, so a count of 0 must return
    // before any read.
    r.deck({});
    r.structure();
    EXPECT_TRUE(r.listing().empty());
    EXPECT_EQ(r.t->extra.extra_atom_count, 0);
}

}  // namespace
