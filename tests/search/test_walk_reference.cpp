// The walk with its caches (frames kept per base, the rows of each grid point kept through a
// v2 index, the trials proposed by the link reach index) and the indexed gap search against the
// literal reference that builds every frame and trial in full and tests every library entry of
// every cell in the gap search: every output byte (listing, solution files, connection file,
// models), the console and the solution table are the same. Decks: searched and standard bases,
// an extra molecule, bases read from files, set-up labels with and without "mol.in", and tracts
// joined by the gap filling.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "search/walk_run.h"
#include "toolkit/fixedcol.h"

#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

using walktest::WalkRun;

struct ReferenceCase {
    const char* what;
    std::vector<std::string> deck;
    int library_step;
    std::string molecule;  // "mol.in", empty for none
    // Solution files of an earlier run that the deck names, by name.
    std::vector<std::pair<std::string, std::string>> files = {};
    // The gap filling searches gap bases.
    bool gap_search = false;
    // The run writes models (the walk leaves a path in every strand).
    bool models = true;
};

// The fast walk on the given number of worker threads.
void run_on_threads(WalkRun& run, int threads) {
#ifdef _OPENMP
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    run.run(false);
    omp_set_num_threads(before);
#else
    (void)threads;
    run.run(false);
#endif
}

// `listing`, when given, receives the listing of the fast walk.
void expect_same_walk(const ReferenceCase& c, std::vector<std::string>* listing = nullptr) {
    WalkRun fast(c.deck, c.library_step), literal(c.deck, c.library_step), one(c.deck, c.library_step);
    if (listing != nullptr) *listing = {};
    for (WalkRun* r : {&fast, &literal, &one}) {
        if (!c.molecule.empty()) r->dir.write("mol.in", c.molecule);
        for (const auto& [name, text] : c.files) r->dir.write(name, text);
        r->models = true;
    }
    // The fast walk on several worker threads and on one: the same outputs as the literal walk.
    run_on_threads(fast, 4);
    run_on_threads(one, 1);
    literal.run(true);
    EXPECT_EQ(one.end, literal.end) << c.what;
    EXPECT_EQ(one.console.str(), literal.console.str()) << c.what;
    EXPECT_EQ(one.outputs(), literal.outputs()) << c.what;
    EXPECT_EQ(fast.end, literal.end) << c.what;
    EXPECT_EQ(fast.console.str(), literal.console.str()) << c.what;
    EXPECT_EQ(fast.outputs(), literal.outputs()) << c.what;
    const auto& a = fast.s.solutions;
    const auto& b = literal.s.solutions;
    const int bases = fast.t.residues.residue_count;
    EXPECT_GE(bases, 4) << c.what;
    EXPECT_EQ(fast.s.tolerances.backbone_closure_score, literal.s.tolerances.backbone_closure_score) << c.what;
    EXPECT_EQ(fast.s.tolerances.sugar_closure_score, literal.s.tolerances.sugar_closure_score) << c.what;
    for (int base = 1; base <= bases; ++base) {
        ASSERT_EQ(a.solution_count[base], b.solution_count[base]) << c.what << " base " << base;
        for (int k = 1; k <= a.solution_count[base]; ++k) {
            EXPECT_EQ(a.solution_score(base, k), b.solution_score(base, k)) << c.what;
            EXPECT_EQ(a.solution_previous(base, k), b.solution_previous(base, k)) << c.what;
            EXPECT_EQ(a.solution_sugar_point(base, k), b.solution_sugar_point(base, k)) << c.what;
            EXPECT_EQ(a.solution_v2_index(base, k), b.solution_v2_index(base, k)) << c.what;
            EXPECT_EQ(a.solution_library_entry(base, k), b.solution_library_entry(base, k)) << c.what;
        }
    }
    EXPECT_GT(fast.listing().size(), 20u) << c.what;
    // The structure loop ran on both sides (unless the walk ended early): the models are among the
    // files compared.
    EXPECT_EQ(fast.outputs().count("data001.pdb"), c.models ? 1u : 0u) << c.what;
    // Not a vacuous comparison: the fast walk took its trials from the reach index and the kept
    // rows (fewer end atoms built), and the same trials reached as in the literal walk, which
    // builds every one.
    const nb::search::WalkState& wf = fast.s.walk;
    const nb::search::WalkState& wl = literal.s.walk;
    EXPECT_GT(wf.reach_passes, 0) << c.what;
    EXPECT_EQ(wf.reach_passes, wl.reach_passes) << c.what;
    EXPECT_LT(wf.reach_tests, wl.reach_tests) << c.what;
    // The gap search: the literal side scans every entry of every cell, the fast side proposes
    // from the index at the first scan of a cell.
    const auto& gf = fast.s.gap_filling;
    const auto& gl = literal.s.gap_filling;
    EXPECT_EQ(gl.indexed_cells, 0) << c.what;
    EXPECT_EQ(gf.indexed_cells + gf.full_scan_cells > 0, gl.full_scan_cells > 0) << c.what;
    if (c.gap_search) {
        EXPECT_GT(gf.indexed_cells, 0) << c.what;
        EXPECT_LT(gf.full_scan_cells, gl.full_scan_cells) << c.what;
    }
    if (listing != nullptr) *listing = fast.listing();
}

