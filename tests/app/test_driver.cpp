#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/run_folder.h"

namespace {

// An 80-column header line with `mark` in column `column` (0: no mark).
std::string header(const std::string& text, int column = 0, char mark = '*') {
    std::string l = text;
    l.resize(80, ' ');
    if (column > 0) l[static_cast<std::size_t>(column - 1)] = mark;
    return l;
}

// A run that ends with the fatal diagnostic: status 1, one line on the error stream, nothing
// on the console.
void expect_one_diagnostic(const nbtest::RunResult& r, const std::string& pattern) {
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.console.empty()) << r.console;
    EXPECT_TRUE(std::regex_match(r.err, std::regex("nucbuild: error: " + pattern + "\n"))) << r.err;
}

// The deck ends right after its run-control record. Whatever stage comes next (one not built
// yet, or the molecule description that finds the deck at its end), the run stops there with
// one diagnostic naming the deck line that was wanted, and the listing keeps what it holds.
const char* const after_run_control = "(stage not built yet: [^\n]+|control deck ends early): data\\.in:";

struct HeaderCase {
    const char* what;
    std::vector<std::string> deck;
    int header_lines;  // lines copied before the run-control echo
};

TEST(Driver, HeaderContinuesOnlyByAStarInColumn76) {
    const std::string run_control = " 2 0 0 0 2 0";
    const HeaderCase cases[] = {
        {"no mark", {header("Title"), run_control}, 1},
        {"column 76", {header("Title", 76), "second line", run_control}, 2},
        {"twice", {header("One", 76), header("Two", 76), "Three", run_control}, 3},
        {"column 75", {header("Title", 75), run_control}, 1},
        {"column 77", {header("Title", 77), run_control}, 1},
        {"other mark in 76", {header("Title", 76, '+'), run_control}, 1},
    };
    for (const auto& c : cases) {
        nbtest::TempFolder dir;
        dir.write("data.in", nbtest::text(c.deck));
        const auto r = nbtest::run_program(dir.path());
        expect_one_diagnostic(r, std::string(after_run_control) + std::to_string(c.header_lines + 2));
        const auto listing = dir.lines("data.add");
        ASSERT_EQ(listing.size(), static_cast<std::size_t>(c.header_lines + 1)) << c.what;
        for (int k = 0; k < c.header_lines; ++k)
            EXPECT_EQ(listing[static_cast<std::size_t>(k)], header(c.deck[static_cast<std::size_t>(k)]))
                << c.what << ": every header line is copied as its full 80 columns";
        EXPECT_EQ(listing.back(), run_control) << c.what;
    }
}

TEST(Driver, LongHeaderLineIsCopiedAs80Columns) {
    nbtest::TempFolder dir;
    const std::string longer = header("Title") + "beyond column 80";
    dir.write("data.in", nbtest::text({longer, " 1 0 0 0 2 0"}));
    nbtest::run_program(dir.path());
    const auto listing = dir.lines("data.add");
    ASSERT_EQ(listing.size(), 2u);
    EXPECT_EQ(listing[0], header("Title"));
}

TEST(Driver, RunControlIsEchoedRightAligned) {
    const std::pair<const char*, const char*> cases[] = {
        {" 2 0 0 1 2 0", " 2 0 0 1 2 0"},
        {"2  0 0 0 2 0", " 2 0 0 0 2 0"},  // a left-aligned digit reads as 2
        {" 1", " 1 0 0 0 0 0"},             // a short line reads as padded with blanks
        {"10 0 0 0 1 1\r", "10 0 0 0 1 1"},
    };
    for (const auto& [line, echo] : cases) {
        nbtest::TempFolder dir;
        dir.write("data.in", nbtest::text({header("Title"), line}));
        const auto r = nbtest::run_program(dir.path());
        expect_one_diagnostic(r, std::string(after_run_control) + "3");
        const auto listing = dir.lines("data.add");
        ASSERT_EQ(listing.size(), 2u) << line;
        EXPECT_EQ(listing[1], echo) << line;
    }
}

TEST(Driver, ExistingListingIsLeftUntouched) {
    nbtest::TempFolder dir;
    dir.write("data.in", nbtest::text({header("Title"), " 2 0 0 0 2 0"}));
    dir.write("data.add", "an earlier listing\n");
    const auto r = nbtest::run_program(dir.path());
    expect_one_diagnostic(r, "output file exists already: data\\.add");
    EXPECT_EQ(dir.read("data.add"), "an earlier listing\n");
}

TEST(Driver, MissingDeckWritesNoListing) {
    nbtest::TempFolder dir;
    const auto r = nbtest::run_program(dir.path());
    expect_one_diagnostic(r, "cannot open input file [^\n]*: data\\.in");
    EXPECT_FALSE(dir.exists("data.add"));
}

TEST(Driver, DeckEndingAfterAContinuedHeaderLine) {
    nbtest::TempFolder dir;
    dir.write("data.in", header("Title", 76) + "\n");
    const auto r = nbtest::run_program(dir.path());
    expect_one_diagnostic(r, "control deck ends early: data\\.in:2");
    EXPECT_EQ(dir.lines("data.add"), std::vector<std::string>{header("Title", 76)});
}

TEST(Driver, DeckEndingBeforeTheRunControlRecord) {
    nbtest::TempFolder dir;
    dir.write("data.in", header("Title") + "\n");
    expect_one_diagnostic(nbtest::run_program(dir.path()), "control deck ends early: data\\.in:2");
}

TEST(Driver, NegativeInputStructureModeIsRejected) {
    nbtest::TempFolder dir;
    dir.write("data.in", nbtest::text({header("Title"), " 2-1 0 0 2 0", "more"}));
    const auto r = nbtest::run_program(dir.path());
    expect_one_diagnostic(r, "input structure mode -1 is negative: data\\.in:2");
    EXPECT_EQ(dir.lines("data.add"), (std::vector<std::string>{header("Title"), " 2-1 0 0 2 0"}));
}

