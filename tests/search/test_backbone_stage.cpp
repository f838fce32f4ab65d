// The backbone stage of a data set up to the loaded library: the backbone input block, its echo,
// the extra molecule, the form digits with their summary and the library load.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "search/search_state.h"
#include "search/stages.h"
#include "support/run_folder.h"
#include "toolkit/error.h"

namespace {

using namespace nb;
using namespace nb::search;

const std::string line1 = "abc   2   5  10 100   3";
// chi and v1 steps 30; sugar bond 0.10 written without its point; floor 0, forms 2.
const std::string line2_forms2 = " 30 30   10 10.0 0.10 10.0  0 2 0 0 0 0";
const std::string line2_echo = " 30 30 0.10 10.0 0.10 10.0  0 2 0 0 0 0";

struct Stage {
    nbtest::TempFolder dir;
    std::unique_ptr<Tables> tp = std::make_unique<Tables>();
    std::unique_ptr<SearchState> sp = std::make_unique<SearchState>();
    Tables& t = *tp;
    SearchState& s = *sp;
    RunFiles f;
    std::ostringstream console;

    // A deck holding the given lines and a molecule of strands with the given base counts.
    Stage(const std::vector<std::string>& deck, std::vector<int> strands) {
        dir.write("data.in", nbtest::text(deck));
        f.folder = dir.path();
        f.deck = InputText(dir.path(), "data.in");
        f.listing = OutputText::create(dir.path(), "data.add");
        f.console = &console;
        t.run.backbone_mode = 1;
        t.cases.data_set_index = 1;
        t.cases.data_set_count = 1;
        t.strands.strand_count = static_cast<int>(strands.size());
        for (std::size_t k = 0; k < strands.size(); ++k) t.strands.strand_base_count[k + 1] = strands[k];
    }
    void library(const std::string& name = "abclib") {
        LibraryGridSpec spec;
        for (int k = 7; k <= 12; ++k) spec.torsion_step[k] = 90;
        write_library(spec, dir.path(), name);
    }
    // Runs the stage; returns the fatal condition that ended it.
    FatalError run() {
        try {
            run_search(t, s, f);
        } catch (const FatalError& e) {
            return e;
        }
        ADD_FAILURE() << "the stage ended without a diagnostic";
        return FatalError("none");
    }
    std::vector<std::string> listing() {
        f.listing.flush();
        return dir.lines("data.add");
    }
};

bool mentions(const FatalError& e, const std::string& text) { return e.condition().find(text) != std::string::npos; }

TEST(BackboneStage, ReadsAndEchoesTheBlockListsTheFormsLoadsTheLibraryAndStopsBeforeTheSearch) {
    Stage st({line1, line2_forms2}, {3, 2});
    st.library();
    const FatalError end = st.run();
    EXPECT_TRUE(mentions(end, "bases but the model only")) << end.condition();
    const std::vector<std::string> want = {"", "Backbone Input:", line1, line2_echo, "backbone summary", "111",
                                           "backbone summary", "11", ""};
    EXPECT_EQ(st.listing(), want);
    EXPECT_EQ(st.console.str(), " reading backbone library\n");
    const BackboneInput& bi = st.t.backbone_input;
    EXPECT_EQ(bi.library_code, "abc");
    EXPECT_EQ(bi.max_structures, 2);
    EXPECT_EQ(bi.min_repeat_tract_length, 3);
    EXPECT_FLOAT_EQ(bi.sugar_bond_tolerance_start, 0.10f);
    EXPECT_FLOAT_EQ(st.s.tolerances.backbone_angle_tolerance_start, 10.0f);
    EXPECT_EQ(st.t.pdb_mode, 0);
    EXPECT_EQ(st.s.grid.sugar_grid_size, 144);
    EXPECT_EQ(st.s.grid.v2_grid_size, 4);
    EXPECT_EQ(st.s.library.library_entry_count, 1024);
    for (int b = 1; b <= 5; ++b) EXPECT_EQ(st.s.bases.base_backbone_form[b], 1);
}

TEST(BackboneStage, FormDigitsOfALongStrandContinueOnTheNextLineAndEveryStrandStartsANewLine) {
    std::string digits80;
    for (int k = 0; k < 80; ++k) digits80 += char('0' + k % 5);
    Stage st({line1, " 30 30   10 10.0 0.10 10.0  0 1 0 0 0 0", digits80, "12340   this is not read", "4 1"}, {85, 3});
    st.library();
    EXPECT_TRUE(mentions(st.run(), "bases but the model only"));
    const std::vector<std::string> l = st.listing();
    ASSERT_EQ(l.size(), 10u);
    EXPECT_EQ(l[4], "backbone summary");
    EXPECT_EQ(l[5], digits80);
    EXPECT_EQ(l[6], "12340");
    EXPECT_EQ(l[7], "backbone summary");
    EXPECT_EQ(l[8], "401");
    EXPECT_EQ(l[9], "");
    const auto& form = st.s.bases.base_backbone_form;
    EXPECT_EQ(form[5], 4);
    EXPECT_EQ(form[80], 4);
    EXPECT_EQ(form[81], 1);
    EXPECT_EQ(form[85], 0);
    EXPECT_EQ(form[86], 4);
    EXPECT_EQ(form[87], 0);
    EXPECT_EQ(form[88], 1);
}

TEST(BackboneStage, Column27OfTheSecondLineIsNotReadAndEchoedBlank) {
    Stage st({line1, " 30 30   10 10.0 0.10 10.0x 0 2 0 0 0 0"}, {2});
    st.library();
    EXPECT_TRUE(mentions(st.run(), "bases but the model only"));
    const std::vector<std::string> l = st.listing();
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[3], line2_echo);
}

