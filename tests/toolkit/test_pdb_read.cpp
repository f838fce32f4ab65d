// The structure file readers: sequence scan, atom reader, name conventions, residue checks and
// the hydrogens completed from the templates.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/run_folder.h"
#include "toolkit/error.h"
#include "toolkit/fixedcol.h"
#include "toolkit/geometry.h"
#include "toolkit/pdb_read.h"
#include "toolkit/tables.h"
#include "toolkit/templates.h"

namespace {

using nb::FixedText;
using nb::Name4;

// ---- fixtures written from the record layout ----

struct Atom {
    // Four characters with their blanks, as in columns 13-16; lookups compare the whole text.
    std::string name;
    float x = 0, y = 0, z = 0;
};

// One ATOM or HETATM record: serial 7-11, name 13-16, alternate location 17, residue name
// 18-20, chain 22, residue number 23-26, x y z 31-54, occupancy and B factor.
std::string atom_line(const std::string& record, const std::string& name, const std::string& residue,
                      int number, float x = 0, float y = 0, float z = 0, const std::string& alt = " ",
                      const std::string& chain = "A") {
    // Coordinates are written with three decimals, so a value read back can differ from the
    // original by up to 0.0005 per axis. The round trip tolerances below rest on this.
    const nb::fixedcol::Layout layout("A6,I5,1X,A4,A1,A3,1X,A1,I4,1X,3X,3F8.3,2F6.2");
    return nb::fixedcol::format(layout, {record, 1, name, alt, residue, chain, number, x, y, z, 1.0f, 0.0f});
}

// A TER record that repeats the residue it closes.
std::string ter_line(const std::string& residue, int number, const std::string& chain = "A") {
    // Residue name, chain and number stand in the same columns as in an atom record, so the text
    // of the two can match.
    return nb::fixedcol::format(nb::fixedcol::Layout("A6,I5,6X,A3,1X,A1,I4"), {"TER", 2, residue, chain, number});
}

// Heavy base atoms of the four deoxynucleotides in the order current files write them.
const std::vector<std::string> cytosine = {" N1 ", " C2 ", " O2 ", " N3 ", " C4 ", " N4 ", " C5 ", " C6 "};
// Cytosine, guanine, adenine and thymine have 8, 11, 10 and 9 heavy base atoms. Completion adds 4,
// 4, 4 and 5 hydrogens, which gives the 12, 15, 14 and 14 rows that the tests count with.
const std::vector<std::string> guanine = {" N9 ", " C8 ", " N7 ", " C5 ", " C6 ", " O6 ",
                                          " N1 ", " C2 ", " N2 ", " N3 ", " C4 "};
const std::vector<std::string> adenine = {" N9 ", " C8 ", " N7 ", " C5 ", " C6 ",
                                          " N6 ", " N1 ", " C2 ", " N3 ", " C4 "};
const std::vector<std::string> thymine = {" N1 ", " C2 ", " O2 ", " N3 ", " C4 ", " O4 ", " C5 ", " C7 ", " C6 "};

// A residue in today's layout: phosphate, sugar, then the base, each atom at its own place.
std::vector<std::string> residue(const std::string& name, int number, const std::vector<std::string>& base,
                                 float offset = 0, const std::string& chain = "A") {
    std::vector<std::string> out;
    // Eleven sugar and phosphate atoms per residue; the expected backbone counts are multiples of
    // this number.
    const char* sugar[] = {" P  ", " OP1", " OP2", " O5'", " C5'", " C4'", " O4'", " C3'", " O3'", " C2'", " C1'"};
    float x = offset;
    // x moves on before each atom is written: the first lies at offset + 0.5, and the last of a
    // cytosine residue, the 19th, at offset + 9.5.
    for (const char* a : sugar) out.push_back(atom_line("ATOM", a, name, number, x += 0.5f, 1, 2, " ", chain));
    for (const std::string& a : base) out.push_back(atom_line("ATOM", a, name, number, x += 0.5f, 3, 4, " ", chain));
    return out;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Drives the two readers over one file, in.pdb, in its own folder and keeps the tables and the
// mode for the checks.
struct Reader {
    nbtest::TempFolder folder;
    std::unique_ptr<nb::Tables> t = std::make_unique<nb::Tables>();
    // Passed to the scan by reference. After scan() it holds the mode the scan settled on, which
    // may differ from the one asked for.
    int mode = 1;

    void write(const std::vector<std::string>& lines) const { folder.write("in.pdb", nbtest::text(lines)); }
    void scan(int deck_mode) {
        mode = deck_mode;
        nb::GTSQPD(t->strands, folder.path(), FixedText<35>::from("in.pdb"), mode);
    }
    // The sequence scan, the residue ranges of the case and the atom reader.
    void read(int deck_mode) {
        // The scan has to come first: it supplies the strands, the sequence codes and the final
        // mode from which the ranges are computed.
        scan(deck_mode);
        nb::ResidueTable& r = t->residues;
        int q = 0, total = 0;
        r.residue_first_atom[1] = 1;
        // Residues are numbered through all strands. Without a closed strand the loop does not
        // run, and the residue and atom counts stay zero.
        for (int s = 1; s <= t->strands.strand_count; ++s)
            for (int b = 1; b <= t->strands.strand_base_count[s]; ++b) {
                ++q;
                // total is carried from residue to residue, so it is also the last atom row of
                // residue q. In mode 1 a C followed by a G gives the ranges 1-8 and 9-19.
                nb::ATMTOT(t->strands, q, mode, total);
                if (q > 1) r.residue_first_atom[q] = r.residue_last_atom[q - 1] + 1;
                r.residue_last_atom[q] = total;
            }
        r.residue_count = q;
        t->cases.fixed_atom_count = total;
        // When the mode asks for hydrogens to be completed, GETPDB widens these ranges and the
        // atom count, so the checks read them after the call.
        nb::GETPDB(*t, folder.path(), mode, t->cases.fixed_atom_count, FixedText<35>::from("in.pdb"));
    }
    // Codes start at index 1 and end at the first zero. At most 40 are returned, more than any
    // test that compares them needs.
    std::string codes() const {
        std::string s;
        for (int k = 1; k <= 40 && t->strands.sequence_codes[k] != 0; ++k) s += t->strands.sequence_codes[k];
        return s;
    }
    std::string base_name(int row) const { return t->atoms.atom_name[row].str(); }
    // Returns the full message with file and line, or an empty string if the file was read without
    // a fault.
    std::string error_of(int deck_mode) {
        try {
            read(deck_mode);
        } catch (const nb::FatalError& e) {
            return e.what();
        }
        return "";
    }
};

// ---- the sequence scan ----

TEST(SequenceScan, TwoChainsClosedByTer) {
    Reader r;
    std::vector<std::string> f = {"HEADER    DNA", "REMARK   1 two strands"};
    // Odd numbers become C and even ones G. The TER placed before residue 13 splits the 24
    // residues into strands of 12.
    for (int k = 1; k <= 24; ++k) {
        if (k == 13) f.push_back("TER");
        append(f, residue(k % 2 ? "DC " : "DG ", k, {" N1 "}));
    }
    f.push_back("TER");
    r.write(f);
    r.scan(1);
    EXPECT_EQ(r.t->strands.strand_count, 2);
    EXPECT_EQ(r.t->strands.strand_base_count[1], 12);
    EXPECT_EQ(r.t->strands.strand_base_count[2], 12);
    // The codes of both strands lie one behind the other without a gap, so the strand counts are
    // needed to tell where the second begins.
    EXPECT_EQ(r.codes(), "CGCGCGCGCGCGCGCGCGCGCGCG");
}

TEST(SequenceScan, Cases) {
    // A small file, the mode asked for, and the codes, strands and mode that the scan must
    // deliver.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int deck_mode;
        // A code is added when the residue text changes from one atom record to the next. C 1, G
        // 2, C 1 therefore gives CGC, although two of the groups are the same residue.
        std::string codes;
        // A strand counts once a TER closes it; without one the codes are stored but the count
        // stays 0.
        int strands;
        // Asked for 1, the scan gives 2 if a nucleotide has a hydrogen; asked for 2, it gives 1 if
        // none has. Mode 3 passes through unchanged.
        int mode;
    };
    // In the list of mixed names, " A ", "RT3" and "DU " give A, T and U, while "A3 ", "T5 " and
    // "ZEB" give no code. In the file with two models the atom at alternate location B starts no
    // residue and the second model is not read, so one C remains. After a TER the same residue
    // text counts again, which gives GG for two chains that meet at number 12.
    const std::vector<Case> cases = {
        {"no TER: codes but no strand",
         {atom_line("ATOM", " N1 ", "DC ", 1), atom_line("ATOM", " N1 ", "DG ", 2)}, 1, "CG", 0, 1},
        {"a terminal hydrogen of a nucleotide is a hydrogen",
         {atom_line("ATOM", " H5T", "DG ", 1), atom_line("ATOM", " N1 ", "DG ", 1), "TER"}, 1, "G", 1, 2},
        {"deck mode 2 on a file without hydrogens",
         {atom_line("ATOM", " N1 ", "DG ", 1), "TER"}, 2, "G", 1, 1},
        {"a water's hydrogen is no nucleotide's",
         {atom_line("ATOM", " N1 ", "DG ", 1), "TER", atom_line("HETATM", " H1 ", "HOH", 2)}, 1, "G", 1, 1},
        {"mode 3 is kept",
         {atom_line("ATOM", " H8 ", "DG ", 1), "TER"}, 3, "G", 1, 3},
        {"a residue in two groups counts twice",
         {atom_line("ATOM", " N1 ", "DC ", 1), atom_line("ATOM", " N1 ", "DG ", 2),
          atom_line("ATOM", " C2 ", "DC ", 1), "TER"}, 1, "CGC", 1, 1},
        {"names of the scan only, names of the reader only",
         {atom_line("ATOM", " N1 ", " A ", 1), atom_line("ATOM", " N1 ", "RT3", 2),
          atom_line("ATOM", " N1 ", "DU ", 3), atom_line("ATOM", " N1 ", "A3 ", 4),
          atom_line("ATOM", " N1 ", "T5 ", 5), atom_line("ATOM", " N1 ", "ZEB", 6), "TER"}, 1, "ATU", 1, 1},
        {"right-aligned names of current files",
         {atom_line("ATOM", " N1 ", " DA", 1), atom_line("ATOM", " N1 ", " DC", 2),
          atom_line("ATOM", " N1 ", " DG", 3), atom_line("ATOM", " N1 ", " DT", 4),
          atom_line("ATOM", " N1 ", " DU", 5), "TER"}, 1, "ACGTU", 1, 1},
        {"records that are no atoms begin no residue",
         {"HET     DA  A   1      22", "MODEL        1", atom_line("ATOM", " N1 ", "DC ", 1),
          "ANISOU    2  N1  DC  A   1     1000   1000   1000      0      0      0",
          "REMARK   2 in between", atom_line("ATOM", " C2 ", "DC ", 1),
          atom_line("ATOM", " C2 ", "DG ", 1, 0, 0, 0, "B"), "CONECT    1    2", "TER", "ENDMDL",
          "MODEL        2", atom_line("ATOM", " N1 ", "DT ", 1), "TER", "ENDMDL"}, 1, "C", 1, 1},
        {"a chain that starts with the previous chain's last residue text",
         {atom_line("ATOM", " N1 ", "DG ", 12), ter_line("DG ", 12), atom_line("ATOM", " N1 ", "DG ", 12, 0, 0, 0, " ", "B"),
          "TER"}, 1, "GG", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reader r;
        r.write(c.lines);
        r.scan(c.deck_mode);
        EXPECT_EQ(r.codes(), c.codes);
        EXPECT_EQ(r.t->strands.strand_count, c.strands);
        EXPECT_EQ(r.mode, c.mode);
    }
}

TEST(SequenceScan, CapacitiesAndModifiedNamesAreDiagnosed) {
    // Gives the message of the scan alone, or an empty string, which none of the searched texts
    // can match.
    auto error_of = [](const std::vector<std::string>& lines) {
        Reader r;
        r.write(lines);
        try {
            r.scan(1);
        } catch (const nb::FatalError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    std::vector<std::string> strands, residues;
    for (int k = 1; k <= 11; ++k) {
        strands.push_back(atom_line("ATOM", " N1 ", "DC ", k));
        strands.push_back("TER");
    }
    // One residue per line: the 1000th is the first beyond the limit of 999.
    for (int k = 1; k <= 1000; ++k) residues.push_back(atom_line("ATOM", " N1 ", "DC ", k));
    EXPECT_NE(error_of(strands).find("strands of a structure file holds at most 10: in.pdb:22"), std::string::npos);
    EXPECT_NE(error_of(residues).find("holds at most 999: in.pdb:1000"), std::string::npos);
    EXPECT_NE(error_of({atom_line("ATOM", " N1 ", " +C", 1)}).find("\" +C\" of a modified base"), std::string::npos);

    // No file was written to this folder, so the scan cannot open it.
    Reader missing;
    EXPECT_THROW(missing.scan(1), nb::FatalError);
    Reader outside;
    int mode = 1;
    // A file name that leads out of the run folder ends in a FatalError as well.
    EXPECT_THROW(nb::GTSQPD(outside.t->strands, outside.folder.path(), FixedText<35>::from("../in.pdb"), mode),
                 nb::FatalError);
}

// ---- the atom reader ----

TEST(AtomReader, SugarAndPhosphateNamesAndTheRiboseMark) {
    Reader r;
    // The old names O1P, O2P and C1* are stored as OA, OB and C1'. In "O2* " just the star
    // changes; the name stays left-aligned as in the file.
    std::vector<std::string> f = {atom_line("ATOM", " P  ", "  C", 1),   atom_line("ATOM", " O1P", "  C", 1),
                                  atom_line("ATOM", " O2P", "  C", 1),   atom_line("ATOM", " OP3", "  C", 1),
                                  atom_line("ATOM", " C1*", "  C", 1),   atom_line("ATOM", "O2* ", "  C", 1)};
    for (const std::string& a : cytosine) f.push_back(atom_line("ATOM", a, "  C", 1));
    append(f, residue("  G", 2, guanine));
    f.push_back("TER");
    r.write(f);
    r.read(1);
    const nb::InputBackboneList& b = r.t->input_backbone;
    ASSERT_EQ(b.input_atom_count, 5 + 11);
    const char* names[] = {" P  ", " OA ", " OB ", " C1'", "O2' "};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(b.input_atom_name[i].str(), names[i - 1]);
        // The three columns of the residue name are stored with a blank added behind them.
        EXPECT_EQ(b.input_residue_name[i].str(), "  C ");
        EXPECT_EQ(b.input_residue_number[i], 1);
    }
    EXPECT_EQ(b.input_residue_number[6], 2);
    // The O2* atom marks the residue as ribose. Residue 2 has no such atom, so a one-letter name
    // by itself does not set the mark.
    EXPECT_EQ(r.t->residues.residue_is_rna[1], 1);
    EXPECT_EQ(r.t->residues.residue_is_rna[2], 0);
    // OP3 is neither sugar nor base: 8 + 4 and 11 + 4 rows.
    EXPECT_EQ(r.t->cases.fixed_atom_count, 12 + 15);
}

// The routing of an atom: blank names first, then sugar and phosphate atoms (also hydrogens,
// also of a residue whose name the base list lacks), then the hydrogens of mode 4, then the
// residue name.
TEST(AtomReader, RoutingOrder) {
    // H5T and H1' go to the backbone list even in mode 4, because the sugar names are tested
    // before the hydrogens. The atom with a blank name goes nowhere.
    std::vector<std::string> f = {atom_line("ATOM", " H5T", "DC ", 1), atom_line("ATOM", " H1'", "DC ", 1),
                                  atom_line("ATOM", "    ", "DC ", 1)};
    for (const std::string& a : cytosine) f.push_back(atom_line("ATOM", a, "DC ", 1));
    // A base hydrogen: mode 4 leaves it out, so the base keeps its eight rows.
    f.push_back(atom_line("ATOM", " H41", "DC ", 1));
    f.push_back("TER");
    // After the last TER: a name of the sequence scan only.
    f.push_back(atom_line("ATOM", " C1'", " A ", 2));
    f.push_back(atom_line("ATOM", " N9 ", " A ", 2));
    Reader r;
    r.write(f);
    r.read(4);
    const nb::InputBackboneList& b = r.t->input_backbone;
    ASSERT_EQ(b.input_atom_count, 3);
    EXPECT_EQ(b.input_atom_name[1].str(), " H5T");
    EXPECT_EQ(b.input_atom_name[2].str(), " H1'");
    EXPECT_EQ(b.input_atom_name[3].str(), " C1'");
    EXPECT_EQ(b.input_residue_name[3].str(), " A  ");
    EXPECT_EQ(b.input_residue_number[3], 2);
    EXPECT_EQ(r.t->cases.fixed_atom_count, 8);
    for (int row = 1; row <= 8; ++row) EXPECT_EQ(r.base_name(row), cytosine[static_cast<std::size_t>(row - 1)]);
}

TEST(AtomReader, OldHydrogenNamesByMode) {
    // A residue with its base hydrogens in old names.
    std::vector<std::string> f;
    // Four of the fourteen atoms are hydrogens, two of them with the digit in front: 1H6 and 2H6.
    const char* atoms[] = {" N9 ", " C8 ", " H8 ", " N7 ", " C5 ", " C6 ", " N6 ", "1H6 ", "2H6 ",
                           " N1 ", " C2 ", " H2 ", " N3 ", " C4 "};
    for (const char* a : atoms) f.push_back(atom_line("ATOM", a, "DA ", 1));
    f.push_back("TER");
    Reader with, without;
    with.write(f);
    with.read(1);
    // The hydrogens in the file turn mode 1 into 2, so they are read and nothing is completed.
    EXPECT_EQ(with.mode, 2);
    ASSERT_EQ(with.t->cases.fixed_atom_count, 14);
    // The digit moves to the end, so 1H6 becomes H61. The row is still the eighth, as in the file.
    EXPECT_EQ(with.base_name(8), " H61");
    EXPECT_EQ(with.base_name(9), " H62");
    EXPECT_EQ(with.t->atoms.atom_residue_name[8].str(), "ADE ");
    without.write(f);
    without.read(4);
    // Mode 4 drops H8, 1H6, 2H6 and H2: 14 - 4 = 10.
    ASSERT_EQ(without.t->cases.fixed_atom_count, 10);
    for (int row = 1; row <= 10; ++row) EXPECT_EQ(without.base_name(row).find('H'), std::string::npos);
}

TEST(AtomReader, CytosineHydrogensGoBehindItsBaseAndMoveTheLaterRanges) {
    Reader r;
    std::vector<std::string> f = residue("DC ", 101, cytosine);
    append(f, residue("DG ", 102, guanine));
    f.push_back("TER");
    r.write(f);
    r.read(1);
    const char* hydrogens[] = {" H5 ", " H6 ", " H41", " H42"};
    // The eight heavy atoms fill rows 1 to 8 and the completed hydrogens rows 9 to 12.
    for (int row = 9; row <= 12; ++row) {
        EXPECT_EQ(r.base_name(row), hydrogens[row - 9]);
        EXPECT_EQ(r.t->atoms.atom_residue_name[row].str(), "CYT ");
    }
    EXPECT_EQ(r.t->residues.residue_last_atom[1], 12);
    // The guanine started at row 9 before completion; the four cytosine hydrogens push it to 13.
    EXPECT_EQ(r.t->residues.residue_first_atom[2], 13);
    EXPECT_EQ(r.t->residues.residue_last_atom[2], 13 + 11 + 4 - 1);
    EXPECT_EQ(r.t->cases.fixed_atom_count, 27);
    // Eleven heavy atoms take rows 13 to 23, so the first guanine hydrogen is on row 24.
    EXPECT_EQ(r.base_name(13 + 11), " H1 ");
    // Residues 101 and 102 are the first and second of the sequence.
    EXPECT_EQ(r.t->input_backbone.input_residue_number[1], 1);
    // Each residue brings eleven backbone atoms, so entry 12 is the first one of the second
    // residue.
    EXPECT_EQ(r.t->input_backbone.input_residue_number[12], 2);
}

TEST(AtomReader, NumberingThatRestartsPerChainPairsEverySugarWithItsOwnBase) {
    Reader r;
    std::vector<std::string> f = residue("DC ", 1, cytosine, 0, "A");
    append(f, residue("DG ", 2, guanine, 0, "A"));
    f.push_back("TER");
    append(f, residue("DC ", 1, cytosine, 0, "B"));
    append(f, residue("DG ", 5, guanine, 0, "B"));  // a gap in the numbering
    f.push_back("TER");
    // Water and a metal ion after the last TER must add neither a residue nor an atom.
    f.push_back(atom_line("HETATM", " O  ", "HOH", 3));
    f.push_back(atom_line("HETATM", "MG  ", " MG", 4));
    r.write(f);
    r.read(1);
    const nb::InputBackboneList& b = r.t->input_backbone;
    ASSERT_EQ(b.input_atom_count, 44);
    // Eleven entries per residue: 1-11 give position 1, 12-22 give 2 and 23 starts 3. The file
    // numbers 1, 2, 1, 5 thus become 1, 2, 3, 4.
    for (int i = 1; i <= 44; ++i) EXPECT_EQ(b.input_residue_number[i], (i - 1) / 11 + 1) << i;
    EXPECT_EQ(r.t->residues.residue_count, 4);
    EXPECT_EQ(r.t->cases.fixed_atom_count, 2 * (12 + 15));
}

TEST(AtomReader, BaseAtomsThatDoNotFitTheRangeAreDiagnosed) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string message;
    };
    std::vector<std::string> split = {atom_line("ATOM", " N1 ", "DC ", 1), atom_line("ATOM", " N1 ", "DG ", 2)};
    for (std::size_t k = 1; k < cytosine.size(); ++k) split.push_back(atom_line("ATOM", cytosine[k], "DC ", 1));
    split.push_back("TER");
    std::vector<std::string> centred = residue(" A ", 1, adenine);
    centred.push_back("TER");
    std::vector<std::string> extra = residue("DC ", 7, cytosine);
    extra.push_back(atom_line("ATOM", " O4 ", "DC ", 7));
    extra.push_back("TER");
    // Eleven sugar atoms and two base atoms make 13 lines. The shortfall is reported at the first
    // base atom of the next residue, 13 + 11 + 1 = 25, not at its sugar atoms.
    std::vector<std::string> missing = residue("DC ", 7, {" N1 ", " C2 "});
    append(missing, residue("DC ", 8, cytosine));
    missing.push_back("TER");
    const std::vector<Case> cases = {
        {"a residue in two groups", split, "residue 1 (\"DC \" number \"1\") has 1 base atoms where its sequence code needs 8: in.pdb:2"},
        {"a residue name the atom reader does not know", centred, "residue 1 (\" A \" number \"1\") has 0 base atoms where its sequence code needs 10: in.pdb:22"},
        {"an extra base atom", extra, "residue 1 (\"DC \" number \"7\") has more base atoms than the 8 its sequence code needs: in.pdb:20"},
        {"missing base atoms", missing, "residue 1 (\"DC \" number \"7\") has 2 base atoms where its sequence code needs 8: in.pdb:25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reader r;
        r.write(c.lines);
        // The whole message is compared, so a change in wording, count or line fails the test.
        EXPECT_EQ(r.error_of(1), c.message);
    }
}

// Names that only one of the two lists knows.
TEST(AtomReader, ResidueNamesOfOneListOnly) {
    // Known to the atom reader only: no sequence position, so their atoms are neither base rows
    // nor backbone atoms, and the residues around them keep their positions.
    for (const char* name : {"A3 ", "T5 ", "ZEB", "INO"}) {
        SCOPED_TRACE(name);
        Reader r;
        std::vector<std::string> f = residue("DC ", 1, cytosine);
        // The unknown residue sits between two known ones, so its atoms would shift the G if the
        // reader counted them.
        append(f, residue(name, 2, adenine));
        append(f, residue("DG ", 3, guanine));
        f.push_back("TER");
        r.write(f);
        r.read(1);
        EXPECT_EQ(r.codes(), "CG");
        EXPECT_EQ(r.t->cases.fixed_atom_count, 12 + 15);
        // Row 13 follows directly on the twelve rows of the completed C.
        EXPECT_EQ(r.base_name(13), " N9 ");
        EXPECT_EQ(r.t->atoms.atom_residue_name[13].str(), "GUA ");
        // Two residues with eleven atoms each; the sugar of the middle one is left out too.
        ASSERT_EQ(r.t->input_backbone.input_atom_count, 22);
        EXPECT_EQ(r.t->input_backbone.input_residue_number[22], 2);
    }
    // Known to the sequence scan only: the residue's base atoms are missing from its range.
    for (const char* name : {"RT3", "DU5", " C "}) {
        SCOPED_TRACE(name);
        Reader r;
        // The scan reserves base rows for these names, but the atom reader accepts none of the
        // base atoms.
        std::vector<std::string> f = residue(name, 1, cytosine);
        f.push_back("TER");
        r.write(f);
        EXPECT_NE(r.error_of(1).find("has 0 base atoms where its sequence code needs"), std::string::npos);
    }
    // "DU " is uracil in both lists, also written right-aligned.
    for (const char* name : {"DU ", " DU"}) {
        SCOPED_TRACE(name);
        Reader r;
        std::vector<std::string> f = residue(name, 1, cytosine);
        f.push_back("TER");
        r.write(f);
        r.read(1);
        // Eight heavy atoms and three completed hydrogens; uracil gets its H3 where cytosine has
        // two on N4.
        ASSERT_EQ(r.t->cases.fixed_atom_count, 8 + 3);
        const char* hydrogens[] = {" H5 ", " H6 ", " H3 "};
        for (int row = 9; row <= 11; ++row) {
            EXPECT_EQ(r.base_name(row), hydrogens[row - 9]);
            EXPECT_EQ(r.t->atoms.atom_residue_name[row].str(), "URA ");
        }
    }
}

// Modes above 2 are kept; they complete no hydrogens.
TEST(AtomReader, ModeThreeReadsTheAtomsAndCompletesNothing) {
    Reader r;
    std::vector<std::string> f = residue("DC ", 1, cytosine);
    append(f, residue("DG ", 2, guanine));
    f.push_back("TER");
    r.write(f);
    r.read(3);
    EXPECT_EQ(r.mode, 3);
    ASSERT_EQ(r.t->cases.fixed_atom_count, 8 + 11);
    // The ranges stay as computed from the sequence, 1-8 and 9-19, because no hydrogens are put in
    // between.
    EXPECT_EQ(r.t->residues.residue_last_atom[1], 8);
    EXPECT_EQ(r.t->residues.residue_first_atom[2], 9);
    EXPECT_EQ(r.base_name(9), " N9 ");
    for (int row = 1; row <= 19; ++row) EXPECT_EQ(r.base_name(row).find('H'), std::string::npos);
}

// A file whose first model holds no atoms: both readers take the first model that does.
TEST(AtomReader, AnEmptyFirstModelIsPassedOver) {
    Reader r;
    // The first ENDMDL comes before any atom and must not end the reading. Once atoms have been
    // read, a later model is ignored, as the scan cases show.
    std::vector<std::string> f = {"MODEL        1", "ENDMDL", "MODEL        2"};
    append(f, residue("DC ", 1, cytosine));
    f.push_back("TER");
    f.push_back("ENDMDL");
    r.write(f);
    r.read(1);
    EXPECT_EQ(r.codes(), "C");
    EXPECT_EQ(r.t->strands.strand_count, 1);
    EXPECT_EQ(r.t->residues.residue_count, 1);
    EXPECT_EQ(r.t->cases.fixed_atom_count, 8 + 4);
    EXPECT_EQ(r.t->input_backbone.input_atom_count, 11);
}

TEST(AtomReader, FileWithoutAtomsUnconvertibleNumbersAndCapacitiesAreFatal) {
    Reader empty;
    empty.write({"HEADER    nothing", "TER"});
    // The file has two lines; the end is noticed on the third.
    EXPECT_EQ(empty.error_of(1), "structure file ends early: in.pdb:3");

    Reader big;
    std::vector<std::string> f;
    // One record more than the list holds. They all belong to one residue, so the limit on
    // residues is not met first.
    for (int k = 0; k <= nb::input_backbone_capacity; ++k) f.push_back(atom_line("ATOM", " C1'", "DC ", 1));
    f.push_back("TER");
    big.write(f);
    EXPECT_EQ(big.error_of(1), "capacity exceeded: InputBackboneList rows holds at most 10000: in.pdb:10001");

    // Numbers that cannot be converted, on the atom lines after the header.
    for (const char* bad : {"A001", "  1x"}) {
        SCOPED_TRACE(bad);
        std::vector<std::string> f = {"REMARK", atom_line("ATOM", " N1 ", "DC ", 1), atom_line("ATOM", " C2 ", "DC ", 1)};
        // Offset 22 is column 23, the start of the four-column residue number. The record is the
        // third line, behind a REMARK.
        f[2].replace(22, 4, bad);
        f.push_back("TER");
        Reader r;
        r.write(f);
        const std::string e = r.error_of(1);
        // Checks the place of the fault and leaves the wording open.
        EXPECT_NE(e.find("in.pdb:3"), std::string::npos) << e;
    }
    {
        std::vector<std::string> f = {atom_line("ATOM", " N1 ", "DC ", 1), atom_line("ATOM", " C2 ", "DC ", 1)};
        // Offsets 38 to 45 are columns 39-46, the y coordinate.
        f[1].replace(38, 8, "   1.2.3");
        Reader r;
        r.write(f);
        const std::string e = r.error_of(1);
        EXPECT_NE(e.find("in.pdb:2"), std::string::npos) << e;
    }

    // Base atoms of a residue outside every strand are not counted against a range.
    Reader rows;
    // Without a TER there is no strand and no range to overflow, so the atoms go on filling the
    // table until its own capacity stops them.
    const std::string base_atom = atom_line("ATOM", " N1 ", "DC ", 1) + "\n";
    std::string text;
    // Room for capacity + 1 equal lines is reserved at once, since the text is very long.
    text.reserve(base_atom.size() * (nb::atom_capacity + 1));
    for (int k = 0; k <= nb::atom_capacity; ++k) text += base_atom;
    rows.folder.write("in.pdb", text);
    EXPECT_EQ(rows.error_of(1), "capacity exceeded: AtomTable rows holds at most 200000: in.pdb:200001");
}

// Today's layout and the old one describe the same structure.
TEST(AtomReader, CurrentAndOldLayoutsGiveTheSameTables) {
    std::vector<std::string> today = {"HEADER    DNA                                     01-JAN-00   XXXX",
                                      "MODEL        1"};
    std::vector<std::string> old = {"REMARK   old layout"};
    const char* sugar_today[] = {" P  ", " OP1", " OP2", " O5'", " C5'", " C4'", " O4'", " C3'", " O3'", " C2'", " C1'"};
    const char* sugar_old[] = {" P  ", " O1P", " O2P", " O5*", " C5*", " C4*", " O4*", " C3*", " O3*", " C2*", " C1*"};
    const char* thy_today[] = {" N1 ", " C2 ", " O2 ", " N3 ", " C4 ", " O4 ", " C5 ", " C7 ", " C6 "};
    const char* thy_old[] = {" N1 ", " C2 ", " O2 ", " N3 ", " C4 ", " O4 ", " C5 ", " C5M", " C6 "};
    const struct {
        const char* today;
        const char* old;
        int number;
    } residues[] = {{" DA", "DA ", 1}, {" DT", "DT ", 2}};
    for (const auto& res : residues) {
        float x = 10.0f * static_cast<float>(res.number);
        // The extra phosphate oxygen is in the newer file alone and must leave no trace in the
        // tables.
        if (res.number == 1) today.push_back(atom_line("ATOM", " OP3", res.today, 1, x, 1, 1));
        for (int k = 0; k < 11; ++k) {
            // x moves on once per atom, before both lines are written, so the two files hold the
            // same digits.
            x += 0.7f;
            today.push_back(atom_line("ATOM", sugar_today[k], res.today, res.number, x, 1, 2));
            if (k == 5) today.push_back("ANISOU    7  C4'  DA A   1     1000   1000   1000      0      0      0");
            old.push_back(atom_line("ATOM", sugar_old[k], res.old, res.number, x, 1, 2));
        }
        for (int k = 0; k < (res.number == 1 ? 10 : 9); ++k) {
            x += 0.7f;
            // Adenine's names agree in both layouts. Thymine's methyl carbon is C7 today and C5M
            // in the old one.
            const char* t = res.number == 1 ? adenine[static_cast<std::size_t>(k)].c_str() : thy_today[k];
            const char* o = res.number == 1 ? adenine[static_cast<std::size_t>(k)].c_str() : thy_old[k];
            today.push_back(atom_line("ATOM", t, res.today, res.number, x, 3, 1));
            // A second location at 99, 99, 99: if it were taken, the row count and the coordinates
            // would no longer match the old file.
            if (k == 2) today.push_back(atom_line("ATOM", t, res.today, res.number, 99, 99, 99, "B"));
            old.push_back(atom_line("ATOM", o, res.old, res.number, x, 3, 1));
        }
    }
    today.push_back(ter_line(" DT", 2));
    today.push_back(atom_line("HETATM", " O  ", "HOH", 3, 5, 5, 5));
    today.push_back("ENDMDL");
    today.push_back("MODEL        2");
    // If the second model were read, its cytosine would add a C to the code AT.
    append(today, residue(" DC", 1, cytosine));
    today.push_back("TER");
    today.push_back("ENDMDL");
    old.push_back("TER");

    Reader a, b;
    a.write(today);
    b.write(old);
    a.read(1);
    b.read(1);
    ASSERT_EQ(a.t->strands.strand_count, 1);
    ASSERT_EQ(a.codes(), "AT");
    ASSERT_EQ(b.codes(), "AT");
    const nb::Tables& x = *a.t;
    const nb::Tables& y = *b.t;
    // Adenine has 10 heavy atoms and 4 hydrogens, thymine 9 and 5, together 28.
    ASSERT_EQ(x.cases.fixed_atom_count, 10 + 4 + 9 + 5);
    ASSERT_EQ(y.cases.fixed_atom_count, x.cases.fixed_atom_count);
    for (int i = 1; i <= x.cases.fixed_atom_count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(x.atoms.atom_name[i], y.atoms.atom_name[i]);
        EXPECT_EQ(x.atoms.atom_residue_name[i], y.atoms.atom_residue_name[i]);
        // Exact equality holds because both files carry the same number text; the completed
        // hydrogens are included in the comparison.
        EXPECT_EQ(x.atoms.atom_x[i], y.atoms.atom_x[i]);
        EXPECT_EQ(x.atoms.atom_y[i], y.atoms.atom_y[i]);
        EXPECT_EQ(x.atoms.atom_z[i], y.atoms.atom_z[i]);
    }
    ASSERT_EQ(x.input_backbone.input_atom_count, 22);
    ASSERT_EQ(y.input_backbone.input_atom_count, 22);
    for (int i = 1; i <= 22; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(x.input_backbone.input_atom_name[i], y.input_backbone.input_atom_name[i]);
        EXPECT_EQ(x.input_backbone.input_residue_name[i], y.input_backbone.input_residue_name[i]);
        EXPECT_EQ(x.input_backbone.input_residue_number[i], y.input_backbone.input_residue_number[i]);
        EXPECT_EQ(x.input_backbone.input_x[i], y.input_backbone.input_x[i]);
    }
    EXPECT_EQ(x.input_backbone.input_atom_name[7].str(), " O4'");
    // The right-aligned " DA" is stored left-aligned, which lets it equal the name from the old
    // file.
    EXPECT_EQ(x.input_backbone.input_residue_name[1].str(), "DA  ");
    // Adenine takes 14 rows, so this is thymine's eighth atom, the one that the old file calls
    // C5M.
    EXPECT_EQ(x.atoms.atom_name[14 + 8].str(), " C7 ");
}

// ---- round trip through the templates ----

// A base built from its templates in strand column 1, turned and moved off the reference frame.
std::vector<Atom> built_base(char code, float turn_x, float turn_z, float shift) {
    auto t = std::make_unique<nb::Tables>();
    // The result is used without a test for null, so the code must be one the table knows; the
    // callers pass C, A, G, T and U.
    const nb::BaseCode* b = nb::find_base_code(code);
    nb::SETCOO(*t, 1);
    if (b->purine) nb::PURBAS(*t, 1, 1);
    else nb::PYRBAS(*t, 1, 1);
    // Completion extends the atoms laid down by the purine or pyrimidine loader, so the count is
    // read after it.
    b->completion(*t, 1);
    const int last = t->atoms.atom_count;
    // Computes the rows from 4 on, since rows 1 to 3 are anchors and not atoms.
    nb::COORD(t->zmat, 4, last);
    const int rows = last - 3;
    // Matrix row k becomes atom k - 3, so row 4 is atom 1. The names need no such shift and are
    // read directly by atom number below.
    for (int k = 4; k <= last; ++k) {
        t->atoms.atom_x[k - 3] = t->zmat.zmat_xyz[k][0];
        t->atoms.atom_y[k - 3] = t->zmat.zmat_xyz[k][1];
        t->atoms.atom_z[k - 3] = t->zmat.zmat_xyz[k][2];
    }
    // Turns and shifts move the base as a rigid body, so its bonds and angles stay those of the
    // template. A shift of 1 moves it by 1, -1 and 3.4.
    nb::ROTATX(t->atoms, 1, rows, turn_x);
    nb::ROTATZ(t->atoms, 1, rows, turn_z);
    nb::TRANXY(t->atoms, 1, rows, shift, -shift, 0.0f);
    nb::TRANSZ(t->atoms, 1, rows, 3.4f * shift);
    std::vector<Atom> out;
    for (int i = 1; i <= rows; ++i)
        out.push_back({t->atoms.atom_name[i].str(), t->atoms.atom_x[i], t->atoms.atom_y[i], t->atoms.atom_z[i]});
    return out;
}

struct BuiltStrand {
    std::vector<std::vector<Atom>> bases;
    // Writes the strand as a file, with or without the atoms that have an H in their name.
    std::vector<std::string> file(bool hydrogens) const {
        // Bases and names are matched by position, so the order C, A, G, T must agree with
        // built_strand, and there is room for four bases.
        const char* names[] = {" DC", " DA", " DG", " DT"};
        std::vector<std::string> f;
        for (std::size_t r = 0; r < bases.size(); ++r) {
            const int number = static_cast<int>(r) + 1;
            const Atom& first = bases[r][0];
            // P and C1' give each residue a small backbone. They are placed next to its first base
            // atom, and the tests do not compare their positions.
            f.push_back(atom_line("ATOM", " P  ", names[r], number, first.x + 3, first.y, first.z));
            f.push_back(atom_line("ATOM", " C1'", names[r], number, first.x + 1, first.y + 1, first.z));
            for (const Atom& a : bases[r])
                if (hydrogens || a.name.find('H') == std::string::npos)
                    f.push_back(atom_line("ATOM", a.name, names[r], number, a.x, a.y, a.z));
        }
        f.push_back("TER");
        return f;
    }
};

BuiltStrand built_strand() {
    BuiltStrand s;
    const char codes[] = {'C', 'A', 'G', 'T'};
    // Each base gets a different pose: k = 0 has turns of 25 and -70 and a shift of -2, k = 3 has
    // 145, 38 and 2.5.
    for (int k = 0; k < 4; ++k)
        s.bases.push_back(built_base(codes[k], 25.0f + 40.0f * k, 36.0f * k - 70.0f, 1.5f * k - 2.0f));
    return s;
}

float distance(const nb::AtomTable& m, int row, const Atom& a) {
    const float dx = m.atom_x[row] - a.x, dy = m.atom_y[row] - a.y, dz = m.atom_z[row] - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST(RoundTrip, CompletedHydrogensLieOnTheBuiltOnes) {
    const BuiltStrand s = built_strand();
    Reader r;
    // Leaves out the hydrogens, so the reader has to complete them from the heavy atoms.
    r.write(s.file(false));
    r.read(1);
    ASSERT_EQ(r.mode, 1);
    ASSERT_EQ(r.t->residues.residue_count, 4);
    const nb::AtomTable& m = r.t->atoms;
    int hydrogens = 0;
    for (int k = 1; k <= 4; ++k) {
        const int first = r.t->residues.residue_first_atom[k], last = r.t->residues.residue_last_atom[k];
        const auto& built = s.bases[static_cast<std::size_t>(k - 1)];
        // Stops the test if the counts differ, since the name matching below assumes the same set
        // of atoms.
        ASSERT_EQ(last - first + 1, static_cast<int>(built.size())) << k;
        for (int row = first; row <= last; ++row) {
            const std::string name = m.atom_name[row].str();
            const Atom* match = nullptr;
            for (const Atom& a : built)
                if (a.name == name) match = &a;
            ASSERT_NE(match, nullptr) << name;
            // Heavy atoms differ by rounding alone: 0.0005 on each axis is at most 0.00087 in all,
            // below 0.001. Hydrogens are computed from those rounded positions, so their error can
            // be larger.
            EXPECT_LT(distance(m, row, *match), name.find('H') == std::string::npos ? 0.001f : 0.003f)
                << "residue " << k << " " << name;
            hydrogens += name.find('H') != std::string::npos;
        }
    }
    // C, A and G get four hydrogens each and T five, 17 in all.
    EXPECT_EQ(hydrogens, 4 + 4 + 4 + 5);
}

// Uracil takes its hydrogens from the reader's own template: H5 at 1.08 and H6 at 1.09 Angstrom,
// the other way round from the uracil built from a sequence.
TEST(RoundTrip, UracilHydrogensComeFromTheReadersTemplate) {
    const std::vector<Atom> built = built_base('U', 30.0f, -20.0f, 1.0f);
    std::vector<std::string> f;
    // Writes just the heavy base atoms and no sugar; the completion needs no backbone.
    for (const Atom& a : built)
        if (a.name.find('H') == std::string::npos) f.push_back(atom_line("ATOM", a.name, "  U", 1, a.x, a.y, a.z));
    f.push_back("TER");
    Reader r;
    r.write(f);
    r.read(1);
    ASSERT_EQ(r.t->cases.fixed_atom_count, 8 + 3);
    const nb::AtomTable& m = r.t->atoms;
    // Finds a row by name, as completed atoms come in the order of the reader's template. It gives
    // 0 if the name is missing.
    auto row_of = [&](const char* name) {
        for (int row = 1; row <= 11; ++row)
            if (m.atom_name[row] == name) return row;
        return 0;
    };
    auto bond = [&](const char* a, const char* b) {
        const int i = row_of(a), j = row_of(b);
        const float dx = m.atom_x[i] - m.atom_x[j], dy = m.atom_y[i] - m.atom_y[j], dz = m.atom_z[i] - m.atom_z[j];
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    EXPECT_EQ(row_of(" H5 "), 9);
    EXPECT_EQ(row_of(" H6 "), 10);
    EXPECT_EQ(row_of(" H3 "), 11);
    EXPECT_NEAR(bond(" H5 ", " C5 "), 1.08f, 0.001f);
    EXPECT_NEAR(bond(" H6 ", " C6 "), 1.09f, 0.001f);
    EXPECT_NEAR(bond(" H3 ", " N3 "), 1.08f, 0.001f);
    for (const Atom& a : built)
        if (a.name == " H5 " || a.name == " H6 ") {
            const int row = row_of(a.name.c_str());
            // A bond of 1.08 against one of 1.09 puts the hydrogen about 0.01 from the built one.
            // The lower limit shows that the reader's template was used, the upper one that the
            // direction still agrees.
            EXPECT_GT(distance(m, row, a), 0.005f) << a.name;
            EXPECT_LT(distance(m, row, a), 0.015f) << a.name;
        }
}

TEST(RoundTrip, HydrogensOfTheFileAreTakenAsTheyStand) {
    const BuiltStrand s = built_strand();
    Reader r;
    r.write(s.file(true));
    r.read(1);
    // Hydrogens found in the file switch the mode to 2, so their positions are read rather than
    // computed.
    ASSERT_EQ(r.mode, 2);
    const nb::AtomTable& m = r.t->atoms;
    int row = 0;
    for (const auto& base : s.bases)
        for (const Atom& a : base) {
            // Rows follow the order of the file, so one running counter matches them. The P and
            // C1' records take no row here.
            ++row;
            EXPECT_EQ(m.atom_name[row].str(), a.name);
            EXPECT_LT(distance(m, row, a), 0.001f) << a.name;
        }
    // The same counts as after completion, 55 in all, but here every atom comes from the file.
    EXPECT_EQ(r.t->cases.fixed_atom_count, 12 + 14 + 15 + 14);
    EXPECT_EQ(row, r.t->cases.fixed_atom_count);
}

}  // namespace
