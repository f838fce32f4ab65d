// Loading a generated conformer library of 2,880,000 entries (steps 18, 18, 18, 18, 18, 20), and
// reading the same file raw for comparison.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "search/search_state.h"

namespace {

namespace fs = std::filesystem;
using namespace nb::search;

// The library is generated once per benchmark run into a folder of its own.
struct GeneratedLibrary {
    fs::path folder;
    std::uintmax_t bytes = 0;
    GeneratedLibrary() {
        // The process id in the name gives benchmark processes running at the same time separate
        // folders, so the destructor of one can't remove the library of another.
        folder = fs::temp_directory_path() / ("nbbench-library-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        LibraryGridSpec spec;
        // The entry count comes from indices 8 to 12: four steps of 18 give 20 values each and the
        // step of 20 gives 18, so 20 x 20 x 20 x 20 x 18 = 2,880,000. The 18 at index 7 is not a
        // factor of it.
        spec.torsion_step = {0, 0, 0, 0, 0, 0, 0, 18, 18, 18, 18, 18, 20};
        write_library(spec, folder, "benlib");
        bytes = fs::file_size(folder / "benlib");
    }
    ~GeneratedLibrary() {
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the process.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

GeneratedLibrary& library() {
    // Built at the first call and shared from then on. Each benchmark calls this before its timing
    // loop, so writing the library is never timed.
    static GeneratedLibrary lib;
    return lib;
}

void BM_LoadLibrary(benchmark::State& state) {
    GeneratedLibrary& lib = library();
    // One state serves the whole loop, so iterations after the first load over memory already
    // written.
    auto s = std::make_unique<SearchState>();
    s->grid.torsion_step[5] = 10;
    s->grid.torsion_step[6] = 10;
    for (auto _ : state) {
        std::ostringstream console;
        load_library(s->grid, s->library, lib.folder, "benlib", console);
        benchmark::DoNotOptimize(s->library.library_torsion[2880000]);
    }
    // A different count would mean that the time belongs to another amount of work, so the result
    // is reported as an error.
    if (s->library.library_entry_count != 2880000) state.SkipWithError("wrong entry count");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(lib.bytes));
    state.counters["entries"] = s->library.library_entry_count;
}
BENCHMARK(BM_LoadLibrary)->Unit(benchmark::kMillisecond);

// The first load of a run: the library's pages are written for the first time.
void BM_LoadLibraryFirstTime(benchmark::State& state) {
    GeneratedLibrary& lib = library();
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<SearchState>();
        s->grid.torsion_step[5] = 10;
        s->grid.torsion_step[6] = 10;
        state.ResumeTiming();
        std::ostringstream console;
        load_library(s->grid, s->library, lib.folder, "benlib", console);
        benchmark::DoNotOptimize(s->library.library_torsion[2880000]);
        state.PauseTiming();
        // Released by hand while the clock is stopped; left to the end of the scope, the
        // destruction would fall after ResumeTiming and be counted.
        s.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(lib.bytes));
}
BENCHMARK(BM_LoadLibraryFirstTime)->Unit(benchmark::kMillisecond);

void BM_ReadLibraryFileRaw(benchmark::State& state) {
    GeneratedLibrary& lib = library();
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        // Opening and closing are part of the measured time; only the 1 MiB buffer is set up
        // beforehand.
        std::FILE* f = std::fopen((lib.folder / "benlib").c_str(), "rb");
        std::size_t total = 0, n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) total += n;
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(lib.bytes));
}
BENCHMARK(BM_ReadLibraryFileRaw)->Unit(benchmark::kMillisecond);

}  // namespace
