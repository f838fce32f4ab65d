// The walk with its caches (frames kept per base, the rows of each grid point kept through a
// v2 index) against the literal reference that builds every frame and trial in full: every
// output byte, the console and the search tables are the same.
#include <gtest/gtest.h>

#include "search/walk_run.h"

namespace {

using walktest::WalkRun;

struct ReferenceCase {
    const char* what;
    std::vector<std::string> deck;
    int library_step;
    std::string molecule;  // "mol.in", empty for none
    // Solution files of an earlier run that the deck names, by name.
    std::vector<std::pair<std::string, std::string>> files = {};
};

void expect_same_walk(const ReferenceCase& c) {
    WalkRun fast(c.deck, c.library_step), literal(c.deck, c.library_step);
    if (!c.molecule.empty()) {
        fast.dir.write("mol.in", c.molecule);
        literal.dir.write("mol.in", c.molecule);
    }
    for (const auto& [name, text] : c.files) {
        fast.dir.write(name, text);
        literal.dir.write(name, text);
    }
    fast.run(false);
    literal.run(true);
    EXPECT_EQ(fast.end, literal.end) << c.what;
    EXPECT_EQ(fast.console.str(), literal.console.str()) << c.what;
    EXPECT_EQ(fast.outputs(), literal.outputs()) << c.what;
    const auto& a = fast.s.solutions;
    const auto& b = literal.s.solutions;
    for (int base = 1; base <= 8; ++base) {
        ASSERT_EQ(a.solution_count[base], b.solution_count[base]) << c.what << " base " << base;
        for (int k = 1; k <= a.solution_count[base]; ++k) {
            EXPECT_EQ(a.solution_score(base, k), b.solution_score(base, k)) << c.what;
            EXPECT_EQ(a.solution_previous(base, k), b.solution_previous(base, k)) << c.what;
        }
    }
    EXPECT_GT(fast.listing().size(), 20u) << c.what;
    EXPECT_GT(fast.s.walk.reach_passes, 0) << c.what;
}

TEST(WalkReference, CachedFramesAndGridRowsGiveTheLiteralWalk) {
    const std::string line1 = "tst   2   3   5 100  99";
    const std::string line2 = " 30 30 0.10 10.0 0.10 10.0  0 1 0 0 0 0";
    const std::string line2_mol = " 30 30 0.10 10.0 0.10 10.0  0 1 1 0 0 0";
    // An atom near the minor groove of the second step, for the extra-molecule clash tests.
    const std::string molecule = "HETATM    1  O   HOH A   1       4.000   2.000   5.000\n";
    const ReferenceCase cases[] = {
        {"first strand searched", walktest::duplex_deck("GCAT", "ATGC", line1, line2, {"0000", "1111"}), 60, ""},
        {"standard base inside", walktest::duplex_deck("GCAT", "ATGC", line1, line2, {"0010", "4000"}), 60, ""},
        {"extra molecule", walktest::duplex_deck("GCAT", "ATGC", line1, line2_mol, {"0000", "1111"}), 60, molecule},
        {"widened to the widest tolerances",
         walktest::duplex_deck("GC", "GC", "tst   2   19999 100  99", " 30 30 0.50 50.0 0.50 50.0  0 1 0 0 0 0",
                               {"00", "11"}),
         60, ""},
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

}  // namespace
