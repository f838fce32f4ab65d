/*
 * Links the repeat tracts of a strand by searching the bases between them, one tract after
 * another. From the solution at a tract's end the walk goes base by base toward the strand's end;
 * some tracts first get a one-base walk in front of their start. Each visit tries to join through
 * solutions already known, then searches with growing tolerances, commits the links found and
 * tries to join again. The walk's progress lives in s.gap_filling, which the search and join
 * functions also receive through SearchState. A strand has to be prepared before its tracts are
 * walked and closed afterwards.
 */
#include "search/gap_filling.h"

#include <ostream>
#include <string>

#include "search/gap_search.h"
#include "search/solution_edits.h"
#include "search/tolerances.h"
#include "search/tract_joining.h"
#include "toolkit/error.h"
#include "toolkit/fixedcol.h"

namespace nb::search {

namespace {

namespace fc = nb::fixedcol;

constexpr std::size_t at(int k) { return static_cast<std::size_t>(k); }

const fc::Layout initial_layout("'Base',I4,':  Initial Repeat Tract',I3,':',I4,I3,I8");
const fc::Layout previous_layout("11X,'Connected to Previous Solution',I4");
const fc::Layout end_layout("'Base',I4,':  End of Repeat Tract',2X,I3,':',I4,I3,I8");
const fc::Layout known_layout("'Base',I4,':  Known Solutions:',5X,I4");
const fc::Layout added_layout("10X,I5,' connected to next sugar'");
const fc::Layout solutions_layout("'Base',I4,':  Solutions:',I5,F6.2,F6.1,F6.1,F6.2,F6.1,F6.1,F5.1");
const fc::Layout no_connection_layout("'No Connection Between Tracts',F7.2,F7.1,F7.1,F7.2,F7.1,F7.1,F6.1,I4");
const fc::Layout repeat_console_layout("1X,'repeat ',I12");
const fc::Layout visit_console_layout("9X,I12");

// How a visit of a gap base ends.
enum class VisitEnd { next, tract_ended, restart };

// Holds only references, so a new Walk can be made for each tract; whatever has to outlast a visit
// is kept in w, st or the candidate lists.
struct Walk {
    Tables& t;
    SearchState& s;
    RunFiles& f;
    GapFillingState& w;
    RepeatTractTable& tr;
    SolutionTable& st;

    int form(int b) const { return s.bases.base_backbone_form[at(b)]; }
    // For these forms the whole solution list of the base serves as predecessors, and commit adds
    // nothing to it.
    bool lends_all(int b) const { return form(b) == 3 || form(b) == 1 || form(b) == 4; }
    bool standard_form(int b) const { return form(b) == 1 || form(b) == 4; }
    int last_tract() const { return tr.repeat_tract_count[at(w.strand.strand)]; }
    // Tracts shorter than the input minimum are neither walked nor taken as a direct target at the
    // anchor.
    bool counts(int u) const { return tr.repeat_tract_length[at(u)] >= t.backbone_input.min_repeat_tract_length; }

    void line(const fc::Layout& l, std::initializer_list<fc::Value> v) { f.listing.write_line(fc::format(l, v)); }
    void console(const fc::Layout& l, std::initializer_list<fc::Value> v) {
        if (f.console) *f.console << fc::format(l, v) << '\n';
    }

    // In an end walk the base right behind the anchor is the first gap base and the later ones are
    // capped. In an initial walk both flags stay false.
    GapBase gap_base(int k) const {
        GapBase g;
        g.k = k;
        g.first_gap_base = w.walk_case == WalkCase::end && k == w.anchor_base + 1;
        g.capped = !g.first_gap_base && w.walk_case == WalkCase::end;
        g.last_base = k == w.strand.strand_last_base;
        return g;
    }

    void tract_line(const fc::Layout& l, int base, int solution) {
        line(l, {base, w.tract, st.solution_sugar_point(base, solution), st.solution_v2_index(base, solution),
                 st.solution_library_entry(base, solution)});
    }

    void no_connection_line() {
        const SearchTolerances& tol = s.tolerances;
        line(no_connection_layout,
             {tol.sugar_bond_tolerance, tol.sugar_angle_tolerance, tol.sugar_score_limit, tol.backbone_bond_tolerance,
              tol.backbone_angle_tolerance, tol.backbone_score_limit, s.clash_distance, s.chirality_window_factor});
        f.listing.write_line("");
    }

