/*
 * Joins base k to the first base of a repeat tract that starts at k + 1. For each target tract,
 * run either looks the link up, in the repcon table or among the known solutions, or starts a
 * joining search that loosens its tolerances round by round. A join is marked in the tract table,
 * written to the listing and, where the form of the base calls for it, entered in the solution
 * files. What has to outlive the call is kept in the gap-filling state, and the returned value
 * tells the caller how the attempt ended.
 */
#include "search/tract_joining.h"

#include <string>

#include "search/gap_search.h"
#include "search/library.h"
#include "search/presets.h"
#include "search/solution_edits.h"
#include "search/tolerances.h"
#include "toolkit/error.h"
#include "toolkit/fixedcol.h"
#include "toolkit/geometry.h"
#include "toolkit/templates.h"

namespace nb::search {

namespace {

namespace fc = nb::fixedcol;

constexpr std::size_t at(int k) { return static_cast<std::size_t>(k); }

const fc::Layout start_layout("'Base',I4,':  Start of Repeat Tract',I3,':',I4,I3,I8");
const fc::Layout requested_layout("'RTs',I2,'-',I2,':',2X,'No Connection Requested'");
const fc::Layout known_layout("'RTs',I2,'-',I2,':',2X,'Connected (Known)',3X,I5,'(',I3,')',I5,'(',I3,')'");
// Values go in by position. Here and in the known layout a solution number stands before its base
// in brackets: the solution of base k with k, then the target solution with k + 1. The last five
// fields are the bond and angle tolerances, the score limit, the clash distance and the chirality
// factor of the join.
const fc::Layout connected_layout(
    "'RTs',I2,'-',I2,':',2X,'Connected',3X,F7.2,1X,I5,'(',I3,')',I5,'(',I3,')',F6.2,F6.1,F6.1,F5.1,I2");
const fc::Layout direct_layout("'RTs',I2,'-',I2,':',2X,'No Direct Connection'");
const fc::Layout indirect_layout("'RTs',I2,'-',I2,':',2X,'No Indirect Connection'");
const fc::Layout from_known_layout("'RTs',I2,'-',I2,':',2X,'No Connection from Known'");
const fc::Layout known_solutions_layout("'Base',I4,':  Known Solutions:',5X,I4");

// How a join came about: connection is a known link found again, accepted is a candidate stored as
// a new solution of base k, and direct links the target to the anchor solution. bookkeeping
// chooses its file edits by this.
enum class JoinKind { connection, accepted, direct };

// Working state of one join_tracts call. It holds references, so changes to the tables last after
// the call; the struct is filled by position, so the order of its members matters.
struct Join {
    Tables& t;
    SearchState& s;
    RunFiles& f;
    int k;
    JoinSource source;
    GapFillingState& w;
    RepeatTractTable& tr;
    SolutionTable& st;
    int walked;       // the walked tract t
    int last_tract;   // repeat_tract_count of the strand
    int min_length;

    // Shorter tracts are passed over both as targets and in the stop rule.
    bool counts(int u) const { return tr.repeat_tract_length[at(u)] >= min_length; }
    int form(int b) const { return s.bases.base_backbone_form[at(b)]; }
    bool standard_form(int b) const { return form(b) == 1 || form(b) == 4; }

    void line(const fc::Layout& l, std::initializer_list<fc::Value> v) { f.listing.write_line(fc::format(l, v)); }

    // Stops the walk unless a later counted tract starts behind the end of the walked tract but
    // not behind the end of u. With the walked tract ending at 10 and u covering 11 to 15, a tract
    // starting at 13 keeps the walk going and one starting at 16 does not. Each call decides
    // afresh, so the last target handled has the final word.
    void stop_rule(int u) {
        w.walk_stop = 1;
        if (u >= last_tract) return;
        const int walked_end = tr.repeat_tract_end[at(walked)];
        for (int v = u + 1; v <= last_tract; ++v)
            if (counts(v) && tr.repeat_tract_start[at(v)] > walked_end &&
                tr.repeat_tract_start[at(v)] <= tr.repeat_tract_end[at(u)])
                w.walk_stop = 0;
    }

