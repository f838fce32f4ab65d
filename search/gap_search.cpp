#include "search/gap_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "search/library.h"
#include "search/link_reach.h"
#include "search/presets.h"
#include "search/tolerances.h"
#include "toolkit/error.h"
#include "toolkit/geometry.h"
#include "toolkit/parallel.h"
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

// The walk of predecessor j: its link, then every sugar grid point's ring tests and every v2
// index's C3' window; for every (grid point, v2 index) that passes, GTBSAT of base k+1, GTGLYN
// and cell(p, v, sugar_score), or at the last base the sugar itself. `again`: the walk is run a
// second time over the same predecessor, which keeps its candidate flag.
template <typename Cell>
void sugar_walk(Tables& t, SearchState& s, const GapBase& g, int j, bool again, Cell&& cell) {
    ZMatrix& z = t.zmat;
    const TorsionGrid& grid = s.grid;
    GapFillingState& w = s.gap_filling;
    CandidateList& c = s.candidates;
    predecessor_link(t, s, g, j);
    if (!g.first_gap_base && !again) c.candidate_flag[at(j)] = 0;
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
                cell(p, v, sugar_score);
            }
        }
    }
}

// ---- the gap search on worker threads ----
//
// Within one predecessor every cell (grid point, v2 index) comes once, and what its trials find
// (the links they build and accept, the entries that reach, the closure score they record) does
// not depend on the trials before it: every trial builds its rows from the cell's keys, the
// predecessor and base k's frame, as long as the gap base, the base after it and the
// predecessor's base have all their frame atoms (else GTBSAT keeps rows of earlier calls and the
// search runs as one loop). So the walk of a predecessor first lists its cells, workers run
// their trials in chunks, each on its own rows, presets, tolerances and clash flag, and the merge
// takes their results in cell order: the scratch slot and the candidates, the reach cache, the
// counters, the closure score and the clash flag, as the loop would leave them. A second walk of
// a predecessor whose rows can outlast the search runs, at every cell, its last link build and
// its last reach trial on the shared rows, so that the rows and presets are left as the loop
// leaves them.

constexpr int cells_per_chunk = 1;
constexpr int chunks_per_worker = 64;

// The state one trial works on: a worker's, or the shared one for the second walk.
struct TrialContext {
    ZMatrix& z;
    PresetState& presets;
    SearchTolerances& tol;
    int& clash_flag;
    const Tables& t;
    const SearchState& s;
    const GapBase& g;
};

void context_frame_and_c1(const TrialContext& x, int b) {
    GTBSAT(x.z, x.t, x.presets, b);
    MKC1A4(x.z, x.t.atoms, x.t.cases.fixed_atom_count + b);
}

// predecessor_link on the context's rows, reading the predecessor's keys in place.
void context_predecessor_link(const TrialContext& x, int j) {
    const GapFillingState& w = x.s.gap_filling;
    const TorsionGrid& grid = x.s.grid;
    const int b = x.g.first_gap_base ? w.anchor_base : x.g.k - 1;
    context_frame_and_c1(x, b);
    const int form = form_of(x.s, b);
    if (form == 1) {
        GTBDNA(x.z);
    } else if (form == 4) {
        GTADNA(x.z);
    } else if (x.g.first_gap_base) {
        GT56TB(x.z, grid, x.s.solutions.solution_sugar_point(b, w.anchor_solution), grid.chi_grid_size, grid.v1_grid_size);
        GT712T(x.z, grid, x.s.candidates, x.s.solutions, b, w.anchor_solution);
    } else {
        if (j < 1 || j > candidate_capacity) capacity_exceeded("CandidateList entries", candidate_capacity);
        const CandidateList& c = x.s.candidates;
        GT56TB(x.z, grid, c.alternate_sugar_point[at(j)], grid.chi_grid_size, grid.v1_grid_size);
        link_torsions(x.z, grid, c.alternate_v2_index[at(j)], c.alternate_library_entry[at(j)]);
    }
}

// The rows of base k that a reach trial stands on: frame, C1', C2' and C3' of grid point p.
void context_sugar_rows(const TrialContext& x, int p) {
    context_frame_and_c1(x, x.g.k);
    GT56TB(x.z, x.s.grid, p, x.s.grid.chi_grid_size, x.s.grid.v1_grid_size);
    COORD(x.z, 5, 6);
}

bool context_reach(const TrialContext& x, int v, int e) {
    GTLIB7(x.z, x.s.library, e, static_cast<float>((v - 1) * x.s.grid.torsion_step[7]) - 180.0f);
    COORD(x.z, 7, 7);
    int ok = 0;
    BCKTST(x.z, x.t.atoms, x.presets, x.tol, x.t.cases.fixed_atom_count + x.g.k + 1, ok);
    return ok == 1;
}

