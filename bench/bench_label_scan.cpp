// The spin-label stage of one structure: a 24-base-pair B-form duplex built by the set-up stage
// (bases with their hydrogens, 48 residues), two scanned nitroxide labels of 25 atoms on the
// thymines 8 and 43 of opposite strands (the benchmark's own library below), steps 36, -36, 36
// (46,656 grid points each, the modified fit on torsion 2), then their distances. The literal
// clash tests against the indexed ones, in the same run; both write the same listing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "labels/label_stages.h"
#include "setup/run_control.h"
#include "setup/stages.h"
#include "toolkit/tables.h"

namespace {

namespace fs = std::filesystem;
using namespace nb;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// The benchmark's own label: a 25-atom pyrroline nitroxide on the thymine methyl (its first
// atom takes the place of H71, which the modified-atom record moves onto C5).
const char* const nitroxide_library = R"lib( 25 NOX  1       C7  C5  C4 
    HL    3   2   1   0.000   0.000   0.000 H71 C5  C4  C6  0 1 1
  1 C1    3   2   1   1.510 109.500 180.000
  2 C2    4   3   2   1.530 109.500 180.000
  3 C3    5   4   3   1.500 112.000 180.000
  4 C4    6   5   4   1.340 125.000 180.000
  5 C5    7   6   5   1.510 112.000 180.000
  6 N1    8   7   6   1.480 101.000   0.000
  7 O1    9   8   7   1.270 123.000 180.000
  8 C6    9   8   7   1.500 113.000   0.000
  9 C7    8   7   6   1.530 109.500 120.000
 10 C8    8   7   6   1.530 109.500-120.000
 11 H4    7   6   5   1.080 120.000   0.000
 12 H11   4   3   2   1.090 109.500   0.000
 13 H12   4   3   2   1.090 109.500   0.000
 14 H21   5   4   3   1.090 109.500 120.000
 15 H22   5   4   3   1.090 109.500-120.000
 16 C9   11   9   8   1.530 109.500 120.000
 17 C10  11   9   8   1.530 109.500-120.000
 18 H71  12   8   9   1.090 109.500 180.000
 19 H72  12   8   9   1.090 109.500  60.000
 20 H81  13   8   9   1.090 109.500 180.000
 21 H82  13   8   9   1.090 109.500 -60.000
 22 H91  19  11   9   1.090 109.500 180.000
 23 H92  19  11   9   1.090 109.500  60.000
 24H101  20  11   9   1.090 109.500 180.000
 25H102  20  11   9   1.090 109.500 -60.000
)lib";

struct Duplex {
    fs::path folder;
    std::unique_ptr<Tables> t = std::make_unique<Tables>();
    std::unique_ptr<setup::SetupState> s = std::make_unique<setup::SetupState>();
    std::unique_ptr<AtomTable> model;
    RunFiles f;
    int runs = 0;

    Duplex() {
        folder = fs::temp_directory_path() / ("nbbench-labels-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        write_file(folder / "nitroxide.lib", nitroxide_library);
        std::string deck = "24-base-pair duplex, set-up model\n 2 0 1 0 2 0\n";
        deck += "GCATGACTAGCTGCATGACTAGCT\nAGCTAGTCATGCAGCTAGTCATGC\n  24   1   0\n";
        for (int level = 1; level <= 24; ++level) {
            deck += "level\n   3.38  36.00   0.00   0.00   0.00   0.00 1 0\n";
            deck += "   0.00   0.00   0.00   0.00   0.00   0.00\n   0.00   0.00   0.00   0.00   0.00   0.00\n";
        }
        write_file(folder / "data.in", deck);
        f.folder = folder;
        setup::start_run(*t, f);
        setup::begin_case(*t, *s);
        setup::read_molecule_description(*t, *s, f);
        t->cases.data_set_index = 1;
        setup::build_data_set(*t, *s, f);
        setup::place_setup_labels(*t, *s, f);
        model = std::make_unique<AtomTable>(t->atoms);
        t->backbone_input.label_count = 2;
        char rec[2][80];
        for (int k = 0; k < 2; ++k)
            std::snprintf(rec[k], sizeof rec[k], "%-20s%4d%2d%5.2f%3d%3d%3d%7.1f%7.1f%7.1f", "nitroxide.lib",
                          k == 0 ? 8 : 43, 1, 0.70, 36, -36, 36, 0.0, 0.0, 0.0);
        write_file(folder / "labels.in", std::string(rec[0]) + "\n" + rec[1] + "\n");
    }
    ~Duplex() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // One structure's label stage; returns the name of the listing it wrote.
    std::string structure(labels::LabelState& ls) {
        t->atoms = *model;
        t->extra.extra_atom_count = 0;
        f.deck = InputText(folder, "labels.in");
        const std::string name = "listing" + std::to_string(++runs);
        f.listing = OutputText::create(folder, name);
        labels::attach_spin_labels(*t, ls, f);
        labels::report_distances(*t, ls, f);
        f.listing.close();
        return name;
    }
};

Duplex& duplex() {
    static Duplex d;
    return d;
}

void run(benchmark::State& state, labels::ScanMethod method) {
    Duplex& d = duplex();
    auto ls = std::make_unique<labels::LabelState>();
    ls->scan_method = method;
    std::string last;
    for (auto _ : state) {
        last = d.structure(*ls);
        benchmark::ClobberMemory();
    }
    state.counters["model_rows"] = d.model->atom_count;
    state.counters["accepted_1"] = static_cast<double>(ls->accepted_conformers[1].size());
    state.counters["accepted_2"] = static_cast<double>(ls->accepted_conformers[2].size());
    state.counters["pairs"] = static_cast<double>(ls->stats.distance_count);
    // Both methods must write the same listing: the first run of each is kept for comparison.
    static std::string reference;
    const std::string text = read_file(d.folder / last);
    if (reference.empty()) reference = text;
    else if (text != reference) state.SkipWithError("listing differs from the other method's");
}

void BM_LabelStageLiteral(benchmark::State& state) { run(state, labels::ScanMethod::Literal); }
void BM_LabelStageIndexed(benchmark::State& state) { run(state, labels::ScanMethod::Indexed); }

BENCHMARK(BM_LabelStageLiteral)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_LabelStageIndexed)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
