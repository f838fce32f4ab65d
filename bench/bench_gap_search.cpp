// The gap search of the tract gap filling on the duplex of the search example with its full
// conformer library (steps 18, 18, 18, 18, 18, 20: 2,880,000 entries), at tolerances of 0.30
// Angstrom and 30 degrees (at the example's start values, 0.10 and 10, no sugar of this helix
// closes on a standard B link): base 4 of strand 1 has the standard B form and is the anchor,
// base 5 is the first gap base (one predecessor), base 6 is searched from the first links of
// base 5.
// Three searches give the same candidates: the indexed one (the first scan of a cell tests only
// the entries the link reach index proposes, later predecessors reuse what reached), the cached
// one (the same with every entry tested at the first scan) and the exhaustive one (every entry
// for every predecessor). "reach_tests" counts the reach trials run at the first scans (every
// entry of a cell for the full scans, the proposals for the indexed one) and "per_reach_test"
// the time per such trial; "same_as_exhaustive" is 1 when the indexed search's candidate list
// (keys, previous, scores) is the exhaustive one's.
// The whole gap filling of strand 1 of the example: bases 1 to 4 and 9 to 12 of standard B form
// are two counting tracts, the gap bases 5 to 8 are searched at the deck's tolerances (widened
// as far as needed) and joined to the second tract.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "search/walk.h"
#include "search/gap_filling.h"
#include "search/gap_search.h"
#include "search/link_reach.h"
#include "search/solution_records.h"
#include "search/library.h"
#include "search/presets.h"
#include "search/search_state.h"
#include "setup/run_control.h"
#include "setup/setup_state.h"
#include "setup/stages.h"
#include "toolkit/geometry.h"
#include "toolkit/run_files.h"
#include "toolkit/templates.h"

namespace {

namespace fs = std::filesystem;
using namespace nb;
using namespace nb::search;

constexpr int anchor = 4;
constexpr int predecessors_of_second_gap_base = 4;

struct Example {
    fs::path folder;
    std::unique_ptr<Tables> t = std::make_unique<Tables>();
    std::unique_ptr<setup::SetupState> setup = std::make_unique<setup::SetupState>();
    std::unique_ptr<SearchState> s = std::make_unique<SearchState>();
    RunFiles f;
    std::ostringstream console;