TEST(WalkReference, CachedFramesAndGridRowsGiveTheLiteralWalk) {
    const std::string line1 = "tst   2   3   5 100  99";
    const std::string line2 = " 30 30 0.10 10.0 0.10 10.0  0 1 0 0 0 0";
    const std::string line2_mol = " 30 30 0.10 10.0 0.10 10.0  0 1 1 0 0 0";
    // An atom near the minor groove of the second step, for the extra-molecule clash tests.
    const std::string molecule = "HETATM    1  O   HOH A   1       4.000   2.000   5.000\n";
    const ReferenceCase cases[] = {
        {"first strand searched", walktest::duplex_deck("GCAT", "ATGC", line1, line2, {"0000", "1111"}), 60, ""},
        {"standard base inside", walktest::duplex_deck("GCAT", "ATGC", line1, line2, {"0010", "4000"}), 60, "", {}, false,
         false},
        {"extra molecule", walktest::duplex_deck("GCAT", "ATGC", line1, line2_mol, {"0000", "1111"}), 60, molecule},
        {"widened to the widest tolerances",
         walktest::duplex_deck("GC", "GC", "tst   2   19999 100  99", " 30 30 0.50 50.0 0.50 50.0  0 1 0 0 0 0",
                               {"00", "11"}),
         60, "", {}, false, false},
    };
    for (const ReferenceCase& c : cases) expect_same_walk(c);
}

TEST(WalkReference, BasesReadFromFilesGiveTheLiteralWalk) {
    // The files of a first run; the second reads base 2 (form 3, with a connection record
    // behind its count) and base 4 (form 2), and a tract opened at base 3 extends into base 2.
    const std::string line1 = "tst   2   3   5 100   3";
    const std::string line2 = " 30 30 0.10 10.0 0.20 20.0  0 1 0 0 0 0";
    WalkRun first(walktest::duplex_deck("GCATG", "CATGC", line1, line2, {"00000", "11111"}), 60);
    first.run();
    ASSERT_EQ(first.end, "no end");
    std::vector<std::string> deck = walktest::duplex_deck("GCATG", "CATGC", line1, line2, {"03020", "11111"});
    deck.push_back("conn2.dat");
    deck.push_back("earlier4.dat");
    const ReferenceCase c{"bases from files", deck, 60, "",
                          {{"conn2.dat", first.dir.read("solbb002.dat") +
                                             "    2  40.00   114  3    7340      2            (intcon)\n"},
                           {"earlier4.dat", first.dir.read("solbb004.dat")}}};
    expect_same_walk(c);
}

