// COORD is the innermost routine of the backbone search: one call per candidate link.
#include <benchmark/benchmark.h>

#include <memory>

#include "toolkit/geometry.h"
#include "toolkit/tables.h"

namespace {

// A fragment of twelve rows built on the three reference points: rows 4 to 15, each bonded to
// the row before it, with torsions that change from call to call as in a grid search.
void BM_COORD_12_rows(benchmark::State& state) {
    auto t = std::make_unique<nb::Tables>();
    nb::SETCOO(*t, 1);
    nb::ZMatrix& z = t->zmat;
    const float bonds[] = {1.53f, 1.43f, 1.60f, 1.09f, 1.34f, 1.47f, 1.52f, 0.96f, 1.40f, 1.52f, 1.43f, 1.61f};
    const float angles[] = {109.5f, 120.0f, 104.0f, 95.0f, 130.0f, 111.0f, 117.0f, 100.0f, 125.0f, 108.0f, 119.0f, 103.0f};
    for (int i = 4; i <= 15; ++i) {
        z.zmat_bond_ref[i] = i - 1;
        z.zmat_angle_ref[i] = i - 2;
        z.zmat_torsion_ref[i] = i - 3;
        z.zmat_bond_length[i] = bonds[i - 4];
        z.zmat_bond_angle[i] = angles[i - 4];
        z.zmat_torsion[i] = -170.0f + 30.0f * static_cast<float>(i - 4);
    }
    float step = 0.0f;
    for (auto _ : state) {
        z.zmat_torsion[5] = step;
        step = step < 350.0f ? step + 10.0f : 0.0f;
        nb::COORD(z, 4, 15);
        benchmark::DoNotOptimize(z.zmat_xyz[15]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 12);
}
BENCHMARK(BM_COORD_12_rows);

}  // namespace
