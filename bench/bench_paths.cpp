// Ranking of complete paths and model assembly on a large case: a strand of 100 bases with
// thousands of solutions per base, ranked into 999 kept paths (against the literal depth-first
// walk on a shorter strand), and one structure of a 100 + 100 base duplex assembled with its
// clash report, torsion table and reordering.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "search/backbone_input.h"
#include "search/search_state.h"
#include "search/stages.h"
#include "setup/run_control.h"
#include "setup/stages.h"
#include "toolkit/run_files.h"
#include "toolkit/tables.h"

namespace {

using namespace nb;
using namespace nb::search;

// Base b's solution j continues a random solution of base b-1; scores from a few values, so
// that there are many ties.
void random_strand(SolutionTable& sol, int bases, int per_base, unsigned seed) {
    // A fixed seed makes the table repeatable: the ranking and the literal walk both pass 11, so
    // at 8 bases x 3000 solutions they work on the same strand.
    std::mt19937 rng(seed);
    for (int b = 1; b <= bases; ++b) {
        sol.solution_count[static_cast<std::size_t>(b)] = per_base;
        for (int j = 1; j <= per_base; ++j) {
            // Indices are 1-based and 0 marks a strand start. A draw of 7 with 3000 per base gives
            // predecessor 8. Several solutions may share a predecessor, while others are continued
            // by none and end there.
            sol.solution_previous(b, j) = b == 1 ? 0 : 1 + static_cast<int>(rng() % static_cast<unsigned>(per_base));
            // Forty possible values, 0.00 to 1.95 in steps of 0.05.
            sol.solution_score(b, j) = 0.05f * static_cast<float>(rng() % 40);
        }
    }
}

void BM_RankStrand(benchmark::State& state) {
    const int bases = static_cast<int>(state.range(0));
    const int per_base = static_cast<int>(state.range(1));
    auto s = std::make_unique<SearchState>();
    random_strand(s->solutions, bases, per_base, 11);
    for (auto _ : state) {
        // The limit of 999 kept paths is the one the literal walk applies.
        const StrandPaths r = rank_strand(s->solutions, s->paths, s->ranking, 1, 1, bases, 999);
        benchmark::DoNotOptimize(r);
    }
    state.counters["complete"] = s->ranking.complete;
    // Items are solutions, not paths: 100 bases x 20000 make 2,000,000 per iteration.
    state.SetItemsProcessed(state.iterations() * bases * per_base);
}
BENCHMARK(BM_RankStrand)->Args({100, 3000})->Args({100, 20000})->Args({8, 3000})->Unit(benchmark::kMillisecond);

// The literal walk: at every base, every solution is tried against the pick of the base before.
void BM_RankStrandLiteralWalk(benchmark::State& state) {
    const int bases = static_cast<int>(state.range(0));
    const int per_base = static_cast<int>(state.range(1));
    auto s = std::make_unique<SearchState>();
    const SolutionTable& sol = s->solutions;
    random_strand(s->solutions, bases, per_base, 11);
    // choice[b] is the solution picked at base b on the current path; deeper calls overwrite only
    // the later elements.
    std::vector<int> choice(static_cast<std::size_t>(bases + 1));
    // Sums of the best paths so far, ascending, at most 999 of them.
    std::vector<float> kept;
    for (auto _ : state) {
        int complete = 0;
        kept.clear();
        // Extends the picks of bases 1 to b-1 by every solution that continues them. It is a
        // std::function because a lambda needs a name it can capture to call itself.
        std::function<void(int)> walk = [&](int b) {
            for (int j = 1; j <= per_base; ++j) {
                // This scan is the cost of the walk. Each solution has one predecessor and so is
                // reached once, but every reached pick scans a whole base: 6 x 3000 x 3000 =
                // 54,000,000 comparisons for 8 bases.
                if (sol.solution_previous(b, j) != choice[static_cast<std::size_t>(b - 1)]) continue;
                choice[static_cast<std::size_t>(b)] = j;
                if (b < bases) {
                    walk(b + 1);
                    continue;
                }
                // Since every predecessor is in range, each solution of the last base ends exactly
                // one path, and the count comes to per_base.
                ++complete;
                float sum = 0.0f;
                for (int k = 1; k <= bases; ++k) sum = sum + sol.solution_score(k, choice[static_cast<std::size_t>(k)]);
                // With the list full, a sum above the worst kept one is dropped. An equal sum is
                // not: it pushes out the last entry and takes its place.
                if (kept.size() == 999) {
                    if (sum > kept.back()) continue;
                    kept.pop_back();
                }
                // Goes in behind equal sums, so ties stay in the order found: 1.5 put into 1.0,
                // 1.5, 1.5, 2.0 lands just before 2.0.
                auto at = kept.begin();
                while (at != kept.end() && *at <= sum) ++at;
                kept.insert(at, sum);
            }
        };
        // Starting from base 2 fixes base 1 through the predecessor link, so the recursion begins
        // at base 3 and the strand must have at least three bases.
        for (int c = 1; c <= per_base; ++c) {
            choice[1] = sol.solution_previous(2, c);
            choice[2] = c;
            walk(3);
        }
        benchmark::DoNotOptimize(complete);
    }
}
BENCHMARK(BM_RankStrandLiteralWalk)->Args({8, 3000})->Unit(benchmark::kMillisecond);

// A duplex of 100 + 100 bases set up from its deck, every base a standard B-form link.
struct Duplex {
    std::filesystem::path dir;
    std::unique_ptr<Tables> t = std::make_unique<Tables>();
    std::unique_ptr<setup::SetupState> setup = std::make_unique<setup::SetupState>();
    std::unique_ptr<SearchState> s = std::make_unique<SearchState>();
    RunFiles f;
    std::ostringstream console;