// gap_link_build on the context without touching the candidate list: the link's clash flag and
// the value it would be placed with.
GapBuild context_link_build(const TrialContext& x, int j, int v, float sugar_score, int e) {
    ZMatrix& z = x.z;
    const BackboneInput& bi = x.t.backbone_input;
    const float cut = x.s.clash_distance;
    BLANG7(z);
    link_torsions(z, x.s.grid, v, e);
    COORD(z, 7, 12);
    BBINTR(z);
    ADDHYD(z);
    COORD(z, 13, 21);
    COOMOV(z, x.presets, 4, 21, 1, 18, 1);
    int& flag = x.clash_flag;
    flag = 0;
    CLBASE(z, x.t, 24, 39, 30, 31, 32, 33, flag, cut);
    if (flag != 1) CLBBIN(z, flag, cut);
    context_predecessor_link(x, j);
    BBINTR(z);
    ADDHYD(z);
    COORD(z, 5, 21);
    CLSHES(z, 2, bi.skip_junction_13_check, flag, cut);
    if (bi.molecule_clash == 1) CLMOLS(z, x.t.extra, 22, 39, flag, cut);
    GapBuild b;
    b.entry = e;
    b.clash_flag = flag;
    if (flag != 1) b.value = x.tol.backbone_closure_score + sugar_score;
    return b;
}

// cell_trials of one cell on a worker: the same trials in the same order, with what they find
// recorded in the chunk.
void worker_cell(const TrialContext& x, GapWorker& wk, GapChunk& ch, GapCell& cell, int j) {
    const GapFillingState& w = x.s.gap_filling;
    const ReachCache& r = w.reach;
    const int entries = x.s.library.library_entry_count;
    const int p = cell.p, v = cell.v;
    const std::size_t index = ReachCache::cell(p, v);
    cell.reach_first = static_cast<int>(ch.reach_entry.size());
    cell.build_first = static_cast<int>(ch.builds.size());
    cell.last_build_entry = 0;
    cell.indexed = false;
    cell.proposals = 0;
    // A score the trials record shows as a number in place of this mark.
    x.tol.backbone_closure_score = std::numeric_limits<float>::quiet_NaN();
    const auto build = [&](int e) {
        const GapBuild b = context_link_build(x, j, v, cell.sugar_score, e);
        ch.builds.push_back(b);
        cell.last_build_entry = e;
        cell.last_clash_flag = b.clash_flag;
    };
    cell.first_visit = r.stamp[index] != r.attempt;
    if (cell.first_visit) {
        bool rows_set = false;
        const auto trial = [&](int e) {
            if (!rows_set) {
                context_sugar_rows(x, p);
                rows_set = true;
            }
            if (!context_reach(x, v, e)) return;
            build(e);
            rows_set = false;
            ch.reach_entry.push_back(e);
            ch.reach_score.push_back(x.tol.backbone_closure_score);
        };
        if (w.indexed_first_scan) {
            context_sugar_rows(x, p);
            rows_set = true;
            const int c1_next = x.t.cases.fixed_atom_count + x.g.k + 1;
            const float v2_offset = static_cast<float>((v - 1) * x.s.grid.torsion_step[7]) - 180.0f;
            gather_gap_reach_entries(x.s.reach_index, x.z, model_row(x.t.atoms, c1_next), x.presets.saved_glycosidic_n,
                                     x.tol, entries, v2_offset, wk.reach_trials);
            int last = 0;
            for (const ReachTrial& rt : wk.reach_trials) trial(last = rt.entry);
            if (last != entries && entries > 0) trial(entries);
            cell.indexed = true;
            cell.proposals = static_cast<int>(wk.reach_trials.size());
        } else {
            for (int e = 1; e <= entries; ++e) trial(e);
        }
        cell.recorded = !std::isnan(x.tol.backbone_closure_score);
    } else {
        int last = 0;
        const std::size_t end = static_cast<std::size_t>(r.first[index] + r.count[index]);
        for (std::size_t i = static_cast<std::size_t>(r.first[index]); i < end; ++i) {
            last = r.entry[i];
            context_sugar_rows(x, p);
            x.tol.backbone_closure_score = r.score[i];
            build(last);
        }
        if (r.recorded[index] != 0) x.tol.backbone_closure_score = r.last_recorded_score[index];
        if (last != entries && entries > 0) {
            context_sugar_rows(x, p);
            context_reach(x, v, entries);
        }
    }
    cell.reach_count = static_cast<int>(ch.reach_entry.size()) - cell.reach_first;
    cell.build_count = static_cast<int>(ch.builds.size()) - cell.build_first;
    cell.score_set = !std::isnan(x.tol.backbone_closure_score);
    cell.score = x.tol.backbone_closure_score;
}


