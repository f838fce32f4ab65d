// Helpers of the gap filling and joining tests: a duplex placed by the set-up stage in-process,
// its C1' rows appended as the search places them, a coarse conformer library around the B form,
// and the search state that the base loop would leave, written by the test.
#pragma once
#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "setup/deck.h"
#include "search/walk.h"
#include "search/gap_filling.h"
#include "search/gap_search.h"
#include "search/library.h"
#include "search/link_reach.h"
#include "search/presets.h"
#include "search/search_state.h"
#include "search/solution_records.h"
#include "support/run_folder.h"
#include "toolkit/geometry.h"
#include "toolkit/run_files.h"
#include "toolkit/templates.h"

namespace gaptest {

using namespace nb;
using namespace nb::search;

// A B-form duplex of the two sequences (one level per base pair).
inline std::vector<std::string> duplex_deck(const std::string& first, const std::string& second) {
    auto deck = settest::head(2, 1, 0, 2);
    deck.push_back(first);
    deck.push_back(second);
    deck.push_back(settest::ints(4, {static_cast<int>(first.size()), 1, 0}));
    settest::Level l;
    l.rise = 3.38;
    l.twist = 36.0;
    for (std::size_t i = 0; i < first.size(); ++i) settest::add_level(deck, l);
    return deck;
}

// The library grid: v2 in steps of 12 degrees, eps to gamma in steps of 120 with offsets that put
// one grid value on each torsion of the standard B form.
inline LibraryGridSpec b_form_grid() {
    LibraryGridSpec g;
    g.torsion_step[7] = 12;
    for (int k = 8; k <= 12; ++k) g.torsion_step[k] = 120;
    g.torsion_offset[8] = 42;
    g.torsion_offset[9] = 25;
    g.torsion_offset[10] = 73;
    g.torsion_offset[11] = 94;
    g.torsion_offset[12] = 39;
    return g;
}

// The keys of the grid's link nearest to the B form: chi 320, v1 140, v2 84 and eps to gamma
// 42, 265, 313, 214, 279.
inline constexpr int b_sugar_point = 32 * 36 + 15;
inline constexpr int b_v2_index = 8;
inline constexpr int b_library_entry = 0 * 81 + 2 * 27 + 2 * 9 + 1 * 3 + 2 + 1;

struct Fixture {
    nbtest::TempFolder dir;
    std::unique_ptr<settest::Built> built;
    std::unique_ptr<SearchState> sp = std::make_unique<SearchState>();
    Tables& t;
    SearchState& s;
    RunFiles& f;
    std::ostringstream console;
    int bases = 0;

    Fixture(const std::string& first, const std::string& second, const LibraryGridSpec& grid = b_form_grid())
        : built(std::make_unique<settest::Built>(dir, duplex_deck(first, second))),
          t(*built->t),
          s(*sp),
          f(built->f) {
        f.console = &console;
        bases = static_cast<int>(first.size() + second.size());
        t.cases.data_set_index = 1;
        t.cases.data_set_count = 1;
        BackboneInput& bi = t.backbone_input;
        bi.max_candidates = 12;
        bi.min_repeat_tract_length = 3;
        bi.clash_floor_mode = 0;
        bi.skip_junction_13_check = 0;
        bi.molecule_clash = 0;
        s.grid.torsion_step[5] = 10;
        s.grid.torsion_step[6] = 10;
        SearchTolerances& tol = s.tolerances;
        tol.sugar_bond_tolerance_start = 0.50f;
        tol.sugar_angle_tolerance_start = 50.0f;
        tol.backbone_bond_tolerance_start = 0.50f;
        tol.backbone_angle_tolerance_start = 50.0f;
        SETERR(tol);
        write_library(grid, dir.path(), "tstlib");
        std::ostringstream load_console;
        load_library(s.grid, s.library, dir.path(), "tstlib", load_console);
        build_link_reach_index(s.reach_index, s.library);
        place_c1_rows();
    }

