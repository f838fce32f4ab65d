// Reach tests of one link-search pass: the twelve-level duplex of the search example, set up by
// the program's own set-up stage, with the full library of 2,880,000 entries (steps 18, 18, 18,
// 18, 18, 20) and 20 v2 indexes x 50 sugar grid points, from base 6 to base 7.
//
// The literal scan with rows 5 and 6 built once per grid point runs on a slice of the pass (one
// v2 index, five points) and is scaled to the pass; the indexed pass gathers the proposals of
// every v2 index and runs the literal reach trial on each. Both run at the deck's start
// tolerances and at the widest the search reaches. Before timing, the trials of the slice that
// come inside both windows of the closure test, with their pass and recorded score, are checked
// to be the same both ways, and likewise on slices of the links of eight other bases of both
// strands.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <tuple>
#include <utility>
#include <vector>

#include "search/walk.h"
#include "search/link_reach.h"
#include "search/search_state.h"
#include "setup/run_control.h"
#include "setup/stages.h"
#include "toolkit/geometry.h"
#include "toolkit/templates.h"

namespace {

namespace fs = std::filesystem;
using namespace nb;
using namespace nb::search;
// Trials inside both windows of BCKTST: entry, position, passed, recorded score.
using Scored = std::vector<std::tuple<int, int, bool, float>>;

constexpr int link_base = 7;       // the link search from base 6 to base 7
constexpr int slice_v = 5;         // v2 index of the literal slice
constexpr int slice_points = 5;    // its grid points: the first five of the list
constexpr int widest_widenings = 26 * 7 + 6;

struct Pass {
    std::unique_ptr<Tables> tp = std::make_unique<Tables>();
    std::unique_ptr<setup::SetupState> up = std::make_unique<setup::SetupState>();
    std::unique_ptr<SearchState> sp = std::make_unique<SearchState>();
    Tables& t = *tp;
    SearchState& s = *sp;
    RunFiles f;
    std::ostringstream console;
    fs::path folder;
    int fixed = 0;
    int points = 0;
    double build_seconds = 0;
    std::string error;
    // ns per reach test of the hoisted literal slice, per tolerance level, once measured.
    double literal_ns[2] = {0, 0};

