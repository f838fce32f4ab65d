// The mixed-sequence example with its full conformer library, run end to end: each strand's base
// loop leaves counting repeat tracts with gap bases between them; the gap filling searches the
// gap bases and joins the tracts (an end case in strand 1, an initial case with recalculations in
// strand 2), the joins are recorded in the gap bases' solution files, and the path ranking and
// assembly write complete models of both strands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_folder.h"

namespace {

std::vector<std::string> section(const std::vector<std::string>& lines, const std::string& from, const std::string& to) {
    std::vector<std::string> out;
    bool on = false;
    for (const auto& l : lines) {
        if (l.rfind(from, 0) == 0) on = true;
        else if (on && l.rfind(to, 0) == 0) break;
        if (on) out.push_back(l);
    }
    return out;
}

int count_with(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

TEST(SearchMixedExample, CountingTractsAreJoinedAcrossTheirGapsInBothStrandsAndBothModelsAreComplete) {
    nbtest::TempFolder dir;
    const std::filesystem::path example = std::filesystem::path(NB_SOURCE_DIR) / "examples" / "search_mixed";
    std::ifstream deck(example / "data.in");
    std::stringstream text;
    text << deck.rdbuf();
    dir.write("data.in", text.str());
    const std::string make = std::string("cd '") + dir.path().string() +
                             "' && '" NB_BINARY_DIR "/make_library' bdnlib 18 18 18 18 18 20 >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const nbtest::RunResult r = nbtest::run_program(dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> listing = dir.lines("data.add");

    // Strand 1: tracts 1-4 and 6-12; the gap base 5 is searched after the known solutions of
    // base 5 do not reach tract 2, and a new solution of base 5 joins them.
    const std::vector<std::string> one = section(listing, "Repeat Tracts:", "Strand 2");
    EXPECT_EQ(count_with(one, "tract  1:  1 -   4"), 1);
    EXPECT_EQ(count_with(one, "tract  2:  6 -  12"), 1);
    EXPECT_EQ(count_with(one, "RTs 1- 2:  No Connection from Known"), 1);
    EXPECT_EQ(count_with(one, "Base   5:  Solutions:"), 1);
    EXPECT_EQ(count_with(one, "RTs 1- 2:  Connected     "), 1);
    // Strand 2: two tracts start at base 20; the base before is searched in the initial case and
    // recalculated with wider tolerances until tract 4 is joined; the last base is searched after
    // tract 4's end.
    const std::vector<std::string> two = section(listing, "Strand 2", "Strand  1 total");
    EXPECT_EQ(count_with(two, "Initial Repeat Tract"), 2);
    EXPECT_GE(count_with(two, "Recalculating Solutions"), 1);
    EXPECT_EQ(count_with(two, "RTs 4- 4:  Connected     "), 1);
    EXPECT_EQ(count_with(two, "Base  24:  Solutions:"), 1);
    // The joins are the "(repcon)" records of the gap bases' files, partnered with the targets.
    EXPECT_EQ(count_with(dir.lines("solbb005.dat"), "(repcon)"), 1);
    EXPECT_EQ(count_with(dir.lines("solbb019.dat"), "(repcon)"), 1);

    // Both models: 24 residues with their C1', one TER per strand.
    for (const char* name : {"data001.pdb", "data002.pdb"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(dir.exists(name));
        std::set<std::string> residues;
        int ter = 0;
        for (const auto& l : dir.lines(name)) {
            if (l.rfind("ATOM", 0) == 0 && l.substr(12, 4) == " C1'") residues.insert(l.substr(21, 5));
            if (l.rfind("TER", 0) == 0) ++ter;
        }
        EXPECT_EQ(residues.size(), 24u);
        EXPECT_EQ(ter, 2);
    }
}

}  // namespace