    // The link of base k that joins: the anchor solution's, or candidate j's.
    void gap_base_link(int j) {
        frame_and_c1(t, s, k);
        // With the anchor as source j plays no part, which is why joining_search then makes a
        // single round of its loop.
        if (source == JoinSource::anchor) {
            solution_link_torsions(t, s, w.anchor_base, w.anchor_solution);
        } else {
            GT56TA(t.zmat, s.grid, s.candidates, st, 0, j);
            GT712T(t.zmat, s.grid, s.candidates, st, 0, j);
        }
    }

    // The target's own sugar torsions (chi and v1, and v2 to gamma unless `sugar_only`).
    void target_torsions(int target_base, int target, bool sugar_only) {
        // Forms 1 and 4 take standard torsions and pay no heed to the solution number or to
        // `sugar_only`.
        if (form(target_base) == 1) {
            GTBDNA(t.zmat);
        } else if (form(target_base) == 4) {
            GTADNA(t.zmat);
        } else {
            GT56TA(t.zmat, s.grid, s.candidates, st, target_base, target);
            if (!sugar_only) GT712T(t.zmat, s.grid, s.candidates, st, target_base, target);
        }
    }

    // The joining search for target solution T of base B; the accepted join is new solution
    // `added` of base k (none at a direct join). True when a join was accepted.
    bool joining_search(int B, int T, int& added) {
        ZMatrix& z = t.zmat;
        const BackboneInput& bi = t.backbone_input;
        bool found = false;
        float best = 0.0f;
        int pass = 0;
        s.chirality_window_factor = 1;
        // At most two passes, with chirality factors 1 and 2. Each begins again from the start
        // tolerances, so the second pass does not inherit the wide windows of the first.
        for (;;) {
            s.sugar_widening_stage = 1;
            s.clash_distance = clash_distance_start;
            SETERR(s.tolerances);
            for (;;) {
                frame_and_c1(t, s, B);
                target_torsions(B, T, true);
                // gap_base_link loads the torsions of base k into the same slots, so the target's
                // chi and v2 are kept here and put back for each candidate before the sugar is
                // tested.
                const float kept_chi = z.zmat_torsion[5];
                COORD(z, 5, 6);
                COOMOV(z, s.presets, 1, 6, 1, 0, 2);
                if (s.bases.base_fixed[at(B)] != 1) GT712T(z, s.grid, s.candidates, st, B, T);
                const float kept_v2 = z.zmat_torsion[7];
                const int count = source == JoinSource::anchor ? 1 : w.predecessor_count;
                for (int j = 1; j <= count; ++j) {
                    gap_base_link(j);
                    COORD(z, 5, 12);
                    COOMOV(z, s.presets, 1, 6, 1, 0, 3);
                    z.zmat_torsion[5] = kept_chi;
                    z.zmat_torsion[7] = kept_v2;
                    const int n = s.chirality_window_factor;
                    int ok = 0;
                    // Each test runs only if the one before passed. They need no more than the
                    // partial build, so most of the work below is spared for a candidate that
                    // fails here.
                    C1CHIR(z, n, ok);
                    if (ok) C4CHIR(z, n, ok);
                    if (ok) SUGTST(z, s.tolerances, ok);
                    if (ok) C3CHIR(z, n, ok);
                    if (!ok) continue;

                    frame_and_c1(t, s, B);
                    target_torsions(B, T, false);
                    BBINTR(z);
                    ADDHYD(z);
                    COORD(z, 5, 21);
                    // The target has to be built and moved first: rows 4 to 21 shifted by 18
                    // become 22 to 39, the rows that mode 2 of CLSHES reads. Building base k
                    // afterwards uses rows up to 21 again.
                    COOMOV(z, s.presets, 4, 21, 1, 18, 1);
                    gap_base_link(j);
                    BBINTR(z);
                    ADDHYD(z);
                    COORD(z, 5, 21);
                    // Cleared per candidate, then carried through both tests: below a clash
                    // distance of 1.5, one contact in CLSHES and one in CLMOLS together make a
                    // clash.
                    s.clash_flag = 0;
                    CLSHES(z, 2, bi.skip_junction_13_check, s.clash_flag, s.clash_distance);
                    if (bi.molecule_clash == 1) CLMOLS(z, t.extra, 22, 39, s.clash_flag, s.clash_distance);
                    if (s.clash_flag == 1) continue;

                    if (source == JoinSource::anchor) {
                        // The anchor solution is a solution of base k already: the join adds
                        // none, and the target keeps its score.
                        if (!found) st.solution_previous(B, T) = w.anchor_solution;
                        found = true;
                        continue;
                    }
                    const CandidateList& c = s.candidates;
                    const float value = c.candidate_score[at(j)] + c.candidate_sugar_score[at(j)];
                    // The lowest sum wins and a tie keeps the earlier candidate: of 5.0, 4.0 and
                    // 4.0 the second stays. All candidates of the round are tried before the
                    // search returns.
                    if (found && !(value < best)) continue;
                    if (!found) {
                        // Only the first accepted candidate takes a new solution number; a better
                        // one later in the round overwrites the same entry. The room is checked
                        // before the count goes up.
                        if (st.solution_count[at(k)] >= solution_capacity)
                            capacity_exceeded("SolutionTable solutions of base " + std::to_string(k),
                                              solution_capacity);
                        added = ++st.solution_count[at(k)];
                        ++w.joins_since_commit;
                    }
                    found = true;
                    best = value;
                    st.solution_sugar_point(k, added) = c.candidate_sugar_point[at(j)];
                    st.solution_v2_index(k, added) = c.candidate_v2_index[at(j)];
                    st.solution_library_entry(k, added) = c.candidate_library_entry[at(j)];
                    st.solution_previous(k, added) = c.candidate_previous[at(j)];
                    st.solution_score(k, added) = c.candidate_score[at(j)];
                    // No step provides the backbone term of the target's score: it is 0.
                    st.solution_score(B, T) = 0.0f + c.candidate_sugar_score[at(j)];
                    st.solution_previous(B, T) = added;
                }
                // Returns with the tolerances, clash distance and chirality factor of the
                // successful round still set, as run prints them.
                if (found) return true;
                int ok = 0;
                ADJESG(s.tolerances, ok, s.sugar_widening_stage, s.clash_distance, bi.clash_floor_mode);
                if (ok == 0) break;
            }
            ++pass;
            ++s.chirality_window_factor;
            if (pass >= 2) return false;
        }
    }

