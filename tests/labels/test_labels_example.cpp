// The labels example (examples/labels_scan) on its set-up model: the duplex of the search
// example with two scanned nitroxide labels on thymines of opposite strands, two structures.
// The model files are written as the structure loop writes them (the model, then every extra
// atom so far) and read back by gemmi; the literal and the indexed scan give the same listing
// and the same files byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "labels/label_stages.h"
#include "setup/deck.h"
#include "setup/stages.h"
#include "support/gemmi_model.h"
#include "support/run_folder.h"
#include "toolkit/fixedcol.h"
#include "toolkit/pdb_write.h"

namespace {

using nb::labels::ScanMethod;

std::string example_file(const std::string& name) {
    std::ifstream in(std::string(NB_SOURCE_DIR) + "/examples/labels_scan/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

struct ExampleRun {
    nbtest::TempFolder folder;
    std::unique_ptr<settest::Built> built;
    std::unique_ptr<nb::labels::LabelState> s = std::make_unique<nb::labels::LabelState>();

    // The set-up model of the example, the deck reader after the backbone block; `records`
    // replace the spin-label records when given.
    explicit ExampleRun(ScanMethod method, const std::vector<std::string>& records = {}) {
        folder.write("nitroxide.lib", example_file("nitroxide.lib"));
        std::vector<std::string> deck = split(example_file("data.in"));
        if (!records.empty()) {
            while (deck.back().rfind("nitroxide.lib", 0) == 0) deck.pop_back();
            deck.insert(deck.end(), records.begin(), records.end());
        }
        built = std::make_unique<settest::Built>(folder, deck);
        nb::Tables& t = *built->t;
        nb::setup::place_setup_labels(t, *built->s, built->f);
        built->f.deck.require();
        const std::string block = built->f.deck.require();
        t.backbone_input.label_count =
            records.empty() ? nb::fixedcol::int_at(block, 36, 2, {}) : static_cast<int>(records.size()) / 2;
        s->scan_method = method;
        setup_model = std::make_unique<nb::AtomTable>(t.atoms);
    }
    // Every structure is built anew on the set-up bases; here the set-up model stands in for it.
    std::unique_ptr<nb::AtomTable> setup_model;

    // One structure: the label stage, then the model and every extra atom so far into its file.
    void structure(int k) {
        nb::Tables& t = *built->t;
        t.atoms = *setup_model;
        nb::labels::attach_spin_labels(t, *s, built->f);
        nb::labels::report_distances(t, *s, built->f);
        nb::AtomTable& m = t.atoms;
        const int model = m.atom_count;
        for (int j = 1; j <= t.extra.extra_atom_count; ++j) {
            const int i = ++m.atom_count;
            m.atom_x[i] = t.extra.extra_x[j];
            m.atom_y[i] = t.extra.extra_y[j];
            m.atom_z[i] = t.extra.extra_z[j];
            m.atom_name[i] = t.extra.extra_atom_name[j];
            m.atom_residue_name[i] = t.extra.extra_residue_name[j];
            m.atom_residue_number[i] = t.extra.extra_residue_number[j];
        }
        nb::OutputText out = nb::OutputText::create(folder.path(), "data00" + std::to_string(k) + ".pdb");
        nb::WRTPDB(m, t.strands, 0, out);
        out.close();
        m.atom_count = model;
    }
    std::vector<std::string> listing() {
        built->f.listing.flush();
        return folder.lines("data.add");
    }
};

using nbtest::gemmi_or_skip;

TEST(LabelsExample, TwoScannedLabelsGiveDistancesAndModelFilesGemmiReads) {
    ExampleRun run(ScanMethod::Indexed);
    run.structure(1);
    run.structure(2);
    const std::vector<std::string> l = run.listing();
    const auto heading = std::find(l.begin(), l.end(), "nitroxide - nitroxide distances(A)");
    ASSERT_NE(heading, l.end());
    int pairs = 0;
    for (const auto& line : l)
        if (line.size() >= 49 && line.substr(6, 7) == " (  4) " && line.substr(21, 6) == " ( 16)") {
            ++pairs;
            const double nn = std::stod(line.substr(28, 7)), oo = std::stod(line.substr(35, 7));
            EXPECT_GT(nn, 0.0);  // labels are not tested against each other
            EXPECT_LT(nn, 60.0);
            EXPECT_LT(std::fabs(nn - oo), 2.6);  // N-O bonds of 1.27 A at both ends
        }
    EXPECT_GT(pairs, 0);
    const nb::labels::LabelState& s = *run.s;
    const std::size_t accepted_1 = s.accepted_conformers[1].size(), accepted_2 = s.accepted_conformers[2].size();
    EXPECT_GT(accepted_1, 0u);
    EXPECT_GT(accepted_2, 0u);

    if (!gemmi_or_skip()) GTEST_SKIP() << "gemmi not installed for /usr/bin/python3";
    // Per residue named NOX: its atom count and its N1-O1 distance; and the atom total.
    run.folder.write("nox.py",
                     "import sys, gemmi\n"
                     "st = gemmi.read_structure(sys.argv[1])\n"
                     "n = 0\n"
                     "with open(sys.argv[2], 'w') as out:\n"
                     "    for ch in st[0]:\n"
                     "        for res in ch:\n"
                     "            n += len(res)\n"
                     "            if res.name == 'NOX':\n"
                     "                out.write('%d %.3f\\n' % (len(res), res['N1'][0].pos.dist(res['O1'][0].pos)))\n"
                     "    out.write('atoms %d\\n' % n)\n");
    const std::string cmd = "/usr/bin/python3 '" + (run.folder.path() / "nox.py").string() + "' '" +
                            (run.folder.path() / "data002.pdb").string() + "' '" +
                            (run.folder.path() / "nox.txt").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::vector<std::string> got = run.folder.lines("nox.txt");
    ASSERT_FALSE(got.empty());
    // Both structures' conformers follow the model in the file of structure 2.
    EXPECT_EQ(got.back(), "atoms " + std::to_string(run.built->t->atoms.atom_count + run.built->t->extra.extra_atom_count));
    // Every conformer holds all the atoms of the library (its header's count).
    const int label_atoms = nb::fixedcol::int_at(split(example_file("nitroxide.lib")).front(), 1, 3, {});
    ASSERT_GT(label_atoms, 0);
    EXPECT_EQ(run.built->t->extra.extra_atom_count % label_atoms, 0);
    std::size_t residues = 0;
    for (std::size_t k = 0; k + 1 < got.size(); ++k) {
        std::istringstream in(got[k]);
        int atoms = 0;
        double d = 0;
        in >> atoms >> d;
        // Residue numbers repeat across the chains the writer cycles through, so gemmi may join
        // two conformers under one residue; each holds all the library's atoms all the same.
        EXPECT_EQ(atoms % label_atoms, 0) << got[k];
        residues += static_cast<std::size_t>(atoms / label_atoms);
        EXPECT_NEAR(d, 1.27, 0.002) << got[k];
    }
    EXPECT_EQ(residues * static_cast<std::size_t>(label_atoms), static_cast<std::size_t>(run.built->t->extra.extra_atom_count));
}

TEST(LabelsExample, IndexedScanGivesTheLiteralListingAndFiles) {
    ExampleRun literal(ScanMethod::Literal), indexed(ScanMethod::Indexed);
    for (int k = 1; k <= 2; ++k) {
        literal.structure(k);
        indexed.structure(k);
    }
    EXPECT_EQ(literal.listing(), indexed.listing());
    for (const char* f : {"data001.pdb", "data002.pdb"}) EXPECT_EQ(literal.folder.read(f), indexed.folder.read(f)) << f;
}

// Every fit with all three torsions turned (125 different trials), a mode-2 label, a scale of
// 0 written back, a placed label between the scanned ones.
TEST(LabelsExample, IndexedScanGivesTheLiteralResultsInEveryKindOfFit) {
    const std::vector<std::string> records = {
        "nitroxide.lib          4 2 0.00 -4 -4 -4  180.0   45.0   10.0",
        "nitroxide.lib          8 0 0.00",
        "nitroxide.lib         19 1 0.65  3 -3 -4  170.0    0.0    0.0",
    };
    std::vector<std::string> twice = records;
    twice.insert(twice.end(), records.begin(), records.end());
    ExampleRun literal(ScanMethod::Literal, twice), indexed(ScanMethod::Indexed, twice);
    for (int k = 1; k <= 2; ++k) {
        literal.structure(k);
        indexed.structure(k);
    }
    const std::vector<std::string> l = literal.listing();
    EXPECT_EQ(l, indexed.listing());
    for (const char* f : {"data001.pdb", "data002.pdb"}) EXPECT_EQ(literal.folder.read(f), indexed.folder.read(f)) << f;
    for (const char* kind : {" modified fit", " hydrophobic contact fit", " conformer fit", " clash"})
        EXPECT_GT(std::count_if(l.begin(), l.end(), [&](const std::string& x) { return x.find(kind) != std::string::npos; }), 0)
            << kind;
}

}  // namespace
