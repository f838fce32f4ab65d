// Repeat tracts while the walk moves along a strand: the open tracts continued by the repeat
// candidates of each step, new tracts opened and extended towards the strand's 5' end, the
// reduction of the last base to one solution per predecessor, and the strand's tract list.
#include "search/library.h"
#include "search/presets.h"
#include "search/solution_files.h"
#include "search/tolerances.h"
#include "search/walk.h"
#include "toolkit/error.h"
#include "toolkit/fixedcol.h"
#include "toolkit/geometry.h"

namespace nb::search {

using fixedcol::Layout;

// A tract number equal to the capacity still passes. One more would land in column 0 of the next
// row, because the two-index tables of RepeatTractTable place their rows end to end with a stride
// of capacity + 1.
void check_tract_number(int t) {
    if (t > tract_capacity) capacity_exceeded("RepeatTractTable tracts", tract_capacity);
}

void check_repeat_candidates(int base, int n) {
    if (n > repeat_candidate_capacity)
        capacity_exceeded("RepeatTractTable repeat candidates of base " + std::to_string(base), repeat_candidate_capacity);
}

// Call this before storing solution n. Entry capacity + 1 of a base shares its cell with entry 0
// of the next base, so an unchecked number would write into another base's row.
void check_solution_number(int base, int n) {
    if (n > solution_capacity)
        capacity_exceeded("SolutionTable solutions of base " + std::to_string(base), solution_capacity);
}

// Tries to lengthen each open tract by base b-1. A tract goes on when an unused repeat candidate
// has the same key as the tract's solution of b-2, and it is closed when none has. The marks left
// in repeat_used tell open_tracts which candidates still need a tract of their own, so this has to
// run first in a step.
void continue_tracts(Walk& k, int b) {
    SearchState& s = k.s;
    RepeatTractTable& rt = s.tracts;
    const CandidateList& cl = s.candidates;
    SolutionTable& st = s.solutions;
    WalkState& w = k.w;
    const int rcc = rt.repeat_candidate_count;
    // The marks are cleared ahead of the early return, since open_tracts reads them even when the
    // strand has no tract yet.
    for (int i = 1; i <= rcc; ++i) rt.repeat_used[static_cast<std::size_t>(i)] = 0;
    const int count = rt.repeat_tract_count[static_cast<std::size_t>(w.strand)];
    if (count <= rt.tracts_before_strand) return;
    // One step past the strand's end, base b-1 is the last base. Its repeat candidates are then
    // numbers in the solution table instead of rows of the candidate list, and only the sugar
    // point is compared.
    const bool extra = b == w.strand_last_base + 1;
    static const Layout middle_line("'Cont.Repeat ',I3,' : ',I3,2X,I4,I3,I8,I6,F7.2,I6,F7.2");
    static const Layout extra_line("'Cont.Repeat ',I3,' : ',I3,2X,I4,11X,I6,F7.2");
    for (int t = 1; t <= count; ++t) {
        const std::size_t tt = static_cast<std::size_t>(t);
        // The loop starts at tract 1 although numbers run on over all strands; tracts of earlier
        // strands drop out here only if their active flag was cleared.
        if (rt.tract_active[tt] == 0) continue;
        if (rcc == 0) {
            rt.tract_active[tt] = 0;
            continue;
        }
        const int m = rt.tract_solution(b - 2, t);
        bool matched = false;
        for (int i = 1; i <= rcc && !matched; ++i) {
            // A candidate continues one tract at most. When two tracts have the same key, the
            // lower-numbered one takes the first matching candidate and the other must find a
            // second.
            if (rt.repeat_used[static_cast<std::size_t>(i)] == 1) continue;
            const int c = rt.repeat_candidates[static_cast<std::size_t>(i)];
            const std::size_t cc = static_cast<std::size_t>(c);
            if (extra) {
                if (st.solution_sugar_point(b - 1, c) != st.solution_sugar_point(b - 2, m)) continue;
            } else if (cl.candidate_sugar_point[cc] != st.solution_sugar_point(b - 2, m) ||
                       cl.candidate_library_entry[cc] != st.solution_library_entry(b - 2, m) ||
                       cl.candidate_v2_index[cc] != st.solution_v2_index(b - 2, m)) {
                continue;
            }
            matched = true;
            rt.repeat_used[static_cast<std::size_t>(i)] = 1;
            rt.tract_solution(b - 1, t) = c;
            rt.repeat_tract_end[tt] = b - 1;
            // Both ends count: a tract that starts at base 4 and now ends at base 6 has length 3.
            const int length = rt.repeat_tract_end[tt] - rt.repeat_tract_start[tt] + 1;
            if (extra)
                k.listing(fixedcol::format(extra_line, {length, t, st.solution_sugar_point(b - 1, c), c,
                                                        st.solution_score(b - 1, c)}));
            else
                k.listing(fixedcol::format(middle_line, {length, t, cl.candidate_sugar_point[cc], cl.candidate_v2_index[cc],
                                                         cl.candidate_library_entry[cc], c, cl.candidate_score[cc], m,
                                                         st.solution_score(b - 2, m)}));
        }
        // A closed tract keeps its end at the last base it reached, which list_tracts uses later
        // for its length.
        if (!matched) rt.tract_active[tt] = 0;
    }
}

namespace {

// The number the extension gives the solution it appends to base k: one past its solutions, or
// for a base of form 3 one past its connection solutions too (those stand behind its own in the
// table and in its file, and the connection rows name them by number).
int next_solution_number(Walk& k, int base) {
    // This only reads the counters. Until the caller stores the number, repeated calls for a base
    // return the same value, and extend_tract relies on that to name a solution before appending
    // it.
    if (k.form(base) == 3) return k.s.bases.known_solution_total[static_cast<std::size_t>(base)] + 1;
    return k.solution_count(base) + 1;
}

// The extension of the new tract t with the key of candidate c, from base b-2 towards the
// strand's first base: each trial tests whether base k's link with the tract key reaches base
// k+1 and closes its sugar with the tract's sugar, and appends the tract's solution of k+1.
void extend_tract(Walk& k, int b, int t, int c) {
    Tables& tb = k.t;
    SearchState& s = k.s;
    ZMatrix& z = tb.zmat;
    RepeatTractTable& rt = s.tracts;
    CandidateList& cl = s.candidates;
    SolutionTable& st = s.solutions;
    SearchTolerances& tol = s.tolerances;
    const TorsionGrid& g = s.grid;
    const int first = k.w.strand_first_base;
    const std::size_t cc = static_cast<std::size_t>(c);
    const int point = cl.candidate_sugar_point[cc];
    const int v2 = cl.candidate_v2_index[cc];
    const int entry = cl.candidate_library_entry[cc];
    static const Layout previous_line("'Previous Repeats: ',I3,2X,I4,I3,I8");
    static const Layout new_data("6X,'New data',16X,'base ',I3,I6,F7.2,I6,F7.2,F7.2");
    // Closure score of the link from base kb+1 to kb+2, measured one pass earlier. It belongs to
    // the solution of kb+1, which is appended only in the current pass.
    float held = 0.0f;
    bool stop = false;
    // With b = 10, first = 5 and no fixed base, pass 8 only measures the link 8 to 9. Pass 7 tests
    // the link 7 to 8 and appends base 8, passes 6 and 5 append bases 7 and 6, and pass 4, which
    // lies before the strand, appends base 5 without a test.
    for (int kb = b - 2; kb >= first - 1 && !stop; --kb) {
        bool success = false;
        if (kb >= first) {
            if (k.fixed(kb)) {
                if (kb == b - 3) break;  // the tract keeps its two bases; nothing is written
            } else {
                k.frame_and_c1(kb);
                GT56TB(z, g, point, g.chi_grid_size, g.v1_grid_size);
                // The v2 index counts from 1 at -180 degrees: with a step of 10, index 1 gives
                // -180 and index 19 gives 0.
                GTLIB7(z, s.library, entry, static_cast<float>((v2 - 1) * g.torsion_step[7]) - 180.0f);
                COORD(z, 5, 7);
                // The frame changes to kb+1 only after row 7 has been built from base kb. GTGLYN
                // must follow the change, because it saves whatever row 3 holds at that moment,
                // here the nitrogen of kb+1.
                k.frame_and_c1(kb + 1);
                GTGLYN(z, s.presets);
                int ok = 0;
                BCKTST(z, tb.atoms, s.presets, tol, k.c1_row(kb + 1), ok);
                // The link from b-2 to b-1 is part of the candidate already, so its pass or fail
                // is ignored and only its score is kept for the solution of b-2.
                if (kb == b - 2) {
                    held = tol.backbone_closure_score;
                    continue;
                }
                if (ok) {
                    // The link test left the frame of kb+1 in the matrix, so the frame of kb is
                    // set again before rows 5 to 12 are built. The second change of frame leaves
                    // rows 7 to 12 where the link of kb put them.
                    k.frame_and_c1(kb);
                    GT56TB(z, g, point, g.chi_grid_size, g.v1_grid_size);
                    GT712T(z, g, cl, st, 0, c);
                    BLANG7(z);
                    COORD(z, 5, 12);
                    k.frame_and_c1(kb + 1);
                    const int n = 1;  // the windows of the base loop
                    C1CHIR(z, n, ok);
                    if (ok) {
                        // Rows 5 and 6 are now rebuilt on the frame of kb+1, while rows 11 and 12
                        // still come from the link of kb. SUGTST thus measures whether the link's
                        // end and the base's own side close into one sugar.
                        COORD(z, 5, 6);
                        C4CHIR(z, n, ok);
                    }
                    if (ok) SUGTST(z, tol, ok);
                    if (ok) C3CHIR(z, n, ok);
                    success = ok == 1;
                }
            }
            if (kb == b - 3) {
                if (success) {
                    // The candidate is linked to the solution about to be appended to b-2 in place
                    // of the predecessor it was found with. The number is the same one computed
                    // again below, as nothing is appended in between.
                    cl.candidate_previous[cc] = next_solution_number(k, b - 2);
                    k.listing(fixedcol::format(previous_line, {t, point, v2, entry}));
                } else {
                    k.listing("No Previous Repeats Found");
                    break;
                }
            } else if (!success) {
                // A failed trial further back still appends the solution of kb+1, whose link
                // onwards was proved one pass earlier. It gets predecessor 0 and no sugar score,
                // and the extension ends after it.
                tol.sugar_closure_score = 0.0f;
                stop = true;
            }
        }

        // The tract's solution of base kb+1.
        const int base = kb + 1;
        // The number is taken and checked before the counter is raised, so the table row, the
        // counter and the tract's entry all name the same solution.
        const int n = next_solution_number(k, base);
        check_solution_number(base, n);
        rt.repeat_tract_start[static_cast<std::size_t>(t)] = base;
        // A form-3 base keeps its solution count; the new solution raises its known total.
        if (k.form(base) == 3) k.s.bases.known_solution_total[static_cast<std::size_t>(base)] = n;
        else k.solution_count(base) = n;
        // For base b-2 this replaces the solution with which open_tracts opened the tract.
        rt.tract_solution(base, t) = n;
        st.solution_sugar_point(base, n) = point;
        st.solution_v2_index(base, n) = v2;
        st.solution_library_entry(base, n) = entry;
        if (kb >= first) {
            // Names a solution of base kb that does not exist yet. The next pass appends it under
            // this number, even when its own trial fails, so the link never stays empty.
            st.solution_previous(base, n) = success ? next_solution_number(k, kb) : 0;
            st.solution_score(base, n) = tol.sugar_closure_score + held;
        } else {
            st.solution_previous(base, n) = 0;
            // The strand's first base has no link before it to test, so it repeats the score of
            // the tract's solution one base further on. The two partial scores are zeroed for the
            // listing and the file.
            st.solution_score(base, n) = st.solution_score(base + 1, rt.tract_solution(base + 1, t));
            tol.sugar_closure_score = 0.0f;
            held = 0.0f;
        }
        k.listing(fixedcol::format(new_data, {base, n, st.solution_score(base, n), st.solution_previous(base, n), held,
                                              tol.sugar_closure_score}));
        SOLFIL(k.s, k.f, 2, 0, 0, 0, tol.sugar_closure_score, tb.cases.data_set_index, base,
               tb.cases.data_set_count);
        // Handed on only after the solution of kb+1 is written: this score is that of the link
        // from kb to kb+1 and counts for the solution of kb.
        held = tol.backbone_closure_score;
    }
}

}  // namespace

// Gives each candidate that continue_tracts left unused a new tract covering bases b-2 and b-1,
// then tries to extend it backwards. The count is held by reference, so every new tract raises the
// strand's total at once.
void open_tracts(Walk& k, int b) {
    SearchState& s = k.s;
    RepeatTractTable& rt = s.tracts;
    CandidateList& cl = s.candidates;
    const SolutionTable& st = s.solutions;
    WalkState& w = k.w;
    BLANG7(k.t.zmat);
    SETERR(s.tolerances);
    static const Layout line("'New Repeat    2 : ',I3,2X,I4,I3,I8,I6,F7.2,I6,F7.2");
    int& count = rt.repeat_tract_count[static_cast<std::size_t>(w.strand)];
    for (int i = 1; i <= rt.repeat_candidate_count; ++i) {
        if (rt.repeat_used[static_cast<std::size_t>(i)] != 0) continue;
        const int t = count + 1;
        check_tract_number(t);
        count = t;
        const std::size_t tt = static_cast<std::size_t>(t);
        rt.repeat_tract_end[tt] = b - 1;
        rt.repeat_tract_start[tt] = b - 2;
        rt.tract_active[tt] = 1;
        const int c = rt.repeat_candidates[static_cast<std::size_t>(i)];
        const std::size_t cc = static_cast<std::size_t>(c);
        // Read before extend_tract runs, which may replace the candidate's predecessor.
        const int m = cl.candidate_previous[cc];
        rt.tract_solution(b - 1, t) = c;
        rt.tract_solution(b - 2, t) = m;
        k.listing(fixedcol::format(line, {t, cl.candidate_sugar_point[cc], cl.candidate_v2_index[cc],
                                          cl.candidate_library_entry[cc], c, cl.candidate_score[cc], m,
                                          st.solution_score(b - 2, m)}));
        // When b-2 is the strand's first base there is nothing before it to extend into, and the
        // tract starts with two bases.
        if (b - 2 != w.strand_first_base) extend_tract(k, b, t, c);
    }
}

// Thins out the solutions of base b-1 to one for each predecessor in b-2. The best score wins,
// unless a solution continues an active tract with an unchanged sugar point; that one wins
// whatever its score. Solutions whose predecessor is outside 1 to np are dropped.
void reduce_last_base(Walk& k, int b) {
    SearchState& s = k.s;
    SolutionTable& st = s.solutions;
    RepeatTractTable& rt = s.tracts;
    WalkState& w = k.w;
    const int last = b - 1;
    const int before = last - 1;
    const int n = k.solution_count(last);
    const int np = k.solution_count(before);
    // Slot 0 means that no solution with this predecessor has been kept yet. The best score needs
    // no clearing, since it is read only after a slot has been given.
    for (int j = 1; j <= np; ++j) {
        w.slot[static_cast<std::size_t>(j)] = 0;
        w.locked[static_cast<std::size_t>(j)] = 0;
    }
    const int tracts = rt.repeat_tract_count[static_cast<std::size_t>(w.strand)];
    int slots = 0;
    for (int kk = 1; kk <= n; ++kk) {
        const int p = st.solution_previous(last, kk);
        if (p < 1 || p > np) continue;
        const std::size_t pp = static_cast<std::size_t>(p);
        // Once a tract's continuation holds the slot, later solutions with the same predecessor
        // cannot replace it.
        if (w.locked[pp]) continue;
        bool taken = false;
        int tract = 0;
        for (int t = 1; t <= tracts && !taken; ++t)
            if (rt.tract_active[static_cast<std::size_t>(t)] != 0 && rt.tract_solution(before, t) == p &&
                st.solution_sugar_point(last, kk) == st.solution_sugar_point(before, p)) {
                taken = true;
                tract = t;
            }
        if (taken) w.locked[pp] = 1;
        // Slots are given in order of first appearance: predecessors 3, 5, 3 get slots 1, 2, 1,
        // and the third solution competes with the first. An equal score keeps the earlier one.
        if (w.slot[pp] == 0) {
            w.slot[pp] = ++slots;
            taken = true;
        } else if (!taken && st.solution_score(last, kk) < w.best_score[pp]) {
            taken = true;
        }
        if (!taken) continue;
        // The table can be compacted in place because a slot number never exceeds kk, so no
        // solution still to be read is overwritten.
        const int to = w.slot[pp];
        const float score = st.solution_score(last, kk);
        st.solution_score(last, to) = score;
        st.solution_sugar_point(last, to) = st.solution_sugar_point(last, kk);
        st.solution_previous(last, to) = p;
        w.best_score[pp] = score;
        // The tract continued to the last base follows its solution to the new number.
        if (tract != 0)
            for (int u = 1; u <= tracts; ++u)
                if (rt.tract_active[static_cast<std::size_t>(u)] != 0 && rt.tract_solution(before, u) == p &&
                    rt.repeat_tract_end[static_cast<std::size_t>(u)] == last && rt.tract_solution(last, u) == kk)
                    rt.tract_solution(last, u) = to;
    }
    // Rows behind the new count keep their old values; only the count says where the valid
    // solutions end.
    k.solution_count(last) = slots;

    const Tables& t = k.t;
    SOLFIL(k.s, k.f, -2, 0, 0, 0, 0.0f, t.cases.data_set_index, last,
           t.cases.data_set_count);
    static const Layout line("'Base',I4,':  Backbone solutions: ',I5,3X,F5.2,1X,F5.1,1X,F5.1");
    const SearchTolerances& tol = s.tolerances;
    k.listing(fixedcol::format(line, {last, slots, tol.backbone_bond_tolerance, tol.backbone_angle_tolerance,
                                      tol.backbone_score_limit}));
    k.listing("");
    static const Layout progress("15X,I12,I12");
    k.console(fixedcol::format(progress, {last, slots}));
}

// Computes the length of each of the strand's tracts, lists the long enough ones and leaves in
// lowest_start_tract the one that starts nearest the strand's first base, or 0 if none is listed.
void list_tracts(Walk& k) {
    RepeatTractTable& rt = k.s.tracts;
    WalkState& w = k.w;
    const int count = rt.repeat_tract_count[static_cast<std::size_t>(w.strand)];
    w.lowest_start_tract = 0;
    if (count <= 0) return;
    static const Layout line("4X,'tract',I3,':',I3,' - ',I3");
    bool listed = false;
    for (int t = rt.tracts_before_strand + 1; t <= count; ++t) {
        const std::size_t tt = static_cast<std::size_t>(t);
        rt.repeat_tract_length[tt] = rt.repeat_tract_end[tt] - rt.repeat_tract_start[tt] + 1;
        // Short tracts get their length stored but are neither listed nor considered for the
        // lowest start.
        if (rt.repeat_tract_length[tt] < k.t.backbone_input.min_repeat_tract_length) continue;
        if (!listed) {
            k.listing("");
            k.listing("Repeat Tracts:");
            listed = true;
        }
        k.listing(fixedcol::format(line, {t, rt.repeat_tract_start[tt], rt.repeat_tract_end[tt]}));
        // The comparison is strict, so of two tracts with the same start the lower number stays.
        if (w.lowest_start_tract == 0 ||
            rt.repeat_tract_start[tt] < rt.repeat_tract_start[static_cast<std::size_t>(w.lowest_start_tract)])
            w.lowest_start_tract = t;
    }
    k.listing("");
}

// Clears the flags of this strand's tracts while their starts, ends and solutions stay. Without it
// the loops of continue_tracts and reduce_last_base, which begin at tract 1, would take them for
// open tracts on a later strand.
void close_open_tracts(Walk& k) {
    RepeatTractTable& rt = k.s.tracts;
    const int count = rt.repeat_tract_count[static_cast<std::size_t>(k.w.strand)];
    for (int t = rt.tracts_before_strand + 1; t <= count; ++t) rt.tract_active[static_cast<std::size_t>(t)] = 0;
}

}  // namespace nb::search
