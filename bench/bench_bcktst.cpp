// Reach tests of the link search: a library entry's end atom placed on a sugar grid point of
// the base and tested against the C1' of the next base (library of 2,880,000 entries, steps 18,
// 18, 18, 18, 18, 20).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "search/search_state.h"
#include "toolkit/geometry.h"
#include "toolkit/templates.h"

namespace {

namespace fs = std::filesystem;
using namespace nb;
using namespace nb::search;

// A purine with its frame atoms in model rows 1 to 3 (residue 1) and the next base's C1' in
// model row 4, placed where the B-form link of the base ends; the library loaded.
struct Link {
    std::unique_ptr<Tables> tp = std::make_unique<Tables>();
    std::unique_ptr<SearchState> sp = std::make_unique<SearchState>();
    Tables& t = *tp;
    SearchState& s = *sp;
    fs::path folder;
    int next_c1 = 4;

    Link() {
        folder = fs::temp_directory_path() / ("nbbench-bcktst-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        LibraryGridSpec spec;
        spec.torsion_step = {0, 0, 0, 0, 0, 0, 0, 18, 18, 18, 18, 18, 20};
        write_library(spec, folder, "benlib");
        s.grid.torsion_step[5] = 10;
        s.grid.torsion_step[6] = 10;
        std::ostringstream console;
        load_library(s.grid, s.library, folder, "benlib", console);

        AtomTable& m = t.atoms;
        const char* names[] = {" N9 ", " C4 ", " N3 ", " C2 ", " N1 ", " C6 ", " N6 ", " C5 ", " N7 ", " C8 "};
        const float xyz[10][3] = {{0.0f, 0.0f, 0.0f},   {0.8f, 1.1f, 0.0f},  {0.4f, 2.4f, 0.0f},  {1.3f, 3.4f, 0.0f},
                                  {2.6f, 3.2f, 0.0f},   {3.1f, 1.9f, 0.0f},  {4.4f, 1.7f, 0.0f},  {2.2f, 0.8f, 0.0f},
                                  {2.3f, -0.6f, 0.0f},  {1.0f, -0.9f, 0.0f}};
        for (int i = 1; i <= 10; ++i) {
            m.atom_name[i] = Name4::from(names[i - 1]);
            m.atom_x[i] = xyz[i - 1][0];
            m.atom_y[i] = xyz[i - 1][1];
            m.atom_z[i] = xyz[i - 1][2];
        }
        m.atom_count = 11;
        t.residues.residue_count = 1;
        t.residues.residue_first_atom[1] = 1;
        t.residues.residue_last_atom[1] = 10;
        t.strands.sequence_codes[1] = 'A';
        next_c1 = 11;

        ZMatrix& z = t.zmat;
        BBDATA(z);
        z.zmat_torsion[4] = 180.0f;
        GTBSAT(z, t, s.presets, 1);
        GTANG4(z, t.strands, s.bases, 1);
        COORD(z, 4, 4);
        GTGLYN(z, s.presets);
        GTBDNA(z);
        COORD(z, 5, 12);
        // The next C1' 1.42 from the end of the B-form link, on the far side of C4'.
        const Vec3 o = z.zmat_xyz[12], c4 = z.zmat_xyz[11];
        const Vec3 u = UNIVEC({o[0] - c4[0], o[1] - c4[1], o[2] - c4[2]});
        m.atom_x[next_c1] = o[0] + 1.42f * u[0];
        m.atom_y[next_c1] = o[1] + 1.42f * u[1];
        m.atom_z[next_c1] = o[2] + 1.42f * u[2];

        s.tolerances.backbone_bond_tolerance = 0.3f;
        s.tolerances.backbone_angle_tolerance = 30.0f;
        s.tolerances.backbone_score_limit = 1000.0f;
    }
    ~Link() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

Link& link() {
    static Link l;
    return l;
}

// The test alone, on a link end already built.
void BM_BCKTST(benchmark::State& state) {
    Link& l = link();
    ZMatrix& z = l.t.zmat;
    // The end at the B-form link's ring oxygen: both measurements are made.
    z.zmat_xyz[7] = z.zmat_xyz[12];
    int ok = 0;
    for (auto _ : state) {
        BCKTST(z, l.t.atoms, l.s.presets, l.s.tolerances, l.next_c1, ok);
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BCKTST);

// One reach test as the link search makes it once the frame and C1' of the base stand in rows
// 1 to 4: the entry's end-atom preset, chi and v1 of the grid point, rows 5 to 7 built, and the
// closure test. The entries run in order, the grid point changes every entry.
void BM_ReachTest(benchmark::State& state) {
    Link& l = link();
    ZMatrix& z = l.t.zmat;
    GTBSAT(z, l.t, l.s.presets, 1);
    COORD(z, 4, 4);
    const TorsionGrid& g = l.s.grid;
    const int entries = l.s.library.library_entry_count;
    const float v2_base = 3.0f * g.torsion_step[7] - 180.0f;
    int e = 0, p = 0;
    long passed = 0;
    for (auto _ : state) {
        if (++e > entries) e = 1;
        if (++p > g.sugar_grid_size) p = 1;
        GTLIB7(z, l.s.library, e, v2_base);
        GT56TB(z, g, p, g.chi_grid_size, g.v1_grid_size);
        COORD(z, 5, 7);
        int ok = 0;
        BCKTST(z, l.t.atoms, l.s.presets, l.s.tolerances, l.next_c1, ok);
        passed += ok;
    }
    benchmark::DoNotOptimize(passed);
    state.SetItemsProcessed(state.iterations());
    state.counters["passed"] = benchmark::Counter(static_cast<double>(passed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReachTest);

// The entries of one grid point: rows 5 and 6 do not depend on the entry, so only row 7 is
// built per test.
void BM_ReachTestRow7(benchmark::State& state) {
    Link& l = link();
    ZMatrix& z = l.t.zmat;
    GTBSAT(z, l.t, l.s.presets, 1);
    COORD(z, 4, 4);
    const TorsionGrid& g = l.s.grid;
    GT56TB(z, g, 40, g.chi_grid_size, g.v1_grid_size);
    COORD(z, 5, 6);
    const int entries = l.s.library.library_entry_count;
    const float v2_base = 3.0f * g.torsion_step[7] - 180.0f;
    int e = 0;
    long passed = 0;
    for (auto _ : state) {
        if (++e > entries) e = 1;
        GTLIB7(z, l.s.library, e, v2_base);
        COORD(z, 7, 7);
        int ok = 0;
        BCKTST(z, l.t.atoms, l.s.presets, l.s.tolerances, l.next_c1, ok);
        passed += ok;
    }
    benchmark::DoNotOptimize(passed);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReachTestRow7);

// The same with the frame taken from the base and C1' placed again for every test.
void BM_ReachTestWithFrame(benchmark::State& state) {
    Link& l = link();
    ZMatrix& z = l.t.zmat;
    const TorsionGrid& g = l.s.grid;
    const int entries = l.s.library.library_entry_count;
    const float v2_base = 3.0f * g.torsion_step[7] - 180.0f;
    // The base's C1' as built once, kept in a model row of its own.
    GTBSAT(z, l.t, l.s.presets, 1);
    COORD(z, 4, 4);
    l.t.atoms.atom_x[12] = z.zmat_xyz[4][0];
    l.t.atoms.atom_y[12] = z.zmat_xyz[4][1];
    l.t.atoms.atom_z[12] = z.zmat_xyz[4][2];
    int e = 0, p = 0;
    long passed = 0;
    for (auto _ : state) {
        if (++e > entries) e = 1;
        if (++p > g.sugar_grid_size) p = 1;
        GTLIB7(z, l.s.library, e, v2_base);
        GTBSAT(z, l.t, l.s.presets, 1);
        MKC1A4(z, l.t.atoms, 12);
        GT56TB(z, g, p, g.chi_grid_size, g.v1_grid_size);
        COORD(z, 5, 7);
        int ok = 0;
        BCKTST(z, l.t.atoms, l.s.presets, l.s.tolerances, l.next_c1, ok);
        passed += ok;
    }
    benchmark::DoNotOptimize(passed);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReachTestWithFrame);

// The test that follows a passed reach test: link rows 24 to 39 against the bases of a
// 24-base duplex (480 atoms on a lattice), every row near base atoms but clear of them.
void BM_CLBASE(benchmark::State& state) {
    auto tp = std::make_unique<Tables>();
    Tables& t = *tp;
    const int atoms = 480;
    for (int i = 1; i <= atoms; ++i) {
        const int k = i - 1;
        t.atoms.atom_x[i] = 3.0f * static_cast<float>(k % 8);
        t.atoms.atom_y[i] = 3.0f * static_cast<float>(k / 8 % 6);
        t.atoms.atom_z[i] = 3.4f * static_cast<float>(k / 48);
    }
    t.residues.residue_count = 24;
    for (int b = 1; b <= 24; ++b) {
        t.residues.residue_first_atom[b] = 20 * (b - 1) + 1;
        t.residues.residue_last_atom[b] = 20 * b;
    }
    for (int r = 24; r <= 39; ++r)
        t.zmat.zmat_xyz[r] = {1.5f + 3.0f * static_cast<float>(r % 7), 1.5f + 3.0f * static_cast<float>(r % 5),
                              1.7f + 3.4f * static_cast<float>(r % 9)};
    for (auto _ : state) {
        int flag = 0;
        CLBASE(t.zmat, t, 24, 39, 30, 31, 32, 33, flag, 2.0f);
        benchmark::DoNotOptimize(flag);
        if (flag != 0) state.SkipWithError("contact found");
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["pairs"] = 14 * atoms;
}
BENCHMARK(BM_CLBASE);

}  // namespace
