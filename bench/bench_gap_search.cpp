// The gap search of the tract gap filling on the duplex of the search example with its full
// conformer library (steps 18, 18, 18, 18, 18, 20: 2,880,000 entries), at tolerances of 0.30
// Angstrom and 30 degrees (at the example's start values, 0.10 and 10, no sugar of this helix
// closes on a standard B link): base 4 of strand 1 has the standard B form and is the anchor,
// base 5 is the first gap base (one predecessor), base 6 is searched from the first links of
// base 5.
// The search that keeps the reach of every cell for the later predecessors of an attempt is
// measured against the exhaustive search, which tests every entry for every predecessor; both
// give the same candidates.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "search/gap_search.h"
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

    Example() {
        folder = fs::temp_directory_path() / ("nbbench-gaps-" + std::to_string(::getpid()));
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

        // The C1' rows, as the search places them.
        ZMatrix& z = t->zmat;
        // The model rows of the placed bases (the set-up's label step leaves atom_count there).
        t->atoms.atom_count = t->cases.fixed_atom_count;
        BBDATA(z);
        z.zmat_torsion[4] = 180.0f;
        const int bases = t->strands.strand_base_count[1] + t->strands.strand_base_count[2];
        for (int b = 1; b <= bases; ++b) {
            GTBSAT(z, *t, s->presets, b);
            GTANG4(z, t->strands, s->bases, b);
            COORD(z, 4, 4);
            const std::size_t row = static_cast<std::size_t>(t->cases.fixed_atom_count + b);
            t->atoms.atom_x[row] = z.zmat_xyz[4][0];
            t->atoms.atom_y[row] = z.zmat_xyz[4][1];
            t->atoms.atom_z[row] = z.zmat_xyz[4][2];
            t->atoms.atom_count = static_cast<int>(row);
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

void BM_FirstGapBase(benchmark::State& state) {
    Example& e = example();
    e.s->gap_filling.exhaustive_gap_search = state.range(0) == 1;
    int found = 0;
    for (auto _ : state) found = e.search_first_gap_base();
    state.counters["candidates"] = found;
    state.SetLabel(state.range(0) == 1 ? "exhaustive" : "cached");
}
BENCHMARK(BM_FirstGapBase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SecondGapBase(benchmark::State& state) {
    Example& e = example();
    e.s->gap_filling.exhaustive_gap_search = false;
    e.keep_predecessors();
    e.s->gap_filling.exhaustive_gap_search = state.range(0) == 1;
    int found = 0;
    for (auto _ : state) found = e.search_second_gap_base();
    state.counters["predecessors"] = e.predecessor_list_count;
    state.counters["candidates"] = found;
    state.SetLabel(state.range(0) == 1 ? "exhaustive" : "cached");
}
BENCHMARK(BM_SecondGapBase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