    explicit Example(const std::string& tag = "") {
        folder = fs::temp_directory_path() / ("nbbench-gaps-" + std::to_string(::getpid()) + tag);
        fs::create_directories(folder);
        fs::copy_file(fs::path(__FILE__).parent_path().parent_path() / "examples" / "search" / "data.in",
                      folder / "data.in");
        f.folder = folder;
        f.console = &console;
        setup::start_run(*t, f);
        setup::begin_case(*t, *setup);
        setup::read_molecule_description(*t, *setup, f);
        t->cases.data_set_index = 1;
        t->cases.data_set_count = 1;
        setup::build_data_set(*t, *setup, f);

        BackboneInput& bi = t->backbone_input;
        bi.max_candidates = 500;
        s->grid.torsion_step[5] = 10;
        s->grid.torsion_step[6] = 10;
        SearchTolerances& tol = s->tolerances;
        tol.sugar_bond_tolerance_start = tol.backbone_bond_tolerance_start = 0.30f;
        tol.sugar_angle_tolerance_start = tol.backbone_angle_tolerance_start = 30.0f;
        LibraryGridSpec spec;
        spec.torsion_step = {0, 0, 0, 0, 0, 0, 0, 18, 18, 18, 18, 18, 20};
        write_library(spec, folder, "bdnlib");
        std::ostringstream load_console;
        load_library(s->grid, s->library, folder, "bdnlib", load_console);
        build_link_reach_index(s->reach_index, s->library);

        // The C1' rows, as the search places them.
        ZMatrix& z = t->zmat;
        // The model rows of the placed bases (the set-up's label step leaves atom_count there).
        t->atoms.atom_count = t->cases.fixed_atom_count;
        BBDATA(z);
        z.zmat_torsion[4] = 180.0f;
        const int bases = t->strands.strand_base_count[1] + t->strands.strand_base_count[2];
        for (int b = 1; b <= bases; ++b) {
            search::place_c1_row(*t, *s, b);
        }
        s->bases.base_backbone_form[anchor] = 1;
        s->bases.base_fixed[anchor] = 1;
        s->solutions.solution_count[anchor] = 1;
        s->solutions.solution_sugar_point(anchor, 1) = -1;
        s->solutions.solution_v2_index(anchor, 1) = -1;
        s->solutions.solution_library_entry(anchor, 1) = -1;
    }
    ~Example() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    void reset_attempt() {
        SETERR(s->tolerances);
        s->clash_distance = clash_distance_start;
        s->chirality_window_factor = 1;
    }
    // The first gap base from the anchor solution.
    int search_first_gap_base() {
        GapFillingState& w = s->gap_filling;
        w.anchor_base = anchor;
        w.anchor_solution = 1;
        w.predecessor_count = 1;
        reset_attempt();
        GapBase g;
        g.k = anchor + 1;
        g.first_gap_base = true;
        search_gap_base(*t, *s, g);
        return s->candidates.candidate_count;
    }
    // The next base from the first links of the first gap base (found once and kept in the
    // predecessor columns).
    int search_second_gap_base() {
        GapFillingState& w = s->gap_filling;
        w.predecessor_count = predecessor_list_count;
        reset_attempt();
        GapBase g;
        g.k = anchor + 2;
        g.capped = true;
        search_gap_base(*t, *s, g);
        return s->candidates.candidate_count;
    }
    int predecessor_list_count = 0;
    void keep_predecessors() {
        search_first_gap_base();
        CandidateList& c = s->candidates;
        predecessor_list_count = std::min(c.candidate_count, predecessors_of_second_gap_base);
        for (int j = 1; j <= predecessor_list_count; ++j) {
            const std::size_t i = static_cast<std::size_t>(j);
            c.alternate_sugar_point[i] = c.candidate_sugar_point[i];
            c.alternate_v2_index[i] = c.candidate_v2_index[i];
            c.alternate_library_entry[i] = c.candidate_library_entry[i];
            c.alternate_previous[i] = c.candidate_previous[i];
            c.alternate_score[i] = c.candidate_score[i];
        }
    }
};

Example& example() {
    static Example e;
    return e;
}

enum Mode { indexed = 0, exhaustive = 1, cached = 2 };
const char* mode_name(int m) { return m == indexed ? "indexed" : m == exhaustive ? "exhaustive" : "cached"; }

void set_mode(GapFillingState& w, int m) {
    w.exhaustive_gap_search = m == exhaustive;
    w.use_reach_index = m == indexed;
}

// The candidate list of the last search, keys, previous and scores.
std::vector<float> candidate_list(const CandidateList& c) {
    std::vector<float> out;
    for (int i = 1; i <= c.candidate_count; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        out.insert(out.end(), {float(c.candidate_sugar_point[k]), float(c.candidate_v2_index[k]),
                               float(c.candidate_library_entry[k]), float(c.candidate_previous[k]),
                               c.candidate_score[k], c.candidate_sugar_score[k]});
    }
    return out;
}

// Reach-trial counters of one benchmark run, from the gap filling state's counts before and after.
struct ReachCounts {
    std::int64_t indexed_cells = 0, proposed = 0, full_cells = 0;
    static ReachCounts of(const GapFillingState& w) { return {w.indexed_cells, w.proposed_entries, w.full_scan_cells}; }
};

void reach_counters(benchmark::State& state, const ReachCounts& before, const ReachCounts& after, int entries,
                    std::int64_t runs) {
    const double cells = static_cast<double>(after.indexed_cells - before.indexed_cells + after.full_cells - before.full_cells);
    const double tests = static_cast<double>(after.proposed - before.proposed) +
                         static_cast<double>(after.full_cells - before.full_cells) * entries;
    state.counters["cells"] = cells / static_cast<double>(runs);
    state.counters["reach_tests"] = tests / static_cast<double>(runs);
    state.counters["per_reach_test"] = benchmark::Counter(tests, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::vector<float>& kept_list(int mode, int base) {
    static std::vector<float> lists[3][2];
    return lists[mode][base];
}

void compare_with_exhaustive(benchmark::State& state, int mode, int base, const CandidateList& c) {
    kept_list(mode, base) = candidate_list(c);
    const std::vector<float>& a = kept_list(indexed, base);
    const std::vector<float>& b = kept_list(exhaustive, base);
    if (!a.empty() && !b.empty()) state.counters["same_as_exhaustive"] = a == b ? 1 : 0;
}

void BM_FirstGapBase(benchmark::State& state) {
    Example& e = example();
    const int mode = static_cast<int>(state.range(0));
    GapFillingState& w = e.s->gap_filling;
    set_mode(w, mode);
    const ReachCounts before = ReachCounts::of(w);
    int found = 0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        found = e.search_first_gap_base();
        ++runs;
    }
    reach_counters(state, before, ReachCounts::of(w), e.s->library.library_entry_count, runs);
    state.counters["candidates"] = found;
    compare_with_exhaustive(state, mode, 0, e.s->candidates);
    state.SetLabel(mode_name(mode));
}
BENCHMARK(BM_FirstGapBase)->Arg(indexed)->Arg(exhaustive)->Arg(cached)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SecondGapBase(benchmark::State& state) {
    Example& e = example();
    const int mode = static_cast<int>(state.range(0));
    GapFillingState& w = e.s->gap_filling;
    set_mode(w, indexed);
    e.keep_predecessors();
    set_mode(w, mode);
    const ReachCounts before = ReachCounts::of(w);
    int found = 0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        found = e.search_second_gap_base();
        ++runs;
    }
    reach_counters(state, before, ReachCounts::of(w), e.s->library.library_entry_count, runs);
    state.counters["predecessors"] = e.predecessor_list_count;
    state.counters["candidates"] = found;
    compare_with_exhaustive(state, mode, 1, e.s->candidates);
    state.SetLabel(mode_name(mode));
}
BENCHMARK(BM_SecondGapBase)->Arg(indexed)->Arg(exhaustive)->Arg(cached)->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole gap filling of strand 1: fresh tables for every run (the walk adds solutions).
void BM_GapFillingOfStrandOne(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    std::int64_t searches = 0, connected = 0, lines = 0, attempts = 0;
    double reach_tests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto e = std::make_unique<Example>("-filling");
        SearchState& s = *e->s;
        set_mode(s.gap_filling, mode);
        e->t->backbone_input.min_repeat_tract_length = 3;
        e->t->backbone_input.max_candidates = 500;
        SearchTolerances& tol = s.tolerances;
        tol.sugar_bond_tolerance_start = tol.backbone_bond_tolerance_start = 0.10f;
        tol.sugar_angle_tolerance_start = tol.backbone_angle_tolerance_start = 10.0f;
        RepeatTractTable& r = s.tracts;
        const auto standard = [&](int b) {
            const std::size_t k = static_cast<std::size_t>(b);
            s.bases.base_backbone_form[k] = 1;
            s.bases.base_fixed[k] = 1;
            s.solutions.solution_count[k] = 1;
            s.solutions.solution_sugar_point(b, 1) = -1;
            s.solutions.solution_v2_index(b, 1) = -1;
            s.solutions.solution_library_entry(b, 1) = -1;
            s.solutions.solution_previous(b, 1) = b == 1 ? 0 : 1;
        };
        const auto tract = [&](int n, int first, int last) {
            const std::size_t k = static_cast<std::size_t>(n);
            r.repeat_tract_start[k] = first;
            r.repeat_tract_end[k] = last;
            r.repeat_tract_length[k] = last - first + 1;
            for (int b = first; b <= last; ++b) {
                standard(b);
                r.tract_solution(b, n) = 1;
            }
        };
        tract(1, 1, 4);
        tract(2, 9, 12);
        r.repeat_tract_count[1] = 2;
        // The solution files the base loop would have written for the searched gap bases.
        for (int b = 1; b <= 12; ++b) {
            OutputText out = create_run_file(e->f, solution_file_name(1, b, 1));
            out.write_line(connected_header(b, s.solutions.solution_count[static_cast<std::size_t>(b)]));
            out.close();
        }
        state.ResumeTiming();
        fill_tract_gaps(*e->t, s, e->f, GapStrand{1, 1, 12, 1});
        state.PauseTiming();
        const GapFillingState& w = s.gap_filling;
        attempts += w.reach.attempt;
        reach_tests += static_cast<double>(w.proposed_entries) +
                       static_cast<double>(w.full_scan_cells) * s.library.library_entry_count;
        e->f.listing.flush();
        std::ifstream listing(e->folder / "data.add");
        for (std::string line; std::getline(listing, line);) {
            if (line.find(":  Solutions:") != std::string::npos) ++searches;
            if (line.find("Connected") != std::string::npos) ++connected;
            ++lines;
        }
        state.ResumeTiming();
    }
    state.counters["gap_searches"] = static_cast<double>(searches);
    state.counters["connected"] = static_cast<double>(connected);
    state.counters["search_attempts"] = static_cast<double>(attempts);
    state.counters["reach_tests"] = reach_tests;
    state.SetLabel(mode_name(mode));
}
BENCHMARK(BM_GapFillingOfStrandOne)->Arg(indexed)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