// True when the trials of the search do not depend on each other's rows.
bool threaded_search_applies(const Tables& t, const SearchState& s, const GapBase& g) {
    const GapFillingState& w = s.gap_filling;
    if (w.exhaustive_gap_search || g.last_base || s.library.library_entry_count <= 0) return false;
    const int before = g.first_gap_base ? w.anchor_base : g.k - 1;
    return base_has_frame_atoms(t, g.k) && base_has_frame_atoms(t, g.k + 1) && base_has_frame_atoms(t, before);
}

// The second walk of predecessor j: every cell's last link build and last reach trial on the
// shared rows, so that rows and presets are left as the loop leaves them; the closure score and
// the clash flag stay as the merge left them. Only the rows of the last predecessor with a link
// build and of the last one with cells can outlast the search, so the others go without it.
void second_walk(Tables& t, SearchState& s, const GapBase& g, int j, const std::vector<GapCell>& cells) {
    const float score = s.tolerances.backbone_closure_score;
    const int flag = s.clash_flag;
    const TrialContext shared{t.zmat, s.presets, s.tolerances, s.clash_flag, t, s, g};
    const int entries = s.library.library_entry_count;
    std::size_t next = 0;
    sugar_walk(t, s, g, j, true, [&](int p, int v, float sugar_score) {
        if (next >= cells.size() || cells[next].p != p || cells[next].v != v)
            throw std::logic_error("the second walk of a gap search met other cells");
        const GapCell& cell = cells[next++];
        if (cell.last_build_entry != 0) {
            context_sugar_rows(shared, p);
            context_reach(shared, v, cell.last_build_entry);
            context_link_build(shared, j, v, sugar_score, cell.last_build_entry);
        }
        if (entries > 0 && cell.last_build_entry != entries) {
            context_sugar_rows(shared, p);
            context_reach(shared, v, entries);
        }
    });
    s.tolerances.backbone_closure_score = score;
    s.clash_flag = flag;
}