    // The C1' rows as the search appends them: row fixed_atom_count + b for every base b.
    void place_c1_rows() {
        ZMatrix& z = t.zmat;
        // The model rows of the placed bases (the set-up's label step leaves atom_count there).
        t.atoms.atom_count = t.cases.fixed_atom_count;
        BBDATA(z);
        z.zmat_torsion[4] = 180.0f;
        for (int b = 1; b <= bases; ++b) {
            nb::search::place_c1_row(t, s, b);
        }
    }

    // Solution m of base b with its keys, previous solution and score.
    void solution(int b, int m, int point, int v2, int entry, int previous, float score) {
        SolutionTable& st = s.solutions;
        st.solution_sugar_point(b, m) = point;
        st.solution_v2_index(b, m) = v2;
        st.solution_library_entry(b, m) = entry;
        st.solution_previous(b, m) = previous;
        st.solution_score(b, m) = score;
        if (st.solution_count[static_cast<std::size_t>(b)] < m) st.solution_count[static_cast<std::size_t>(b)] = m;
    }
    // Base b of standard B form: one solution with all keys -1.
    void standard_b(int b, int previous = 1) {
        s.bases.base_backbone_form[static_cast<std::size_t>(b)] = 1;
        s.bases.base_fixed[static_cast<std::size_t>(b)] = 1;
        solution(b, 1, -1, -1, -1, previous, 0.0f);
        s.solutions.solution_count[static_cast<std::size_t>(b)] = 1;
    }
    // Tract t of strand `strand` from `start` to `end` with its solution at every base.
    void tract(int strand, int tr, int start, int end, const std::vector<int>& members) {
        RepeatTractTable& r = s.tracts;
        r.repeat_tract_start[static_cast<std::size_t>(tr)] = start;
        r.repeat_tract_end[static_cast<std::size_t>(tr)] = end;
        r.repeat_tract_length[static_cast<std::size_t>(tr)] = end - start + 1;
        for (int b = start; b <= end; ++b) r.tract_solution(b, tr) = members[static_cast<std::size_t>(b - start)];
        if (r.repeat_tract_count[static_cast<std::size_t>(strand)] < tr) r.repeat_tract_count[static_cast<std::size_t>(strand)] = tr;
    }
    // The solution file of base b as this run wrote it: its full records 1 to solution_count.
    void own_file(int b) {
        OutputText out = create_run_file(f, solution_file_name(1, b, 1));
        const int n = s.solutions.solution_count[static_cast<std::size_t>(b)];
        out.write_line(connected_header(b, n));
        for (int m = 1; m <= n; ++m) out.write_line(full_record(record(b, m)));
        out.close();
    }
    SolutionRecord record(int b, int m) const {
        const SolutionTable& st = s.solutions;
        SolutionRecord r;
        r.number = m;
        r.score = st.solution_score(b, m);
        r.sugar_point = st.solution_sugar_point(b, m);
        r.v2_index = st.solution_v2_index(b, m);
        r.library_entry = st.solution_library_entry(b, m);
        r.previous = st.solution_previous(b, m);
        return r;
    }
    // An extra-molecule atom on link row `row` of solution m of base b (13: its H1', 8: its P),
    // as its link builds it: every join into that solution clashes.
    void block_solution(int b, int m, int row = 13) {
        ZMatrix& z = t.zmat;
        GTBSAT(z, t, s.presets, b);
        MKC1A4(z, t.atoms, t.cases.fixed_atom_count + b);
        GT56TA(z, s.grid, s.candidates, s.solutions, b, m);
        GT712T(z, s.grid, s.candidates, s.solutions, b, m);
        BLANG7(z);
        BBINTR(z);
        ADDHYD(z);
        COORD(z, 5, 21);
        ExtraAtomList& e = t.extra;
        const int n = ++e.extra_list_end;
        const std::size_t r = static_cast<std::size_t>(row);
        e.extra_x[static_cast<std::size_t>(n)] = z.zmat_xyz[r][0];
        e.extra_y[static_cast<std::size_t>(n)] = z.zmat_xyz[r][1];
        e.extra_z[static_cast<std::size_t>(n)] = z.zmat_xyz[r][2];
        t.backbone_input.molecule_clash = 1;
    }
    // A B-like solution of a searched base.
    void b_like(int b, int m, int previous, float score) {
        solution(b, m, b_sugar_point, b_v2_index, b_library_entry, previous, score);
    }
    int count(int b) const { return s.solutions.solution_count[static_cast<std::size_t>(b)]; }
    std::string file(int b) const { return dir.read(solution_file_name(1, b, 1)); }
    std::vector<std::string> file_lines(int b) const { return dir.lines(solution_file_name(1, b, 1)); }

