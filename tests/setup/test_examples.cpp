// The bundled examples run, and an independent PDB reader reads their set-up models back: one
// chain "A", residue numbers the sequence positions, the atom count of every base code, no TER.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_folder.h"
#include "toolkit/templates.h"

namespace {

namespace fs = std::filesystem;

struct Example {
    // Also the folder below examples that holds the deck.
    const char* name;
    std::vector<const char*> models;
    std::string sequence;  // all strands in order
};

class Examples : public ::testing::TestWithParam<Example> {};

// Returns one line per residue: chain, number, name and atom count. If the pipe can't be opened or
// the script prints nothing, the result is empty and the caller's residue count fails.
std::string reread_with_gemmi(const fs::path& model) {
    const std::string script =
        "import sys, gemmi\n"
        "s = gemmi.read_structure(sys.argv[1])\n"
        "for ch in s[0]:\n"
        "    for r in ch:\n"
        "        print(ch.name, r.seqid.num, r.name, len(r))\n";
    const fs::path py = model.parent_path() / "reread.py";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before Python starts.
    std::ofstream(py) << script;
    const std::string cmd = "/usr/bin/python3 " + py.string() + " " + model.string();
    std::FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return {};
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
    return out;
}

TEST_P(Examples, ModelsReadBack) {
    const Example& ex = GetParam();
    nbtest::TempFolder folder;
    fs::copy_file(fs::path(NB_SOURCE_DIR) / "examples" / ex.name / "data.in", folder.path() / "data.in");
    auto r = nbtest::run_program(folder.path());
    // Comes before the look for gemmi, so a failed run is reported even where the models can't be
    // read back.
    ASSERT_EQ(r.status, 0) << r.err;
    if (!nbtest::have_gemmi()) {
        // Under CI a missing reader is a failure, since a skip there would hide that the models
        // went unchecked.
        if (nbtest::in_ci()) FAIL() << "gemmi is needed to read the models back";
        GTEST_SKIP() << "gemmi not available: models not read back";
    }
    for (const char* model : ex.models) {
        ASSERT_TRUE(folder.exists(model)) << model;
        EXPECT_EQ(folder.read(model).find("TER"), std::string::npos) << model;
        std::istringstream in(reread_with_gemmi(folder.path() / model));
        std::string chain, name;
        int number = 0, atoms = 0, position = 0, total = 0, expected_total = 0;
        while (in >> chain >> number >> name >> atoms) {
            ++position;
            // Stops at a surplus residue before the sequence is indexed past its end.
            ASSERT_LE(position, static_cast<int>(ex.sequence.size()));
            const nb::BaseCode* code = nb::find_base_code(ex.sequence[static_cast<std::size_t>(position - 1)]);
            ASSERT_NE(code, nullptr);
            EXPECT_EQ(chain, "A");
            EXPECT_EQ(number, position);
            // The reader gives the name without padding, while the template's name ends in a
            // blank.
            EXPECT_EQ(name + " ", code->residue_name);
            EXPECT_EQ(atoms, code->atoms_with_hydrogens) << "residue " << position;
            total += atoms;
        }
        for (char c : ex.sequence) expected_total += nb::find_base_code(c)->atoms_with_hydrogens;
        // The loop compares just the residues that were read; this count catches a model that ends
        // early or came back empty.
        EXPECT_EQ(position, static_cast<int>(ex.sequence.size())) << model;
        EXPECT_EQ(total, expected_total) << model;
    }
}

// The sequence must list the strands in deck order, since residue numbers run on from one strand
// to the next within chain "A". The series names one model for each of its three data sets.
INSTANTIATE_TEST_SUITE_P(
    Bundled, Examples,
    ::testing::Values(Example{"duplex", {"data.pdb"}, "GCATGACTAGCTAGCTAGTCATGC"},
                      Example{"series", {"data001.pdb", "data002.pdb", "data003.pdb"}, "GACTTCAGCTGAAGTC"},
                      Example{"triplex", {"data.pdb"}, "AGAATTCTTHTT"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
