// The sugar step of the walk: the C1' row of each base, the bases whose link has a standard form,
// and the sugar search of base b-1 in its three variants (the strand's first base, a middle base
// closed on every link candidate of the base before, and the last base with its 3' end). Where
// the frames of b-2 and b-1 are whole, the link candidates of b-2 of a middle or last base run on
// worker threads (toolkit/parallel.h), each on its own copies of the ZMatrix rows, preset state
// and tolerance record; the calling thread merges their sugars in candidate order, takes the
// closure score (and clash flag) the last candidate left, and builds the last candidate once
// more on its own tables so that its rows stay behind.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "search/library.h"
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

inline float distance(const Vec3& a, const Vec3& b) { return DISTIJ(a[0], b[0], a[1], b[1], a[2], b[2]); }
inline float angle(const Vec3& a, const Vec3& b, const Vec3& c) {
    return ANGLE(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]);
}
inline float torsion(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
    return CONFOR(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], d[0], d[1], d[2]);
}

inline bool inside(float value, float ideal, float tolerance) {
    return value > ideal - tolerance && value < ideal + tolerance;
}

void set_row(ZMatrix& z, int k, float bond, float ang, float tor, int b, int a, int t) {
    const std::size_t r = static_cast<std::size_t>(k);
    z.zmat_bond_length[r] = bond;
    z.zmat_bond_angle[r] = ang;
    z.zmat_torsion[r] = tor;
    z.zmat_bond_ref[r] = b;
    z.zmat_angle_ref[r] = a;
    z.zmat_torsion_ref[r] = t;
}

void new_sugar_entry(int count, int base) {
    if (count > sugar_entry_capacity)
        capacity_exceeded("SugarList entries of base " + std::to_string(base), sugar_entry_capacity);
}

}  // namespace

void link_torsions_of_candidate(Walk& k, int base, int candidate) { link_torsions_into(k, k.t.zmat, base, candidate); }

void link_torsions_into(Walk& k, ZMatrix& z, int base, int candidate) {
    const int form = k.form(base);
    if (form == 1) {
        GTBDNA(z);
    } else if (form == 4) {
        GTADNA(z);
    } else {
        GT56TA(z, k.s.grid, k.s.candidates, k.s.solutions, 0, candidate);
        GT712T(z, k.s.grid, k.s.candidates, k.s.solutions, 0, candidate);
    }
}

void store_c1_row(Tables& t, SearchState& s, int b) {
    ZMatrix& z = t.zmat;
    const int row = t.cases.fixed_atom_count + b;
    if (row > atom_capacity) capacity_exceeded("AtomTable rows", atom_capacity);
    GTANG4(z, t.strands, s.bases, b);
    COORD(z, 4, 4);
    const Vec3& c1 = xyz(z, 4);
    const std::size_t r = static_cast<std::size_t>(row);
    t.atoms.atom_x[r] = c1[0];
    t.atoms.atom_y[r] = c1[1];
    t.atoms.atom_z[r] = c1[2];
    t.atoms.atom_count = row;
}

void place_c1_row(Tables& t, SearchState& s, int b) {
    GTBSAT(t.zmat, t, s.presets, b);
    store_c1_row(t, s, b);
}

void place_c1(Walk& k, int b) {
    k.frame(b);
    store_c1_row(k.t, k.s, b);
    GTGLYN(k.t.zmat, k.s.presets);
    // The clash tests of this step meet the bases and extra atoms as they stand now.
    if (!k.w.literal_reference) build_clash_atom_index(k.w.clash_atoms, k.t);
}

