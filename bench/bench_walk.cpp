// The search walk on built duplexes: the first strand of the twelve-level search example with a
// coarse library (60-degree steps), and a two-base strand with the library of 2,880,000 entries
// (steps 18, 18, 18, 18, 18, 20), where the link search of the first base is nearly all the
// work, walked with the caches of the fast walk and as the literal reference (which takes some
// minutes: it builds every reach trial in full). The step of base 4 of the search example's
// sequence (the sugars of base 3, the commit of base 2, the link search of base 3) in a 12-bp and
// in a 48-bp duplex (the sequence repeated), timed alone: its trials and their clash tests meet
// the same bases near it, so its time should not grow with the duplex (median of five runs, on
// the given number of threads).
#include <benchmark/benchmark.h>

#include <chrono>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "search/backbone_input.h"
#include "search/library.h"
#include "search/solution_files.h"
#include "search/walk.h"
#include "toolkit/templates.h"
#include "search/search_state.h"
#include "search/stages.h"
#include "setup/run_control.h"
#include "setup/setup_state.h"
#include "setup/stages.h"
#include "toolkit/error.h"
#include "toolkit/run_files.h"
#include "toolkit/tables.h"

namespace {

namespace fs = std::filesystem;
using namespace nb;

std::string deck(const std::string& s1, const std::string& s2, const std::string& line1, const std::string& line2,
                 const std::string& forms1, const std::string& forms2) {
    std::string d = "Walk benchmark duplex\n 2 0 1 1 2 0\n" + s1 + "\n" + s2 + "\n";
    char buf[96];
    std::snprintf(buf, sizeof buf, "%4d   1   0\n", static_cast<int>(s1.size()));
    d += buf;
    for (std::size_t level = 0; level < s1.size(); ++level)
        d += "level\n   3.38  36.00   0.00   0.00   0.00   0.00 1 0\n"
             "   0.00   0.00   0.00   0.00   0.00   0.00\n   0.00   0.00   0.00   0.00   0.00   0.00\n";
    return d + line1 + "\n" + line2 + "\n" + forms1 + "\n" + forms2 + "\n";
}

// A working folder with the deck and its library; the set-up and the search of data set 1.
struct Walk {
    fs::path folder;
    std::unique_ptr<Tables> t = std::make_unique<Tables>();
    std::unique_ptr<setup::SetupState> ss = std::make_unique<setup::SetupState>();
    std::unique_ptr<search::SearchState> s = std::make_unique<search::SearchState>();
    std::ostringstream console;
    std::string end;