TEST(BackboneStage, ADeckEndingInsideTheFormLinesIsFatalAndLoadsNoLibrary) {
    const std::string forms1 = " 30 30   10 10.0 0.10 10.0  0 1 0 0 0 0";
    struct Case { std::vector<std::string> deck; std::vector<int> strands; int missing_line; };
    const Case cases[] = {
        {{line1, forms1, std::string(80, '1')}, {85}, 4},  // the continuation line of a long strand
        {{line1, forms1, "01"}, {2, 3}, 4},                // the line of the second strand
        {{line1, forms1}, {1}, 3},
    };
    for (const Case& c : cases) {
        Stage st(c.deck, c.strands);
        st.library();
        const FatalError e = st.run();
        EXPECT_TRUE(mentions(e, "control deck ends early")) << e.condition();
        EXPECT_EQ(e.file(), "data.in");
        EXPECT_EQ(e.line(), c.missing_line);
        EXPECT_EQ(st.console.str(), "");
    }
}

TEST(BackboneStage, AFormDigitAbove4IsFatalWithItsLine) {
    Stage st({line1, " 30 30   10 10.0 0.10 10.0  0 1 0 0 0 0", "0105"}, {4});
    const FatalError e = st.run();
    EXPECT_TRUE(mentions(e, "backbone form 5")) << e.condition();
    EXPECT_EQ(e.file(), "data.in");
    EXPECT_EQ(e.line(), 3);
}

TEST(BackboneStage, LaterDataSetsOfTheFirstCaseEchoWithoutReadingAndLaterCasesDoNeither) {
    Stage st({line1, " 30 30   10 10.0 0.10 10.0  0 3 0 0 0 0"}, {2});
    st.library();
    st.s.bases.base_backbone_form[1] = 4;  // forms stay as they are with form input 3
    st.t.cases.case_index = 1;
    st.run();
    st.t.cases.data_set_index = 2;
    st.run();
    EXPECT_EQ(st.f.deck.line_number(), 2);
    std::vector<std::string> l = st.listing();
    ASSERT_EQ(l.size(), 14u);
    EXPECT_EQ(l[7], "");
    EXPECT_EQ(l[8], "Backbone Input:");
    EXPECT_EQ(l[9], line1);
    EXPECT_EQ(l[12], "40");
    st.t.cases.case_index = 2;
    st.t.cases.data_set_index = 1;
    st.run();
    l = st.listing();
    ASSERT_EQ(l.size(), 17u);
    EXPECT_EQ(l[14], "backbone summary");
    EXPECT_EQ(st.console.str(), " reading backbone library\n reading backbone library\n reading backbone library\n");
}

TEST(BackboneStage, CompletionReadsNoFormLibraryOrExtraMoleculeAndNeedsNoSearchValues) {
    Stage st({"xyz   0   0   0   0   0", std::string(27, ' ') + " 0 0 1 0 0 1"}, {2});
    st.t.cases.case_index = 1;
    EXPECT_EQ(run_search(st.t, st.s, st.f), StageEnd::Continue);
    EXPECT_EQ(st.t.pdb_mode, 1);
    const std::vector<std::string> l = st.listing();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[3], "  0  0 0.00  0.0 0.00  0.0  0 0 1 0 0 1");
    EXPECT_EQ(st.console.str(), "");
}

TEST(BackboneStage, TheExtraMoleculeIsReadWhenAskedAndSetUpLabelsAskForItFromTheNextDataSetOn) {
    Stage st({line1, " 30 30   10 10.0 0.10 10.0  0 2 1 0 0 0"}, {2});
    st.library();
    st.dir.write("mol.in", "ATOM      1  C1  MOL A   1       1.000   2.000   3.000\n"
                           "REMARK\n"
                           "HETATM    2  O1  MOL A   1       4.000   5.000   6.000\n");
    st.t.extra.extra_atom_count = 3;
    st.run();
    EXPECT_EQ(st.t.extra.extra_list_end, 5);
    EXPECT_FLOAT_EQ(st.t.extra.extra_z[5], 6.0f);

    Stage labels({line1, line2_forms2}, {2});
    labels.library();
    labels.t.cases.setup_label_count = 1;
    EXPECT_TRUE(mentions(labels.run(), "bases but the model only"));  // no "mol.in" read yet
    EXPECT_EQ(labels.t.backbone_input.molecule_clash, 1);
    labels.t.cases.data_set_index = 2;
    labels.t.cases.setup_label_count = 0;
    const FatalError e = labels.run();
    EXPECT_EQ(e.file(), "mol.in");
    EXPECT_EQ(labels.t.backbone_input.molecule_clash, 1);
}