bool standard_form_step(Walk& k, int b) {
    SearchState& s = k.s;
    ZMatrix& z = k.t.zmat;
    WalkState& w = k.w;
    const int f = b - 1;
    const int form = k.form(f);
    const int key = form == 1 ? -1 : -4;
    s.bases.base_fixed[static_cast<std::size_t>(f)] = 1;
    k.solution_count(f) = 1;
    s.solutions.solution_sugar_point(f, 1) = key;
    s.solutions.solution_v2_index(f, 1) = key;
    s.solutions.solution_library_entry(f, 1) = key;
    static const fixedcol::Layout line("'Base',I4,A");
    const char* text = form == 1 ? ":  B-DNA backbone" : ":  A-DNA backbone";

    if (f == w.strand_first_base) {
        s.solutions.solution_score(f, 1) = 0.0f;
        k.listing(fixedcol::format(line, {f, text}));
        w.sugar_widening_allowed = 0;
        return false;
    }
    if (k.form(b - 2) == 1 || k.form(b - 2) == 4) {
        k.listing(fixedcol::format(line, {f, text}));
        s.solutions.solution_score(f, 1) = 0.0f;
        s.solutions.solution_previous(f, 1) = 1;
        RepeatTractTable& rt = s.tracts;
        int& count = rt.repeat_tract_count[static_cast<std::size_t>(w.strand)];
        if (b == w.strand_first_base + 2 || !(k.form(b - 3) == 1 || k.form(b - 3) == 4)) {
            check_tract_number(count + 1);
            ++count;
            rt.repeat_tract_start[static_cast<std::size_t>(count)] = b - 2;
            rt.tract_solution(b - 2, count) = 1;
        }
        rt.repeat_tract_end[static_cast<std::size_t>(count)] = b - 1;
        rt.tract_solution(b - 1, count) = 1;
        w.sugar_widening_allowed = 0;
        return false;
    }

    // The standard sugar of f closed on every link candidate of the searched base before it.
    // Row 7 may still hold the library preset of the last tract extension trial.
    BLANG7(z);
    s.solutions.solution_score(f, 1) = 0.0f;
    int accepted = 0;
    const int n = k.solution_count(b - 2);
    for (int c = 1; c <= n; ++c) {
        s.candidates.candidate_flag[static_cast<std::size_t>(c)] = 0;
        k.frame_and_c1(b - 2);
        GT56TA(z, s.grid, s.candidates, s.solutions, 0, c);
        GT712T(z, s.grid, s.candidates, s.solutions, 0, c);
        COORD(z, 5, 12);
        k.frame_and_c1(f);
        if (form == 1) GTBDNA(z);
        else GTADNA(z);
        int ok = 0;
        C1CHIR(z, s.chirality_window_factor, ok);
        if (!ok) continue;
        COORD(z, 5, 6);
        C4CHIR(z, s.chirality_window_factor, ok);
        if (!ok) continue;
        SUGTST(z, s.tolerances, ok);
        if (!ok) continue;
        C3CHIR(z, s.chirality_window_factor, ok);
        if (!ok) continue;
        s.candidates.candidate_flag[static_cast<std::size_t>(c)] = 1;
        ++accepted;
        if (accepted == 1 || s.tolerances.sugar_closure_score < s.solutions.solution_score(f, 1)) {
            s.solutions.solution_score(f, 1) = s.tolerances.sugar_closure_score;
            // The candidate's own number; the commit turns it into its solution number.
            s.solutions.solution_previous(f, 1) = c;
        }
    }
    s.sugars.sugar_count = 1;
    w.sugar_widening_allowed = 0;
    return true;
}