    explicit Duplex(int bases) {
        // mkdtemp replaces the X characters in place, so the name has to be a writable array.
        char name[] = "/tmp/nb_bench_paths_XXXXXX";
        dir = ::mkdtemp(name);
        const std::string codes = "GCAT";
        std::string s1, s2;
        for (int k = 0; k < bases; ++k) s1 += codes[static_cast<std::size_t>(k % 4)];
        // Built from the far end with the complementary codes, which makes strand 2 the reverse
        // complement: for four bases, GCAT pairs with ATGC.
        for (int k = bases - 1; k >= 0; --k) s2 += "CGTA"[k % 4];
        std::ostringstream deck;
        deck << "assembly benchmark\n 2 0 1 1 2 0\n";
        // Sequence lines of up to 75 codes, "*" where the strand goes on.
        for (const std::string& seq : {s1, s2})
            for (std::size_t k = 0; k < seq.size(); k += 75)
                deck << seq.substr(k, 75) << (k + 75 < seq.size() ? "*" : "") << "\n";
        char buf[64];
        std::snprintf(buf, sizeof buf, "%4d   1   0\n", bases);
        deck << buf;
        for (int l = 0; l < bases; ++l)
            deck << "level\n   3.38  36.00   0.00   0.00   0.00   0.00 1 0\n"
                 << "   0.00   0.00   0.00   0.00   0.00   0.00\n   0.00   0.00   0.00   0.00   0.00   0.00\n";
        deck << "bdn 999 100 100 500   3\n 10 10 0.10 10.0 0.10 10.0  0 0 0 0 0 0\n";
        std::FILE* out = std::fopen((dir / "data.in").c_str(), "w");
        std::fputs(deck.str().c_str(), out);
        // Closing writes out the buffered text, which must be on disk before the set-up stages
        // read the deck.
        std::fclose(out);
        f.folder = dir;
        f.console = &console;
        // The stages run in this order because each works on the tables filled by the ones before;
        // the data set index has to be set before the data set is built.
        setup::start_run(*t, f);
        setup::begin_case(*t, *setup);
        setup::read_molecule_description(*t, *setup, f);
        t->cases.data_set_index = 1;
        setup::build_data_set(*t, *setup, f);
        setup::place_setup_labels(*t, *setup, f);
        read_backbone_input(*t, *s, f);
        // Taken while the tables hold only the set-up atoms; the benchmark loop later restores
        // exactly this many rows.
        t->cases.fixed_atom_count = t->atoms.atom_count;
        // Hand-made solutions stand in for a search. Bases are numbered through both strands, so
        // with 100 per strand, bases 1 and 101 start a strand with predecessor 0 and each other
        // base continues solution 1. That leaves one complete path per strand.
        for (int b = 1; b <= 2 * bases; ++b) {
            s->bases.base_backbone_form[static_cast<std::size_t>(b)] = 1;
            s->solutions.solution_count[static_cast<std::size_t>(b)] = 1;
            s->solutions.solution_previous(b, 1) = b == 1 || b == bases + 1 ? 0 : 1;
        }
        // Has to follow the filling of the solution table, and gives the assembly its ranked
        // paths.
        rank_paths(*t, *s, f);
    }
    ~Duplex() {
        // The listing is closed before its folder is removed.
        f.listing.close();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_AssembleStructure(benchmark::State& state) {
    // Set-up and ranking happen once here, outside the timing loop.
    Duplex d(static_cast<int>(state.range(0)));
    OutputText model;
    d.t->cases.structure_index = 1;
    for (auto _ : state) {
        state.PauseTiming();
        // Puts back the starting state untimed: the previous model file is closed before it is
        // deleted, and the record of used ranks is cleared so that the same path can be taken
        // again.
        model.close();
        std::filesystem::remove(d.dir / "data001.pdb");
        d.s->paths.path_rank_used = {};
        state.ResumeTiming();
        assemble_structure(*d.t, *d.s, d.f, model);
        // Rows 1 to fixed_atom_count back to the set-up bases, as after the output.
        const int n = d.t->atoms.atom_count;
        // The set-up rows are found after the assembled ones: with 8,000 rows, row 3 is refilled
        // from row 8,003. Without this the next iteration would start from the assembled rows. The
        // copy runs with the clock on, so it is part of the reported time.
        for (int i = 1; i <= d.t->cases.fixed_atom_count; ++i) {
            const auto to = static_cast<std::size_t>(i), from = static_cast<std::size_t>(n + i);
            d.t->atoms.atom_x[to] = d.t->atoms.atom_x[from];
            d.t->atoms.atom_y[to] = d.t->atoms.atom_y[from];
            d.t->atoms.atom_z[to] = d.t->atoms.atom_z[from];
            d.t->atoms.atom_name[to] = d.t->atoms.atom_name[from];
            d.t->atoms.atom_residue_name[to] = d.t->atoms.atom_residue_name[from];
        }
    }
    state.counters["rows"] = d.t->atoms.atom_count;
}
BENCHMARK(BM_AssembleStructure)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
