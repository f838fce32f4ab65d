// The search records: zero at the start, persistent, cheap where untouched, and without
// overlapping cells.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <unistd.h>

#include "search/search_state.h"

namespace {

using namespace nb::search;

// Checks how the tables of a SearchState are stored: cells not written read zero, resident memory
// grows little for a small search, and no two cells share a place. The memory test compares the
// process's resident size before the state exists with the size after a small search's worth of
// writes. The overlap test writes distinct values first and reads them back in a separate pass, so
// a shared cell shows up as an overwritten value.
long resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

TEST(SearchRecords, ASearchOfAFewBasesCostsLittleResidentMemoryAndUntouchedRowsReadZero) {
    // Taken before the state is made, so that pages touched by its construction count as growth
    // too.
    const long before = resident_bytes();
    auto s = std::make_unique<SearchState>();
    SolutionTable& st = s->solutions;
    for (int b = 1; b <= 24; ++b) {
        for (int k = 1; k <= 300; ++k) {
            st.solution_sugar_point(b, k) = k;
            st.solution_score(b, k) = 0.5f * k;
        }
        st.solution_count[b] = 300;
    }
    for (int c = 1; c <= 2000; ++c) s->candidates.candidate_score[c] = 1.0f;
    for (int e = 1; e <= 1024; ++e) s->library.library_bond[e] = 30;
    const long grown = resident_bytes() - before;
    RecordProperty("resident_growth_kb", std::to_string(grown >> 10));
    // The bound is 64 MB, for 7200 solutions, 2000 candidates and 1024 library entries.
    EXPECT_LT(grown, 64L << 20) << "resident growth " << (grown >> 20) << " MB";
    // The far cells are read after the measurement, since reading them can itself bring in pages.
    EXPECT_EQ(st.solution_sugar_point(999, 20000), 0);
    EXPECT_EQ(st.solution_score(500, 1), 0.0f);
    EXPECT_EQ(st.solution_sugar_point(24, 300), 300);
    EXPECT_EQ(s->candidates.alternate_library_entry[305000], 0);
    EXPECT_EQ(s->tracts.tract_connection(999, 305), 0);
}

TEST(SearchRecords, CellsOfTheTwoDimensionalTablesDoNotOverlap) {
    auto s = std::make_unique<SearchState>();
    SugarList& sl = s->sugars;
    for (int p = 0; p <= sugar_grid_capacity; ++p)
        for (int v = 0; v <= v2_grid_capacity; ++v) {
            sl.sugar_block_first(p, v) = p * 100 + v;
            // The minus sign tells this table's values from those of the first one in every cell
            // but (0, 0).
            sl.sugar_block_last(p, v) = -(p * 100 + v);
            sl.v2_point_list(p, v) = p * 1000 + v;
        }
    for (int p = 0; p <= sugar_grid_capacity; ++p)
        for (int v = 0; v <= v2_grid_capacity; ++v) {
            ASSERT_EQ(sl.sugar_block_first(p, v), p * 100 + v);
            ASSERT_EQ(sl.sugar_block_last(p, v), -(p * 100 + v));
            ASSERT_EQ(sl.v2_point_list(p, v), p * 1000 + v);
        }
    // Corners of the large tables.
    SolutionTable& st = s->solutions;
    // All the corner values are written before the first is read, so a wrong row or column stride
    // would overwrite one of them.
    st.solution_previous(999, 20000) = 7;
    st.solution_previous(999, 19999) = 6;
    st.solution_previous(998, 20000) = 5;
    st.solution_previous(1, 1) = 4;
    EXPECT_EQ(st.solution_previous(999, 20000), 7);
    EXPECT_EQ(st.solution_previous(999, 19999), 6);
    EXPECT_EQ(st.solution_previous(998, 20000), 5);
    EXPECT_EQ(st.solution_previous(1, 1), 4);
    RepeatTractTable& rt = s->tracts;
    rt.tract_solution(999, 305) = 3;
    rt.tract_solution(999, 304) = 2;
    rt.tract_connection(999, 0) = 9;
    rt.tract_connection(998, 305) = 8;
    EXPECT_EQ(rt.tract_solution(999, 305), 3);
    EXPECT_EQ(rt.tract_solution(999, 304), 2);
    EXPECT_EQ(rt.tract_connection(999, 0), 9);
    EXPECT_EQ(rt.tract_connection(998, 305), 8);
    RepconTable& rc = s->repcon;
    rc.repcon_partner(999, 100) = 1;
    rc.repcon_partner(999, 99) = 2;
    EXPECT_EQ(rc.repcon_partner(999, 100), 1);
    // Nothing was written here, so a zero shows that partner and solution have cells of their own.
    EXPECT_EQ(rc.repcon_solution(999, 100), 0);
}

}  // namespace