void first_base_sugars(Walk& k, int b) {
    SearchState& s = k.s;
    Tables& t = k.t;
    ZMatrix& z = t.zmat;
    const TorsionGrid& g = s.grid;
    SugarList& sl = s.sugars;
    const SearchTolerances& tol = s.tolerances;
    const int f = b - 1;
    BLNKSG(sl, g.sugar_grid_size, g.v2_grid_size, sl.sugar_count, s.candidates.candidate_count);
    k.frame_and_c1(f);
    int p = 0;
    for (int i = 1; i <= g.chi_grid_size; ++i) {
        const float chi = static_cast<float>((i - 1) * g.torsion_step[5]);
        for (int j = 1; j <= g.v1_grid_size; ++j) {
            z.zmat_torsion[5] = chi;
            z.zmat_torsion[6] = static_cast<float>((j - 1) * g.torsion_step[6]);
            ++p;
            // The ring oxygen as seen from C1'.
            set_row(z, 7, 1.42f, 108.2f, chi + 120.0f, 4, 3, 2);
            COORD(z, 5, 7);
            const Vec3 o4 = xyz(z, 7);
            BLANG7(z);
            z.zmat_bond_ref[7] = 6;
            z.zmat_angle_ref[7] = 5;
            z.zmat_torsion_ref[7] = 4;
            for (int v = 1; v <= g.v2_grid_size; ++v) {
                const float v2 = static_cast<float>((v - 1) * g.torsion_step[7]);
                z.zmat_torsion[7] = v2;
                // C4' as seen from C3'.
                set_row(z, 8, 1.525f, 102.4f, v2 - 120.0f, 6, 5, 4);
                COORD(z, 7, 8);
                const Vec3 c4 = xyz(z, 8);
                z.zmat_bond_length[8] = 1.60f;
                z.zmat_bond_angle[8] = 119.0f;
                z.zmat_bond_ref[8] = 7;
                z.zmat_angle_ref[8] = 6;
                z.zmat_torsion_ref[8] = 5;

                const float d = distance(o4, c4);
                if (!inside(d, 1.42f, tol.sugar_bond_tolerance)) continue;
                const float a1 = angle(o4, c4, xyz(z, 6));
                if (!inside(a1, 106.5f, tol.sugar_angle_tolerance)) continue;
                const float a2 = angle(xyz(z, 5), xyz(z, 4), o4);
                if (!inside(a2, 106.5f, tol.sugar_angle_tolerance)) continue;
                const float a3 = angle(xyz(z, 4), o4, c4);
                if (!inside(a3, 110.2f, tol.sugar_angle_tolerance)) continue;

                // The 5' end of the strand's first sugar must keep clear of the bases.
                BB5END(z);
                T22T23(z);
                T24T26(z, torsion(xyz(z, 6), c4, o4, xyz(z, 4)));
                COORD(z, 22, 28);
                s.clash_flag = 0;
                k.clash_bases(z, 22, 28, 0, 0, 0, 0, s.clash_flag);
                if (s.clash_flag == 1) continue;

                const float score = 100.0f * std::fabs(1.42f - d) + std::fabs(106.5f - a1) + std::fabs(106.5f - a2) +
                                    std::fabs(110.2f - a3);
                if (!(score < tol.sugar_score_limit)) continue;
                const int n = sl.sugar_count + 1;
                new_sugar_entry(n, f);
                sl.sugar_count = n;
                sl.sugar_score[static_cast<std::size_t>(n)] = score;
                sl.sugar_block_first(p, v) = n;
                sl.sugar_block_last(p, v) = n;
            }
        }
    }
}

void order_found_sugars(SugarList& sl, const TorsionGrid& g, WalkState& w) {
    // The entries ordered by cell, those of one cell in the order found.
    const std::vector<FoundSugar>& found = w.found_sugars;
    const int cells = g.sugar_grid_size * g.v2_grid_size;
    std::vector<int>& fill = w.cell_fill;
    std::fill(fill.begin(), fill.begin() + cells + 1, 0);
    for (const FoundSugar& e : found) ++fill[static_cast<std::size_t>(e.cell)];
    int next = 1;
    for (int cell = 1; cell <= cells; ++cell) {
        const int count = fill[static_cast<std::size_t>(cell)];
        fill[static_cast<std::size_t>(cell)] = next;
        if (count == 0) continue;
        const int p = (cell - 1) / g.v2_grid_size + 1;
        const int v = (cell - 1) % g.v2_grid_size + 1;
        sl.sugar_block_first(p, v) = next;
        sl.sugar_block_last(p, v) = next + count - 1;
        next += count;
    }
    for (const FoundSugar& e : found) {
        const std::size_t at = static_cast<std::size_t>(fill[static_cast<std::size_t>(e.cell)]++);
        sl.sugar_score[at] = e.score;
        sl.sugar_previous[at] = e.previous;
    }
    sl.sugar_count = static_cast<int>(found.size());
}

