#include "search/gap_search.h"

#include <cmath>
#include <limits>
#include <string>

#include "search/library.h"
#include "search/link_reach.h"
#include "search/presets.h"
#include "search/tolerances.h"
#include "toolkit/error.h"
#include "toolkit/geometry.h"
#include "toolkit/templates.h"

namespace nb::search {

namespace {

constexpr std::size_t at(int k) { return static_cast<std::size_t>(k); }

int form_of(const SearchState& s, int b) { return s.bases.base_backbone_form[at(b)]; }

void sugar_torsions(ZMatrix& z, const TorsionGrid& g, int chi_index, int v1_index) {
    z.zmat_torsion[5] = static_cast<float>((chi_index - 1) * g.torsion_step[5]);
    z.zmat_torsion[6] = static_cast<float>((v1_index - 1) * g.torsion_step[6]);
}

// The rows of the gap base that every v2 index starts from: frame, C1', C2', C3' and the C4'
// and O4' that the predecessor link carries.
constexpr int sugar_row_list[] = {1, 2, 3, 4, 5, 6, 11, 12};

void keep_sugar_rows(const ZMatrix& z, GapFillingState& w) {
    for (int r : sugar_row_list) w.sugar_rows[at(r)] = z.zmat_xyz[at(r)];
}

void restore_sugar_rows(ZMatrix& z, const GapFillingState& w) {
    for (int r : sugar_row_list) z.zmat_xyz[at(r)] = w.sugar_rows[at(r)];
}

// Puts an accepted link into the candidate list: appended, or in a full capped list in place of
// the lowest-numbered worst entry when its value is not above that entry's score.
void place_candidate(SearchState& s, const Tables& t, const GapBase& g, int j, int p, int v, int e, float value,
                     float sugar_score) {
    CandidateList& c = s.candidates;
    const int cap = t.backbone_input.max_candidates;
    int n;
    if (g.capped && c.candidate_count >= cap) {
        if (cap <= 0) return;
        int worst = 1;
        for (int i = 2; i <= cap; ++i)
            if (c.candidate_score[at(i)] > c.candidate_score[at(worst)]) worst = i;
        if (value > c.candidate_score[at(worst)]) return;
        n = worst;
    } else {
        if (c.candidate_count >= candidate_capacity)
            capacity_exceeded("CandidateList link candidates of gap base " + std::to_string(g.k), candidate_capacity);
        n = ++c.candidate_count;
    }
    const std::size_t i = at(n);
    c.candidate_previous[i] = g.first_gap_base ? s.gap_filling.anchor_solution : j;
    c.candidate_sugar_point[i] = p;
    c.candidate_v2_index[i] = v;
    c.candidate_library_entry[i] = e;
    c.candidate_score[i] = value;
    c.candidate_sugar_score[i] = sugar_score;
    c.candidate_flag[at(j)] = 1;
}

// The predecessor link with its hydrogens and phosphate oxygens, rows 5 to 21.
void predecessor_link_with_hydrogens(Tables& t, SearchState& s, const GapBase& g, int j) {
    predecessor_link(t, s, g, j);
    BBINTR(t.zmat);
    ADDHYD(t.zmat);
    COORD(t.zmat, 5, 21);
}

}  // namespace

void N7N1SW(CandidateList& c, int mode, int j, int& saved_v2_index, int& saved_library_entry) {
    if (j < 1 || j > candidate_capacity) capacity_exceeded("CandidateList entries", candidate_capacity);
    const std::size_t i = at(j);
    if (mode == 1) {
        saved_v2_index = c.candidate_v2_index[i];
        saved_library_entry = c.candidate_library_entry[i];
        c.candidate_v2_index[i] = c.alternate_v2_index[i];
        c.candidate_library_entry[i] = c.alternate_library_entry[i];
    } else if (mode == 2) {
        c.candidate_v2_index[i] = saved_v2_index;
        c.candidate_library_entry[i] = saved_library_entry;
    }
}

void frame_and_c1(Tables& t, SearchState& s, int b) {
    GTBSAT(t.zmat, t, s.presets, b);
    MKC1A4(t.zmat, t.atoms, t.cases.fixed_atom_count + b);
}

void solution_link_torsions(Tables& t, SearchState& s, int b, int m) {
    const int form = form_of(s, b);
    if (form == 1) {
        GTBDNA(t.zmat);
    } else if (form == 4) {
        GTADNA(t.zmat);
    } else {
        GT56TB(t.zmat, s.grid, s.solutions.solution_sugar_point(b, m), s.grid.chi_grid_size, s.grid.v1_grid_size);
        GT712T(t.zmat, s.grid, s.candidates, s.solutions, b, m);
    }
}

void predecessor_link(Tables& t, SearchState& s, const GapBase& g, int j) {
    const GapFillingState& w = s.gap_filling;
    if (g.first_gap_base) {
        frame_and_c1(t, s, w.anchor_base);
        solution_link_torsions(t, s, w.anchor_base, w.anchor_solution);
        return;
    }
    const int before = g.k - 1;
    frame_and_c1(t, s, before);
    const int form = form_of(s, before);
    if (form == 1) {
        GTBDNA(t.zmat);
    } else if (form == 4) {
        GTADNA(t.zmat);
    } else {
        CandidateList& c = s.candidates;
        GT56TB(t.zmat, s.grid, c.alternate_sugar_point[at(j)], s.grid.chi_grid_size, s.grid.v1_grid_size);
        int saved_v2 = 0, saved_entry = 0;
        N7N1SW(c, 1, j, saved_v2, saved_entry);
        GT712T(t.zmat, s.grid, c, s.solutions, 0, j);
        N7N1SW(c, 2, j, saved_v2, saved_entry);
    }
}

bool gap_reach_test(Tables& t, SearchState& s, const GapBase& g, int p, int v, int e) {
    ZMatrix& z = t.zmat;
    const TorsionGrid& grid = s.grid;
    frame_and_c1(t, s, g.k);
    GT56TB(z, grid, p, grid.chi_grid_size, grid.v1_grid_size);
    GTLIB7(z, s.library, e, static_cast<float>((v - 1) * grid.torsion_step[7]) - 180.0f);
    COORD(z, 5, 7);
    int ok = 0;
    BCKTST(z, t.atoms, s.presets, s.tolerances, t.cases.fixed_atom_count + g.k + 1, ok);
    return ok == 1;
}

void gap_link_build(Tables& t, SearchState& s, const GapBase& g, int j, int p, int v, float sugar_score, int e) {
    ZMatrix& z = t.zmat;
    const BackboneInput& bi = t.backbone_input;
    BLANG7(z);
    CandidateList& c = s.candidates;
    const int scratch = c.candidate_count + 1;
    if (scratch > candidate_capacity)
        capacity_exceeded("CandidateList link candidates of gap base " + std::to_string(g.k), candidate_capacity);
    c.candidate_v2_index[at(scratch)] = v;
    c.candidate_library_entry[at(scratch)] = e;
    GT712T(z, s.grid, c, s.solutions, 0, scratch);
    COORD(z, 7, 12);
    BBINTR(z);
    ADDHYD(z);
    COORD(z, 13, 21);
    COOMOV(z, s.presets, 4, 21, 1, 18, 1);

    int& flag = s.clash_flag;
    flag = 0;
    CLBASE(z, t, 24, 39, 30, 31, 32, 33, flag, s.clash_distance);
    if (flag != 1) CLBBIN(z, flag, s.clash_distance);
    predecessor_link_with_hydrogens(t, s, g, j);
    CLSHES(z, 2, bi.skip_junction_13_check, flag, s.clash_distance);
    if (bi.molecule_clash == 1) CLMOLS(z, t.extra, 22, 39, flag, s.clash_distance);
    if (flag == 1) return;

    const float value = s.tolerances.backbone_closure_score + sugar_score;
    place_candidate(s, t, g, j, p, v, e, value, sugar_score);
}

bool gap_link_trial(Tables& t, SearchState& s, const GapBase& g, int j, int p, int v, float sugar_score, int e) {
    if (!gap_reach_test(t, s, g, p, v, e)) return false;
    gap_link_build(t, s, g, j, p, v, sugar_score, e);
    return true;
}

namespace {

Vec3 model_row(const AtomTable& m, int k) {
    if (k < 1 || k > atom_capacity) capacity_exceeded("AtomTable rows", atom_capacity);
    return {m.atom_x[at(k)], m.atom_y[at(k)], m.atom_z[at(k)]};
}

// The library loop of one cell (grid point p, v2 index v) for predecessor j.
void cell_trials(Tables& t, SearchState& s, const GapBase& g, int j, int p, int v, float sugar_score) {
    const int entries = s.library.library_entry_count;
    GapFillingState& w = s.gap_filling;
    if (w.exhaustive_gap_search) {
        for (int e = 1; e <= entries; ++e) gap_link_trial(t, s, g, j, p, v, sugar_score, e);
        ++w.full_scan_cells;
        return;
    }
    ReachCache& r = w.reach;
    SearchTolerances& tol = s.tolerances;
    const std::size_t cell = ReachCache::cell(p, v);
    if (r.stamp[cell] != r.attempt) {
        // First visit in this attempt: the reach trials of the entries, keeping those that reach.
        // Rows 1 to 6 are the same for every entry (frame and C1' of the gap base, its C2' and
        // C3'), so they are set once and again only after a link build has used them.
        ZMatrix& z = t.zmat;
        const TorsionGrid& grid = s.grid;
        const float v2_offset = static_cast<float>((v - 1) * grid.torsion_step[7]) - 180.0f;
        const int c1_next = t.cases.fixed_atom_count + g.k + 1;
        const std::size_t first = r.used;
        bool keep = true, rows_set = false;
        // A score the cell's trials record shows as a number in place of this mark.
        const float score_before = tol.backbone_closure_score;
        tol.backbone_closure_score = std::numeric_limits<float>::quiet_NaN();
        const auto trial = [&](int e) {
            if (!rows_set) {
                frame_and_c1(t, s, g.k);
                GT56TB(z, grid, p, grid.chi_grid_size, grid.v1_grid_size);
                COORD(z, 5, 6);
                rows_set = true;
            }
            GTLIB7(z, s.library, e, v2_offset);
            COORD(z, 7, 7);
            int ok = 0;
            BCKTST(z, t.atoms, s.presets, tol, c1_next, ok);
            if (ok == 0) return;
            gap_link_build(t, s, g, j, p, v, sugar_score, e);
            rows_set = false;
            if (keep && r.used < ReachCache::pool_capacity) {
                r.entry[r.used] = e;
                r.score[r.used] = tol.backbone_closure_score;
                ++r.used;
            } else {
                keep = false;
            }
        };
        if (w.indexed_first_scan) {
            // Only the entries that can come inside both windows of the closure test; the others
            // fail it without recording a score. The rows are then left as the library's last
            // entry leaves them.
            frame_and_c1(t, s, g.k);
            GT56TB(z, grid, p, grid.chi_grid_size, grid.v1_grid_size);
            COORD(z, 5, 6);
            rows_set = true;
            gather_gap_reach_entries(s.reach_index, z, model_row(t.atoms, c1_next), s.presets.saved_glycosidic_n, tol,
                                     entries, v2_offset, w.reach_trials);
            int last = 0;
            for (const ReachTrial& rt : w.reach_trials) trial(last = rt.entry);
            if (last != entries && entries > 0) trial(entries);
            ++w.indexed_cells;
            w.proposed_entries += static_cast<std::int64_t>(w.reach_trials.size());
        } else {
            for (int e = 1; e <= entries; ++e) trial(e);
            ++w.full_scan_cells;
        }
        const bool recorded = !std::isnan(tol.backbone_closure_score);
        if (!recorded) tol.backbone_closure_score = score_before;
        if (keep) {
            r.stamp[cell] = r.attempt;
            r.first[cell] = static_cast<int>(first);
            r.count[cell] = static_cast<int>(r.used - first);
            r.recorded[cell] = recorded ? 1 : 0;
            r.last_recorded_score[cell] = tol.backbone_closure_score;
        } else {
            r.used = first;
        }
        return;
    }
    // A later visit: the rows every passed reach test leaves (frame and C1' of the gap base, its
    // C2' and C3'), then the rest of the trial.
    ZMatrix& z = t.zmat;
    const TorsionGrid& grid = s.grid;
    int last = 0;
    const std::size_t end = static_cast<std::size_t>(r.first[cell] + r.count[cell]);
    for (std::size_t i = static_cast<std::size_t>(r.first[cell]); i < end; ++i) {
        last = r.entry[i];
        frame_and_c1(t, s, g.k);
        GT56TB(z, grid, p, grid.chi_grid_size, grid.v1_grid_size);
        COORD(z, 5, 6);
        tol.backbone_closure_score = r.score[i];
        gap_link_build(t, s, g, j, p, v, sugar_score, last);
    }
    // The score the cell's last recording trial left, and the rows as the library's last entry
    // leaves them.
    if (r.recorded[cell] != 0) tol.backbone_closure_score = r.last_recorded_score[cell];
    if (last != entries && entries > 0) gap_reach_test(t, s, g, p, v, entries);
}

}  // namespace

void search_gap_base(Tables& t, SearchState& s, const GapBase& g) {
    ZMatrix& z = t.zmat;
    const TorsionGrid& grid = s.grid;
    GapFillingState& w = s.gap_filling;
    CandidateList& c = s.candidates;
    c.candidate_count = 0;
    w.last_base_sugar_count = 0;
    w.reach.new_attempt();
    w.indexed_first_scan = w.use_reach_index && !w.exhaustive_gap_search && !g.last_base &&
                           s.library.library_entry_count > 0 &&
                           s.reach_index.entry_count == s.library.library_entry_count && base_has_frame_atoms(t, g.k);

    for (int j = 1; j <= w.predecessor_count; ++j) {
        predecessor_link(t, s, g, j);
        if (!g.first_gap_base) c.candidate_flag[at(j)] = 0;
        w.kept_gamma = z.zmat_torsion[12];
        BLANG7(z);
        COORD(z, 5, 12);
        COOMOV(z, s.presets, 9, 12, 1, -8, 2);

        int p = 0;
        for (int ci = 1; ci <= grid.chi_grid_size; ++ci) {
            for (int vi = 1; vi <= grid.v1_grid_size; ++vi) {
                ++p;
                COOMOV(z, s.presets, 1, 4, 1, 8, 3);
                sugar_torsions(z, grid, ci, vi);
                frame_and_c1(t, s, g.k);
                int ok = 0;
                C1CHIR(z, s.chirality_window_factor, ok);
                if (ok == 0) continue;
                COORD(z, 5, 6);
                z.zmat_torsion[12] = w.kept_gamma;
                C4CHIR(z, s.chirality_window_factor, ok);
                if (ok == 0) continue;
                SUGTST(z, s.tolerances, ok);
                if (ok == 0) continue;
                const float sugar_score = s.tolerances.sugar_closure_score;
                keep_sugar_rows(z, w);

                for (int v = 1; v <= grid.v2_grid_size; ++v) {
                    restore_sugar_rows(z, w);
                    z.zmat_torsion[7] = static_cast<float>((v - 1) * grid.torsion_step[7]);
                    C3CHIR(z, s.chirality_window_factor, ok);
                    if (ok == 0) continue;
                    if (g.last_base) {
                        if (w.last_base_sugar_count >= solution_capacity)
                            capacity_exceeded("SolutionTable solutions of base " + std::to_string(g.k),
                                              solution_capacity);
                        c.candidate_flag[at(j)] = 1;
                        ++c.candidate_count;
                        LastBaseSugar& r = w.last_base_sugars[at(++w.last_base_sugar_count)];
                        r.sugar_point = p;
                        r.v2_index = v;
                        r.score = sugar_score;
                        r.predecessor = j;
                        continue;
                    }
                    GTBSAT(z, t, s.presets, g.k + 1);
                    GTGLYN(z, s.presets);
                    cell_trials(t, s, g, j, p, v, sugar_score);
                }
            }
        }
    }
}

}  // namespace nb::search