// One predecessor of the threaded search.
void threaded_predecessor(Tables& t, SearchState& s, const GapBase& g, int j) {
    GapFillingState& w = s.gap_filling;
    CandidateList& c = s.candidates;
    ReachCache& r = w.reach;
    // The walk lists the cells.
    w.cells.clear();
    sugar_walk(t, s, g, j, false, [&](int p, int v, float sugar_score) {
        GapCell cell;
        cell.p = p;
        cell.v = v;
        cell.sugar_score = sugar_score;
        w.cells.push_back(cell);
    });
    const int cell_count = static_cast<int>(w.cells.size());
    if (cell_count == 0) return;

    const int threads = worker_count();
    while (static_cast<int>(w.workers.size()) < threads) w.workers.push_back(std::make_unique<GapWorker>());
    for (int k = 0; k < threads; ++k) {
        GapWorker& wk = *w.workers[static_cast<std::size_t>(k)];
        copy_zmatrix_rows(t.zmat, wk.z, 0, wk.z.zmat_xyz.size() - 1);
        wk.presets = s.presets;
        wk.tolerances = s.tolerances;
    }
    const int wave = chunks_per_worker * threads;
    if (static_cast<int>(w.chunks.size()) < wave) w.chunks.resize(static_cast<std::size_t>(wave));

    float score = s.tolerances.backbone_closure_score;
    int flag = s.clash_flag;
    const int chunk_count = chunk_total(cell_count, cells_per_chunk);
    ChunkFaults faults;
    for (int wave_first = 0; wave_first < chunk_count; wave_first += wave) {
        run_in_chunk_order(
            std::min(wave, chunk_count - wave_first), threads, faults,
            [&](int k, int worker) {
                GapChunk& ch = w.chunks[static_cast<std::size_t>(k)];
                GapWorker& wk = *w.workers[static_cast<std::size_t>(worker)];
                const TrialContext x{wk.z, wk.presets, wk.tolerances, wk.clash_flag, t, s, g};
                ch.first_cell = chunk_begin(wave_first + k, cells_per_chunk);
                ch.cell_count = chunk_end(wave_first + k, cell_count, cells_per_chunk) - ch.first_cell;
                ch.reach_entry.clear();
                ch.reach_score.clear();
                ch.builds.clear();
                ch.cells_done = 0;
                for (int q = 0; q < ch.cell_count; ++q) {
                    worker_cell(x, wk, ch, w.cells[static_cast<std::size_t>(ch.first_cell + q)], j);
                    ch.cells_done = q + 1;
                }
            },
            [&](int k) {
                const GapChunk& ch = w.chunks[static_cast<std::size_t>(k)];
                for (int q = 0; q < ch.cells_done; ++q) {
                    const GapCell& cell = w.cells[static_cast<std::size_t>(ch.first_cell + q)];
                    for (int b = 0; b < cell.build_count; ++b) {
                        const GapBuild& build = ch.builds[static_cast<std::size_t>(cell.build_first + b)];
                        const int scratch = c.candidate_count + 1;
                        if (scratch > candidate_capacity)
                            capacity_exceeded("CandidateList link candidates of gap base " + std::to_string(g.k),
                                              candidate_capacity);
                        c.candidate_v2_index[at(scratch)] = cell.v;
                        c.candidate_library_entry[at(scratch)] = build.entry;
                        if (build.clash_flag != 1)
                            place_candidate(s, t, g, j, cell.p, cell.v, build.entry, build.value, cell.sugar_score);
                        flag = build.clash_flag;
                    }
                    if (cell.score_set) score = cell.score;
                    if (cell.first_visit) {
                        const std::size_t index = ReachCache::cell(cell.p, cell.v);
                        const std::size_t first = r.used;
                        bool keep = true;
                        for (int e = 0; e < cell.reach_count; ++e) {
                            if (keep && r.used < ReachCache::pool_capacity) {
                                r.entry[r.used] = ch.reach_entry[static_cast<std::size_t>(cell.reach_first + e)];
                                r.score[r.used] = ch.reach_score[static_cast<std::size_t>(cell.reach_first + e)];
                                ++r.used;
                            } else {
                                keep = false;
                            }
                        }
                        if (keep) {
                            r.stamp[index] = r.attempt;
                            r.first[index] = static_cast<int>(first);
                            r.count[index] = static_cast<int>(r.used - first);
                            r.recorded[index] = cell.recorded ? 1 : 0;
                            r.last_recorded_score[index] = score;
                        } else {
                            r.used = first;
                        }
                        if (cell.indexed) {
                            ++w.indexed_cells;
                            w.proposed_entries += cell.proposals;
                        } else {
                            ++w.full_scan_cells;
                        }
                    }
                }
            });
    }

    s.tolerances.backbone_closure_score = score;
    s.clash_flag = flag;
    // Only the rows of the last predecessor with a link build and of the last one with cells
    // can outlast the search: their second walks come at its end.
    bool built = false;
    for (const GapCell& cell : w.cells) built = built || cell.build_count > 0;
    if (built) {
        w.built_predecessor = j;
        w.built_cells.assign(w.cells.begin(), w.cells.end());
    }
    w.last_predecessor_with_cells = j;
    w.last_cells.assign(w.cells.begin(), w.cells.end());
}

}  // namespace

void search_gap_base(Tables& t, SearchState& s, const GapBase& g) {
    GapFillingState& w = s.gap_filling;
    CandidateList& c = s.candidates;
    c.candidate_count = 0;
    w.last_base_sugar_count = 0;
    w.reach.new_attempt();
    w.indexed_first_scan = w.use_reach_index && !w.exhaustive_gap_search && !g.last_base &&
                           s.library.library_entry_count > 0 &&
                           s.reach_index.entry_count == s.library.library_entry_count && base_has_frame_atoms(t, g.k);
    const bool threaded = threaded_search_applies(t, s, g);
    w.built_predecessor = 0;
    w.last_predecessor_with_cells = 0;
    for (int j = 1; j <= w.predecessor_count; ++j) {
        if (threaded)
            threaded_predecessor(t, s, g, j);
        else
            sugar_walk(t, s, g, j, false,
                       [&](int p, int v, float sugar_score) { cell_trials(t, s, g, j, p, v, sugar_score); });
    }
    const int last = w.last_predecessor_with_cells;
    if (last != 0) {
        // The second walks of the last predecessor with a link build and of the last with cells,
        // then the walks of the predecessors after it, which have no cells.
        if (w.built_predecessor != 0 && w.built_predecessor != last)
            second_walk(t, s, g, w.built_predecessor, w.built_cells);
        second_walk(t, s, g, last, w.last_cells);
        for (int j = last + 1; j <= w.predecessor_count; ++j)
            sugar_walk(t, s, g, j, true, [](int, int, float) {
                throw std::logic_error("a gap search predecessor without cells met one");
            });
    }
}

}  // namespace nb::search
