// Edges of the search walk run end to end: the sugar count at which a base widens its sugar
// search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/walk_run.h"
#include "support/run_folder.h"
#include "toolkit/fixedcol.h"

namespace {

namespace fc = nb::fixedcol;

const std::string tolerances = " 30 30 0.30 30.0 0.30 30.0  0 1 0 0 0 0";

struct SugarRun {
    std::string listed;  // the "Sugar solutions:" line of base 1
    int attempts = 0;    // console lines of base 1's sugar search
};

SugarRun run_with_minimum(int min_sugars) {
    nbtest::TempFolder dir;
    const std::string line1 = fc::format(fc::Layout("A3,5I4"), {"tst", 2, min_sugars, 1, 100, 99});
    dir.write("data.in", nbtest::text(walktest::duplex_deck("GC", "GC", line1, tolerances, {"00", "11"})));
    walktest::coarse_library(dir.path(), 60);
    const nbtest::RunResult r = nbtest::run_program(dir.path());
    EXPECT_EQ(r.err, "");
    SugarRun out;
    for (const std::string& l : dir.lines("data.add"))
        if (l.rfind("Base   1:  Sugar solutions:", 0) == 0) out.listed = l;
    const std::string base1 = " sugar solutions:" + fc::int_field(1, 12);
    for (std::size_t at = r.console.find(base1); at != std::string::npos; at = r.console.find(base1, at + 1))
        ++out.attempts;
    return out;
}

// A base that finds exactly the minimum count keeps its start tolerances; one fewer than the
// minimum widens.
TEST(WalkEdges, ABaseWithExactlyTheMinimumSugarCountIsNotWidened) {
    const SugarRun plain = run_with_minimum(1);
    ASSERT_EQ(plain.attempts, 1);
    ASSERT_EQ(plain.listed.size(), 61u);
    const int found = fc::int_at(plain.listed, 28, 9, nb::Where{"data.add", 0});
    ASSERT_GT(found, 1);
    EXPECT_EQ(plain.listed.substr(36, 8), "    0.30");

    const SugarRun exact = run_with_minimum(found);
    EXPECT_EQ(exact.attempts, 1);
    EXPECT_EQ(exact.listed, plain.listed);

    const SugarRun short_by_one = run_with_minimum(found + 1);
    EXPECT_GE(short_by_one.attempts, 2);
    EXPECT_NE(short_by_one.listed, plain.listed);
}

}  // namespace
