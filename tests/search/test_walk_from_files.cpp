// Bases whose solutions come from the solution files of an earlier run, through the whole
// program: a first run searches a five-base strand, later runs in fresh folders take chosen bases
// of that strand from its files (backbone forms 2 and 3, under other names). The listing shows
// where each came from, the committed solutions are the earlier run's, the input files keep
// every byte, a tract extended into a file base writes the base's own file, and a file the run
// did not create stops the run before it is changed.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "search/walk_run.h"
#include "support/run_folder.h"
#include "toolkit/fixedcol.h"

namespace {

using namespace nb;
using namespace nb::search;
using walktest::WalkRun;

const std::string line1 = "tst   2   3   5 100   3";
// Backbone start tolerances at which the links of the regular helix reach at once, so that a
// tract opened at base 3 extends to the strand's first base.
const std::string line2 = " 30 30 0.10 10.0 0.20 20.0  0 1 0 0 0 0";

// Strand 1 with the given forms (strand 2 of B form), then the names of the solution files.
std::vector<std::string> deck(const std::string& forms, const std::vector<std::string>& names = {}) {
    std::vector<std::string> d = walktest::duplex_deck("GCATG", "CATGC", line1, line2, {forms, "11111"});
    d.insert(d.end(), names.begin(), names.end());
    return d;
}

// The deck's name in columns 44-73 of the listing line.
std::string from_line(int base, int count, const std::string& name) {
    std::string l = "Base" + fixedcol::int_field(base, 4) + ":  Backbone solutions:" + fixedcol::int_field(count, 6) +
                    "  from " + name;
    l.resize(73, ' ');
    return l;
}

bool has_line(const std::vector<std::string>& l, const std::string& line) {
    for (const std::string& x : l)
        if (x == line) return true;
    return false;
}

// The first run: every base of strand 1 searched.
struct FirstRun {
    WalkRun r{deck("00000"), 60};
    FirstRun() { r.run(); }
    std::string file(int base) const { return r.dir.read("solbb00" + std::to_string(base) + ".dat"); }
};

// The solutions of `base` in two runs; the scores as far as the file holds them (2 decimals).
void expect_same_solutions(const SearchState& a, const SearchState& b, int base, int count) {
    const SolutionTable& x = a.solutions;
    const SolutionTable& y = b.solutions;
    for (int k = 1; k <= count; ++k) {
        SCOPED_TRACE("base " + std::to_string(base) + " solution " + std::to_string(k));
        EXPECT_EQ(fixedcol::real_field(x.solution_score(base, k), 7, 2), fixedcol::real_field(y.solution_score(base, k), 7, 2));
        EXPECT_EQ(x.solution_previous(base, k), y.solution_previous(base, k));
        EXPECT_EQ(x.solution_sugar_point(base, k), y.solution_sugar_point(base, k));
        EXPECT_EQ(x.solution_v2_index(base, k), y.solution_v2_index(base, k));
        EXPECT_EQ(x.solution_library_entry(base, k), y.solution_library_entry(base, k));
    }
}

TEST(WalkFromFiles, BasesTakenFromTheFilesOfAnEarlierRunKeepItsSolutionsAndItsFiles) {
    FirstRun first;
    ASSERT_TRUE(first.r.ends_with("no end")) << first.r.end;
    struct Case {
        const char* what;
        std::string forms;
        std::vector<std::pair<int, std::string>> taken;  // base and the name it is read under
    };
    const Case cases[] = {
        {"a form-2 and a form-3 base in the middle", "00230", {{3, "earlier3.dat"}, {4, "earlier4.dat"}}},
        {"a form-3 first base and a form-2 last base", "30002", {{1, "start.dat"}, {5, "end.dat"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> names;
        for (const auto& [base, name] : c.taken) names.push_back(name);
        WalkRun second(deck(c.forms, names), 60);
        for (const auto& [base, name] : c.taken) second.dir.write(name, first.file(base));
        second.run();
        ASSERT_TRUE(second.ends_with("no end")) << second.end;
        const std::vector<std::string> l = second.listing();
        for (const auto& [base, name] : c.taken) {
            const int n = first.r.s.solutions.solution_count[base];
            ASSERT_EQ(second.s.solutions.solution_count[base], n) << base;
            EXPECT_EQ(second.s.bases.base_from_file[base], 1);
            expect_same_solutions(first.r.s, second.s, base, n);
            EXPECT_TRUE(has_line(l, from_line(base, n, name))) << base;
            // The input keeps every byte; the base gets no file of its own.
            EXPECT_EQ(second.dir.read(name), first.file(base)) << name;
            EXPECT_FALSE(second.dir.exists("solbb00" + std::to_string(base) + ".dat")) << base;
        }
        // The strand is built from the same solutions: the same model.
        EXPECT_EQ(second.dir.read("data001.pdb"), first.r.dir.read("data001.pdb"));
    }
}

TEST(WalkFromFiles, AFileBaseGetsNoLinkSearchAndItsFormThreeTailCountsApart) {
    FirstRun first;
    WalkRun second(deck("00230", {"earlier3.dat", "earlier4.dat"}), 60);
    second.dir.write("earlier3.dat", first.file(3));
    second.dir.write("earlier4.dat", first.file(4));
    second.run();
    const std::vector<std::string> strand = walktest::listing_from(second.listing(), "Base   3:  Sugar solutions:");
    ASSERT_GE(strand.size(), 6u);
    // Form 2: the "from" line and an empty line; form 3: the "from" line, no connection records,
    // an empty line.
    EXPECT_EQ(strand[1], from_line(3, 1, "earlier3.dat"));
    EXPECT_EQ(strand[2], "");
    EXPECT_EQ(strand[3].substr(0, 27), "Base   4:  Sugar solutions:");
    EXPECT_EQ(strand[4], from_line(4, 1, "earlier4.dat"));
    EXPECT_EQ(strand[5], "");
    // Neither base has a pass line or a commit line: the "from" line is its only one.
    for (const std::string base : {"3", "4"}) {
        int lines = 0;
        for (const std::string& x : second.listing())
            if (x.rfind("Base   " + base + ":  Backbone solutions:", 0) == 0) ++lines;
        EXPECT_EQ(lines, 1) << base;
    }
    EXPECT_EQ(second.s.bases.known_solution_total[4], 1);
    // The open tract of bases 1-2 is continued by the records of both file bases and by the
    // last base: the strand lists the tract of the first run.
    EXPECT_EQ(second.s.tracts.repeat_tract_start[1], 1);
    EXPECT_EQ(second.s.tracts.repeat_tract_end[1], 5);
    EXPECT_TRUE(has_line(second.listing(), "    tract  1:  1 -   5"));
    EXPECT_TRUE(has_line(first.r.listing(), "    tract  1:  1 -   5"));
}

// A tract that a searched base opens is extended towards the 5' end into a file base; the run
// writes that base's own file from the file it read, and the new solution of a form-3 base
// stands behind its connection solutions.
TEST(WalkFromFiles, ATractExtendedIntoAFileBaseWritesTheBasesOwnFileAndNumbersBehindItsConnections) {
    FirstRun first;
    const std::string intcon = "    2  40.00   114  3    7340      2            (intcon)";
    const std::string source = first.file(2) + intcon + "\n";
    struct Case {
        int form;
        int appended;       // the number of the tract's solution of base 2
        int solution_count; // of base 2 after the strand
    };
    const Case cases[] = {{2, 2, 2}, {3, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE("form " + std::to_string(c.form));
        WalkRun second(deck(c.form == 2 ? "02020" : "03020", {"conn2.dat", "earlier4.dat"}), 60);
        second.dir.write("conn2.dat", source);
        second.dir.write("earlier4.dat", first.file(4));
        second.run();
        ASSERT_TRUE(second.ends_with("no end")) << second.end;
        const SearchState& s = second.s;
        const int t = 2;  // tract 1 is the one the reading of base 2 opened
        ASSERT_EQ(s.tracts.repeat_tract_start[t], 1);
        EXPECT_EQ(s.tracts.tract_solution(2, t), c.appended);
        EXPECT_EQ(s.solutions.solution_count[2], c.solution_count);
        if (c.form == 3) {
            EXPECT_EQ(s.bases.known_solution_total[2], 3);
            EXPECT_EQ(s.solutions.solution_score(2, 2), 40.0f) << "the connection solution stays";
        }
        // Base 3's link continues the appended solution, base 2's appended one that of base 1.
        EXPECT_EQ(s.solutions.solution_previous(3, 1), c.appended);
        EXPECT_EQ(s.solutions.solution_previous(2, c.appended), 3);
        const std::vector<std::string> l = second.listing();
        const std::vector<std::string> ext = walktest::listing_from(l, "Previous Repeats: ");
        ASSERT_GE(ext.size(), 2u);
        EXPECT_EQ(ext[1].substr(30, 14), "base   2" + fixedcol::int_field(c.appended, 6));

        // The own file: the header with the new count, the lines read (a form-2 file ends at its
        // header's count) padded to 61 columns, the "(repeat)" record.
        std::string record1 = first.file(2).substr(first.file(2).find('\n') + 1);
        record1.pop_back();
        record1.resize(61, ' ');
        std::vector<std::string> want = {"Base   2:  Backbone solutions:" + fixedcol::int_field(c.appended, 6) +
                                             "  connected to next sugar",
                                         record1};
        if (c.form == 3) want.push_back(intcon + "     ");
        want.push_back(fixedcol::int_field(c.appended, 5) + "  34.94   114  3    7340      3       24.24(repeat)");
        EXPECT_EQ(second.dir.read("solbb002.dat"), nbtest::text(want));
        EXPECT_EQ(second.dir.read("conn2.dat"), source) << "the file read keeps every byte";
        EXPECT_EQ(second.dir.read("earlier4.dat"), first.file(4));
    }
}

// A deck may name a file of the run's own pattern: it is read, and the run goes on while no
// change to that base is needed; at the first change the run ends before the file is touched.
TEST(WalkFromFiles, AFileOfTheRunsOwnNameThatTheRunDidNotCreateStopsTheRunAtItsFirstChange) {
    FirstRun first;
    struct Case {
        const char* what;
        std::string forms;
        std::vector<int> named;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"no change needed", "00020", {4}, 0, ""},
        {"the tract extension would add to base 2", "02020", {2, 4}, 1,
         "nucbuild: error: solution file exists that this run did not create: solbb002.dat\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nbtest::TempFolder dir;
        std::vector<std::string> names;
        for (int b : c.named) {
            const std::string name = "solbb00" + std::to_string(b) + ".dat";
            names.push_back(name);
            dir.write(name, first.file(b));
        }
        dir.write("data.in", nbtest::text(deck(c.forms, names)));
        walktest::coarse_library(dir.path(), 60);
        const nbtest::RunResult r = nbtest::run_program(dir.path());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        for (int b : c.named) EXPECT_EQ(dir.read("solbb00" + std::to_string(b) + ".dat"), first.file(b)) << b;
        if (c.status == 1) {
            // The extension got as far as the solution it would append.
            const std::vector<std::string> l = dir.lines("data.add");
            ASSERT_FALSE(l.empty());
            EXPECT_EQ(l.back().substr(0, 44), "      New data                base   2     2");
        }
    }
}

// A form-2 file with a "(repeat)" record: the listing counts it apart, the sugar search of the
// next base leaves it out (the same sugars as without it), and the commit adds it back as a
// solution of the base.
TEST(WalkFromFiles, TheRepeatRecordsOfAFileBaseAreCommittedWithItsOtherRecords) {
    FirstRun first;
    const std::string records = first.file(2).substr(first.file(2).find('\n') + 1);
    const std::string repeat = "    2  34.94   114  3    7340      3       24.24(repeat)";
    const std::string with_repeat =
        "Base   2:  Backbone solutions:     2  connected to next sugar\n" + records + repeat + "\n";
    WalkRun plain(deck("02000", {"rep2.dat"}), 60), repeated(deck("02000", {"rep2.dat"}), 60);
    plain.dir.write("rep2.dat", first.file(2));
    repeated.dir.write("rep2.dat", with_repeat);
    plain.run();
    repeated.run();
    ASSERT_TRUE(repeated.ends_with("no end")) << repeated.end;
    const std::vector<std::string> l = walktest::listing_from(repeated.listing(), from_line(2, 1, "rep2.dat"));
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[1], "           Repeat solutions:       1");
    EXPECT_EQ(l[2], "");
    const std::string sugars3 = "Base   3:  Sugar solutions:";
    EXPECT_EQ(l[3].substr(0, 27), sugars3);
    EXPECT_EQ(l[3], walktest::listing_from(plain.listing(), sugars3).front());
    const SolutionTable& st = repeated.s.solutions;
    EXPECT_EQ(st.solution_previous(2, 2), 3);
    EXPECT_EQ(st.solution_score(2, 2), 34.94f);
    // The tract that base 3 opens extends into base 2 and appends its solution behind both
    // records: the base's own file holds them padded, then the new "(repeat)" record.
    EXPECT_EQ(plain.s.solutions.solution_count[2], 2);
    EXPECT_EQ(st.solution_count[2], 3);
    std::string record1 = records.substr(0, records.size() - 1);
    record1.resize(61, ' ');
    EXPECT_EQ(repeated.dir.read("solbb002.dat"),
              nbtest::text({"Base   2:  Backbone solutions:     3  connected to next sugar", record1, repeat + "     ",
                            "    3  34.94   114  3    7340      3       24.24(repeat)"}));
    EXPECT_EQ(repeated.dir.read("rep2.dat"), with_repeat);
}

}  // namespace
