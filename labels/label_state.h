// What the spin-label stage keeps between labels, structures and cases: the last spin-label
// record and the first case's slots, VDWRAD's radii, the modified atoms of the structure, the
// conformers of the scanned labels and the distance statistics of the structure and the run.
// Everything is allocated once, with the run, but the indexed scan's workers and chunks, made at
// the first scan; nothing here grows inside the scan's loops.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "labels/structure_output.h"
#include "toolkit/label_library.h"
#include "toolkit/tables.h"

namespace nb::labels {

inline constexpr int spin_label_capacity = 100;          // records per structure
inline constexpr int scanned_label_capacity = 4;         // scanned labels per structure
inline constexpr int conformer_capacity = 50000;         // grid points per scanned label
inline constexpr int modified_atom_capacity = 50;        // modified atoms per structure
inline constexpr int case_distance_capacity = 100;       // cases of the per-case statistics

// One spin-label record of the deck; the fields keep their values until the next record.
struct SpinLabelRecord {
    FixedText<20> label_library_name;
    int label_residue = 0;
    int label_mode = 0;
    float label_vdw_scale = 0;
    std::array<int, 4> label_steps{};            // 1 to 3
    std::array<float, 4> label_start_torsion{};  // 1 to 3
};

// VDWRAD's two radii, kept from one call to the next.
struct VdwRadii {
    float first_radius = 0;
    float second_radius = 0;
};

// The atoms the labels of one structure moved or renamed. While its label is treated an entry
// holds the atom as it was; afterwards the changed atom.
struct ModifiedAtomSave {
    std::array<int, modified_atom_capacity + 1> modified_row{};
    std::array<float, modified_atom_capacity + 1> modified_x{}, modified_y{}, modified_z{};
    std::array<Name4, modified_atom_capacity + 1> modified_saved_name{};
    int modified_atom_count = 0;
};

// Per scanned label L (1..4) and conformer c (1..50000): weight and nitroxide positions.
struct ConformerResult {
    std::vector<int> conformer_fit_weight;
    std::vector<std::array<float, 3>> nitroxide_mid_xyz, nitroxide_o_xyz, nitroxide_n_xyz;
    ConformerResult()
        : conformer_fit_weight(slots()), nitroxide_mid_xyz(slots()), nitroxide_o_xyz(slots()),
          nitroxide_n_xyz(slots()) {}
    static std::size_t slots() {
        return static_cast<std::size_t>(scanned_label_capacity + 1) * (conformer_capacity + 1);
    }
    static std::size_t at(int label, int conformer) {
        return static_cast<std::size_t>(label) * (conformer_capacity + 1) + static_cast<std::size_t>(conformer);
    }
};

// The distance statistics of one structure. Sums are single precision, in loop order.
struct DistanceStats {
    float distance_nn = 0, distance_oo = 0, distance_mid = 0;
    std::array<float, 3> distance_sum{}, distance_square_sum{};  // N-N, O-O, midpoint
    std::int64_t distance_count = 0;
    std::array<float, 3> distance_average{}, distance_sd{};
};

// The per-case rows and the totals over every structure of every case.
struct CaseDistanceTable {
    std::array<std::array<float, 3>, case_distance_capacity + 1> case_distance_average{};
    std::array<std::array<float, 3>, case_distance_capacity + 1> case_distance_sd{};
    std::array<std::int64_t, case_distance_capacity + 1> case_distance_count{};
    std::array<float, 3> total_distance_sum{}, total_distance_square_sum{};
    std::int64_t total_distance_count = 0;
    std::array<float, 3> overall_distance_average{}, overall_distance_sd{};
};

// How the clash tests of the scan are run. Both give the same listing and files; the literal
// walk over every model row is kept as the reference of the indexed one.
enum class ScanMethod { Indexed, Literal };

// The modified fit's work area: the summed coordinates of its clean trials and, in the indexed
// scan, the trials already run in this fit, by geometry (5 x 5 x 5).
struct FitWork {
    std::vector<std::array<float, 3>> refine_sum_xyz;  // per label atom
    struct Trial {
        bool done = false;
        VdwRadii in, out;
        int clash = 0;
    };
    std::array<Trial, 125> trials{};
    std::vector<std::array<float, 3>> trial_xyz;  // 125 x label atoms, clean trials only
    FitWork() : refine_sum_xyz(label_atom_capacity + 1), trial_xyz(125 * (label_atom_capacity + 1)) {}
};

// What a grid point of the indexed scan decides, kept for the merge in grid order.
struct GridPointResult {
    float t1 = 0, t2 = 0, t3 = 0;     // the grid torsions
    int first_clash_flag = 0;        // of the clash test, before the fits
    int hydrophobic_first = 0;       // its hydrophobic fits: distances in the chunk's list
    int hydrophobic_count = 0;
    int clash_flag = 0;              // after the hydrophobic fit
    int refine_clash = 0;
    int trial_count = 0;
    std::array<float, 4> saved{};    // torsions 1 to 3 of the modified fit
};

// What the kept radii and the scale are between two grid points: the only values one grid point
// hands to the next.
struct ScanCarry {
    VdwRadii vdw;
    float scale = 0;
    bool operator==(const ScanCarry& o) const;
};

// A chunk of consecutive grid points of the indexed scan, run by one worker. A chunk that is not
// the first of its wave starts from a guess of the carry (the one its previous grid point hands
// on when started from the wave's carry); the merge runs the chunk again when the guess proves
// wrong.
struct ScanChunk {
    int first_point = 0, point_count = 0, points_done = 0;
    bool guessed = false;
    ScanCarry in, out;
    std::vector<GridPointResult> points;
    std::vector<float> hydrophobic_distance;
    std::vector<std::array<float, 3>> label_xyz;  // per grid point, label atoms 1 to n, when accepted
    std::vector<std::array<float, 3>> last_xyz;   // the label rows its last grid point leaves
};

// One worker of the indexed scan: its own copy of the label's ZMatrix rows and fit work area.
struct ScanWorker {
    ZMatrix z{static_cast<std::size_t>(label_first_row + label_atom_capacity + 1)};
    FitWork fit;
};

// Work areas of the scan, sized once.
struct ScanWork {
    FitWork fit;  // the literal scan's
    // Indexed scan: the model rows of the label in hand, grouped into runs of one residue
    // number with a bounding sphere, and the VDWRAD radius of every row's element letter.
    struct Run {
        int first = 0, last = 0, residue = 0;
        float cx = 0, cy = 0, cz = 0, radius = 0;
        bool has_anchor = false;
    };
    std::vector<Run> runs;
    std::vector<float> row_radius;        // per model row; < 0: letter not in the table
    std::vector<float> row_fixed_first;   // per model row: first radius of the fit's calls
    std::vector<int> methyl_rows;         // rows named " C5M" or " C7 "
    std::vector<float> label_radius;      // per label atom; < 0: letter not in the table
    float label_last_radius = -1;         // radius of the last label atom with a known letter
    float margin = 0;                     // rounding allowance of the bounding-sphere tests
    // The indexed scan's workers and the chunks of one wave; made at the first scan, grown when
    // more workers come, never shrunk.
    std::vector<std::unique_ptr<ScanWorker>> workers;
    std::vector<ScanChunk> chunks;
    ScanWork()
        : row_radius(atom_capacity + 1), row_fixed_first(atom_capacity + 1), label_radius(label_atom_capacity + 1) {
        runs.reserve(atom_capacity + 1);
        methyl_rows.reserve(atom_capacity + 1);
    }
};

// The pair lines of the distances in chunks of conformers of the first label, formatted on
// worker threads: per chunk its lines (each ended by a line end) and the three distances of
// every pair, which the merge adds to the sums in pair order.
struct PairChunk {
    int first = 0, last = 0;  // positions in the first label's accepted conformers
    std::string text;
    std::vector<std::array<float, 3>> distances;
};

struct LabelState {
    // The set-up bases while a model is written with its extra atoms.
    SetupBaseCopy setup_bases;

    SpinLabelRecord record;
    LabelLibraryRecord library;  // the library of the label in hand
    // The first case's library names, residues and modes per slot, for the later cases.
    std::array<FixedText<20>, spin_label_capacity + 1> stored_label_name{};
    std::array<int, spin_label_capacity + 1> stored_label_residue{};
    std::array<int, spin_label_capacity + 1> stored_label_mode{};

    VdwRadii vdw;
    ModifiedAtomSave saves;

    int label_counter = 0;
    int scanned_label_count = 0;
    std::array<int, scanned_label_capacity + 1> scanned_label_residue{};
    // Grid points of each scanned label of the structure, and its accepted conformers in order.
    std::array<int, scanned_label_capacity + 1> scanned_grid_count{};
    std::array<std::vector<int>, scanned_label_capacity + 1> accepted_conformers;
    ConformerResult conformers;

    DistanceStats stats;
    CaseDistanceTable case_table;
    std::vector<PairChunk> pair_chunks;  // made at the first distances, never shrunk

    ScanMethod scan_method = ScanMethod::Indexed;
    ScanWork work;

    LabelState() {
        for (auto& a : accepted_conformers) a.reserve(conformer_capacity);
    }
};

}  // namespace nb::labels