    // The link of lowest value that a gap search at base k finds from solution m of base k-1 alone,
    // at the start tolerances: its keys, or zeros when there is none.
    std::array<int, 3> best_link(int k, int m) {
        GapFillingState& w = s.gap_filling;
        w.anchor_base = k - 1;
        w.anchor_solution = m;
        w.predecessor_count = 1;
        SETERR(s.tolerances);
        s.clash_distance = clash_distance_start;
        s.chirality_window_factor = 1;
        GapBase g;
        g.k = k;
        g.first_gap_base = true;
        search_gap_base(t, s, g);
        const CandidateList& c = s.candidates;
        int best = 0;
        for (int i = 1; i <= c.candidate_count; ++i)
            if (best == 0 || c.candidate_score[static_cast<std::size_t>(i)] < c.candidate_score[static_cast<std::size_t>(best)])
                best = i;
        if (best == 0) return {0, 0, 0};
        const std::size_t i = static_cast<std::size_t>(best);
        return {c.candidate_sugar_point[i], c.candidate_v2_index[i], c.candidate_library_entry[i]};
    }
    // The first sugar (grid point, v2 index) of base k that closes on the link of solution m of
    // base k-1, at the start tolerances; zeros when there is none.
    std::array<int, 2> closing_sugar(int k, int m) {
        const std::vector<std::array<int, 2>> all = closing_sugars(k, m, 1);
        return all.empty() ? std::array<int, 2>{0, 0} : all.front();
    }
    // Every such sugar, in the search's order, with chirality windows of 30 x `factor` degrees.
    std::vector<std::array<int, 2>> closing_sugars(int k, int m, int factor) {
        GapFillingState& w = s.gap_filling;
        w.anchor_base = k - 1;
        w.anchor_solution = m;
        w.predecessor_count = 1;
        SETERR(s.tolerances);
        s.clash_distance = clash_distance_start;
        s.chirality_window_factor = factor;
        GapBase g;
        g.k = k;
        g.first_gap_base = true;
        g.last_base = true;
        search_gap_base(t, s, g);
        s.chirality_window_factor = 1;
        std::vector<std::array<int, 2>> all;
        for (int i = 1; i <= w.last_base_sugar_count; ++i)
            all.push_back({w.last_base_sugars[static_cast<std::size_t>(i)].sugar_point,
                           w.last_base_sugars[static_cast<std::size_t>(i)].v2_index});
        return all;
    }
    // Solution m of base b with the given keys.
    void keyed(int b, int m, const std::array<int, 3>& key, int previous, float score) {
        solution(b, m, key[0], key[1], key[2], previous, score);
    }

    // Files of bases first to last as this run wrote them.
    void own_files(int first, int last) {
        for (int b = first; b <= last; ++b) own_file(b);
    }
    // The lines of `all` that contain `text`.
    static std::vector<std::string> containing(const std::vector<std::string>& all, const std::string& text) {
        std::vector<std::string> out;
        for (const auto& l : all)
            if (l.find(text) != std::string::npos) out.push_back(l);
        return out;
    }

    void fill(int strand, int first, int last, int lowest) {
        fill_tract_gaps(t, s, f, GapStrand{strand, first, last, lowest});
    }
    std::vector<std::string> listing() {
        f.listing.flush();
        return dir.lines("data.add");
    }
    // The listing lines written after the deck's echo, from the first line starting with `from`.
    std::vector<std::string> listing_from(const std::string& from) {
        std::vector<std::string> all = listing(), out;
        bool on = false;
        for (const auto& l : all) {
            if (!on && l.rfind(from, 0) == 0) on = true;
            if (on) out.push_back(l);
        }
        return out;
    }
};

}  // namespace gaptest