    Pass() {
        folder = fs::temp_directory_path() / ("nbbench-reach-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const fs::path deck = fs::path(__FILE__).parent_path().parent_path() / "examples" / "search" / "data.in";
        std::error_code ec;
        fs::copy_file(deck, folder / "data.in", ec);
        if (ec) {
            error = "cannot copy " + deck.string();
            return;
        }
        f.folder = folder;
        f.console = &console;
        setup::start_run(t, f);
        setup::begin_case(t, *up);
        setup::read_molecule_description(t, *up, f);
        t.cases.data_set_index = 1;
        setup::build_data_set(t, *up, f);
        setup::place_setup_labels(t, *up, f);

        LibraryGridSpec spec;
        spec.torsion_step = {0, 0, 0, 0, 0, 0, 0, 18, 18, 18, 18, 18, 20};
        write_library(spec, folder, "bdnlib");
        s.grid.torsion_step[5] = 10;
        s.grid.torsion_step[6] = 10;
        load_library(s.grid, s.library, folder, "bdnlib", console);
        const auto start = std::chrono::steady_clock::now();
        build_link_reach_index(s.reach_index, s.library);
        build_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        fixed = t.cases.fixed_atom_count = t.atoms.atom_count;
        ZMatrix& z = t.zmat;
        BBDATA(z);
        z.zmat_torsion[4] = 180.0f;
        for (int b = 1; b <= t.residues.residue_count; ++b) {
            place_c1_row(t, s, b);
        }
        GTBSAT(z, t, s.presets, link_base);
        GTGLYN(z, s.presets);
        // 50 sugar grid points about the B form (chi 300 to 340, v1 100 to 190) for every v.
        for (int v = 1; v <= s.grid.v2_grid_size; ++v) {
            int n = 0;
            for (int chi = 300; chi <= 340; chi += 10)
                for (int v1 = 100; v1 <= 190; v1 += 10) s.sugars.v2_point_list(++n, v) = chi / 10 * 36 + v1 / 10 + 1;
            s.sugars.v2_point_count[v] = n;
            points += n;
        }
    }
    ~Pass() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // Start tolerances of the deck (0.10, 10.0), or the widest.
    void tolerances(bool widest) {
        SearchTolerances& tol = s.tolerances;
        tol.backbone_bond_tolerance_start = 0.10f;
        tol.backbone_angle_tolerance_start = 10.0f;
        SETERR(tol);
        int ok = 1, stage = 1;
        float clash = 2.0f;
        if (widest)
            for (int k = 0; k < widest_widenings; ++k) ADJEBB(tol, ok, stage, clash, 0);
    }
    float v2_base(int v) const { return static_cast<float>((v - 1) * s.grid.torsion_step[7]) - 180.0f; }
    double tests_per_pass() const { return static_cast<double>(points) * s.library.library_entry_count; }

    // The literal slice, rows 5 and 6 built once per point; the trials inside both windows in
    // entry order.
    Scored literal_slice(long& tests, int b = link_base, int v = slice_v) {
        ZMatrix& z = t.zmat;
        Scored scored;
        const float base = v2_base(v);
        for (int i = 1; i <= slice_points; ++i) {
            GTBSAT(z, t, s.presets, b - 1);
            MKC1A4(z, t.atoms, fixed + b - 1);
            GT56TB(z, s.grid, s.sugars.v2_point_list(i, v), s.grid.chi_grid_size, s.grid.v1_grid_size);
            COORD(z, 5, 6);
            for (int e = 1; e <= s.library.library_entry_count; ++e) {
                GTLIB7(z, s.library, e, base);
                COORD(z, 7, 7);
                int ok = 0;
                s.tolerances.backbone_closure_score = -1.0f;
                BCKTST(z, t.atoms, s.presets, s.tolerances, fixed + b, ok);
                if (s.tolerances.backbone_closure_score != -1.0f)
                    scored.emplace_back(e, i, ok == 1, s.tolerances.backbone_closure_score);
            }
            tests += s.library.library_entry_count;
        }
        std::sort(scored.begin(), scored.end());
        return scored;
    }
    // One full reach trial.
    bool reach(int b, int v, float base, int e, int i) {
        ZMatrix& z = t.zmat;
        GTLIB7(z, s.library, e, base);
        GTBSAT(z, t, s.presets, b - 1);
        MKC1A4(z, t.atoms, fixed + b - 1);
        GT56TB(z, s.grid, s.sugars.v2_point_list(i, v), s.grid.chi_grid_size, s.grid.v1_grid_size);
        COORD(z, 5, 7);
        int ok = 0;
        s.tolerances.backbone_closure_score = -1.0f;
        BCKTST(z, t.atoms, s.presets, s.tolerances, fixed + b, ok);
        return ok == 1;
    }
    // The trials of v gathered and tested; counts proposals and passes, keeps the trials of the
    // slice's points inside both windows when asked.
    void indexed(int v, std::vector<ReachTrial>& trials, long& proposed, long& passed, Scored* slice,
                 int b = link_base) {
        const float base = v2_base(v);
        gather_reach_trials(s.reach_index, t, s, b, v, base, trials);
        proposed += static_cast<long>(trials.size());
        for (const ReachTrial& r : trials) {
            const bool ok = reach(b, v, base, r.entry, r.position);
            if (ok) ++passed;
            if (slice && r.position <= slice_points && s.tolerances.backbone_closure_score != -1.0f)
                slice->emplace_back(r.entry, r.position, ok, s.tolerances.backbone_closure_score);
        }
    }
    // The check before timing: the slice's trials inside both windows, both ways.
    bool same_on_slice(int b = link_base, int v = slice_v, long* passes = nullptr) {
        long tests = 0, proposed = 0, passed = 0;
        // The nitrogen of base b, as the placement of its C1' leaves it.
        GTBSAT(t.zmat, t, s.presets, b);
        GTGLYN(t.zmat, s.presets);
        const Scored want = literal_slice(tests, b, v);
        std::vector<ReachTrial> trials;
        Scored got;
        indexed(v, trials, proposed, passed, &got, b);
        GTBSAT(t.zmat, t, s.presets, link_base);
        GTGLYN(t.zmat, s.presets);
        if (passes)
            for (const auto& w : want) *passes += std::get<2>(w) ? 1 : 0;
        return got == want;
    }
};

Pass& pass() {
    static Pass p;
    return p;
}

void BM_LiteralReachSliceHoisted(benchmark::State& state) {
    Pass& p = pass();
    if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
    const bool widest = state.range(0) == 1;
    p.tolerances(widest);
    long tests = 0;
    std::size_t passed = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        passed = 0;
        for (const auto& w : p.literal_slice(tests)) passed += std::get<2>(w) ? 1 : 0;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double ns = seconds * 1e9 / static_cast<double>(tests);
    p.literal_ns[widest ? 1 : 0] = ns;
    state.SetItemsProcessed(tests);
    state.counters["ns_per_test"] = ns;
    state.counters["s_per_pass"] = ns * 1e-9 * p.tests_per_pass();
    state.counters["passed"] = static_cast<double>(passed);
}
BENCHMARK(BM_LiteralReachSliceHoisted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_IndexedReachPass(benchmark::State& state) {
    Pass& p = pass();
    if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
    const bool widest = state.range(0) == 1;
    p.tolerances(widest);
    if (!p.same_on_slice()) return state.SkipWithError("indexed and literal trials differ on the slice");
    std::vector<ReachTrial> trials;
    long proposed = 0, passed = 0, passes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        proposed = passed = 0;
        for (int v = 1; v <= p.s.grid.v2_grid_size; ++v) p.indexed(v, trials, proposed, passed, nullptr);
        ++passes;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / passes;
    const double ns = seconds * 1e9 / p.tests_per_pass();
    state.counters["ns_per_test"] = ns;
    state.counters["s_per_pass"] = seconds;
    state.counters["proposed"] = static_cast<double>(proposed);
    state.counters["passed"] = static_cast<double>(passed);
    state.counters["index_build_s"] = p.build_seconds;
    state.counters["index_MB"] = static_cast<double>(p.s.reach_index.grid.memory_bytes()) / 1e6;
    const double literal = p.literal_ns[widest ? 1 : 0];
    if (literal > 0) state.counters["speedup"] = literal / ns;
}
BENCHMARK(BM_IndexedReachPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The slice check on the links of every other base of both strands and several v2 indexes: the
// number of slices whose passing trials differ.
void BM_CheckSlicesOfOtherBases(benchmark::State& state) {
    Pass& p = pass();
    if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
    p.tolerances(state.range(0) == 1);
    int slices = 0, differ = 0;
    long passed = 0;
    for (auto _ : state) {
        for (int b : {3, 5, 9, 12, 15, 18, 21, 24}) {
            const int v = 1 + (b * 7) % p.s.grid.v2_grid_size;
            ++slices;
            if (!p.same_on_slice(b, v, &passed)) ++differ;
        }
    }
    state.counters["slices"] = slices;
    state.counters["differ"] = differ;
    state.counters["passed"] = static_cast<double>(passed);
    if (differ > 0) state.SkipWithError("indexed and literal trials differ");
}
BENCHMARK(BM_CheckSlicesOfOtherBases)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The gathering alone, without the trials.
void BM_GatherReachPass(benchmark::State& state) {
    Pass& p = pass();
    if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
    p.tolerances(state.range(0) == 1);
    std::vector<ReachTrial> trials;
    long proposed = 0;
    for (auto _ : state) {
        proposed = 0;
        for (int v = 1; v <= p.s.grid.v2_grid_size; ++v) {
            gather_reach_trials(p.s.reach_index, p.t, p.s, link_base, v, p.v2_base(v), trials);
            proposed += static_cast<long>(trials.size());
        }
    }
    state.counters["proposed"] = static_cast<double>(proposed);
}
BENCHMARK(BM_GatherReachPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