namespace {

// The sugars of base b-1 that close on link candidate c of base b-2, on the given tables, appended
// to `found` in the order found; no more than `room` of them (the list is full beyond).
void sugars_on_candidate(Walk& k, ZMatrix& z, PresetState& presets, SearchTolerances& tol, int b, int c,
                         std::vector<FoundSugar>& found, std::size_t room) {
    const SearchState& s = k.s;
    const TorsionGrid& g = s.grid;
    const int f = b - 1;
    const int factor = s.chirality_window_factor;
    int p = 0;
    k.frame_into(z, presets, b - 2);
    MKC1A4(z, k.t.atoms, k.c1_row(b - 2));
    link_torsions_into(k, z, b - 2, c);
    COORD(z, 5, 12);
    // The frame of f is the same for every chi value of this candidate.
    k.frame_into(z, presets, f);
    MKC1A4(z, k.t.atoms, k.c1_row(f));
    for (int i = 1; i <= g.chi_grid_size; ++i) {
        z.zmat_torsion[5] = static_cast<float>((i - 1) * g.torsion_step[5]);
        int ok = 0;
        C1CHIR(z, factor, ok);
        if (!ok) {
            p += g.v1_grid_size;
            continue;
        }
        COORD(z, 5, 5);
        for (int j = 1; j <= g.v1_grid_size; ++j) {
            ++p;
            z.zmat_torsion[6] = static_cast<float>((j - 1) * g.torsion_step[6]);
            COORD(z, 6, 6);
            C4CHIR(z, factor, ok);
            if (!ok) continue;
            SUGTST(z, tol, ok);
            if (!ok) continue;
            for (int v = 1; v <= g.v2_grid_size; ++v) {
                z.zmat_torsion[7] = static_cast<float>((v - 1) * g.torsion_step[7]);
                C3CHIR(z, factor, ok);
                if (!ok) continue;
                if (found.size() >= room) return;
                found.push_back({(p - 1) * g.v2_grid_size + v, tol.sugar_closure_score, c});
            }
        }
    }
}

// Candidates of b-2 per chunk of the worker threads.
constexpr int candidates_per_chunk = 8;

}  // namespace

void middle_base_sugars(Walk& k, int b) {
    SearchState& s = k.s;
    ZMatrix& z = k.t.zmat;
    const TorsionGrid& g = s.grid;
    SugarList& sl = s.sugars;
    WalkState& w = k.w;
    const int f = b - 1;
    BLNKSG(sl, g.sugar_grid_size, g.v2_grid_size, sl.sugar_count, s.candidates.candidate_count);
    BLANG7(z);
    std::vector<FoundSugar>& found = w.found_sugars;
    found.clear();
    const int n = k.solution_count(b - 2);
    const std::size_t room = sugar_entry_capacity + 1;
    if (w.literal_reference || !k.frame_whole(b - 2) || !k.frame_whole(f)) {
        // The frames depend on the calls before: one candidate after the other.
        for (int c = 1; c <= n; ++c) {
            const std::size_t before = found.size();
            sugars_on_candidate(k, z, s.presets, s.tolerances, b, c, found, room);
            s.candidates.candidate_flag[static_cast<std::size_t>(c)] = found.size() > before ? 1 : 0;
            if (found.size() > sugar_entry_capacity) new_sugar_entry(static_cast<int>(found.size()), f);
        }
    } else if (n > 0) {
        // The candidates on worker threads, each on its own tables; merged in candidate order.
        const int threads = worker_count();
        start_link_workers(w, s, z, threads);
        const int chunks = chunk_total(n, candidates_per_chunk);
        if (static_cast<int>(w.sugar_chunks.size()) < chunks) w.sugar_chunks.resize(static_cast<std::size_t>(chunks));
        run_in_chunk_order(
            chunks, threads, w.link_faults,
            [&](int ch, int worker) {
                SugarChunk& sc = w.sugar_chunks[static_cast<std::size_t>(ch)];
                LinkWorker& lw = *w.link_workers[static_cast<std::size_t>(worker)];
                sc.found.clear();
                sc.last_of_candidate.clear();
                lw.tolerances.sugar_closure_score = std::numeric_limits<float>::quiet_NaN();
                for (int c = chunk_begin(ch, candidates_per_chunk) + 1; c <= chunk_end(ch, n, candidates_per_chunk); ++c) {
                    sugars_on_candidate(k, lw.zmat, lw.presets, lw.tolerances, b, c, sc.found, room);
                    sc.last_of_candidate.push_back(static_cast<int>(sc.found.size()));
                    if (sc.found.size() >= room) break;
                }
                sc.scored = !std::isnan(lw.tolerances.sugar_closure_score);
                sc.score = lw.tolerances.sugar_closure_score;
            },
            [&](int ch) {
                const SugarChunk& sc = w.sugar_chunks[static_cast<std::size_t>(ch)];
                int c = chunk_begin(ch, candidates_per_chunk) + 1;
                std::size_t from = 0;
                for (const int end : sc.last_of_candidate) {
                    s.candidates.candidate_flag[static_cast<std::size_t>(c)] = static_cast<std::size_t>(end) > from ? 1 : 0;
                    for (std::size_t r = from; r < static_cast<std::size_t>(end); ++r) {
                        new_sugar_entry(static_cast<int>(found.size()) + 1, f);
                        found.push_back(sc.found[r]);
                    }
                    from = static_cast<std::size_t>(end);
                    ++c;
                }
                if (sc.scored) s.tolerances.sugar_closure_score = sc.score;
            });
        // The last candidate leaves its rows and frame behind, as the loop leaves them.
        std::vector<FoundSugar>& scratch = w.replay_sugars;
        scratch.clear();
        SearchTolerances tol = s.tolerances;
        sugars_on_candidate(k, z, s.presets, tol, b, n, scratch, room);
    }

    order_found_sugars(sl, g, w);
}