TEST(WalkReference, SetUpLabelsGiveTheLiteralWalk) {
    // Two labels: on the named atoms of residue 2 and on the frame of level 3 moved by its
    // placement values. They force the extra-molecule clash tests, which reach the extra atoms up
    // to the end of the extra molecule: without "mol.in" read (first deck) they test no atom, with
    // an "mol.in" without atoms they test the labels alone, then the labels and the molecule.
    const std::string line1 = "tst   2   3   5 100  99";
    const std::string line2 = " 30 30 0.10 10.0 0.10 10.0  0 1 0 0 0 0";
    const std::string line2_mol = " 30 30 0.10 10.0 0.10 10.0  0 1 1 0 0 0";
    const std::vector<std::string> labels = {"nitroxide.lib          2 2", "nitroxide.lib          3 1",
                                             "   1.00  10.00   9.00  -1.50  20.00 -15.00"};
    const std::string water = "HETATM    1  O   HOH A   1       4.000   2.000   5.000\n";
    const auto deck = [&](const std::string& l2) {
        return walktest::with_setup_labels(walktest::duplex_deck("GCAT", "ATGC", line1, l2, {"0000", "1111"}), 4,
                                           labels, 2);
    };
    const std::vector<std::pair<std::string, std::string>> library = {{"nitroxide.lib", walktest::nitroxide_library}};
    const ReferenceCase cases[] = {
        {"set-up labels", deck(line2), 60, "", library},
        {"set-up labels, mol.in without atoms", deck(line2_mol), 60, "REMARK no atoms\n", library},
        {"set-up labels and mol.in", deck(line2_mol), 60, water, library},
    };
    for (const ReferenceCase& c : cases) expect_same_walk(c);

    // The labels are in reach of the backbone: with them as the only extra atoms tested, the
    // walk keeps other solutions than without them.
    WalkRun with(deck(line2_mol), 60);
    WalkRun without(walktest::duplex_deck("GCAT", "ATGC", line1, line2_mol, {"0000", "1111"}), 60);
    with.dir.write("nitroxide.lib", walktest::nitroxide_library);
    with.dir.write("mol.in", "REMARK no atoms\n");
    without.dir.write("mol.in", "REMARK no atoms\n");
    with.run();
    without.run();
    EXPECT_EQ(with.t.extra.extra_atom_count, 20);
    EXPECT_EQ(with.t.extra.extra_list_end, 20);
    EXPECT_NE(with.console.str(), without.console.str());
}

TEST(WalkReference, GapFillingThatJoinsTractsGivesTheLiteralWalkWithTheExhaustiveGapSearch) {
    // Standard bases form two counting tracts in the first strand, with one searched base between
    // them that the gap filling searches and joins them across; in the second deck also the first
    // and the last base are searched (the last base by the gap filling), and the first base links
    // to no path. The literal side tests every library entry of every cell in the gap search.
    const std::string line1 = "tst   2   1   1 100   2";
    const std::string line2 = " 10 10 0.30 30.0 0.30 30.0  0 1 0 0 0 0";
    const std::string line2_mol = " 10 10 0.30 30.0 0.30 30.0  0 1 1 0 0 0";
    const auto deck = [&](const std::string& forms, const std::string& l2) {
        return walktest::duplex_deck("GCATGCA", "TGCATGC", line1, l2, {forms, "1111111"});
    };
    const std::vector<std::string> labels = {"nitroxide.lib          2 2", "nitroxide.lib          5 1",
                                             "   1.00  10.00   9.00  -1.50  20.00 -15.00"};
    const std::string water = "HETATM    1  O   HOH A   1       4.000   2.000   5.000\n";
    const ReferenceCase cases[] = {
        {"gap base 4 joins tracts 1-3 and 5-7", deck("1110111", line2), 60, "", {}, true},
        {"gap filling from base 1 to base 7", deck("0110110", line2), 60, "", {}, true, false},
        {"gap filling with set-up labels and mol.in",
         walktest::with_setup_labels(deck("1110111", line2_mol), 7, labels, 2), 60, water,
         {{"nitroxide.lib", walktest::nitroxide_library}}, true},
    };
    for (const ReferenceCase& c : cases) {
        // The gap filling did search a gap base and join the tracts across it.
        std::vector<std::string> l;
        expect_same_walk(c, &l);
        EXPECT_TRUE(std::find(l.begin(), l.end(), "    tract  1:  1 -   3") != l.end() ||
                    std::find(l.begin(), l.end(), "    tract  1:  2 -   3") != l.end())
            << c.what;
        EXPECT_TRUE(std::any_of(l.begin(), l.end(), [](const std::string& x) {
            return x.rfind("RTs 1- 2:  Connected  ", 0) == 0;
        })) << c.what;
        EXPECT_TRUE(std::any_of(l.begin(), l.end(), [](const std::string& x) {
            return x.rfind("Base   4:  Solutions:", 0) == 0;
        })) << c.what;
    }
}