    Walk(const std::string& name, const std::string& deck_text, const std::array<int, 13>& steps) {
        folder = fs::temp_directory_path() / ("nbbench-walk-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "data.in") << deck_text;
        search::LibraryGridSpec spec;
        spec.torsion_step = steps;
        search::write_library(spec, folder, "benlib");
    }
    ~Walk() { fs::remove_all(folder); }

    // literal: every trial built in full; without the index: the walk's own reach view decides
    // which trials are built.
    void run(bool literal, bool use_index = true) {
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string n = e.path().filename().string();
            if (n != "data.in" && n != "benlib") fs::remove(e.path());
        }
        t = std::make_unique<Tables>();
        ss = std::make_unique<setup::SetupState>();
        s = std::make_unique<search::SearchState>();
        RunFiles f;
        f.folder = folder;
        f.console = &console;
        s->walk.literal_reference = literal;
        s->walk.use_reach_index = use_index;
        try {
            setup::start_run(*t, f);
            setup::begin_case(*t, *ss);
            setup::read_molecule_description(*t, *ss, f);
            t->cases.data_set_index = 1;
            setup::build_data_set(*t, *ss, f);
            setup::place_setup_labels(*t, *ss, f);
            search::run_search(*t, *s, f);
        } catch (const FatalError& e) {
            end = e.condition();
        }
    }
};

const std::array<int, 13> coarse = {0, 0, 0, 0, 0, 0, 0, 60, 60, 60, 60, 60, 60};
const std::array<int, 13> full = {0, 0, 0, 0, 0, 0, 0, 18, 18, 18, 18, 18, 20};

void BM_WalkExampleFirstStrandCoarseLibrary(benchmark::State& state) {
    Walk w("example", deck("GCATGACTAGCT", "AGCTAGTCATGC", "ben   2 100 100 500   3",
                           " 10 10 0.10 10.0 0.10 10.0  0 1 0 0 0 0", std::string(12, '0'), std::string(12, '0')),
           coarse);
    for (auto _ : state) w.run(false);
    state.SetLabel(w.end);
    state.counters["reach_tests"] = static_cast<double>(w.s->walk.reach_tests);
    state.counters["reached"] = static_cast<double>(w.s->walk.reach_passes);
}
BENCHMARK(BM_WalkExampleFirstStrandCoarseLibrary)->Unit(benchmark::kSecond)->Iterations(1);

void BM_WalkTwoBasesFullLibrary(benchmark::State& state) {
    // 0: the reach index proposes the trials; 1: the literal reference; 2: the walk's reach view
    // without the index.
    const int mode = static_cast<int>(state.range(0));
    const char* names[] = {"two-index", "two-literal", "two-view"};
    Walk w(names[mode], deck("GC", "GC", "ben   2   1   1 100  99", " 10 10 0.10 10.0 0.10 10.0  0 1 0 0 0 0", "00", "11"),
           full);
    for (auto _ : state) w.run(mode == 1, mode == 0);
    const char* labels[] = {"reach index", "literal reference", "reach view, no index"};
    state.SetLabel(labels[mode]);
    state.counters["reach_tests"] = static_cast<double>(w.s->walk.reach_tests);
    state.counters["reached"] = static_cast<double>(w.s->walk.reach_passes);
}
BENCHMARK(BM_WalkTwoBasesFullLibrary)->Arg(0)->Arg(2)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

void BM_WalkExampleFirstStrandFullLibrary(benchmark::State& state) {
    const bool use_index = state.range(0) == 0;
    Walk w(use_index ? "example-index" : "example-view",
           deck("GCATGACTAGCT", "AGCTAGTCATGC", "ben   2 100 100 500   3", " 10 10 0.10 10.0 0.10 10.0  0 1 0 0 0 0",
                std::string(12, '0'), std::string(12, '1')),
           full);
    for (auto _ : state) w.run(false, use_index);
    state.SetLabel(use_index ? "reach index" : "reach view, no index");
    state.counters["reach_tests"] = static_cast<double>(w.s->walk.reach_tests);
    state.counters["reached"] = static_cast<double>(w.s->walk.reach_passes);
}
BENCHMARK(BM_WalkExampleFirstStrandFullLibrary)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

void BM_WalkStepOfBase4(benchmark::State& state) {
    const int bp = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    std::string s1, s2;
    while (static_cast<int>(s1.size()) < bp) {
        s1 += "GCATGACTAGCT";
        s2 = "AGCTAGTCATGC" + s2;
    }
    Walk w("base4-" + std::to_string(bp), deck(s1, s2, "ben   2 100 100 500   3", " 10 10 0.10 10.0 0.10 10.0  0 1 0 0 0 0",
                                               std::string(s1.size(), '0'), std::string(s1.size(), '1')),
           full);
#ifdef _OPENMP
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
#endif
    for (auto _ : state) {
        // The walk's first steps of strand 1 up to the sugars of base 2 and the commit of base 1.
        w.t = std::make_unique<Tables>();
        w.ss = std::make_unique<setup::SetupState>();
        w.s = std::make_unique<search::SearchState>();
        for (const auto& e : fs::directory_iterator(w.folder)) {
            const std::string n = e.path().filename().string();
            if (n != "data.in" && n != "benlib") fs::remove(e.path());
        }
        Tables& t = *w.t;
        search::SearchState& s = *w.s;
        RunFiles f;
        f.folder = w.folder;
        f.console = &w.console;
        setup::start_run(t, f);
        setup::begin_case(t, *w.ss);
        setup::read_molecule_description(t, *w.ss, f);
        t.cases.data_set_index = 1;
        t.cases.data_set_count = 1;
        setup::build_data_set(t, *w.ss, f);
        setup::place_setup_labels(t, *w.ss, f);
        search::read_backbone_input(t, s, f);
        search::read_backbone_forms(t, s, f);
        search::load_library(s.grid, s.library, w.folder, "benlib", w.console);
        search::build_link_reach_index(s.reach_index, s.library);
        search::Walk k{t, s, f, s.walk};
        search::size_walk_scratch(s.walk);
        t.cases.fixed_atom_count = t.atoms.atom_count;
        BBDATA(t.zmat);
        t.zmat.zmat_torsion[4] = 180.0f;
        s.walk.strand = 1;
        s.walk.strand_first_base = 1;
        s.walk.strand_last_base = bp;
        s.tracts.repeat_tract_count[1] = 0;
        s.walk.sugar_widening_allowed = 1;
        for (int b = 1; b <= 3; ++b) search::walk_step(k, b);
        const auto start = std::chrono::steady_clock::now();
        search::walk_step(k, 4);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.counters["candidates"] = static_cast<double>(s.candidates.candidate_count);
        state.counters["reach_tests"] = static_cast<double>(s.walk.reach_tests);
    }
#ifdef _OPENMP
    omp_set_num_threads(before);
#endif
    state.SetLabel(std::to_string(bp) + " bp, " + std::to_string(threads) + " thread(s)");
}
BENCHMARK(BM_WalkStepOfBase4)
    ->Args({12, 1})
    ->Args({48, 1})
    ->Args({12, 8})
    ->Args({48, 8})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