    // A restart passes true so that the indirect mode set before it survives; a fresh walk begins
    // in direct mode. Clearing walk_stop matters because walk_from tests it before each visit.
    void before_walk(bool keep_indirect) {
        if (!keep_indirect) w.indirect_mode = 0;
        w.walk_stop = 0;
        w.known_count = 0;
    }

    // Predecessor entry j := solution m of base b.
    void predecessor_from_solution(int j, int b, int m) {
        CandidateList& c = s.candidates;
        c.alternate_sugar_point[at(j)] = st.solution_sugar_point(b, m);
        c.alternate_v2_index[at(j)] = st.solution_v2_index(b, m);
        c.alternate_library_entry[at(j)] = st.solution_library_entry(b, m);
        c.alternate_previous[at(j)] = st.solution_previous(b, m);
        c.alternate_score[at(j)] = st.solution_score(b, m);
    }

    // Predecessor j is then solution j of base b, so a predecessor number can be used directly as
    // a solution number. commit relies on this for the last base.
    void all_solutions_as_predecessors(int b) {
        w.predecessor_count = st.solution_count[at(b)];
        for (int m = 1; m <= w.predecessor_count; ++m) predecessor_from_solution(m, b, m);
    }

    // The known solutions of base k: those that continue the anchor solution (at the first gap
    // base) or one of the previous known solutions.
    void follow_known(int k, bool first_gap_base) {
        // Later gap bases follow the chain by one link. If solutions 2 and 5 of base k - 1 are
        // known and the solutions of base k point back to 5, 3 and 2, then solutions 1 and 3 of
        // base k become known.
        if (!first_gap_base) {
            w.previous_known_solutions = w.known_solutions;
            w.previous_known_count = w.known_count;
            for (int i = 1; i <= w.previous_known_count; ++i) w.known_mark[at(w.previous_known_solutions[at(i)])] = 1;
        }
        w.known_count = 0;
        for (int m = 1; m <= st.solution_count[at(k)]; ++m) {
            const int previous = st.solution_previous(k, m);
            // A link can hold a value that is no solution number, so its range is tested before it
            // indexes the marks.
            const bool known = first_gap_base ? previous == w.anchor_solution
                                              : previous >= 1 && previous <= solution_capacity && w.known_mark[at(previous)];
            if (known) w.known_solutions[at(++w.known_count)] = m;
        }
        if (!first_gap_base) {
            // Takes back just the marks set above, which leaves known_mark all zero for the next
            // call without clearing the whole table.
            for (int i = 1; i <= w.previous_known_count; ++i) w.known_mark[at(w.previous_known_solutions[at(i)])] = 0;
            // Should the known solutions fail to connect, the search goes on from them: they are
            // put in the candidate columns, from which predecessor_list copies them.
            w.predecessor_count = w.previous_known_count;
            CandidateList& c = s.candidates;
            for (int i = 1; i <= w.predecessor_count; ++i) {
                const int m = w.previous_known_solutions[at(i)];
                c.candidate_sugar_point[at(i)] = st.solution_sugar_point(k - 1, m);
                c.candidate_v2_index[at(i)] = st.solution_v2_index(k - 1, m);
                c.candidate_library_entry[at(i)] = st.solution_library_entry(k - 1, m);
                c.candidate_previous[at(i)] = st.solution_previous(k - 1, m);
                c.candidate_score[at(i)] = st.solution_score(k - 1, m);
            }
        }
    }

    // Fills the alternate columns with the starting points of the search. The first gap base has a
    // single predecessor, the anchor solution, and no column is filled for it here.
    void predecessor_list(const GapBase& g) {
        const int before = g.k - 1;
        if (w.walk_case == WalkCase::initial) {
            all_solutions_as_predecessors(before);
        } else if (g.first_gap_base) {
            w.predecessor_count = 1;
        } else if (lends_all(before)) {
            all_solutions_as_predecessors(before);
        } else {
            // The candidates of the last search are the predecessors of this one. They are moved
            // to the alternate columns because the candidate columns receive the new links, while
            // commit still needs both.
            CandidateList& c = s.candidates;
            for (int j = 1; j <= w.predecessor_count; ++j) {
                c.alternate_sugar_point[at(j)] = c.candidate_sugar_point[at(j)];
                c.alternate_v2_index[at(j)] = c.candidate_v2_index[at(j)];
                c.alternate_library_entry[at(j)] = c.candidate_library_entry[at(j)];
                c.alternate_previous[at(j)] = c.candidate_previous[at(j)];
                c.alternate_score[at(j)] = c.candidate_score[at(j)];
            }
        }
    }