    // The join's bookkeeping for target u: the join count, the best join, the files of base k and
    // of the target base. `saved_target_score` is the target's score before a joining search
    // accepted a candidate; a connection writes no score at all.
    void bookkeeping(JoinKind kind, int u, int m, int B, int T, float saved_target_score) {
        const int ds = t.cases.data_set_index, dsc = t.cases.data_set_count;
        // Column 0 counts the joins made to tract u, while the other columns hold a 0 or 1 for a
        // pair of tracts. With joins of scores 12, 9 and 10, the first is best, the second
        // replaces it and becomes the target's link, and the third leaves the target linked to the
        // second.
        const int joins = ++tr.tract_connection(u, 0);
        const bool first = joins == 1;
        int former = 0;
        if (first) {
            w.best_join_solution[at(u)] = m;
        } else if (st.solution_score(k, m) < st.solution_score(k, w.best_join_solution[at(u)])) {
            former = w.best_join_solution[at(u)];
            w.best_join_solution[at(u)] = m;
        } else {
            // The target keeps its best join, and the score it had.
            st.solution_previous(B, T) = w.best_join_solution[at(u)];
            if (kind == JoinKind::accepted) st.solution_score(B, T) = saved_target_score;
        }
        // A later join through the best join's own solution is the best join still: its record
        // keeps the partner it has, and the other records theirs.
        const bool best = w.best_join_solution[at(u)] == m;
        // former stays 0 when no best join was replaced, since solutions are numbered from 1. An
        // accepted join has a new number, so this case can arise just for the other two kinds.
        const bool best_again = best && !first && former == 0;
        if (kind == JoinKind::accepted) {
            if (best && first) edit_solution_file(1, 2, 0, T, 0.0f, ds, k, dsc, s, f);
            else if (best) edit_solution_file(4, 0, former, T, 0.0f, ds, k, dsc, s, f);
            else edit_solution_file(1, 3, 0, 0, 0.0f, ds, k, dsc, s, f);
        } else {
            if (best && (first || best_again)) edit_solution_file(3, 1, m, T, 0.0f, ds, k, dsc, s, f);
            else if (best) edit_solution_file(3, 2, m, T, 0.0f, ds, k, dsc, s, f);
            else edit_solution_file(3, 3, m, 0, 0.0f, ds, k, dsc, s, f);
        }
        // Done after the choice above, so the record takes the link and score the target ends up
        // with, not those of the latest join.
        if (kind != JoinKind::connection && s.bases.base_fixed[at(B)] != 1)
            edit_solution_file(5, 0, T, st.solution_previous(B, T), st.solution_score(B, T), ds, B, dsc, s, f);
    }