namespace {

// The sugars of the last base b-1 that close on link candidate c of base b-2 with a clear 3' end,
// on the given tables, appended to `found` in the order found (its closure score and grid point).
void last_sugars_on_candidate(Walk& k, ZMatrix& z, PresetState& presets, SearchTolerances& tol, int& clash_flag,
                              int b, int c, std::vector<FoundSugar>& found) {
    const Tables& t = k.t;
    const SearchState& s = k.s;
    const TorsionGrid& g = s.grid;
    const int f = b - 1;
    const int skip13 = t.backbone_input.skip_junction_13_check;
    const bool molecule = t.backbone_input.molecule_clash == 1;
    const int factor = s.chirality_window_factor;
    int p = 0;
    for (int i = 1; i <= g.chi_grid_size; ++i) {
        const float chi = static_cast<float>((i - 1) * g.torsion_step[5]);
        for (int j = 1; j <= g.v1_grid_size; ++j) {
            ++p;
            k.frame_into(z, presets, b - 2);
            MKC1A4(z, t.atoms, k.c1_row(b - 2));
            link_torsions_into(k, z, b - 2, c);
            COORD(z, 5, 12);
            k.frame_into(z, presets, f);
            MKC1A4(z, t.atoms, k.c1_row(f));
            z.zmat_torsion[5] = chi;
            int ok = 0;
            C1CHIR(z, factor, ok);
            if (!ok) continue;
            z.zmat_torsion[6] = static_cast<float>((j - 1) * g.torsion_step[6]);
            COORD(z, 5, 6);
            C4CHIR(z, factor, ok);
            if (!ok) continue;
            SUGTST(z, tol, ok);
            if (!ok) continue;

            // The 3' end, with rows 7 to 12 kept in rows 13 to 18 meanwhile.
            for (std::size_t r = 7; r <= 12; ++r) {
                z.zmat_bond_length[r + 6] = z.zmat_bond_length[r];
                z.zmat_bond_angle[r + 6] = z.zmat_bond_angle[r];
                z.zmat_bond_ref[r + 6] = z.zmat_bond_ref[r];
                z.zmat_angle_ref[r + 6] = z.zmat_angle_ref[r];
                z.zmat_torsion_ref[r + 6] = z.zmat_torsion_ref[r];
            }
            BB3END(z);
            BB3TOR(z, torsion(xyz(z, 11), xyz(z, 6), xyz(z, 5), xyz(z, 4)));
            COORD(z, 7, 11);
            COOMOV(z, presets, 4, 11, 1, 18, 1);
            clash_flag = 0;
            k.clash_bases(z, 25, 29, 26, 0, 27, 28, clash_flag);
            for (std::size_t r = 7; r <= 12; ++r) {
                z.zmat_bond_length[r] = z.zmat_bond_length[r + 6];
                z.zmat_bond_angle[r] = z.zmat_bond_angle[r + 6];
                z.zmat_bond_ref[r] = z.zmat_bond_ref[r + 6];
                z.zmat_angle_ref[r] = z.zmat_angle_ref[r + 6];
                z.zmat_torsion_ref[r] = z.zmat_torsion_ref[r + 6];
            }
            if (clash_flag == 1) continue;

            // The link of the base before with its hydrogens against the new sugar's 3' part.
            k.frame_into(z, presets, b - 2);
            MKC1A4(z, t.atoms, k.c1_row(b - 2));
            link_torsions_into(k, z, b - 2, c);
            BBINTR(z);
            ADDHYD(z);
            COORD(z, 5, 21);
            CLSHES(z, 1, skip13, clash_flag, s.clash_distance);
            if (molecule) k.clash_molecule(z, 22, 29, clash_flag);
            if (clash_flag == 1) continue;
            found.push_back({p, tol.sugar_closure_score, c});
        }
    }
}

}  // namespace

