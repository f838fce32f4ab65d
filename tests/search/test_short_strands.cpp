// Whole runs whose search has a strand of fewer than two bases: whatever the strand's backbone
// form, no backbone can be assembled for it, so the run ends before its data set is searched, at
// the deck line that gives the strand (its sequence line, or the line naming the structure file
// its strands come from), and leaves no file of the search behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "search/library.h"
#include "support/run_folder.h"
#include "toolkit/fixedcol.h"

namespace {

namespace fs = std::filesystem;
namespace fc = nb::fixedcol;

const std::string block1 = "tst   2   1   1 100   3";
const std::string block2 = " 30 30 0.10 10.0 0.10 10.0  0 1 0 0 0 0";

std::vector<std::string> level_records() {
    return {"level", "   3.38  36.00   0.00   0.00   0.00   0.00 1 0", "   0.00   0.00   0.00   0.00   0.00   0.00",
            "   0.00   0.00   0.00   0.00   0.00   0.00"};
}

// Two strands on two levels given by a level table, the backbone input and one form line per
// strand.
std::vector<std::string> built_deck(const std::string& first, const std::string& second, const std::string& forms1,
                                    const std::string& forms2) {
    std::vector<std::string> d = {"short strand", fc::format(fc::Layout("6I2"), {2, 0, 1, 1, 0, 0}), first, second,
                                  fc::format(fc::Layout("3I4"), {2, 1, 0})};
    const int n1 = static_cast<int>(first.size());
    // Level 1 pairs the first bases of both strands; level 2 holds the other base alone.
    if (n1 == 2) {
        d.push_back(fc::format(fc::Layout("2I3"), {1, 2}));
        d.push_back(fc::format(fc::Layout("2I3"), {3, 0}));
    } else {
        d.push_back(fc::format(fc::Layout("2I3"), {1, 0}));
        d.push_back(fc::format(fc::Layout("2I3"), {2, 3}));
    }
    for (int level = 1; level <= 2; ++level)
        for (const std::string& l : level_records()) d.push_back(l);
    d.push_back(block1);
    d.push_back(block2);
    d.push_back(forms1);
    d.push_back(forms2);
    return d;
}

std::string atom_line(int serial, const char* name, const char* residue, int number, float x, float y) {
    return fc::format(fc::Layout("A6,I5,1X,A4,1X,A3,1X,A1,I4,4X,3F8.3"),
                      {"ATOM", serial, name, residue, "A", number, x, y, 0.0f});
}

// A guanine and a cytosine, each a strand of its own, heavy base atoms only.
std::string two_single_base_strands() {
    std::vector<std::string> f = {"HEADER    SHORT STRANDS"};
    int serial = 0;
    float x = 0.0f;
    for (const char* a : {" N9 ", " C8 ", " N7 ", " C5 ", " C6 ", " O6 ", " N1 ", " C2 ", " N2 ", " N3 ", " C4 "})
        f.push_back(atom_line(++serial, a, " DG", 1, x += 1.1f, 0.0f));
    f.push_back("TER");
    for (const char* a : {" N1 ", " C2 ", " O2 ", " N3 ", " C4 ", " N4 ", " C5 ", " C6 "})
        f.push_back(atom_line(++serial, a, " DC", 2, x += 1.1f, 3.0f));
    f.push_back("TER");
    f.push_back("END");
    return nbtest::text(f);
}

TEST(ShortStrands, AStrandOfOneBaseOfAnyFormIsRefusedAtItsDeckLineBeforeTheSearch) {
    struct Case {
        const char* what;
        std::vector<std::string> deck;
        int strand, line;
    };
    std::vector<Case> cases;
    // The single base of strand 2 (deck line 4) in every backbone form.
    for (const char* form : {"0", "1", "2", "3", "4"})
        cases.push_back({form, built_deck("GC", "G", "00", form), 2, 4});
    cases.push_back({"strand 1 of one base, standard form", built_deck("G", "GC", "1", "11"), 1, 3});
    // A sequence continued on a blank line: the line of its base.
    cases.push_back({"continued sequence", built_deck("GC", "G*\n", "00", "1"), 2, 4});
    // An input structure whose two strands have one base each: the line naming its file.
    cases.push_back({"input structure",
                     {"input structure", fc::format(fc::Layout("6I2"), {0, 1, 0, 1, 0, 0}),
                      fc::format(fc::Layout("A35,I4"), {"short.pdb", 1}), block1, block2, "1", "1"},
                     1,
                     3});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nbtest::TempFolder dir;
        dir.write("data.in", nbtest::text(c.deck));
        dir.write("short.pdb", two_single_base_strands());
        nb::search::LibraryGridSpec spec;
        for (int k = 7; k <= 12; ++k) spec.torsion_step[static_cast<std::size_t>(k)] = 60;
        nb::search::write_library(spec, dir.path(), "tstlib");
        const nbtest::RunResult r = nbtest::run_program(dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "nucbuild: error: strand " + std::to_string(c.strand) +
                             " has fewer than two bases: no backbone can be assembled: data.in:" +
                             std::to_string(c.line) + "\n");
        // Nothing of the search was written: no sugar line, no solution or connection file.
        EXPECT_EQ(r.console.find("sugar solutions:"), std::string::npos) << r.console;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            EXPECT_NE(name.rfind("sol", 0), 0u) << name;
            EXPECT_NE(name.rfind("srtcnnct", 0), 0u) << name;
            EXPECT_EQ(name.find(".pdb") == std::string::npos || name == "short.pdb", true) << name;
        }
        const std::string listing = dir.read("data.add");
        EXPECT_EQ(listing.find("\nStrand 1\n"), std::string::npos);
        EXPECT_NE(listing.find("backbone summary"), std::string::npos);  // the forms were read
    }
}

}  // namespace