TEST(BackboneStage, BlocksOutsideTheDesignAreFatalWhenRead) {
    struct Case { std::string line1, line2, condition; int line; };
    const std::string ok2 = line2_forms2;
    const Case cases[] = {
        {line1, "  0 30   10 10.0 0.10 10.0  0 2 0 0 0 0", "grid step 0 of chi", 2},
        {line1, " 30  7   10 10.0 0.10 10.0  0 2 0 0 0 0", "grid step 7 of v1", 2},
        {line1, "  5  5   10 10.0 0.10 10.0  0 2 0 0 0 0", "sugar grid points", 2},
        {line1, " 30 30 0.00 10.0 0.10 10.0  0 2 0 0 0 0", "sugar bond", 2},
        {line1, " 30 30 0.10  0.0 0.10 10.0  0 2 0 0 0 0", "sugar angle", 2},
        {line1, " 30 30 0.10 10.0-0.10 10.0  0 2 0 0 0 0", "backbone bond", 2},
        {line1, " 30 30 0.10 10.0 0.10      0 2 0 0 0 0", "backbone angle", 2},
        {line1, " 30 30 0.10 10.0 0.10 10.0  2 2 0 0 0 0", "clash floor mode 2", 2},
        {line1, " 30 30 0.10 10.0 0.10 10.0  0 2 0 0 0 2", "build mode 2", 2},
        {"abc  -1   5  10 100   3", ok2, "structure count -1", 1},
        {"abc1000   5  10 100   3", ok2, "structure count 1000", 1},
        {"abc   2   5  10   0   3", ok2, "candidate cap 0", 1},
        {"../   2   5  10 100   3", ok2, "does not name a file", 1},
        {line1, " 30 30 0.10 10.0 0.10 10.0  0 2 0 0 x 0", "cannot convert", 2},
    };
    for (const Case& c : cases) {
        Stage st({c.line1, c.line2}, {2});
        st.library();
        const FatalError e = st.run();
        EXPECT_TRUE(mentions(e, c.condition)) << c.condition << " / " << e.condition();
        EXPECT_EQ(e.file(), "data.in") << c.condition;
        EXPECT_EQ(e.line(), c.line) << c.condition;
    }
    Stage early({line1}, {2});
    const FatalError e = early.run();
    EXPECT_TRUE(mentions(e, "control deck ends early")) << e.condition();
    Stage no_library({line1, line2_forms2}, {2});
    const FatalError missing = no_library.run();
    EXPECT_EQ(missing.condition(), "cannot open conformer library \"abclib\" (No such file or directory)");
    EXPECT_EQ(missing.file(), "data.in");
}

TEST(BackboneStage, ARunFromSequencesReachesTheSearchAfterTheSetUp) {
    nbtest::TempFolder dir;
    std::vector<std::string> deck = {"Two-level duplex with a backbone search", " 2 0 1 1 2 0", "GC", "GC", "   2   1   0"};
    for (int level = 1; level <= 2; ++level) {
        deck.push_back("level");
        deck.push_back("   3.38  36.00   0.00   0.00   0.00   0.00 1 0");
        deck.push_back("   0.00   0.00   0.00   0.00   0.00   0.00");
        deck.push_back("   0.00   0.00   0.00   0.00   0.00   0.00");
    }
    for (const char* line : {"bdn   2   5  10 100   3", " 10 10 0.10 10.0 0.10 10.0  0 1 0 0 0 0", "01", "40"})
        deck.push_back(line);
    dir.write("data.in", nbtest::text(deck));
    LibraryGridSpec spec;
    for (int k = 7; k <= 12; ++k) spec.torsion_step[k] = 90;
    write_library(spec, dir.path(), "bdnlib");
    const nbtest::RunResult r = nbtest::run_program(dir.path());
    // The search walks both strands, ranks their paths and builds the structures.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir.exists("srtcnnct.dat"));
    EXPECT_EQ(r.console.rfind(" reading backbone library\n", 0), 0u) << r.console;
    const std::vector<std::string> l = dir.lines("data.add");
    const auto block = std::find(l.begin(), l.end(), "Backbone Input:");
    ASSERT_TRUE(block != l.begin() && l.end() - block >= 8);
    const std::vector<std::string> tail(block - 1, block + 8);
    const std::vector<std::string> want = {"",   "Backbone Input:", "bdn   2   5  10 100   3",
                                           " 10 10 0.10 10.0 0.10 10.0  0 1 0 0 0 0",
                                           "backbone summary", "01", "backbone summary", "40", ""};
    EXPECT_EQ(tail, want);
}

}  // namespace
