// The gap search of the tract gap filling: the sugar of a gap base k together with its link to
// base k+1, in one pass, from a list of predecessor links of the base before.
//
// For every predecessor the link that reaches base k's C4' and O4' is built once; then every
// sugar grid point of base k is tested for its ring (C1' and C4' windows, ring closure), every
// v2 index for its C3' window, and for every (grid point, v2 index) that passes, every library
// entry for the reach of base k+1's C1', the link build and the clash tests. The per-entry work
// is one trial function, so that a source of entries other than the whole library (entries that
// can reach base k+1, in library order) can drive the same trials; after the last entry proposed,
// the rows are left as the trial of the library's last entry leaves them.
//
// The reach test does not depend on the predecessor: the entries that pass it from a (grid
// point, v2 index) are kept at the first visit of that cell in a search attempt, and later
// predecessors run the rest of the trial on those entries alone (the reach cache of
// search/gap_state.h). The first visit itself tests, in library order, only the entries that the
// link reach index (search/link_reach.h) proposes: those whose end atom can come inside both
// windows of the closure test at the attempt's tolerances, every entry that records a closure
// score. The exhaustive search, every entry for every predecessor, stays as the reference; both
// give the same candidates in the same order and leave the same rows and scores. Where the gap
// base, the base after it and the predecessors' base have all their frame atoms, the cells of a
// predecessor run their trials on worker threads (toolkit/parallel.h) and the results are merged
// in cell order; the exhaustive search stays one plain loop.
//
// At a strand's last base there is no link: the sugars themselves are the results.
#pragma once
#include "search/search_state.h"
#include "toolkit/tables.h"

namespace nb::search {

// The gap base of one search and how its results are kept.
struct GapBase {
    int k = 0;
    bool first_gap_base = false;  // the predecessor is the anchor solution
    bool capped = false;          // the candidate list holds at most max_candidates
    bool last_base = false;       // the strand's last base: sugars only
};

// N7N1SW: mode 1 stores candidate j's v2 index and library entry in the two last arguments and
// puts entry j's alternate ones in their place; mode 2 puts the stored values back.
void N7N1SW(CandidateList& c, int mode, int j, int& saved_v2_index, int& saved_library_entry);

// Rows 1-4 := frame and C1' of base b.
void frame_and_c1(Tables& t, SearchState& s, int b);
// Torsions of rows 5 to 12 of solution m of base b: the standard set of a form-1 or form-4 base,
// else chi and v1 by division and v2 to gamma from the solution.
void solution_link_torsions(Tables& t, SearchState& s, int b, int m);
// Rows 1-4 and the torsions of predecessor j of the gap base: the anchor solution at the first
// gap base, else entry j of the predecessor list (a solution of base k-1).
void predecessor_link(Tables& t, SearchState& s, const GapBase& g, int j);

// One attempt of the gap search (candidate_count from 0, every predecessor, every grid point);
// the results are the candidates 1 to candidate_count, or at the last base the sugars of the
// gap filling state. A list past its capacity is fatal.
void search_gap_base(Tables& t, SearchState& s, const GapBase& g);

// The reach test of library entry e from grid point p and v2 index v of the gap base: the link
// end against the C1' of the next base. Sets backbone_closure_score; true when it passes.
bool gap_reach_test(Tables& t, SearchState& s, const GapBase& g, int p, int v, int e);
// The rest of the trial of entry e after a passed reach test, for predecessor j whose sugar closed
// with score `sugar_score`: the link build, the clash tests and the placement.
void gap_link_build(Tables& t, SearchState& s, const GapBase& g, int j, int p, int v, float sugar_score, int e);
// The whole trial of entry e: the reach test, then the build when it passes. True when the reach
// test passed.
bool gap_link_trial(Tables& t, SearchState& s, const GapBase& g, int j, int p, int v, float sugar_score, int e);

}  // namespace nb::search
