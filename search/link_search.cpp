// The link search of base b-1: every occupied sugar cell (p, v) of b-1 combined with every
// library entry e. A trial whose end atom reaches the C1' of base b, that clashes with nothing and
// leaves at least one sugar of the cell clear becomes a candidate with a chosen predecessor.
// Candidates come in the order v, then e, then p in the order of v2_point_list. Afterwards a
// candidate that repeats its predecessor's key claims that predecessor alone, and the dropped
// entries are squeezed out.
//
// Where the frames of b-1 and b-2 are whole, the trials come from the reach index and run on
// worker threads (toolkit/parallel.h), each worker on its own copies of the tables a trial writes
// (the link rows of the ZMatrix, the preset state, the tolerance record, the clash flag and the
// sugar clash flags). A worker records what each trial found; the calling thread appends the
// candidates in the literal order, writes their "Repeat" lines and the progress line of each v2
// index, takes the closure score and clash flag that the last trial left, and builds the scan's
// last trial once more on its own tables. While one contact is a clash, a trial whose cell rows
// (or its cell rows with eps, or with eps and zeta) touch a base skips the build that CLBASE
// would end: it still runs the reach test, BCKTST and the frame, and ends as a clash. A pass at
// the same bond and angle windows takes the proposals of the pass before.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <vector>

#include "search/library.h"
#include "search/link_reach.h"
#include "search/presets.h"
#include "search/tolerances.h"
#include "search/walk.h"
#include "toolkit/error.h"
#include "toolkit/fixedcol.h"
#include "toolkit/geometry.h"
#include "toolkit/parallel.h"
#include "toolkit/templates.h"