    // With a cap of 1000, the first gap base needs 200 candidates, a later base 1000 and the last
    // base of the strand one. The order of the tests matters: a first gap base that is also the
    // last follows the rule of 200. An initial walk accepts any count.
    bool too_few(const GapBase& g) const {
        const int count = s.candidates.candidate_count;
        const int cap = t.backbone_input.max_candidates;
        if (w.walk_case == WalkCase::initial) return false;
        if (g.first_gap_base) return count < cap / 5;
        if (g.last_base) return count == 0;
        return count < cap;
    }

    // Turns a successful search into solutions and makes its candidates the predecessors of the
    // next base. It runs before join_tracts, so the joins see links that already carry solution
    // numbers.
    void commit(const GapBase& g) {
        CandidateList& c = s.candidates;
        // A recalculation resumes from the tolerances that produced this commit, so they are saved
        // before the joining starts.
        w.saved = GapSearchSave{s.tolerances, w.gap_widening_stage, s.clash_distance};
        const int used = w.predecessor_count;
        // predecessor_count is about to change its meaning to the new candidates; the old count is
        // kept so that a recalculation can search from the same predecessors again.
        w.committed_predecessor_count = used;
        w.predecessor_count = c.candidate_count;
        const int before = g.k - 1;
        const bool add_to_before = !g.first_gap_base && !lends_all(before) && w.walk_case != WalkCase::initial;
        if (add_to_before) {
            // Every predecessor that produced a link becomes a solution of the base before, and
            // the links point at it; each link is renumbered once.
            for (int j = 1; j <= used; ++j) {
                // Maps predecessor numbers to solution numbers. With 40 solutions present and
                // predecessors 1 and 3 flagged, 1 becomes 41, 3 becomes 42 and 2 stays 0. The flag
                // is indexed by predecessor here, not by candidate.
                w.committed_solution[at(j)] = 0;
                if (c.candidate_flag[at(j)] != 1) continue;
                int& count = st.solution_count[at(before)];
                if (count >= solution_capacity)
                    capacity_exceeded("SolutionTable solutions of base " + std::to_string(before), solution_capacity);
                const int n = ++count;
                st.solution_sugar_point(before, n) = c.alternate_sugar_point[at(j)];
                st.solution_v2_index(before, n) = c.alternate_v2_index[at(j)];
                st.solution_library_entry(before, n) = c.alternate_library_entry[at(j)];
                st.solution_score(before, n) = c.alternate_score[at(j)];
                st.solution_previous(before, n) = c.alternate_previous[at(j)];
                edit_solution_file(1, 1, 0, 0, 0.0f, t.cases.data_set_index, before, t.cases.data_set_count, s, f);
                w.committed_solution[at(j)] = n;
            }
            // At the last base the links are taken from last_base_sugars instead, which go through
            // the same map below.
            if (!g.last_base)
                for (int i = 1; i <= c.candidate_count; ++i)
                    c.candidate_previous[at(i)] = w.committed_solution[at(c.candidate_previous[at(i)])];
            line(added_layout, {st.solution_count[at(before)] - w.saved_previous_count});
        }
        if (g.last_base) {
            const int last = g.k;
            // The last base has no link of its own to search, so its sugars become its solutions
            // and replace the earlier list. Each points to the anchor, to a solution just added,
            // or, where the base before lends all its solutions, straight to the predecessor's
            // number.
            for (int i = 1; i <= w.last_base_sugar_count; ++i) {
                const LastBaseSugar& r = w.last_base_sugars[at(i)];
                st.solution_sugar_point(last, i) = r.sugar_point;
                st.solution_score(last, i) = r.score;
                st.solution_previous(last, i) = g.first_gap_base ? w.anchor_solution
                                                : add_to_before    ? w.committed_solution[at(r.predecessor)]
                                                                   : r.predecessor;
            }
            st.solution_count[at(last)] = w.last_base_sugar_count;
        }
        const SearchTolerances& tol = s.tolerances;
        line(solutions_layout, {g.k, c.candidate_count, tol.sugar_bond_tolerance, tol.sugar_angle_tolerance,
                                tol.sugar_score_limit, tol.backbone_bond_tolerance, tol.backbone_angle_tolerance,
                                tol.backbone_score_limit, s.clash_distance});
        // Counts from zero for each commit, because the recalculation asks whether a join has used
        // the solutions of this one.
        w.joins_since_commit = 0;
    }

