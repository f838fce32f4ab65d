// Runs on input structures: the structure list, one case per file with its listing lines, and
// the tables each case leaves for the data set.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "setup/run_control.h"
#include "setup/setup_state.h"
#include "setup/stages.h"
#include "support/run_folder.h"
#include "toolkit/fixedcol.h"
#include "toolkit/run_files.h"
#include "toolkit/tables.h"

namespace {

std::string atom_line(const std::string& name, const std::string& residue, int number, float x) {
    return nb::fixedcol::format(nb::fixedcol::Layout("A6,I5,1X,A4,1X,A3,1X,A1,I4,4X,3F8.3"),
                                {"ATOM", 1, name, residue, "A", number, x, 1.0f, 2.0f});
}

// A nucleotide without hydrogens: phosphate, sugar, base.
void nucleotide(std::vector<std::string>& f, char code, int number) {
    const std::vector<std::string> bases[] = {
        {" N1 ", " C2 ", " O2 ", " N3 ", " C4 ", " N4 ", " C5 ", " C6 "},
        {" N9 ", " C8 ", " N7 ", " C5 ", " C6 ", " O6 ", " N1 ", " C2 ", " N2 ", " N3 ", " C4 "},
    };
    const std::string residue = code == 'C' ? " DC" : " DG";
    float x = 10.0f * static_cast<float>(number);
    for (const char* a : {" P  ", " OP1", " OP2", " O5'", " C5'", " C4'", " O4'", " C3'", " O3'", " C2'", " C1'"})
        f.push_back(atom_line(a, residue, number, x += 0.6f));
    for (const std::string& a : bases[code == 'C' ? 0 : 1]) f.push_back(atom_line(a, residue, number, x += 0.6f));
}

// A structure file of strands given by their codes, numbered on over the strands.
std::string structure(const std::vector<std::string>& strands) {
    std::vector<std::string> f = {"HEADER    TEST STRUCTURE"};
    int number = 0;
    for (const std::string& s : strands) {
        for (char c : s) nucleotide(f, c, ++number);
        f.push_back("TER");
    }
    f.push_back("END");
    return nbtest::text(f);
}

std::string padded(const std::string& s, std::size_t width) { return s + std::string(width - s.size(), ' '); }

// Header line and run-control record of an input-structure run.
std::vector<std::string> head(int backbone_mode) {
    return {"input structures", nb::fixedcol::format(nb::fixedcol::Layout("6I2"), {0, 1, 0, backbone_mode, 0, 0})};
}

std::string list_record(const std::string& name, int count) {
    return nb::fixedcol::format(nb::fixedcol::Layout("A35,I4"), {name, count});
}

TEST(InputCases, GeneratedNamesRunInOrderWithTheirListingLines) {
    nbtest::TempFolder folder;
    std::vector<std::string> deck = head(2);
    deck.push_back(list_record("first.pdb", -3));
    folder.write("data.in", nbtest::text(deck));
    folder.write("first.pdb", structure({"CG", "CCG"}));
    folder.write("data002.pdb", structure({"G"}));
    folder.write("data003.pdb", structure({"CC"}));
    const nbtest::RunResult run = nbtest::run_program(folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string first = padded("first.pdb", 35), second = padded("data002.pdb", 35),
                      third = padded("data003.pdb", 35);
    const std::vector<std::string> expected = {
        padded("input structures", 80), " 0 1 0 2 0 0",
        "CG", "CCG", first, second, third,   // case 1: the strands' codes, then the names
        second, second, third,               // case 2
        third, second, third,                // case 3
    };
    EXPECT_EQ(folder.lines("data.add"), expected);
    EXPECT_FALSE(folder.exists("data.pdb"));
}

TEST(InputCases, NamedStructures) {
    nbtest::TempFolder folder;
    std::vector<std::string> deck = head(3);
    deck.push_back(list_record("one.pdb", 2));
    deck.push_back("two.pdb");
    folder.write("data.in", nbtest::text(deck));
    std::string codes(80, 'C');
    folder.write("one.pdb", structure({codes}));
    folder.write("two.pdb", structure({"G"}));
    const nbtest::RunResult run = nbtest::run_program(folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = folder.lines("data.add");
    const std::vector<std::string> expected = {
        padded("input structures", 80), " 0 1 0 3 0 0", std::string(75, 'C'), "CCCCC",
        padded("one.pdb", 35), padded("two.pdb", 35), padded("two.pdb", 35), padded("two.pdb", 35)};
    EXPECT_EQ(lines, expected);
}

TEST(InputCases, ACountOfZeroOrOneIsOneCase) {
    for (int count : {0, 1}) {
        SCOPED_TRACE(count);
        nbtest::TempFolder folder;
        std::vector<std::string> deck = head(2);
        deck.push_back(list_record("only.pdb", count));
        deck.push_back("not a name line");
        folder.write("data.in", nbtest::text(deck));
        folder.write("only.pdb", structure({"GC"}));
        const nbtest::RunResult run = nbtest::run_program(folder.path());
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> expected = {padded("input structures", 80), " 0 1 0 2 0 0", "GC",
                                                   padded("only.pdb", 35)};
        EXPECT_EQ(folder.lines("data.add"), expected);
    }
}

TEST(InputCases, DecksThatEndTheRun) {
    struct Case {
        const char* what;
        std::vector<std::string> list;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"a generated structure that is missing", {list_record("first.pdb", -3)},
         "nucbuild: error: cannot open structure file \"data003.pdb\" (No such file or directory): data.in:3\n"},
        {"a name that leaves the working folder", {list_record("../first.pdb", 1)},
         "nucbuild: error: structure file name \"../first.pdb\" does not name a file in the working folder "
         "(holds a path separator): data.in:3\n"},
        {"a deck that ends before the names", {list_record("first.pdb", 3), "data002.pdb"},
         "nucbuild: error: control deck ends early: data.in:5\n"},
        {"more named structures than the list holds", {list_record("first.pdb", 1001)},
         "nucbuild: error: capacity exceeded: input structures named in the deck holds at most 1000: data.in:3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nbtest::TempFolder folder;
        std::vector<std::string> deck = head(2);
        deck.insert(deck.end(), c.list.begin(), c.list.end());
        folder.write("data.in", nbtest::text(deck));
        folder.write("first.pdb", structure({"CG"}));
        folder.write("data002.pdb", structure({"G"}));
        const nbtest::RunResult run = nbtest::run_program(folder.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.error);
    }
}

// The tables of the second case describe its own structure only.
TEST(InputCases, EachCaseDescribesItsOwnStructure) {
    nbtest::TempFolder folder;
    std::vector<std::string> deck = head(2);
    deck.push_back(list_record("first.pdb", -2));
    folder.write("data.in", nbtest::text(deck));
    folder.write("first.pdb", structure({"CG", "CG"}));
    folder.write("data002.pdb", structure({"GCG"}));
    auto t = std::make_unique<nb::Tables>();
    auto s = std::make_unique<nb::setup::SetupState>();
    nb::RunFiles f;
    f.folder = folder.path();
    nb::setup::start_run(*t, f);

    nb::setup::begin_case(*t, *s);
    nb::setup::read_input_structure_case(*t, *s, f);
    EXPECT_EQ(t->cases.case_count, 2);
    EXPECT_EQ(t->strands.strand_count, 2);
    EXPECT_EQ(t->cases.fixed_atom_count, 2 * (12 + 15));
    EXPECT_EQ(t->input_backbone.input_atom_count, 44);

    t->cases.case_index = 2;
    nb::setup::begin_case(*t, *s);
    nb::setup::read_input_structure_case(*t, *s, f);
    const nb::ResidueTable& r = t->residues;
    EXPECT_EQ(t->cases.pdb_file_name, "data002.pdb");
    EXPECT_EQ(t->cases.data_set_count, 1);
    EXPECT_EQ(t->strands.strand_count, 1);
    EXPECT_EQ(t->strands.strand_base_count[1], 3);
    ASSERT_EQ(r.residue_count, 3);
    const int first[] = {1, 16, 28}, last[] = {15, 27, 42};
    for (int p = 1; p <= 3; ++p) {
        EXPECT_EQ(r.residue_first_atom[p], first[p - 1]);
        EXPECT_EQ(r.residue_last_atom[p], last[p - 1]);
        for (int row = first[p - 1]; row <= last[p - 1]; ++row) EXPECT_EQ(t->atoms.atom_residue_number[row], p);
    }
    EXPECT_EQ(t->cases.fixed_atom_count, 42);
    EXPECT_EQ(t->input_backbone.input_atom_count, 33);
    EXPECT_EQ(t->input_backbone.input_residue_number[33], 3);
}

// Every strand of a case is given by the deck line that names the case's structure file: the
// structure list record for the first case and for generated names, its own line for a named one.
TEST(InputCases, TheStrandsOfACaseComeFromTheDeckLineNamingItsFile) {
    struct Case {
        int count;  // of the structure list record
        int line_of_case_2;
    };
    for (const Case& c : {Case{2, 4}, Case{-2, 3}}) {
        SCOPED_TRACE(c.count);
        nbtest::TempFolder folder;
        std::vector<std::string> deck = head(2);
        deck.push_back(list_record("first.pdb", c.count));
        if (c.count > 0) deck.push_back("data002.pdb");
        folder.write("data.in", nbtest::text(deck));
        folder.write("first.pdb", structure({"CG", "CG"}));
        folder.write("data002.pdb", structure({"GCG"}));
        auto t = std::make_unique<nb::Tables>();
        auto s = std::make_unique<nb::setup::SetupState>();
        nb::RunFiles f;
        f.folder = folder.path();
        nb::setup::start_run(*t, f);
        nb::setup::begin_case(*t, *s);
        nb::setup::read_input_structure_case(*t, *s, f);
        EXPECT_EQ(t->strands.strand_deck_line[1], 3);
        EXPECT_EQ(t->strands.strand_deck_line[2], 3);
        t->cases.case_index = 2;
        nb::setup::begin_case(*t, *s);
        nb::setup::read_input_structure_case(*t, *s, f);
        EXPECT_EQ(t->strands.strand_deck_line[1], c.line_of_case_2);
    }
}

// In a mode that completes nothing every base row carries its residue's sequence position; the
// rows of a residue after the last TER record belong to no residue.
TEST(InputCases, BaseRowsCarryTheirSequencePosition) {
    nbtest::TempFolder folder;
    std::vector<std::string> deck = {"input structures",
                                     nb::fixedcol::format(nb::fixedcol::Layout("6I2"), {0, 4, 0, 2, 0, 0}),
                                     list_record("first.pdb", 1)};
    folder.write("data.in", nbtest::text(deck));
    std::vector<std::string> f;
    nucleotide(f, 'C', 1);
    nucleotide(f, 'G', 2);
    f.push_back("TER");
    nucleotide(f, 'C', 3);
    folder.write("first.pdb", nbtest::text(f));
    auto t = std::make_unique<nb::Tables>();
    auto s = std::make_unique<nb::setup::SetupState>();
    nb::RunFiles files;
    files.folder = folder.path();
    nb::setup::start_run(*t, files);
    for (int row = 1; row <= 40; ++row) t->atoms.atom_residue_number[row] = 77;  // an earlier case

    nb::setup::begin_case(*t, *s);
    nb::setup::read_input_structure_case(*t, *s, files);
    EXPECT_EQ(t->run.input_structure_mode, 4);
    ASSERT_EQ(t->residues.residue_count, 2);
    ASSERT_EQ(t->cases.fixed_atom_count, 8 + 11 + 8);
    for (int row = 1; row <= 27; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(t->atoms.atom_residue_number[row], row <= 8 ? 1 : row <= 19 ? 2 : 0);
    }
    EXPECT_EQ(t->input_backbone.input_residue_number[t->input_backbone.input_atom_count], 3);
}

// With no backbone asked for, the first case writes its bases as the set-up model; the second
// finds that file.
TEST(InputCases, SetUpModelOfAnInputStructure) {
    nbtest::TempFolder folder;
    std::vector<std::string> deck = head(0);
    deck.push_back(list_record("first.pdb", -2));
    folder.write("data.in", nbtest::text(deck));
    folder.write("first.pdb", structure({"C", "G"}));
    folder.write("data002.pdb", structure({"G"}));
    const nbtest::RunResult run = nbtest::run_program(folder.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("data.pdb"), std::string::npos) << run.err;
    std::vector<std::string> atoms;
    for (const std::string& l : folder.lines("data.pdb"))
        if (l.starts_with("ATOM")) atoms.push_back(l);
    ASSERT_EQ(atoms.size(), 12u + 15u);
    EXPECT_EQ(atoms[0].substr(12, 14), " N1  CYT A   1");
    EXPECT_EQ(atoms[11].substr(12, 14), " H42 CYT A   1");
    EXPECT_EQ(atoms[12].substr(12, 14), " N9  GUA A   2");
}

}  // namespace
