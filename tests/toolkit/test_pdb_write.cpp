/*
 * Checks how an atom table becomes the text of a PDB file, and how CNVAM6 renames and renumbers
 * residues in that table. A test fills the fixture's atom and strand tables by hand through add()
 * or as a whole structure through assembled(), may fold them in place with CNVAM6, then calls
 * write(), which runs WRTPDB into a temporary folder and returns the lines. Atom rows and strands
 * count from 1, so the helpers that read rows back keep a filler at index 0. The closing tests let
 * gemmi parse the file independently.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/gemmi_model.h"
#include "support/run_folder.h"
#include "toolkit/error.h"
#include "toolkit/fixedcol.h"
#include "toolkit/pdb_write.h"
#include "toolkit/tables.h"
#include "toolkit/textfile.h"

namespace {

using nb::Name4;

// Columns first..last of a record.
std::string col(const std::string& line, int first, int last) {
    // The last column is included: 22 to 22 asks for one character, 77 to 78 for two.
    return nb::fixedcol::text_at(line, first, last - first + 1);
}

// Holds one model and one temporary folder per test. The tables start without atoms, and rows are
// only ever appended, so a test that builds a second model must set atom_count back to 0 first.
class ModelWriter : public ::testing::Test {
protected:
    std::unique_ptr<nb::AtomTable> owned = std::make_unique<nb::AtomTable>();
    // Bound to the table above, so owned has to stay declared first: members are initialised in
    // declaration order.
    nb::AtomTable& m = *owned;
    nb::StrandTable strands;
    nbtest::TempFolder dir;

    int add(const char* name, const char* residue, int number, float x = 0, float y = 0, float z = 0) {
        // Incremented before use, so the first atom lands in row 1 and atom_count is also the
        // index of the last row.
        const int i = ++m.atom_count;
        m.atom_name[i] = Name4::from(name);
        m.atom_residue_name[i] = Name4::from(residue);
        m.atom_residue_number[i] = number;
        m.atom_x[i] = x;
        m.atom_y[i] = y;
        m.atom_z[i] = z;
        return i;
    }

    // A built structure as model assembly lays it out: per strand the 5'-terminal hydrogen,
    // per nucleotide its base and sugar rows, the phosphate group between nucleotides and the
    // 3'-terminal hydrogen; numbered hydrogen n, nucleotide n+1, phosphate n+2, ...
    void assembled(const std::vector<std::vector<const char*>>& residues) {
        // A strand of k nucleotides takes 2k + 1 numbers (two end hydrogens, k nucleotides, k - 1
        // phosphates) and 10k - 1 rows. Three nucleotides give 7 numbers and 29 rows, which is
        // where the row indices in the folding tests come from. n runs on across strands.
        strands.strand_count = static_cast<int>(residues.size());
        int n = 1;
        for (std::size_t s = 0; s < residues.size(); ++s) {
            strands.strand_base_count[s + 1] = static_cast<int>(residues[s].size());
            add(" H  ", "HB  ", n++);
            for (std::size_t j = 0; j < residues[s].size(); ++j) {
                const char* r = residues[s][j];
                for (const char* a : {" N9 ", " C4 ", " C1'", " C2'", " O1'", " C5'", " O5'"}) add(a, r, n);
                ++n;
                // The group takes a number of its own between its neighbours, and no group follows
                // the last nucleotide of a strand.
                if (j + 1 < residues[s].size()) {
                    for (const char* a : {" P  ", " OA ", " OB "}) add(a, "POM ", n);
                    ++n;
                }
            }
            add(" H  ", "HE  ", n++);
        }
    }

    std::vector<std::string> write(int mode) {
        {
            // The inner block ends the life of the output object before the file is read back, and
            // close() has already finished the file by then.
            nb::OutputText out = nb::OutputText::create(dir.path(), "model.pdb");
            nb::WRTPDB(m, strands, mode, out);
            out.close();
        }
        return dir.lines("model.pdb");
    }

    // Chain letter per row and the rows after which a TER record stands.
    static void chains_of(const std::vector<std::string>& lines, std::vector<char>& chain,
                          std::vector<int>& ter_after) {
        // chain[0] is a filler, so chain[i] belongs to atom row i and size() - 1 is the number of
        // atom rows seen so far. A TER is recorded under that number, so two TER lines in a row
        // give the same number twice. ter_after is appended to, not cleared, and must come in
        // empty.
        chain.assign(1, ' ');
        for (const auto& l : lines) {
            if (l == "TER") ter_after.push_back(static_cast<int>(chain.size()) - 1);
            else chain.push_back(col(l, 22, 22)[0]);
        }
    }
};

TEST_F(ModelWriter, PlainLayoutHasOnlyAtomRecords) {
    strands.strand_count = 1;
    add(" C1'", "ADE ", 12345, 1.5f, -2.25f, 3.0f);
    add(" H3T", "ADE ", 2, 0, 0, 0);
    add("Br5 ", "5BC ", 3, 0, 0, 0);
    const auto lines = write(1);
    ASSERT_EQ(lines.size(), 3u);
    // Mode 1 has no chain letter: the residue number is five wide and takes columns 22 to 26, so
    // 12345 fits right after the blank in column 21.
    EXPECT_EQ(lines[0], "ATOM      1  C1' ADE 12345       1.500  -2.250   3.000  1.00  0.00           C");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(col(lines[i], 1, 6), "ATOM  ");
        EXPECT_EQ(std::stoi(col(lines[i], 7, 11)), i + 1);
        EXPECT_EQ(lines[i].size(), 78u);
    }
    EXPECT_EQ(col(lines[2], 13, 16), "Br5 ");
    EXPECT_EQ(col(lines[2], 77, 78), "BR");
    EXPECT_EQ(col(lines[1], 22, 26), "    2");
}

TEST_F(ModelWriter, OtherModesWriteNothing) {
    add(" C1'", "ADE ", 1);
    // Of the modes tried here, 0 gives the chained layout and 1 the plain one; 2 adds no line at
    // all.
    EXPECT_TRUE(write(2).empty());
}

TEST_F(ModelWriter, ChainedLayoutColumns) {
    strands.strand_count = 1;
    add(" C1'", "ADE ", 7, 1234.567f, -123.456f, -1234.567f);
    add("H5'1", "THY ", 8, -0.0004f, 0.0f, 9.9995f);
    const auto lines = write(0);
    ASSERT_EQ(lines.size(), 2u);
    const std::string& r = lines[0];
    // Here column 22 holds the chain letter, which leaves columns 23 to 26 for the residue number.
    EXPECT_EQ(col(r, 1, 30), "ATOM      1  C1' ADE A   7    ");
    EXPECT_EQ(col(r, 31, 38), "1234.567");  // four digits before the point fill the field
    EXPECT_EQ(col(r, 39, 46), "-123.456");  // a negative one of three too
    EXPECT_EQ(col(r, 47, 54), "********");  // a negative one of four does not fit
    EXPECT_EQ(col(r, 55, 66), "  1.00  0.00");
    EXPECT_EQ(col(r, 67, 76), std::string(10, ' '));
    EXPECT_EQ(col(r, 77, 78), " C");
    EXPECT_EQ(col(lines[1], 13, 21), "H5'1 THY ");
    EXPECT_EQ(col(lines[1], 77, 78), " H");
}

TEST_F(ModelWriter, StrandsCloseAtH3TAndExtraResiduesAtEachStepOfOne) {
    strands.strand_count = 2;
    // Rows 10 and 20 close the two strands. The number also steps from 1 to 2 between rows 10 and
    // 11, yet only one TER is expected there: the step of one counts only after the last strand
    // has closed.
    for (int i = 1; i <= 20; ++i) add(i == 10 || i == 20 ? " H3T" : " C1'", "DA  ", i <= 10 ? 1 : 2);
    // Extra residues 1, 1, 2, 2, 3: letter C, TER, D, TER, E.
    for (int r : {1, 1, 2, 2, 3}) add(" N1 ", "NIT ", r);
    std::vector<char> chain;
    std::vector<int> ter;
    chains_of(write(0), chain, ter);
    ASSERT_EQ(chain.size(), 26u);
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(chain[i], 'A') << i;
    for (int i = 11; i <= 20; ++i) EXPECT_EQ(chain[i], 'B') << i;
    EXPECT_EQ(std::string(chain.begin() + 21, chain.end()), "CCDDE");
    EXPECT_EQ(ter, (std::vector<int>{10, 20, 22, 24}));  // none after the last row
}

TEST_F(ModelWriter, ExtraResiduesThatDoNotStepByOneKeepTheirLetter) {
    strands.strand_count = 2;
    add(" H3T", "DA  ", 1);
    add(" H3T", "DA  ", 2);
    // After row 2 the numbers go 2, 5, 5, 9, 8. None is exactly one more than the number before
    // it, so neither a gap nor a step back starts a new chain.
    for (int r : {5, 5, 9, 8}) add(" N1 ", "NIT ", r);
    std::vector<char> chain;
    std::vector<int> ter;
    chains_of(write(0), chain, ter);
    EXPECT_EQ(std::string(chain.begin() + 1, chain.end()), "ABCCCC");
    EXPECT_EQ(ter, (std::vector<int>{1, 2}));
}

TEST_F(ModelWriter, LettersRestartAfterZAtTheFirstLetterPastTheStrands) {
    strands.strand_count = 2;
    add(" H3T", "DA  ", 1);
    add(" H3T", "DA  ", 2);
    // Two strands use A and B, so residue 1 gets C and residue 24 gets Z. Residue 25 goes back to
    // C, not A, which keeps the strand letters out of the extra residues.
    for (int r = 1; r <= 26; ++r) add(" N1 ", "NIT ", r);
    std::vector<char> chain;
    std::vector<int> ter;
    chains_of(write(0), chain, ter);
    EXPECT_EQ(chain[2 + 1], 'C');   // residue 1
    EXPECT_EQ(chain[2 + 24], 'Z');  // residue 24
    EXPECT_EQ(chain[2 + 25], 'C');  // residue 25
    EXPECT_EQ(chain[2 + 26], 'D');
}

TEST_F(ModelWriter, SetupModelWithoutH3TIsOneChainWithoutTer) {
    strands.strand_count = 2;
    // The numbers step by one from row to row, but no \" H3T\" row ever closes a strand, so the
    // step rule stays idle and six rows give six lines.
    for (int r = 1; r <= 4; ++r) add(" N1 ", "ADE ", r);
    for (int r = 5; r <= 6; ++r) add(" N1 ", "NIT ", r);
    const auto lines = write(0);
    ASSERT_EQ(lines.size(), 6u);
    for (const auto& l : lines) EXPECT_EQ(col(l, 22, 22), "A");
}

TEST_F(ModelWriter, MoreChainsThanLettersIsFatalOnlyWhenARecordNeedsOne) {
    strands.strand_count = 1;
    // Each \" H3T\" row closes a chain even beyond strand_count, here 1. Closing the 26th after Z
    // is still accepted, because no record follows that would need a letter.
    for (int i = 1; i <= 26; ++i) add(" H3T", "DA  ", 1);
    EXPECT_EQ(write(0).size(), 52u);  // 26 records, 26 TER: the last letter is Z
    // Row 27 repeats residue number 1, so it is not a step of one. It simply needs a letter after
    // Z, and this path throws where stepping extra residues would start over.
    add(" N1 ", "NIT ", 1);
    nb::OutputText out = nb::OutputText::create(dir.path(), "more.pdb");
    EXPECT_THROW(nb::WRTPDB(m, strands, 0, out), nb::FatalError);
}

TEST(ModelWriterFields, SerialNumbersAboveFiveDigitsInHybrid36) {
    EXPECT_EQ(nb::serial_field(1), "    1");
    EXPECT_EQ(nb::serial_field(99999), "99999");
    // From 100000 on, the field is a letter followed by base 36 digits of the excess. For 200000
    // the excess is 100000 = 2*46656 + 5*1296 + 5*36 + 28, giving digits 2, 5, 5 and S, hence
    // A255S.
    EXPECT_EQ(nb::serial_field(100000), "A0000");
    EXPECT_EQ(nb::serial_field(100035), "A000Z");
    EXPECT_EQ(nb::serial_field(100036), "A0010");
    EXPECT_EQ(nb::serial_field(200000), "A255S");
}

TEST(ModelWriterFields, ElementFromTheAtomName) {
    // A letter in the first column does not by itself mean a two-letter element: \"Br5 \" gives
    // BR, but \"H5'1\" gives H. Leading digits are passed over, so \"2HN6\" is H and not N.
    // One-letter elements are right-aligned in the two columns.
    const std::pair<const char*, const char*> cases[] = {
        {" C1'", " C"}, {"H5'1", " H"}, {"1H5'", " H"}, {"Br5 ", "BR"}, {" P  ", " P"},
        {" OA ", " O"}, {" H3T", " H"}, {"2HN6", " H"}, {" N1 ", " N"}, {"    ", "  "},
    };
    for (const auto& [name, element] : cases) EXPECT_EQ(nb::element_field(Name4::from(name)), element) << name;
    EXPECT_EQ(nb::element_field(Name4{}), "  ");  // never written
}

// ---- output residue names ----

struct Row {
    // Both strings keep their padding to four characters, so expected values are written with
    // their blanks.
    std::string name, residue;
    int number;
};

std::vector<Row> rows(const nb::AtomTable& m) {
    // The blank first element makes r[i] table row i, so r.size() is atom_count + 1.
    std::vector<Row> out(1);
    for (int i = 1; i <= m.atom_count; ++i)
        out.push_back({m.atom_name[i].str(), m.atom_residue_name[i].str(), m.atom_residue_number[i]});
    return out;
}

TEST_F(ModelWriter, FoldingADuplexOfThreeAndThree) {
    assembled({{"ADE ", "GUA ", "CYT "}, {"GUA ", "7DA ", "THY "}});
    ASSERT_EQ(m.atom_residue_number[m.atom_count], 14);
    // Within strand 1 the numbers 1 to 7 fold to 1, 1, 2, 2, 3, 3, 3: the opening hydrogen joins
    // the first nucleotide, a phosphate group joins the nucleotide after it, and the closing
    // hydrogen joins the last one. The first and last nucleotides take the marks 5 and 3 in their
    // names.
    nb::CNVAM6(m, strands);
    const auto r = rows(m);
    // Strand 1: H5T, nucleotide 1 (7 rows), P group, nucleotide 2, P group, nucleotide 3, H3T.
    EXPECT_EQ(r[1].name, " H5T");
    EXPECT_EQ(r[1].residue, "DA5 ");
    EXPECT_EQ(r[1].number, 1);
    // Name and number are joined into one string, so one comparison covers both: \"DA5 \" and 1
    // become \"DA5 1\".
    for (int i = 2; i <= 8; ++i) EXPECT_EQ(r[i].residue + std::to_string(r[i].number), "DA5 1") << i;
    for (int i = 9; i <= 11; ++i) EXPECT_EQ(r[i].residue + std::to_string(r[i].number), "DG  2") << i;
    for (int i = 12; i <= 18; ++i) EXPECT_EQ(r[i].residue + std::to_string(r[i].number), "DG  2") << i;
    for (int i = 19; i <= 21; ++i) EXPECT_EQ(r[i].residue + std::to_string(r[i].number), "DC3 3") << i;
    for (int i = 22; i <= 28; ++i) EXPECT_EQ(r[i].residue + std::to_string(r[i].number), "DC3 3") << i;
    EXPECT_EQ(r[29].name, " H3T");
    EXPECT_EQ(r[29].residue + std::to_string(r[29].number), "DC3 3");
    // Strand 2 goes on at 4; a 7-deaza nucleotide keeps the digit.
    EXPECT_EQ(r[30].name, " H5T");
    EXPECT_EQ(r[30].residue + std::to_string(r[30].number), "DG5 4");
    EXPECT_EQ(r[31].residue + std::to_string(r[31].number), "DG5 4");
    EXPECT_EQ(r[38].residue + std::to_string(r[38].number), "D7  5");  // its phosphate group
    EXPECT_EQ(r[41].residue + std::to_string(r[41].number), "D7  5");
    EXPECT_EQ(r[48].residue + std::to_string(r[48].number), "DT3 6");
    EXPECT_EQ(r[58].residue + std::to_string(r[58].number), "DT3 6");
    EXPECT_EQ(r[58].name, " H3T");
    EXPECT_EQ(static_cast<int>(r.size()) - 1, 58);
    // The other atom names stay.
    EXPECT_EQ(r[9].name, " P  ");
    EXPECT_EQ(r[2].name, " N9 ");
}

TEST_F(ModelWriter, FoldedDuplexWithLabelsIsWrittenStrandByStrand) {
    assembled({{"ADE ", "GUA ", "CYT "}, {"GUA ", "7DA ", "THY "}});
    nb::CNVAM6(m, strands);
    // Label residues behind the model: 7 follows the last nucleotide (6) by one, so the
    // " H3T" row closes its strand and, whether or not that fired, closes again before it.
    for (int r : {7, 7, 9, 10}) add(" N1 ", "NIT ", r);
    std::vector<char> chain;
    std::vector<int> ter;
    chains_of(write(0), chain, ter);
    ASSERT_EQ(chain.size(), 63u);
    for (int i = 1; i <= 29; ++i) EXPECT_EQ(chain[i], 'A') << i;
    for (int i = 30; i <= 58; ++i) EXPECT_EQ(chain[i], 'B') << i;
    // Closing twice at row 58 passes over C, so the labels start at D. From 7 to 9 is no step of
    // one and keeps D; 9 to 10 is, and gives E after row 61.
    EXPECT_EQ(std::string(chain.begin() + 59, chain.end()), "DDDE");
    EXPECT_EQ(ter, (std::vector<int>{29, 58, 58, 61}));
}

TEST_F(ModelWriter, FoldingASingleNucleotideStrand) {
    assembled({{"URA "}});
    nb::CNVAM6(m, strands);
    const auto r = rows(m);
    ASSERT_EQ(r.size(), 10u);
    // The only nucleotide is both first and last in its strand. The mark 5 wins for its rows,
    // while the closing hydrogen takes 3, so one residue number carries two names.
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(r[i].residue + std::to_string(r[i].number), "DU5 1") << i;
    EXPECT_EQ(r[9].residue + std::to_string(r[9].number), "DU3 1");
    EXPECT_EQ(r[9].name, " H3T");
}

TEST_F(ModelWriter, FoldingAModelWithoutLinkRowsOnlyRenames) {
    strands.strand_count = 2;
    strands.strand_base_count[1] = 2;
    strands.strand_base_count[2] = 2;
    // With no \"HB  \" or \"HE  \" rows there is nothing to join and nothing to mark a strand's
    // start, so the numbers stay and no name gets a 5.
    add(" N9 ", "ADE ", 1);
    add(" N1 ", "CYT ", 2);
    add(" N1 ", "THY ", 3);
    add(" N9 ", "GUA ", 4);
    nb::CNVAM6(m, strands);
    const auto r = rows(m);
    EXPECT_EQ(r[1].residue, "DA  ");
    EXPECT_EQ(r[2].residue, "DC3 ");  // the number equals the first strand's base count
    EXPECT_EQ(r[3].residue, "DT  ");
    EXPECT_EQ(r[4].residue, "DG  ");  // the strand index never moves on
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(r[i].number, i);
}

TEST_F(ModelWriter, FoldingRefusesMoreStrandsThanTheBaseCountsServe) {
    assembled({{"ADE "}, {"ADE "}, {"ADE "}, {"ADE "}, {"ADE "}, {"ADE "}, {"ADE "}, {"ADE "}, {"ADE "}});
    nb::CNVAM6(m, strands);  // nine strands fold
    // Each strand had three numbers, 27 in all, and folds to one residue, leaving 9.
    EXPECT_EQ(m.atom_residue_number[m.atom_count], 9);
    // assembled() appends, so without this reset the ten strands would land behind the nine
    // already folded.
    m.atom_count = 0;
    assembled({{"ADE "}, {"ADE "}, {"ADE "}, {"ADE "}, {"ADE "}, {"ADE "}, {"ADE "}, {"ADE "}, {"ADE "}, {"ADE "}});
    EXPECT_THROW(nb::CNVAM6(m, strands), nb::FatalError);
}

// ---- read back by an independent reader ----

using nbtest::gemmi_or_skip;

// Runs gemmi on the file and returns one line per atom: serial name element resnum chain x y z.
std::vector<std::string> gemmi_atom_lines(const nbtest::TempFolder& dir, const std::string& file) {
    // The element is upper-cased to match the table's \"BR\". Atoms come out grouped by chain and
    // residue, which is why callers identify a row by its serial.
    dir.write("dump.py",
              "import sys, gemmi\n"
              "st = gemmi.read_structure(sys.argv[1])\n"
              "with open(sys.argv[2], 'w') as out:\n"
              "    for ch in st[0]:\n"
              "        for res in ch:\n"
              "            for a in res:\n"
              "                out.write('%d %s %s %d %s %.4f %.4f %.4f\\n' % (a.serial, a.name, "
              "a.element.name.upper(), res.seqid.num, ch.name, a.pos.x, a.pos.y, a.pos.z))\n");
    // The single quotes keep a folder path with blanks in it as one shell argument.
    const std::string cmd = "/usr/bin/python3 '" + (dir.path() / "dump.py").string() + "' '" +
                            (dir.path() / file).string() + "' '" + (dir.path() / "dump.txt").string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return dir.lines("dump.txt");
}

TEST_F(ModelWriter, ReadBackByGemmi) {
    if (!gemmi_or_skip()) GTEST_SKIP() << "gemmi not installed for /usr/bin/python3";
    // Two strands closed by " H3T" rows, then two extra residues numbered 1 and 2.
    strands.strand_count = 2;
    struct A {
        const char* name;
        const char* residue;
        int number;
        const char* element;
        char chain;
    };
    // Expected element and chain stand beside the input. The extra residues start at 1 after a 4,
    // so the second strand closes just once and they get C, then D for the step to 2.
    const A atoms[] = {
        {" H5T", "DA5 ", 1, "H", 'A'}, {" N9 ", "DA5 ", 1, "N", 'A'}, {" C1'", "DA5 ", 1, "C", 'A'},
        {"H5'1", "DA5 ", 1, "H", 'A'}, {" P  ", "DC3 ", 2, "P", 'A'}, {" OA ", "DC3 ", 2, "O", 'A'},
        {" C1'", "DC3 ", 2, "C", 'A'}, {" H3T", "DC3 ", 2, "H", 'A'},
        {" H5T", "DB5 ", 3, "H", 'B'}, {"Br5 ", "DB5 ", 3, "BR", 'B'}, {"1H5'", "DB5 ", 3, "H", 'B'},
        {" O5'", "DG3 ", 4, "O", 'B'}, {" H3T", "DG3 ", 4, "H", 'B'},
        {" N1 ", "NIT ", 1, "N", 'C'}, {" O1 ", "NIT ", 1, "O", 'C'}, {" C2 ", "NIT ", 2, "C", 'D'},
    };
    int k = 0;
    for (const A& a : atoms) {
        ++k;
        // x runs from about -86.3 to 112.0, so both signs occur; y moves in half thousandths to
        // exercise rounding; z starts at 1000, whose printed form 1000.000 fills all eight
        // columns.
        add(a.name, a.residue, a.number, -99.5f + 13.217f * k, 0.0005f * k - 3.0f, 1000.0f / k);
    }
    write(0);
    const auto got = gemmi_atom_lines(dir, "model.pdb");
    ASSERT_EQ(got.size(), std::size(atoms));
    for (std::size_t i = 0; i < got.size(); ++i) {
        std::istringstream in(got[i]);
        int serial = 0, number = 0;
        std::string name, element, chain;
        float x, y, z;
        in >> serial >> name >> element >> number >> chain >> x >> y >> z;
        // Fails if any of the eight values is absent or malformed, before the serial is used as an
        // index.
        ASSERT_TRUE(in) << got[i];
        const int row = serial;
        ASSERT_GE(row, 1);
        ASSERT_LE(row, m.atom_count);
        // The table counts from 1 and this array from 0. The range checks above have to abort the
        // test, or a bad serial would read outside the array.
        const A& a = atoms[row - 1];
        std::string want_name = a.name;
        // The names gemmi returns carry no padding, so blanks are cut at both ends: \" C1'\"
        // becomes \"C1'\" and \"Br5 \" becomes \"Br5\".
        want_name.erase(0, want_name.find_first_not_of(' '));
        want_name.erase(want_name.find_last_not_of(' ') + 1);
        EXPECT_EQ(name, want_name) << row;
        EXPECT_EQ(element, a.element) << row;
        EXPECT_EQ(number, a.number) << row;
        EXPECT_EQ(chain, std::string(1, a.chain)) << row;
        // The file keeps three decimals, so half of the last place is the largest rounding error
        // to expect.
        EXPECT_NEAR(x, m.atom_x[row], 0.0005) << row;
        EXPECT_NEAR(y, m.atom_y[row], 0.0005) << row;
        EXPECT_NEAR(z, m.atom_z[row], 0.0005) << row;
    }
}

TEST_F(ModelWriter, Hybrid36SerialsReadBackByGemmi) {
    if (!gemmi_or_skip()) GTEST_SKIP() << "gemmi not installed for /usr/bin/python3";
    strands.strand_count = 1;
    // Twenty atoms share a residue number, so the highest is 1 + 100002 / 20 = 5001 and only the
    // serial outgrows its field.
    for (int i = 1; i <= 100002; ++i) add(" C1'", "ADE ", 1 + i / 20, float(i % 100), 0, 0);
    write(1);
    const auto got = gemmi_atom_lines(dir, "model.pdb");
    ASSERT_EQ(got.size(), 100002u);
    // The last serial is written as A0002. Getting 100002 back shows that gemmi decodes the field
    // to the same row number.
    EXPECT_EQ(got.back().substr(0, got.back().find(' ')), "100002");
}

}  // namespace