    // The gap search at base k with its widening, commit, joining and recalculation.
    VisitEnd search_and_join(const GapBase& g) {
        const int floor = t.backbone_input.clash_floor_mode;
        // Each gap base starts again from the narrow tolerances, however far the base before had
        // to widen them.
        SETERR(s.tolerances);
        w.gap_widening_stage = 1;
        s.chirality_window_factor = 1;
        s.clash_distance = clash_distance_start;
        for (;;) {
            search_gap_base(t, s, g);
            int ok = 1;
            if (too_few(g)) {
                // Widens the search by one step and clears ok when no step is left, which gives up
                // the tract. Otherwise the same base is searched again with the same predecessors.
                ADJESB(s.tolerances, ok, w.gap_widening_stage, s.clash_distance, floor);
                if (ok == 0) {
                    no_connection_line();
                    return VisitEnd::tract_ended;
                }
                continue;
            }
            commit(g);
            const JoinEnd end = join_tracts(t, s, f, g.k, JoinSource::candidates);
            if (end != JoinEnd::recalculate) return VisitEnd::next;

            w.recalculation_request = 0;
            // Goes back to the state of the commit, and the ADJESB call below then widens from
            // there.
            s.tolerances = w.saved.tolerances;
            w.gap_widening_stage = w.saved.gap_widening_stage;
            s.clash_distance = w.saved.clash_distance;
            f.listing.write_line("Recalculating Solutions");
            // The solutions the commit added to the base before are dropped, unless a join has
            // linked a new solution of base k to one of them: those stay for every later
            // recalculation too.
            int& before = st.solution_count[at(g.k - 1)];
            // If the base before had 40 solutions and the commit made it 52, an unused commit
            // falls back to 40. Once a join has used one, 52 becomes the new floor and later
            // recalculations return to that.
            if (w.joins_since_commit > 0) w.kept_previous_count = before;
            before = w.kept_previous_count;
            // commit had set this to the number of candidates. The predecessors themselves still
            // stand in the alternate columns.
            w.predecessor_count = w.committed_predecessor_count;
            ADJESB(s.tolerances, ok, w.gap_widening_stage, s.clash_distance, floor);
            if (ok == 0) {
                no_connection_line();
                return VisitEnd::tract_ended;
            }
        }
    }

    VisitEnd visit(int k) {
        console(visit_console_layout, {k});
        const GapBase g = gap_base(k);
        // The anchor lies inside the tract and is not searched. It matters when another counted
        // tract starts at the very next base, so that there is no gap and the two are joined
        // directly; if that fails, the walk starts over.
        if (w.walk_case == WalkCase::end && k == w.anchor_base) {
            bool target = false;
            for (int u = w.tract + 1; u <= last_tract(); ++u)
                if (counts(u) && tr.repeat_tract_start[at(u)] == k + 1) target = true;
            if (target) {
                w.predecessor_count = 1;
                if (join_tracts(t, s, f, k, JoinSource::anchor) == JoinEnd::direct_failed) return VisitEnd::restart;
            }
            return VisitEnd::next;
        }
        // Taken before anything is added, as the baseline for the count in the listing and for
        // dropping solutions in a recalculation.
        w.saved_previous_count = st.solution_count[at(k - 1)];
        w.kept_previous_count = w.saved_previous_count;
        // The known chain is followed while it is unbroken: it starts at the first gap base, and
        // once a base has no known solution the later ones skip this step. Indirect mode skips it
        // altogether.
        if (w.indirect_mode == 0 && (w.known_count > 0 || g.first_gap_base)) {
            follow_known(k, g.first_gap_base);
            if (w.known_count > 0) {
                line(known_layout, {k, w.known_count});
                // Any other result settles this base without a search.
                if (join_tracts(t, s, f, k, JoinSource::known) != JoinEnd::known_not_connected) return VisitEnd::next;
            }
        }
        if (standard_form(k)) {
            // The base's link is fixed: it is not searched, and joins only through known solutions.
            join_tracts(t, s, f, k, JoinSource::none);
            return VisitEnd::next;
        }
        predecessor_list(g);
        return search_and_join(g);
    }

    // Walks the bases from `from` to `to`; false when the tract was given up.
    bool walk_from(int from, int to) {
        // A raised walk_stop ends the walk before the next base and still counts as success,
        // unlike a tract that was given up.
        for (int k = from; k <= to; ++k) {
            if (w.walk_stop == 1) break;
            const VisitEnd end = visit(k);
            if (end == VisitEnd::tract_ended) return false;
            if (end == VisitEnd::restart) {
                before_walk(true);
                // The loop increment brings k back to the anchor, so the whole walk is repeated
                // from there.
                k = w.anchor_base - 1;
            }
        }
        return true;
    }