void last_base_sugars(Walk& k, int b) {
    SearchState& s = k.s;
    Tables& t = k.t;
    ZMatrix& z = t.zmat;
    const TorsionGrid& g = s.grid;
    SugarList& sl = s.sugars;
    WalkState& w = k.w;
    const int f = b - 1;
    BLNKSG(sl, g.sugar_grid_size, g.v2_grid_size, sl.sugar_count, s.candidates.candidate_count);
    BLANG7(z);
    // A last base without a solution keeps no repeat candidate of the link search before it.
    s.tracts.repeat_candidate_count = 0;
    int& count = s.candidates.candidate_count;
    const int n = k.solution_count(b - 2);
    // An accepted grid point becomes the next solution of the last base.
    const auto accept = [&](const FoundSugar& e) {
        const int solution = count + 1;
        check_solution_number(f, solution);
        count = solution;
        s.candidates.candidate_flag[static_cast<std::size_t>(e.previous)] = 1;
        s.solutions.solution_score(f, solution) = e.score;
        s.solutions.solution_previous(f, solution) = e.previous;
        s.solutions.solution_sugar_point(f, solution) = e.cell;
        s.tracts.repeat_candidate_count = 0;
    };
    std::vector<FoundSugar>& found = w.replay_sugars;
    if (w.literal_reference || !k.frame_whole(b - 2) || !k.frame_whole(f)) {
        // The frames depend on the calls before: one candidate after the other.
        for (int c = 1; c <= n; ++c) {
            s.candidates.candidate_flag[static_cast<std::size_t>(c)] = 0;
            found.clear();
            last_sugars_on_candidate(k, z, s.presets, s.tolerances, s.clash_flag, b, c, found);
            for (const FoundSugar& e : found) accept(e);
        }
    } else if (n > 0) {
        // The candidates on worker threads, each on its own tables; merged in candidate order.
        const int threads = worker_count();
        start_link_workers(w, s, z, threads);
        constexpr int per_chunk = 2;
        const int chunks = chunk_total(n, per_chunk);
        if (static_cast<int>(w.sugar_chunks.size()) < chunks) w.sugar_chunks.resize(static_cast<std::size_t>(chunks));
        run_in_chunk_order(
            chunks, threads, w.link_faults,
            [&](int ch, int worker) {
                SugarChunk& sc = w.sugar_chunks[static_cast<std::size_t>(ch)];
                LinkWorker& lw = *w.link_workers[static_cast<std::size_t>(worker)];
                sc.found.clear();
                sc.last_of_candidate.clear();
                lw.tolerances.sugar_closure_score = std::numeric_limits<float>::quiet_NaN();
                lw.clash_flag = -1;
                for (int c = chunk_begin(ch, per_chunk) + 1; c <= chunk_end(ch, n, per_chunk); ++c) {
                    last_sugars_on_candidate(k, lw.zmat, lw.presets, lw.tolerances, lw.clash_flag, b, c, sc.found);
                    sc.last_of_candidate.push_back(static_cast<int>(sc.found.size()));
                }
                sc.scored = !std::isnan(lw.tolerances.sugar_closure_score);
                sc.score = lw.tolerances.sugar_closure_score;
                sc.flagged = lw.clash_flag != -1;
                sc.flag = lw.clash_flag;
            },
            [&](int ch) {
                const SugarChunk& sc = w.sugar_chunks[static_cast<std::size_t>(ch)];
                for (int c = chunk_begin(ch, per_chunk) + 1; c <= chunk_end(ch, n, per_chunk); ++c)
                    s.candidates.candidate_flag[static_cast<std::size_t>(c)] = 0;
                for (const FoundSugar& e : sc.found) accept(e);
                if (sc.scored) s.tolerances.sugar_closure_score = sc.score;
                if (sc.flagged) s.clash_flag = sc.flag;
            });
        // The last candidate leaves its rows and frame behind, as the loop leaves them.
        found.clear();
        last_sugars_on_candidate(k, z, s.presets, s.tolerances, s.clash_flag, b, n, found);
    }
    sl.sugar_count = count;
    k.solution_count(f) = count;
}

}  // namespace nb::search