    // The anchor moves one base back after a failed direct join; false when the tract has no
    // base left before it.
    bool shorten_anchor() {
        // For a tract starting at base 5, an anchor at 6 moves to 5, and the next call returns
        // false and changes nothing.
        if (w.anchor_base - 1 < tr.repeat_tract_start[at(walked)]) return false;
        --w.anchor_base;
        w.anchor_solution = tr.tract_solution(w.anchor_base, walked);
        return true;
    }

    JoinEnd run() {
        if (w.walk_case == WalkCase::end && walked == last_tract) return JoinEnd::walk_on;
        BLANG7(t.zmat);
        // Outside the end case the walked tract is itself the one target. In the end case the
        // later tracts of the strand are looked at, and the loop below drops those that do not
        // start at k + 1.
        int u0 = walked, u1 = walked;
        if (w.walk_case == WalkCase::end) {
            u0 = walked + 1;
            u1 = last_tract;
            for (int i = walked; i >= tr.tracts_before_strand + 1; --i)
                if (tr.repeat_tract_start[at(i)] == tr.repeat_tract_start[at(u0)]) --u0;
        }
        const int B = k + 1;
        for (int u = u0; u <= u1; ++u) {
            if (!counts(u) || tr.tract_connection(walked, u) == 1 || tr.repeat_tract_start[at(u)] != B) continue;
            const int T = tr.tract_solution(B, u);
            line(start_layout, {B, u, st.solution_sugar_point(B, T), st.solution_v2_index(B, T),
                                st.solution_library_entry(B, T)});

            bool connected = false;
            if (form(k) == 3) {
                RepconTable& rc = s.repcon;
                // Every target of a form 3 base uses up one entry of the repcon list, whether it
                // matches or not, so the list has to follow the order of the targets. The bounds
                // are tested before the entry is read.
                const int n = ++w.repcon_position[at(B)];
                if (n <= rc.repcon_count[at(B)] && n <= repcon_capacity && T == rc.repcon_partner(B, n)) {
                    st.solution_previous(B, T) = rc.repcon_solution(B, n);
                    connected = true;
                } else {
                    line(requested_layout, {walked, u});
                    stop_rule(u);
                    continue;
                }
            } else if (w.known_count > 0 || source == JoinSource::none) {
                // Nothing is searched here: the target is connected if the previous solution it
                // already stores is one of the known ones. With source none and no known solutions
                // the loop does not run and the target counts as not connected.
                const int previous = st.solution_previous(B, T);
                for (int i = 1; i <= w.known_count && !connected; ++i)
                    connected = w.known_solutions[at(i)] == previous;
                if (!connected) {
                    // Right behind the anchor the one known solution is the anchor's own, so 1 is
                    // printed instead of the stored count.
                    const bool first_gap_base = w.walk_case == WalkCase::end && k == w.anchor_base + 1;
                    line(from_known_layout, {walked, u});
                    line(known_solutions_layout, {k - 1, first_gap_base ? 1 : w.previous_known_count});
                    if (standard_form(k)) {
                        // A base of standard form has its one solution: there is nothing to search.
                        stop_rule(u);
                        continue;
                    }
                    // With the list emptied, a later call that has a source goes to the joining
                    // search instead of this comparison.
                    w.known_count = 0;
                    return JoinEnd::known_not_connected;
                }
            }
            if (connected) {
                const int P = st.solution_previous(B, T);
                line(known_layout, {walked, u, P, k, T, B});
                tr.tract_connection(walked, u) = 1;
                if (form(k) != 3 && !standard_form(k)) bookkeeping(JoinKind::connection, u, P, B, T, 0.0f);
                stop_rule(u);
                continue;
            }

            // Read before the search, which overwrites the target's score when it accepts a
            // candidate. bookkeeping puts it back if an earlier join stays the best.
            const float saved_target_score = st.solution_score(B, T);
            int added = 0;
            if (joining_search(B, T, added)) {
                const int P = st.solution_previous(B, T);
                const bool direct = source == JoinSource::anchor;
                const int m = direct ? w.anchor_solution : added;
                const SearchTolerances& tol = s.tolerances;
                // Written before bookkeeping, which may link the target back to an earlier join;
                // the listing shows the join just found.
                line(connected_layout, {walked, u, st.solution_score(k, m), P, k, T, B, tol.sugar_bond_tolerance,
                                        tol.sugar_angle_tolerance, tol.sugar_score_limit, s.clash_distance,
                                        s.chirality_window_factor});
                tr.tract_connection(walked, u) = 1;
                if (!standard_form(k))
                    bookkeeping(direct ? JoinKind::direct : JoinKind::accepted, u, m, B, T, saved_target_score);
                else if (s.bases.base_fixed[at(B)] != 1)
                    // A base of standard form has no file; the target's record takes its new link.
                    edit_solution_file(5, 0, T, P, st.solution_score(B, T), t.cases.data_set_index, B,
                                       t.cases.data_set_count, s, f);
                stop_rule(u);
                continue;
            }

            // Two failed passes leave the factor at 3, so it is set back here.
            s.chirality_window_factor = 1;
            tr.tract_connection(walked, u) = 0;
            // A failure is acted on only after the last tract starting at this base; until then
            // the next target is tried.
            if (u + 1 <= last_tract && tr.repeat_tract_start[at(u + 1)] == B) continue;
            if (source == JoinSource::anchor) {
                line(direct_layout, {walked, u});
                // A failed direct join moves the anchor back one base and asks for an indirect one
                // through indirect_mode. If the tract has no base left, the failure is final and
                // the stop rule applies.
                if (shorten_anchor()) {
                    w.indirect_mode = 1;
                    return JoinEnd::direct_failed;
                }
                stop_rule(u);
                continue;
            }
            // The indirect attempt has failed too. The mode is cleared so that it does not carry
            // over to a later join.
            if (w.indirect_mode == 1) {
                line(indirect_layout, {walked, u});
                w.indirect_mode = 0;
                stop_rule(u);
                continue;
            }
            // First failure of a join from candidates: the request is left in the state for the
            // caller, and the stop rule is not applied because the walk is not settled yet.
            w.recalculation_request = 1;
            return JoinEnd::recalculate;
        }
        return JoinEnd::walk_on;
    }
};

}  // namespace

JoinEnd join_tracts(Tables& t, SearchState& s, RunFiles& f, int k, JoinSource source) {
    GapFillingState& w = s.gap_filling;
    // The initialisers follow the member order of Join. The last tract is that of the current
    // strand, so targets do not run into the next one.
    Join j{t, s, f, k, source, w, s.tracts, s.solutions, w.tract,
           s.tracts.repeat_tract_count[at(w.strand.strand)], t.backbone_input.min_repeat_tract_length};
    return j.run();
}

}  // namespace nb::search