    void run(int tract) {
        w.tract = tract;
        console(repeat_console_layout, {tract});
        const GapStrand& g = w.strand;
        const int start = tr.repeat_tract_start[at(tract)];
        const int end = tr.repeat_tract_end[at(tract)];
        // Only a tract that starts no later than the end of the tract with the lowest start is
        // searched backward. If that one covers bases 5 to 9, a tract starting at 7 qualifies,
        // while one starting at 12 lies behind a gap that an end walk covers.
        const bool initial = start > g.strand_first_base && start <= tr.repeat_tract_end[at(g.lowest_start_tract)];
        if (initial) {
            w.walk_case = WalkCase::initial;
            w.anchor_base = start;
            w.anchor_solution = tr.tract_solution(start, tract);
            tract_line(initial_layout, start, w.anchor_solution);
            // A positive link means that the tract's first base already continues a solution of
            // the base before, so there is nothing to search.
            const int previous = st.solution_previous(start, w.anchor_solution);
            if (previous > 0) {
                line(previous_layout, {previous});
            } else if (start - 1 > g.strand_first_base) {
                // (A tract at the strand's second base has no link before its first base to
                // search from: its initial walk is left out.)
                before_walk(false);
                // Covers the single base in front of the tract. If it fails, the walk from the
                // tract's end is left out too.
                if (!walk_from(start - 1, start - 1)) return;
            }
        }
        w.walk_case = WalkCase::end;
        w.anchor_base = end;
        w.anchor_solution = tr.tract_solution(end, tract);
        // No bases follow the tract, hence no gap to fill.
        if (end == g.strand_last_base) return;
        tract_line(end_layout, end, w.anchor_solution);
        before_walk(false);
        walk_from(end, g.strand_last_base);
    }
};

}  // namespace

// Resets what an earlier pass may have left: bases of form 3 return to their known number of
// solutions, and the connections among this strand's tracts are cleared, column 0 included.
void prepare_strand_gaps(SearchState& s, const GapStrand& strand) {
    GapFillingState& w = s.gap_filling;
    w.strand = strand;
    for (int b = strand.strand_first_base; b <= strand.strand_last_base; ++b) {
        w.repcon_position[at(b)] = 0;
        if (s.bases.base_backbone_form[at(b)] == 3) s.solutions.solution_count[at(b)] = s.bases.known_solution_total[at(b)];
    }
    RepeatTractTable& tr = s.tracts;
    const int last = tr.repeat_tract_count[at(strand.strand)];
    for (int t = tr.tracts_before_strand + 1; t <= last; ++t) {
        for (int u = tr.tracts_before_strand + 1; u <= last; ++u) tr.tract_connection(t, u) = 0;
        tr.tract_connection(t, 0) = 0;
    }
}

void walk_tract(Tables& t, SearchState& s, RunFiles& f, int tract) {
    Walk walk{t, s, f, s.gap_filling, s.tracts, s.solutions};
    walk.run(tract);
}

// Moves tracts_before_strand up to this strand's last tract, which is where the next strand
// begins. With 3 tracts before and a running count of 7, tracts 4 to 7 are made inactive and the
// mark becomes 7. It has to follow the walks, which still need the old mark.
void close_strand_tracts(SearchState& s, const GapStrand& strand) {
    RepeatTractTable& tr = s.tracts;
    const int last = tr.repeat_tract_count[at(strand.strand)];
    for (int t = tr.tracts_before_strand + 1; t <= last; ++t) tr.tract_active[at(t)] = 0;
    tr.tracts_before_strand = last;
}

void fill_tract_gaps(Tables& t, SearchState& s, RunFiles& f, const GapStrand& strand) {
    // Tested first because the strand number indexes repeat_tract_count in the calls below.
    if (strand.strand < 1 || strand.strand > searched_strand_capacity)
        capacity_exceeded("RepeatTractTable strands", searched_strand_capacity);
    prepare_strand_gaps(s, strand);
    RepeatTractTable& tr = s.tracts;
    const int last = tr.repeat_tract_count[at(strand.strand)];
    // Tracts are walked in rising number, so a later one finds the solutions and connections that
    // earlier walks left behind.
    for (int tract = tr.tracts_before_strand + 1; tract <= last; ++tract)
        if (tr.repeat_tract_length[at(tract)] >= t.backbone_input.min_repeat_tract_length) walk_tract(t, s, f, tract);
    close_strand_tracts(s, strand);
}

}  // namespace nb::search