namespace nb::search {

namespace {

inline const Vec3& xyz(const ZMatrix& z, int k) { return z.zmat_xyz[static_cast<std::size_t>(k)]; }

// Rounding of the built end atom and of the measured distances stays far below this, Angstrom.
constexpr float reach_margin = 0.01f;

// Where the end atom of entry e can come from grid point `position`: it is built at its bond
// from C3', at its angle with C2' and its torsion about the C3'-C2' bond (the stored torsion
// plus the v2 base value); its squared distance from the next C1' follows from the C1' as seen
// in that frame. Rounding stays far inside reach_margin, so an end that this puts outside the
// bond window (widened by the margin) is outside it when built.
inline float squared_reach(const WalkState& w, std::size_t i, float bond, float c, float sn, float tc, float ts) {
    return w.reach_squared[i] + bond * bond -
           2.0f * bond * (c * w.reach_along[i] + sn * (tc * w.reach_on_m[i] + ts * w.reach_on_n[i]));
}

inline void entry_torsion(const WalkState& w, std::size_t e, float& tc, float& ts) {
    const float c0 = w.entry_torsion_cos[e], s0 = w.entry_torsion_sin[e];
    tc = c0 * w.v2_base_cos - s0 * w.v2_base_sin;
    ts = s0 * w.v2_base_cos + c0 * w.v2_base_sin;
}

inline bool can_reach(const WalkState& w, int position, int e) {
    const std::size_t ee = static_cast<std::size_t>(e);
    float tc = 0, ts = 0;
    entry_torsion(w, ee, tc, ts);
    return squared_reach(w, static_cast<std::size_t>(position), w.entry_bond[ee], w.entry_cos[ee], w.entry_sin[ee], tc,
                         ts) <= w.reach_limit_squared;
}

// Rows 7 to 12 as GT712T sets them for v2 index v and library entry e.
void torsions_of_keys(ZMatrix& z, const TorsionGrid& g, int v, int e) {
    z.zmat_torsion[7] = static_cast<float>((v - 1) * g.torsion_step[7]);
    std::array<int, 13> n{}, d{};
    GTI812(g, e, n, d);
    for (std::size_t k = 8; k <= 12; ++k) z.zmat_torsion[k] = static_cast<float>(g.torsion_step[k] * d[k] + g.torsion_offset[k]);
}

// The v2 base value of v2 index v.
inline float v2_base_of(const TorsionGrid& g, int v) { return static_cast<float>((v - 1) * g.torsion_step[7]) - 180.0f; }

// A trial that reaches the next C1' with the candidate list full ends the run.
inline void check_free_slot(int count, int base) {
    if (count + 1 > candidate_capacity)
        capacity_exceeded("CandidateList entries of base " + std::to_string(base), candidate_capacity);
}

// The neighbour rule of one grid index around the full turn of n values.
inline bool neighbours(int a, int b, int n) {
    if (n <= 0) return a == b;
    int d = (a - b) % n;
    if (d < 0) d += n;
    return d == 0 || d == 1 || d == n - 1;
}

inline bool third_of_a_turn(float t) {
    return (t > -0.1f && t < 0.1f) || (t > 119.9f && t < 120.1f) || (t > 239.9f && t < 240.1f);
}

// What one link trial writes: the walk's own tables, or the copies of a worker thread.
struct TrialTables {
    ZMatrix& z;
    PresetState& presets;
    SearchTolerances& tol;
    int& clash_flag;
    int* sugar_clash;  // per entry of the SugarList
    LinkWork& work;
    long long& tests;
    long long& passes;
    LinkWorker* worker = nullptr;  // a worker's tables, with its prefix memo
};

TrialTables main_tables(Walk& k) {
    return {k.t.zmat, k.s.presets, k.s.tolerances, k.s.clash_flag, k.s.sugars.sugar_clash.data(), k.w,
            k.w.reach_tests, k.w.reach_passes};
}

// Sub-step 3.2.1 of a trial: end atom of entry e on the sugar (p, v) of b-1, in rows 1 to 7.
void reach_rows_of(Walk& k, TrialTables& tt, int b, int e, int p, float v2_base) {
    const TorsionGrid& g = k.s.grid;
    GTLIB7(tt.z, k.s.library, e, v2_base);
    k.frame_into(tt.z, tt.presets, b - 1);
    MKC1A4(tt.z, k.t.atoms, k.c1_row(b - 1));
    GT56TB(tt.z, g, p, g.chi_grid_size, g.v1_grid_size);
    COORD(tt.z, 5, 7);
}

// The sugar of cell (p, v) that a candidate (p, v, e) takes as its predecessor, by the sugar
// clash flags of `tt`; `repeat` tells whether it continues a solution of the same key.
int choose_in_cell(Walk& k, TrialTables& tt, int b, int p, int v, int e, bool& repeat) {
    const SugarList& sl = k.s.sugars;
    const SolutionTable& st = k.s.solutions;
    LinkWork& w = tt.work;
    repeat = false;
    const int first = sl.sugar_block_first(p, v), last = sl.sugar_block_last(p, v);
    int chosen = first;
    w.best_rating = -10;
    w.best_sugar_score = 10000.0f;
    for (int j = first; j <= last; ++j) {
        const std::size_t jj = static_cast<std::size_t>(j);
        if (tt.sugar_clash[jj] == 1) continue;
        const int m = sl.sugar_previous[jj];
        if (st.solution_sugar_point(b - 2, m) == p && st.solution_library_entry(b - 2, m) == e &&
            st.solution_v2_index(b - 2, m) == v) {
            // A sugar that continues a solution of the same key: the candidate repeats it.
            repeat = true;
            return j;
        }
        w.near_flag = FNDNRP(k, b, m, p, v, e);
        w.third_turn_count = CHKTRS(k, b, m);
        w.predecessor_rating = 5 * w.near_flag - w.third_turn_count;
        if (w.predecessor_rating > w.best_rating ||
            (w.predecessor_rating == w.best_rating && sl.sugar_score[jj] < w.best_sugar_score)) {
            w.best_rating = w.predecessor_rating;
            w.best_sugar_score = sl.sugar_score[jj];
            chosen = j;
        }
    }
    return chosen;
}

// Appends a found link to the candidates: its repeat record and "Repeat" line first. The free
// slot was checked when the trial reached.
void add_candidate(Walk& k, int b, int v, const FoundLink& f) {
    SearchState& s = k.s;
    const SugarList& sl = s.sugars;
    CandidateList& cl = s.candidates;
    RepeatTractTable& rt = s.tracts;
    const std::size_t ch = static_cast<std::size_t>(f.chosen);
    if (f.repeat) {
        check_repeat_candidates(b - 1, rt.repeat_candidate_count + 1);
        ++rt.repeat_candidate_count;
        rt.repeat_candidates[static_cast<std::size_t>(rt.repeat_candidate_count)] = cl.candidate_count + 1;
        static const fixedcol::Layout line("'Repeat',10X,':',6X,I4,I3,I8,6X,F7.2,I6,F7.2,F7.2,I6");
        k.listing(fixedcol::format(line, {f.point, v, f.entry, f.reach_score + sl.sugar_score[ch], sl.sugar_previous[ch],
                                          f.reach_score, sl.sugar_score[ch], f.chosen}));
    }
    const int c = cl.candidate_count + 1;
    check_free_slot(cl.candidate_count, b - 1);
    cl.candidate_count = c;
    const std::size_t cc = static_cast<std::size_t>(c);
    cl.candidate_score[cc] = f.reach_score + sl.sugar_score[ch];
    cl.candidate_previous[cc] = b == k.w.strand_first_base + 1 ? 0 : sl.sugar_previous[ch];
    cl.candidate_sugar_point[cc] = f.point;
    cl.candidate_v2_index[cc] = v;
    cl.candidate_library_entry[cc] = f.entry;
    cl.candidate_sugar_entry[cc] = f.chosen;
    cl.candidate_sugar_score[cc] = sl.sugar_score[ch];
}

// How a trial's reach is tested.
enum class ReachRows {
    Built,     // rows 1 to 7 built in full, as the literal trial builds them
    Viewed,    // rows 4 to 6 kept per position of the v2 index, after the reach view's pre-test
    Proposed,  // rows 4 to 6 kept per sugar grid point; the reach index proposed the trial
};

// The prefix memo of a worker: P (row 8) depends only on the cell and eps, O5', OA and OB (rows
// 9, 17, 18) on the cell, eps and zeta. Per position of the v2 index in hand, whether they touch a
// base for the (pass, v, eps) and (pass, v, eps, zeta) of the key kept with it; trials of one
// entry block share eps and zeta, so a key is computed once for many trials. Like the cell memo
// it holds while one contact is a clash; the rows are built on the worker's tables as a trial
// builds them (rows 1 to 6 stand as the trial left them: the frame and the kept rows).
bool prefix_touches_bases(Walk& k, LinkWorker& lw, int b, int v, int position, int e) {
    (void)b;
    const TorsionGrid& g = k.s.grid;
    std::array<int, 13> n{}, d{};
    GTI812(g, e, n, d);
    const long long base_key = (static_cast<long long>(k.w.link_pass) * (v2_grid_capacity + 1) + v) * 64;
    const long long eps_key = base_key + d[8];
    const long long zeta_key = eps_key * 64 + d[9];
    const std::size_t pos = static_cast<std::size_t>(position);
    PrefixMemo& m = lw.prefix;
    if (m.eps_key[pos] == eps_key && m.eps_clash[pos]) return true;
    if (m.eps_key[pos] == eps_key && m.zeta_key[pos] == zeta_key) return m.zeta_clash[pos] != 0;
    ZMatrix& z = lw.zmat;
    BLANG7(z);
    z.zmat_torsion[7] = static_cast<float>((v - 1) * g.torsion_step[7]);
    z.zmat_torsion[8] = static_cast<float>(g.torsion_step[8] * d[8] + g.torsion_offset[8]);
    z.zmat_torsion[9] = static_cast<float>(g.torsion_step[9] * d[9] + g.torsion_offset[9]);
    COORD(z, 7, 9);
    if (m.eps_key[pos] != eps_key) {
        m.eps_key[pos] = eps_key;
        m.zeta_key[pos] = -1;
        z.zmat_xyz[26] = z.zmat_xyz[8];
        int flag = 0;
        k.clash_bases(z, 26, 26, 0, 0, 0, 0, flag);
        m.eps_clash[pos] = flag == 1 ? 1 : 0;
        if (flag == 1) return true;
    }
    BBINTR(z);
    ADDHYD(z);
    COORD(z, 17, 18);
    z.zmat_xyz[27] = z.zmat_xyz[9];
    z.zmat_xyz[35] = z.zmat_xyz[17];
    z.zmat_xyz[36] = z.zmat_xyz[18];
    int flag = 0;
    k.clash_bases(z, 27, 27, 0, 0, 0, 0, flag);
    if (flag != 1) k.clash_bases(z, 35, 36, 0, 0, 0, 0, flag);
    m.zeta_key[pos] = zeta_key;
    m.zeta_clash[pos] = flag == 1 ? 1 : 0;
    return flag == 1;
}

// One link trial of entry e at `position` of v2_point_list(., v) on the tables of `tt`; true when
// it becomes a candidate, described in `found`. `reached` tells whether it reached the next C1'.
bool link_trial(Walk& k, TrialTables& tt, int b, int v, int e, int position, ReachRows how, bool& reached,
                FoundLink& found) {
    const Tables& t = k.t;
    const SearchState& s = k.s;
    ZMatrix& z = tt.z;
    const WalkState& w = k.w;
    const SugarList& sl = s.sugars;
    const TorsionGrid& g = s.grid;
    const int p = sl.v2_point_list(position, v);
    const int skip13 = t.backbone_input.skip_junction_13_check;
    const bool molecule = t.backbone_input.molecule_clash == 1;
    const float v2_base = v2_base_of(g, v);
    reached = false;

    // Reach: the end atom of entry e on the sugar (p, v) of b-1 against the C1' of b. With the
    // rows of the grid point kept, only the end atom is built; a trial that reaches is then set
    // up in full, as every trial of the scan is.
    int ok = 0;
    if (how != ReachRows::Built) {
        // The end atom lies on a circle about the C3'-C2' bond, at its bond length from C3' and
        // its angle with C2': when the nearest point of that circle is outside the bond window
        // of the next C1' (with a margin for rounding), the end cannot reach it. The reach index
        // proposes only ends inside that window.
        if (how == ReachRows::Viewed && !can_reach(w, position, e)) return false;
        ++tt.tests;
        GTLIB7(z, s.library, e, v2_base);
        const auto& kept = how == ReachRows::Viewed ? w.reach_rows[static_cast<std::size_t>(position)]
                                                    : w.point_rows[static_cast<std::size_t>(p)];
        z.zmat_xyz[4] = kept[0];
        z.zmat_xyz[5] = kept[1];
        z.zmat_xyz[6] = kept[2];
        COORD(z, 7, 7);
        BCKTST(z, t.atoms, tt.presets, tt.tol, k.c1_row(b), ok);
        if (!ok) return false;
        // Rows 4 to 7 stand as the full set-up builds them; the frame and the sugar torsions
        // complete it.
        k.frame_into(z, tt.presets, b - 1);
        GT56TB(z, g, p, g.chi_grid_size, g.v1_grid_size);
        if (how == ReachRows::Proposed && s.clash_distance > 1.499f &&
            (w.cell_clashes[static_cast<std::size_t>(v)][static_cast<std::size_t>(position)] ||
             prefix_touches_bases(k, *tt.worker, b, v, position, e))) {
            // Rows of its cell, or of its cell and first torsions, touch a base: CLBASE would
            // end the trial as a clash.
            reached = true;
            ++tt.passes;
            tt.clash_flag = 1;
            return false;
        }
    } else {
        ++tt.tests;
        reach_rows_of(k, tt, b, e, p, v2_base);
        BCKTST(z, t.atoms, tt.presets, tt.tol, k.c1_row(b), ok);
        if (!ok) return false;
    }
    reached = true;
    ++tt.passes;

    // The whole link, kept in rows 22 to 39, against the bases and itself.
    BLANG7(z);
    torsions_of_keys(z, g, v, e);
    COORD(z, 7, 12);
    BBINTR(z);
    ADDHYD(z);
    COORD(z, 13, 21);
    COOMOV(z, tt.presets, 4, 21, 1, 18, 1);
    int& flag = tt.clash_flag;
    flag = 0;
    k.clash_bases(z, 24, 39, 30, 31, 32, 33, flag);
    if (flag != 1) CLBBIN(z, flag, s.clash_distance);
    if (flag == 1) return false;

    const int first = sl.sugar_block_first(p, v), last = sl.sugar_block_last(p, v);
    if (b >= w.strand_first_base + 2) {
        // Against the link of b-2 that each sugar of the cell continues.
        k.frame_into(z, tt.presets, b - 2);
        MKC1A4(z, t.atoms, k.c1_row(b - 2));
        const int remembered = flag;
        tt.work.clear_count = 0;
        const bool first_link = b == w.strand_first_base + 2;
        for (int j = first; j <= last; ++j) {
            const std::size_t jj = static_cast<std::size_t>(j);
            flag = remembered;
            tt.sugar_clash[jj] = 0;
            const int m = sl.sugar_previous[jj];
            const int form = k.form(b - 2);
            if (form == 1) {
                GTBDNA(z);
            } else if (form == 4) {
                GTADNA(z);
            } else {
                GT56TA(z, g, s.candidates, s.solutions, b - 2, m);
                GT712T(z, g, s.candidates, s.solutions, b - 2, m);
            }
            BBINTR(z);
            ADDHYD(z);
            COORD(z, 5, 21);
            CLSHES(z, 2, skip13, flag, s.clash_distance);
            if (molecule) k.clash_molecule(z, 22, 39, flag);
            if (flag != 1 && first_link) {
                // b-2 opens the strand: its 5' end is built and tested as well.
                COOMOV(z, tt.presets, 39, 22, -1, 8, 1);
                BB5END(z);
                T22T23(z);
                COORD(z, 22, 23);
                T24T26(z, CONFOR(xyz(z, 6)[0], xyz(z, 6)[1], xyz(z, 6)[2], xyz(z, 23)[0], xyz(z, 23)[1], xyz(z, 23)[2],
                                 xyz(z, 22)[0], xyz(z, 22)[1], xyz(z, 22)[2], xyz(z, 4)[0], xyz(z, 4)[1], xyz(z, 4)[2]));
                COORD(z, 24, 29);
                CLBBBB(z, 30, 47, 22, 28, 0, 0, 0, 0, flag, s.clash_distance);
                if (molecule) k.clash_molecule(z, 30, 47, flag);
                // The next sugar of the cell is tested against the intact link again.
                COOMOV(z, tt.presets, 30, 47, 1, -8, 1);
            }
            if (flag == 1) tt.sugar_clash[jj] = 1;
            else ++tt.work.clear_count;
        }
        if (tt.work.clear_count == 0) return false;
    }
    if (b == w.strand_first_base + 1) {
        // b-1 opens the strand: its own 5' end must be clear.
        BB5END(z);
        T22T23(z);
        COORD(z, 22, 23);
        T24T26(z, CONFOR(xyz(z, 6)[0], xyz(z, 6)[1], xyz(z, 6)[2], xyz(z, 23)[0], xyz(z, 23)[1], xyz(z, 23)[2],
                         xyz(z, 22)[0], xyz(z, 22)[1], xyz(z, 22)[2], xyz(z, 4)[0], xyz(z, 4)[1], xyz(z, 4)[2]));
        COORD(z, 22, 28);
        CLSHES(z, 3, skip13, flag, s.clash_distance);
        if (molecule) k.clash_molecule(z, 4, 21, flag);
        if (flag == 1) return false;
    }

    // The predecessor.
    found.point = p;
    found.entry = e;
    found.reach_score = tt.tol.backbone_closure_score;
    found.repeat = false;
    found.chosen = b >= w.strand_first_base + 2 ? choose_in_cell(k, tt, b, p, v, e, found.repeat) : first;
    tt.work.chosen_sugar = found.chosen;
    return true;
}

}  // namespace

void reach_trial(Walk& k, int b, int e, int p) {
    TrialTables tt = main_tables(k);
    reach_rows_of(k, tt, b, e, p, k.w.v2_base_value);
}

int FNDNRP(Walk& k, int b, int m, int p, int v, int e) {
    const int base = b - 2;
    if (k.form(base) == 1 || k.form(base) == 4) return 0;
    const SolutionTable& st = k.s.solutions;
    const TorsionGrid& g = k.s.grid;
    int q1 = 0, r1 = 0, q2 = 0, r2 = 0;
    GTI5I6(st.solution_sugar_point(base, m), g.chi_grid_size, g.v1_grid_size, q1, r1);
    GTI5I6(p, g.chi_grid_size, g.v1_grid_size, q2, r2);
    if (!neighbours(q1, q2, g.chi_grid_size) || !neighbours(r1, r2, g.v1_grid_size)) return 0;
    if (!neighbours(st.solution_v2_index(base, m), v, g.v2_grid_size)) return 0;
    std::array<int, 13> n{}, d1{}, d2{};
    GTI812(g, st.solution_library_entry(base, m), n, d1);
    GTI812(g, e, n, d2);
    for (std::size_t t = 8; t <= 12; ++t)
        if (!neighbours(d1[t], d2[t], n[t])) return 0;
    return 1;
}

int CHKTRS(Walk& k, int b, int m) {
    const int base = b - 2;
    // A standard-form link has one solution: every sugar of a cell shares it, so the count
    // cannot change a choice.
    if (k.form(base) == 1 || k.form(base) == 4) return 0;
    const SolutionTable& st = k.s.solutions;
    const TorsionGrid& g = k.s.grid;
    int count = 0;
    if (third_of_a_turn(static_cast<float>((st.solution_v2_index(base, m) - 1) * g.torsion_step[7]))) ++count;
    std::array<int, 13> n{}, d{};
    GTI812(g, st.solution_library_entry(base, m), n, d);
    for (std::size_t t = 8; t <= 12; ++t)
        if (third_of_a_turn(static_cast<float>(g.torsion_step[t] * d[t] + g.torsion_offset[t]))) ++count;
    return count;
}

int choose_predecessor(Walk& k, int b, int p, int v, int e) {
    TrialTables tt = main_tables(k);
    FoundLink f;
    f.point = p;
    f.entry = e;
    f.reach_score = k.s.tolerances.backbone_closure_score;
    f.chosen = choose_in_cell(k, tt, b, p, v, e, f.repeat);
    if (f.repeat) {
        // The repeat record and its line, as the candidate about to be appended has them.
        RepeatTractTable& rt = k.s.tracts;
        const SugarList& sl = k.s.sugars;
        const std::size_t ch = static_cast<std::size_t>(f.chosen);
        check_repeat_candidates(b - 1, rt.repeat_candidate_count + 1);
        ++rt.repeat_candidate_count;
        rt.repeat_candidates[static_cast<std::size_t>(rt.repeat_candidate_count)] = k.s.candidates.candidate_count + 1;
        static const fixedcol::Layout line("'Repeat',10X,':',6X,I4,I3,I8,6X,F7.2,I6,F7.2,F7.2,I6");
        k.listing(fixedcol::format(line, {p, v, e, f.reach_score + sl.sugar_score[ch], sl.sugar_previous[ch],
                                          f.reach_score, sl.sugar_score[ch], f.chosen}));
    }
    return f.chosen;
}

void try_link_trial(Walk& k, int b, int e, int position) {
    WalkState& w = k.w;
    TrialTables tt = main_tables(k);
    const int v = w.link_v2_index;
    w.link_entry = e;
    w.link_point = k.s.sugars.v2_point_list(position, v);
    bool reached = false;
    FoundLink f;
    const bool found =
        link_trial(k, tt, b, v, e, position, w.reach_rows_ready ? ReachRows::Viewed : ReachRows::Built, reached, f);
    w.last_trial_reached = reached;
    if (reached) check_free_slot(k.s.candidates.candidate_count, b - 1);
    if (found) add_candidate(k, b, v, f);
}

// Rows 4 to 6 of the link of b-1 for every grid point of v2 index v: they do not depend on the
// library entry. Kept only where the frame of b-1 is the same whatever the call before.
void keep_reach_rows(Walk& k, int b, int v, int points) {
    WalkState& w = k.w;
    w.reach_rows_ready = false;
    if (w.literal_reference || !k.frame_whole(b - 1)) return;
    // The per-entry angle tables are built only for a search that scans.
    if (w.entry_bond.size() != static_cast<std::size_t>(k.s.library.library_entry_count) + 1) keep_entry_angles(k);
    ZMatrix& z = k.t.zmat;
    const AtomTable& m = k.t.atoms;
    const std::size_t c1 = static_cast<std::size_t>(k.c1_row(b));
    const Vec3 next = {m.atom_x[c1], m.atom_y[c1], m.atom_z[c1]};
    const TorsionGrid& g = k.s.grid;
    for (int i = 1; i <= points; ++i) {
        k.frame_and_c1(b - 1);
        GT56TB(z, g, k.s.sugars.v2_point_list(i, v), g.chi_grid_size, g.v1_grid_size);
        COORD(z, 5, 6);
        w.reach_rows[static_cast<std::size_t>(i)] = {z.zmat_xyz[4], z.zmat_xyz[5], z.zmat_xyz[6]};
        // The frame in which the end atom is built on C3' (from C2' and C1', as COORD builds
        // it), and the C1' seen from C3' in it.
        const Vec3 u1 = UNIVEC(RELVEC(z, 5, 4));
        const Vec3 u2 = UNIVEC(RELVEC(z, 6, 5));
        const Vec3 x = VECPRD(u1, u2);
        const float dot = u1[0] * u2[0] + u1[1] * u2[1] + u1[2] * u2[2];
        const float sd = std::sqrt(std::max(1.0e-8f, 1.0f - dot * dot));
        const Vec3 nv = {x[0] / sd, x[1] / sd, x[2] / sd};
        const Vec3 mv = VECPRD(nv, u2);
        const Vec3& c3 = z.zmat_xyz[6];
        const Vec3 a = {next[0] - c3[0], next[1] - c3[1], next[2] - c3[2]};
        const std::size_t ii = static_cast<std::size_t>(i);
        w.reach_squared[ii] = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
        w.reach_along[ii] = -(a[0] * u2[0] + a[1] * u2[1] + a[2] * u2[2]);
        w.reach_on_m[ii] = a[0] * mv[0] + a[1] * mv[1] + a[2] * mv[2];
        w.reach_on_n[ii] = a[0] * nv[0] + a[1] * nv[1] + a[2] * nv[2];
    }
    w.v2_base_cos = std::cos(w.v2_base_value * deg_to_rad);
    w.v2_base_sin = std::sin(w.v2_base_value * deg_to_rad);
    const float limit = 1.42f + k.s.tolerances.backbone_bond_tolerance + reach_margin;
    w.reach_limit_squared = limit * limit;
    w.reach_rows_ready = true;
}

// The scan of every library entry against every grid point of the v2 index in hand, by blocks
// of entries: for each grid point the entries of the block whose end may reach are marked (one
// plain loop over the block), then the marked trials run in the scan's order, entry by entry
// and grid point by grid point.
void scan_reaching_trials(Walk& k, int b, int points, int entries) {
    WalkState& w = k.w;
    constexpr int block = WalkState::reach_block;
    float* tc = w.block_torsion_cos.data();
    float* ts = w.block_torsion_sin.data();
    unsigned char* mask = w.reach_mask.data();
    const float cv = w.v2_base_cos, sv = w.v2_base_sin, limit = w.reach_limit_squared;
    bool last_tried = false;
    constexpr int pair_stride = 2048;  // above every grid point number
    static_assert(pair_stride > sugar_grid_capacity);
    for (int e0 = 1; e0 <= entries; e0 += block) {
        const int len = std::min(block, entries - e0 + 1);
        const float* bond = w.entry_bond.data() + e0;
        const float* c = w.entry_cos.data() + e0;
        const float* sn = w.entry_sin.data() + e0;
        const float* c0 = w.entry_torsion_cos.data() + e0;
        const float* s0 = w.entry_torsion_sin.data() + e0;
        for (int j = 0; j < len; ++j) {
            tc[j] = c0[j] * cv - s0[j] * sv;
            ts[j] = s0[j] * cv + c0[j] * sv;
        }
        for (int i = 1; i <= points; ++i) {
            const std::size_t ii = static_cast<std::size_t>(i);
            const float sq = w.reach_squared[ii], al = w.reach_along[ii], om = w.reach_on_m[ii], on = w.reach_on_n[ii];
            unsigned char* row = mask + static_cast<std::size_t>(i) * block;
            for (int j = 0; j < len; ++j) {
                const float d2 = sq + bond[j] * bond[j] - 2.0f * bond[j] * (c[j] * al + sn[j] * (tc[j] * om + ts[j] * on));
                row[j] = d2 <= limit ? 1 : 0;
            }
        }
        // The marked pairs, eight marks at a time, then in the scan's order.
        int* pairs = w.reach_pairs.data();
        int n = 0;
        for (int i = 1; i <= points; ++i) {
            const unsigned char* row = mask + static_cast<std::size_t>(i) * block;
            for (int j0 = 0; j0 < len; j0 += 8) {
                std::uint64_t word = 0;
                std::memcpy(&word, row + j0, 8);
                if (word == 0) continue;
                for (int j = j0; j < j0 + 8 && j < len; ++j)
                    if (row[j]) pairs[n++] = j * pair_stride + i;
            }
        }
        std::sort(pairs, pairs + n);
        for (int r = 0; r < n; ++r) {
            const int j = pairs[r] / pair_stride, i = pairs[r] % pair_stride;
            try_link_trial(k, b, e0 + j, i);
            last_tried = e0 + j == entries && i == points;
        }
    }
    // The scan's last trial leaves its rows behind only when it was tried.
    if (!last_tried) w.last_trial_reached = false;
}

LinkWorker::LinkWorker() : sugar_clash(sugar_entry_capacity + 1, 0) {
    for (auto* key : {&prefix.eps_key, &prefix.zeta_key}) key->assign(sugar_grid_capacity + 1, -1);
    prefix.eps_clash.assign(sugar_grid_capacity + 1, 0);
    prefix.zeta_clash.assign(sugar_grid_capacity + 1, 0);
    // Only the link rows: a trial builds nothing beyond row 47.
    auto keep = [](auto& v) {
        v.resize(rows);
        v.shrink_to_fit();
    };
    keep(zmat.zmat_bond_ref);
    keep(zmat.zmat_angle_ref);
    keep(zmat.zmat_torsion_ref);
    keep(zmat.zmat_bond_length);
    keep(zmat.zmat_bond_angle);
    keep(zmat.zmat_torsion);
    keep(zmat.zmat_xyz);
    keep(zmat.zmat_atom_name);
    keep(zmat.zmat_group);
}

void start_link_workers(WalkState& w, const SearchState& s, const ZMatrix& z, int threads) {
    while (static_cast<int>(w.link_workers.size()) < std::max(threads, 1))
        w.link_workers.push_back(std::make_unique<LinkWorker>());
    for (auto& lw : w.link_workers) {
        copy_zmatrix_rows(z, lw->zmat, 0, static_cast<std::size_t>(LinkWorker::rows) - 1);
        lw->presets = s.presets;
        lw->tolerances = s.tolerances;
    }
}

namespace {

// Trials per chunk of the worker threads.
constexpr int trials_per_chunk = 256;

// Rows 4 to 6 of the link of b-1 for every sugar grid point that a v2 index lists, once per base.
void keep_point_rows(Walk& k, int b) {
    WalkState& w = k.w;
    if (w.point_rows_base == b) return;
    ZMatrix& z = k.t.zmat;
    const TorsionGrid& g = k.s.grid;
    const SugarList& sl = k.s.sugars;
    w.point_rows.resize(static_cast<std::size_t>(sugar_grid_capacity) + 1);
    std::vector<int>& done = w.cell_fill;  // scratch, per grid point
    std::fill(done.begin(), done.begin() + g.sugar_grid_size + 1, 0);
    for (int v = 1; v <= g.v2_grid_size; ++v)
        for (int i = 1; i <= sl.v2_point_count[static_cast<std::size_t>(v)]; ++i) {
            const int p = sl.v2_point_list(i, v);
            if (done[static_cast<std::size_t>(p)]) continue;
            done[static_cast<std::size_t>(p)] = 1;
            k.frame_and_c1(b - 1);
            GT56TB(z, g, p, g.chi_grid_size, g.v1_grid_size);
            COORD(z, 5, 6);
            w.point_rows[static_cast<std::size_t>(p)] = {z.zmat_xyz[4], z.zmat_xyz[5], z.zmat_xyz[6]};
        }
    w.point_rows_base = b;
}

// The cell clash memo: the rows of a link that depend only on its sugar grid point and v2 index
// (C3', O3', H2'1, H2'2, H3'), built on the worker's tables as a trial builds them, against the
// bases at the limits CLBASE gives their copies in rows 24, 25, 32, 33 and 34. While one contact
// is a clash, every trial of a cell where one of them touches a base ends as a clash in CLBASE.
// Needs the frame of b-1 whole and the point rows kept.
bool cell_touches_bases(Walk& k, LinkWorker& lw, int b, int v, int position) {
    ZMatrix& z = lw.zmat;
    const TorsionGrid& g = k.s.grid;
    const int p = k.s.sugars.v2_point_list(position, v);
    k.frame_into(z, lw.presets, b - 1);
    const auto& kept = k.w.point_rows[static_cast<std::size_t>(p)];
    z.zmat_xyz[4] = kept[0];
    z.zmat_xyz[5] = kept[1];
    z.zmat_xyz[6] = kept[2];
    GT56TB(z, g, p, g.chi_grid_size, g.v1_grid_size);
    BLANG7(z);
    z.zmat_torsion[7] = static_cast<float>((v - 1) * g.torsion_step[7]);
    COORD(z, 7, 7);
    BBINTR(z);
    ADDHYD(z);
    COORD(z, 14, 16);
    // Rows 6, 7, 14, 15, 16 in the places of the copy; rows 14 and 15 are the light ones.
    COOMOV(z, lw.presets, 6, 7, 1, 18, 1);
    COOMOV(z, lw.presets, 14, 16, 1, 18, 1);
    int flag = 0;
    k.clash_bases(z, 24, 25, 0, 0, 0, 0, flag);
    if (flag != 1) k.clash_bases(z, 32, 34, 0, 0, 32, 33, flag);
    return flag == 1;
}

// The trials of one pass that the reach index proposes, on worker threads: per v2 index the
// proposals (gathered again only when the bond or angle window changed), cut into chunks that
// the workers run on their own tables; the calling thread merges the chunks in order (the
// candidates and their "Repeat" lines, the progress line after the last chunk of each v2 index,
// the closure score and clash flag the last trial left), and a fault is raised at its chunk.
// Returns the last v2 index with grid points.
int indexed_pass(Walk& k, int b) {
    Tables& t = k.t;
    SearchState& s = k.s;
    WalkState& w = k.w;
    const TorsionGrid& g = s.grid;
    const SugarList& sl = s.sugars;
    const int vs = g.v2_grid_size;
    const int threads = worker_count();
    static const fixedcol::Layout progress("1X,I12,I12");

    // Every worker starts from the walk's tables.
    start_link_workers(w, s, t.zmat, threads);

    // Per v2 index: the proposals (again only when the bond or angle window changed) and, while
    // one contact is a clash, the clash memo of its cells.
    const SearchTolerances& tol = s.tolerances;
    const bool regather = !w.pass_trials_ready || w.pass_bond_tolerance != tol.backbone_bond_tolerance ||
                          w.pass_angle_tolerance != tol.backbone_angle_tolerance;
    const bool memo = s.clash_distance > 1.499f;
    w.pass_trials.resize(static_cast<std::size_t>(vs) + 1);
    w.cell_clashes.resize(static_cast<std::size_t>(vs) + 1);
    if (regather) w.pass_faults.assign(static_cast<std::size_t>(vs) + 1, nullptr);
    run_in_chunk_order(
        vs, threads, w.link_faults,
        [&](int c, int worker) {
            const int v = c + 1;
            const std::size_t vv = static_cast<std::size_t>(v);
            const int points = sl.v2_point_count[vv];
            if (regather) {
                std::vector<ReachTrial>& out = w.pass_trials[vv];
                out.clear();
                // A fault is kept for the place where the trials of v would run.
                if (points > 0) try {
                        gather_reach_trials(s.reach_index, t, s, b, v, v2_base_of(g, v), out);
                    } catch (...) {
                        w.pass_faults[vv] = std::current_exception();
                    }
            }
            std::vector<unsigned char>& clashes = w.cell_clashes[vv];
            clashes.assign(static_cast<std::size_t>(points) + 1, 0);
            if (!memo || w.pass_faults[vv]) return;
            LinkWorker& lw = *w.link_workers[static_cast<std::size_t>(worker)];
            for (int i = 1; i <= points; ++i) clashes[static_cast<std::size_t>(i)] = cell_touches_bases(k, lw, b, v, i);
        },
        [](int) {});
    w.pass_trials_ready = true;
    w.pass_bond_tolerance = tol.backbone_bond_tolerance;
    w.pass_angle_tolerance = tol.backbone_angle_tolerance;

    // The chunks: every v2 index with grid points has at least one, for its progress line.
    std::vector<LinkChunk>& chunks = w.link_chunks;
    int count = 0, last_v = 0;
    const auto add_chunk = [&](int v, int begin, int end, bool last) {
        if (static_cast<std::size_t>(count) == chunks.size()) chunks.emplace_back();
        LinkChunk& ch = chunks[static_cast<std::size_t>(count++)];
        ch.v = v;
        ch.begin = begin;
        ch.end = end;
        ch.last_of_v = last;
    };
    for (int v = 1; v <= vs; ++v) {
        if (sl.v2_point_count[static_cast<std::size_t>(v)] == 0) continue;
        last_v = v;
        const int n = static_cast<int>(w.pass_trials[static_cast<std::size_t>(v)].size());
        if (n == 0) add_chunk(v, 0, 0, true);
        for (int r = 0; r < n; r += trials_per_chunk) add_chunk(v, r, std::min(n, r + trials_per_chunk), r + trials_per_chunk >= n);
    }
    if (count == 0) return 0;

    CandidateList& cl = s.candidates;
    run_in_chunk_order(
        count, threads, w.link_faults,
        [&](int c, int worker) {
            LinkChunk& ch = chunks[static_cast<std::size_t>(c)];
            ch.found.clear();
            ch.reached = 0;
            ch.tests = ch.passes = 0;
            ch.scored = ch.flagged = false;
            const std::exception_ptr fault = w.pass_faults[static_cast<std::size_t>(ch.v)];
            if (fault && ch.begin == 0) std::rethrow_exception(fault);
            LinkWorker& lw = *w.link_workers[static_cast<std::size_t>(worker)];
            // Sentinels: what the chunk's trials record replaces them.
            lw.tolerances.backbone_closure_score = std::numeric_limits<float>::quiet_NaN();
            lw.clash_flag = -1;
            TrialTables tt{lw.zmat, lw.presets, lw.tolerances, lw.clash_flag, lw.sugar_clash.data(), lw.work,
                           ch.tests, ch.passes, &lw};
            const std::vector<ReachTrial>& trials = w.pass_trials[static_cast<std::size_t>(ch.v)];
            for (int r = ch.begin; r < ch.end; ++r) {
                const ReachTrial& trial = trials[static_cast<std::size_t>(r)];
                bool reached = false;
                FoundLink f;
                const bool found = link_trial(k, tt, b, ch.v, trial.entry, trial.position, ReachRows::Proposed, reached, f);
                if (reached) ++ch.reached;
                if (found) {
                    f.reached = ch.reached;
                    ch.found.push_back(f);
                }
            }
            ch.scored = !std::isnan(lw.tolerances.backbone_closure_score);
            ch.score = lw.tolerances.backbone_closure_score;
            ch.flagged = lw.clash_flag != -1;
            ch.flag = lw.clash_flag;
        },
        [&](int c) {
            const LinkChunk& ch = chunks[static_cast<std::size_t>(c)];
            // Every trial that reached needed a free candidate slot.
            int seen = 0;
            for (const FoundLink& f : ch.found) {
                check_free_slot(cl.candidate_count, b - 1);
                add_candidate(k, b, ch.v, f);
                seen = f.reached;
            }
            if (ch.reached > seen) check_free_slot(cl.candidate_count, b - 1);
            w.reach_tests += ch.tests;
            w.reach_passes += ch.passes;
            if (ch.scored) s.tolerances.backbone_closure_score = ch.score;
            if (ch.flagged) s.clash_flag = ch.flag;
            if (ch.last_of_v) k.console(fixedcol::format(progress, {ch.v, cl.candidate_count}));
        });
    return last_v;
}

}  // namespace

void keep_entry_angles(Walk& k) {
    WalkState& w = k.w;
    const BackboneLibrary& lib = k.s.library;
    const std::size_t n = static_cast<std::size_t>(lib.library_entry_count) + 1;
    w.entry_bond.resize(n);
    w.entry_cos.resize(n);
    w.entry_sin.resize(n);
    w.entry_torsion_cos.resize(n);
    w.entry_torsion_sin.resize(n);
    for (std::size_t e = 1; e < n; ++e) {
        const float torsion = static_cast<float>(lib.library_torsion[e]) / 10.0f * deg_to_rad;
        w.entry_torsion_cos[e] = std::cos(torsion);
        w.entry_torsion_sin[e] = std::sin(torsion);
        w.entry_bond[e] = static_cast<float>(lib.library_bond[e]) / 10.0f;
        const float angle = static_cast<float>(lib.library_angle[e]) / 10.0f * deg_to_rad;
        w.entry_cos[e] = std::cos(angle);
        w.entry_sin[e] = std::sin(angle);
    }
}

void drop_entry_angles(WalkState& w) {
    for (std::vector<float>* v : {&w.entry_bond, &w.entry_cos, &w.entry_sin, &w.entry_torsion_cos, &w.entry_torsion_sin}) {
        v->clear();
        v->shrink_to_fit();
    }
}

bool link_search(Walk& k, int b) {
    Tables& t = k.t;
    SearchState& s = k.s;
    WalkState& w = k.w;
    SugarList& sl = s.sugars;
    CandidateList& cl = s.candidates;
    const TorsionGrid& g = s.grid;
    const int entries = s.library.library_entry_count;
    static const fixedcol::Layout progress("1X,I12,I12");
    static const fixedcol::Layout pass("'Base',I4,':  Backbone solutions:',I6,3X,F5.2,F6.1,F6.1,F5.1");
    static const fixedcol::Layout give_up("'Base',I4,':  Insufficient backbone solutions'");

    if (!w.literal_reference) build_clash_atom_index(w.clash_atoms, t);
    // The reach index proposes a superset of the (entry, position) trials of each v2 index that
    // reach, in the scan's order; it stands in for the scan only where the frames of b-1 and b-2
    // do not depend on the call before.
    const bool indexed = w.use_reach_index && !w.literal_reference && k.frame_whole(b - 1) &&
                         (b < w.strand_first_base + 2 || k.frame_whole(b - 2));
    w.pass_trials_ready = false;
    w.point_rows_base = 0;
    s.clash_distance = clash_distance_start;
    while (true) {
        cl.candidate_count = 0;
        s.tracts.repeat_candidate_count = 0;
        int last_v = 0;
        w.last_trial_reached = false;
        if (indexed) {
            keep_point_rows(k, b);
            ++w.link_pass;
            last_v = indexed_pass(k, b);
            // The scan's last trial (last entry, last grid point) leaves its rows and frame
            // behind: it is built once more here, as the scan builds it, on the walk's tables.
            if (last_v != 0) {
                long long tests = 0, passes = 0;
                TrialTables tt{t.zmat, s.presets, s.tolerances, s.clash_flag, sl.sugar_clash.data(), w, tests, passes};
                bool reached = false;
                FoundLink f;
                link_trial(k, tt, b, last_v, entries, sl.v2_point_count[static_cast<std::size_t>(last_v)], ReachRows::Built,
                           reached, f);
            }
        } else {
            for (int v = 1; v <= g.v2_grid_size; ++v) {
                const int points = sl.v2_point_count[static_cast<std::size_t>(v)];
                if (points == 0) continue;
                w.link_v2_index = v;
                w.v2_base_value = v2_base_of(g, v);
                keep_reach_rows(k, b, v, points);
                if (w.reach_rows_ready) {
                    // The scan with the reach view of each grid point: an end that cannot reach
                    // is passed over here, without the call.
                    scan_reaching_trials(k, b, points, entries);
                } else {
                    for (int e = 1; e <= entries; ++e)
                        for (int i = 1; i <= points; ++i) try_link_trial(k, b, e, i);
                }
                last_v = v;
                k.console(fixedcol::format(progress, {v, cl.candidate_count}));
            }
            // The scan's last trial leaves its rows and frame behind, reached or not.
            if (last_v != 0 && !w.last_trial_reached) {
                w.v2_base_value = v2_base_of(g, last_v);
                const int points = sl.v2_point_count[static_cast<std::size_t>(last_v)];
                reach_trial(k, b, entries, sl.v2_point_list(points, last_v));
                int ok = 0;
                BCKTST(t.zmat, t.atoms, s.presets, s.tolerances, k.c1_row(b), ok);
            }
        }
        w.reach_rows_ready = false;
        const SearchTolerances& tol = s.tolerances;
        k.listing(fixedcol::format(pass, {b - 1, cl.candidate_count, tol.backbone_bond_tolerance,
                                          tol.backbone_angle_tolerance, tol.backbone_score_limit, s.clash_distance}));
        if (cl.candidate_count >= t.backbone_input.min_backbone_solutions) break;
        int ok = 0;
        ADJEBB(s.tolerances, ok, s.backbone_widening_stage, s.clash_distance, t.backbone_input.clash_floor_mode);
        if (ok != 1) {
            k.listing(fixedcol::format(give_up, {b - 1}));
            return false;
        }
    }
    BLANG7(t.zmat);
    k.solution_count(b - 1) = cl.candidate_count;
    w.sugar_widening_allowed = s.tracts.repeat_candidate_count > 0 ? 0 : 1;
    return true;
}

void repeat_ownership(Walk& k, int b) {
    SearchState& s = k.s;
    WalkState& w = k.w;
    CandidateList& cl = s.candidates;
    SolutionTable& st = s.solutions;
    RepeatTractTable& rt = s.tracts;
    const int f = b - 1;
    const int n = k.solution_count(f);
    const bool last_base = b == w.strand_last_base + 1;

    if (!last_base) {
        // A predecessor continued by a repeat candidate is continued by it alone.
        std::vector<int>& owner = w.owner;
        for (int r = 1; r <= rt.repeat_candidate_count; ++r) {
            const int c = rt.repeat_candidates[static_cast<std::size_t>(r)];
            const int m = cl.candidate_previous[static_cast<std::size_t>(c)];
            if (m >= 1 && m <= solution_capacity) owner[static_cast<std::size_t>(m)] = c;
        }
        for (int i = 1; i <= n; ++i) {
            const int m = cl.candidate_previous[static_cast<std::size_t>(i)];
            if (m < 1 || m > solution_capacity) continue;
            const int o = owner[static_cast<std::size_t>(m)];
            if (o != 0 && o != i) cl.candidate_previous[static_cast<std::size_t>(i)] = -1;
        }
        for (int r = 1; r <= rt.repeat_candidate_count; ++r) {
            const int c = rt.repeat_candidates[static_cast<std::size_t>(r)];
            const int m = cl.candidate_previous[static_cast<std::size_t>(c)];
            if (m >= 1 && m <= solution_capacity) owner[static_cast<std::size_t>(m)] = 0;
        }
    } else {
        // The last base's solutions against the open tracts.
        const int count = rt.repeat_tract_count[static_cast<std::size_t>(w.strand)];
        static const fixedcol::Layout line("'Repeat',10X,':',6X,I4,17X,F7.2,14X,I4,I7");
        for (int t = 1; t <= count; ++t) {
            if (rt.tract_active[static_cast<std::size_t>(t)] == 0) continue;
            const int T = rt.tract_solution(f - 1, t);
            const int point = st.solution_sugar_point(f - 1, T);
            for (int i = 1; i <= n; ++i) {
                const int previous = st.solution_previous(f, i);
                const bool same_point = st.solution_sugar_point(f, i) == point;
                if (same_point && previous == T) {
                    check_repeat_candidates(f, rt.repeat_candidate_count + 1);
                    rt.repeat_candidates[static_cast<std::size_t>(++rt.repeat_candidate_count)] = i;
                    k.listing(fixedcol::format(line, {st.solution_sugar_point(f, i), st.solution_score(f, i), i, previous}));
                } else if (same_point) {
                    bool member = false;
                    // Only a tract that covers b-2 has a member there; other entries are stale.
                    for (int u = 1; u <= count && !member; ++u)
                        member = u != t && rt.repeat_tract_start[static_cast<std::size_t>(u)] <= f - 1 &&
                                 rt.repeat_tract_end[static_cast<std::size_t>(u)] >= f - 1 &&
                                 rt.tract_solution(f - 1, u) == previous;
                    if (!member) st.solution_previous(f, i) = -1;
                } else if (previous == T) {
                    st.solution_previous(f, i) = -1;
                }
            }
        }
    }

    // Compaction: the entries with a previous solution, in order; the repeat list follows them.
    std::vector<int>& map = w.renumbered;
    int kept = 0;
    for (int i = 1; i <= n; ++i) {
        const std::size_t ii = static_cast<std::size_t>(i);
        const int previous = last_base ? st.solution_previous(f, i) : cl.candidate_previous[ii];
        if (previous <= 0) {
            map[ii] = 0;
            continue;
        }
        ++kept;
        map[ii] = kept;
        if (kept == i) continue;
        const std::size_t kk = static_cast<std::size_t>(kept);
        if (last_base) {
            st.solution_score(f, kept) = st.solution_score(f, i);
            st.solution_previous(f, kept) = st.solution_previous(f, i);
            st.solution_sugar_point(f, kept) = st.solution_sugar_point(f, i);
        } else {
            cl.candidate_sugar_point[kk] = cl.candidate_sugar_point[ii];
            cl.candidate_v2_index[kk] = cl.candidate_v2_index[ii];
            cl.candidate_library_entry[kk] = cl.candidate_library_entry[ii];
            cl.candidate_sugar_entry[kk] = cl.candidate_sugar_entry[ii];
            cl.candidate_sugar_score[kk] = cl.candidate_sugar_score[ii];
            cl.candidate_previous[kk] = cl.candidate_previous[ii];
            cl.candidate_score[kk] = cl.candidate_score[ii];
        }
    }
    for (int r = 1; r <= rt.repeat_candidate_count; ++r) {
        int& c = rt.repeat_candidates[static_cast<std::size_t>(r)];
        if (c >= 1 && c <= n) c = map[static_cast<std::size_t>(c)];
    }
    k.solution_count(f) = kept;
}

}  // namespace nb::search