TEST(Driver, UnconvertibleRunControlFieldNamesTheLine) {
    nbtest::TempFolder dir;
    dir.write("data.in", nbtest::text({header("Title"), " 2 0 x 0 2 0"}));
    const auto r = nbtest::run_program(dir.path());
    expect_one_diagnostic(r, "cannot convert field ' x' to an integer: data\\.in:2");
    EXPECT_EQ(dir.lines("data.add"), std::vector<std::string>{header("Title")});
}

TEST(Driver, TooManyStrandsWhenBuilding) {
    nbtest::TempFolder dir;
    dir.write("data.in", nbtest::text({header("Title"), "11 0 0 0 2 0"}));
    expect_one_diagnostic(nbtest::run_program(dir.path()), "capacity exceeded: [^\n]*strands[^\n]*: data\\.in:2");
}

// A duplex of two levels built from sequences ("GC" and "GC", paired antiparallel), one data
// set, no set-up labels, continuous axis; `backbone_mode` as given.
std::string two_level_deck(int backbone_mode) {
    std::vector<std::string> d = {header("Two-level duplex"), " 2 0 1 " + std::to_string(backbone_mode) + " 2 0",
                                  "GC", "GC", "   2   1   0"};
    for (int level = 1; level <= 2; ++level) {
        d.push_back("level " + std::to_string(level));
        d.push_back("   3.38  36.00   0.00   0.00   0.00   0.00 1 0");
        d.push_back("   0.00   0.00   0.00   0.00   0.00   0.00");
        d.push_back("   0.00   0.00   0.00   0.00   0.00   0.00");
    }
    return nbtest::text(d);
}

TEST(Driver, SetupModelOfOneDataSetIsDataPdb) {
    nbtest::TempFolder dir;
    dir.write("data.in", two_level_deck(0));
    const auto r = nbtest::run_program(dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_TRUE(r.console.empty()) << r.console;
    const auto model = dir.lines("data.pdb");
    ASSERT_FALSE(model.empty());
    int last_residue = 0;
    for (const auto& l : model) {
        ASSERT_EQ(l.substr(0, 4), "ATOM") << l;  // no TER, no header, no END
        EXPECT_EQ(l[21], 'A') << l;            // one chain: no " H3T" in a set-up model
        last_residue = std::stoi(l.substr(22, 4));
    }
    EXPECT_EQ(last_residue, 4);
    const auto listing = dir.lines("data.add");
    ASSERT_GE(listing.size(), 2u);
    EXPECT_EQ(listing[1], " 2 0 1 0 2 0");
}

TEST(Driver, ExistingSetupModelFileStopsTheRunUntouched) {
    nbtest::TempFolder dir;
    dir.write("data.in", two_level_deck(0));
    dir.write("data.pdb", "an earlier model\n");
    const auto r = nbtest::run_program(dir.path());
    expect_one_diagnostic(r, "output file exists already: data\\.pdb");
    EXPECT_EQ(dir.read("data.pdb"), "an earlier model\n");
    EXPECT_GE(dir.lines("data.add").size(), 4u);  // the listing keeps what was written
}

TEST(Driver, BackboneModeOtherThanZeroAndOneWritesNoModel) {
    nbtest::TempFolder dir;
    dir.write("data.in", two_level_deck(2));
    const auto r = nbtest::run_program(dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(dir.exists("data.pdb"));
    EXPECT_GE(dir.lines("data.add").size(), 4u);
}

TEST(Driver, DataSetCountOfZeroRunsNoDataSet) {
    // The molecule and the level records (one schedule flag line per level, none flagged) are
    // read; no data set runs, so no data-set line, no model; the run ends regularly.
    nbtest::TempFolder dir;
    dir.write("data.in", nbtest::text({header("No data set"), " 2 0 1 0 2 0", "GC", "GC", "   2   0   0", "", ""}));
    const auto r = nbtest::run_program(dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_TRUE(r.console.empty()) << r.console;
    EXPECT_FALSE(dir.exists("data.pdb"));
    const auto listing = dir.lines("data.add");
    ASSERT_GE(listing.size(), 2u);
    EXPECT_EQ(listing[1], " 2 0 1 0 2 0");
    for (const auto& l : listing) EXPECT_EQ(l.find("Data for Structure"), std::string::npos) << l;

    // Without those two flag lines the deck ends early: they are read although no data set runs.
    nbtest::TempFolder short_deck;
    short_deck.write("data.in", nbtest::text({header("No data set"), " 2 0 1 0 2 0", "GC", "GC", "   2   0   0"}));
    expect_one_diagnostic(nbtest::run_program(short_deck.path()), "control deck ends early: data\\.in:6");
}

TEST(Driver, DeckThatGoesOnToTheBackboneStagesEndsWithOneDiagnosticAndKeepsTheListing) {
    // The deck stops where the backbone stages would read on: whether the stage is not built
    // yet or finds the deck at its end, one diagnostic, status 1, the set-up listing kept.
    nbtest::TempFolder dir;
    dir.write("data.in", two_level_deck(1));
    const auto r = nbtest::run_program(dir.path());
    expect_one_diagnostic(r, "(stage not built yet: [^\n]+|control deck ends early): data\\.in(:[0-9]+)?");
    const auto listing = dir.lines("data.add");
    ASSERT_GE(listing.size(), 4u);
    EXPECT_EQ(listing[0], header("Two-level duplex"));
    EXPECT_EQ(listing[1], " 2 0 1 1 2 0");
    EXPECT_FALSE(dir.exists("data.pdb"));
}

}  // namespace