TEST(WalkReference, ClashDistancesBelowOneAndAHalfGiveTheLiteralWalk) {
    // Floor mode 1: the widening lowers the clash distance to 1.0, where one contact of a trial is
    // tolerated and a second is a clash; every base needs passes on both sides of 1.5.
    const ReferenceCase c{"clash distances down to 1.0",
                          walktest::duplex_deck("GCAT", "ATGC", "tst   2   3  14 100  99",
                                                " 30 30 0.10 10.0 0.10 10.0  1 1 0 0 0 0", {"0000", "1111"}),
                          60, ""};
    std::vector<std::string> l;
    expect_same_walk(c, &l);
    // Bases 1 and 2 took their candidates from passes at 1.4 and at 1.0.
    EXPECT_TRUE(std::find(l.begin(), l.end(), "Base   1:  Backbone solutions:    14    0.10  10.0  20.0  1.4") != l.end());
    EXPECT_TRUE(std::find(l.begin(), l.end(), "Base   2:  Backbone solutions:    15    0.10  10.0  20.0  1.0") != l.end());
}

// The bases of a GCAT/ATGC duplex as an input structure file: base atoms without hydrogens,
// residue names " DG" and so on, chains A and B with their TER records; the atom `renamed` of
// residue `residue` takes the name `to`.
std::string duplex_structure(int residue, const std::string& renamed, const std::string& to) {
    WalkRun built(walktest::duplex_deck("GCAT", "ATGC", "tst   2   3   5 100  99", " 30 30 0.10 10.0 0.10 10.0  0 1 0 0 0 0",
                                        {"1111", "1111"}),
                  60);
    built.run();
    const nb::Tables& t = built.t;
    const nb::fixedcol::Layout atom("A6,I5,1X,A4,1X,A3,1X,A1,I4,4X,3F8.3");
    const std::map<std::string, std::string> names = {{"GUA", " DG"}, {"ADE", " DA"}, {"CYT", " DC"}, {"THY", " DT"}};
    std::string out;
    int serial = 0;
    for (int r = 1; r <= t.residues.residue_count; ++r) {
        for (int i = t.residues.residue_first_atom[r]; i <= t.residues.residue_last_atom[r]; ++i) {
            std::string name = t.atoms.atom_name[i].str();
            if (name[1] == 'H' || name[0] == 'H') continue;
            if (r == residue && name == renamed) name = to;
            const std::string res = names.at(t.atoms.atom_residue_name[i].str().substr(0, 3));
            out += nb::fixedcol::format(atom, {"ATOM  ", ++serial, name, res, r <= 4 ? "A" : "B", r, t.atoms.atom_x[i],
                                               t.atoms.atom_y[i], t.atoms.atom_z[i]}) +
                   "\n";
        }
        if (r == 4 || r == 8) out += "TER\n";
    }
    return out + "END\n";
}

TEST(WalkReference, AnInputBaseWithoutAFrameAtomGivesTheLiteralWalk) {
    // Residue 3 (A) lacks its C8: its frame keeps the row that the frame call before it found, so
    // the link search of base 3 and the sugar search of base 4 on its candidates run their trials
    // one after the other on the walk's own tables.
    const std::vector<std::string> deck = {"Input structure with a backbone search", " 0 1 0 1 0 0",
                                           "duplex.pdb                            1", "tst   2   1  14 100  99",
                                           " 30 30 0.10 10.0 0.10 10.0  1 1 0 0 0 0", "0000", "1111"};
    const std::string pdb = duplex_structure(3, " C8 ", " X8 ");
    ASSERT_NE(pdb.find(" X8   DA A   3"), std::string::npos);
    ReferenceCase c{"input base 3 without C8", deck, 60, "", {{"duplex.pdb", pdb}}, false, false};
    std::vector<std::string> l;
    expect_same_walk(c, &l);
    EXPECT_TRUE(std::any_of(l.begin(), l.end(), [](const std::string& x) {
        return x.rfind("Base   3:  Backbone solutions:    14", 0) == 0;
    }));
    WalkRun check(deck, 60);
    check.dir.write("duplex.pdb", pdb);
    check.run();
    EXPECT_FALSE(nb::search::base_has_frame_atoms(check.t, 3));
    EXPECT_TRUE(nb::search::base_has_frame_atoms(check.t, 2));
}

}  // namespace
