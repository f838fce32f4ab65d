// The conformer scan of a spin label: three torsions of the label run over a grid, every grid
// point is built and tested for contacts with the model, and the conformers that fit (no
// contact, a hydrophobic contact in mode 2, or clean trials of the modified fit) become extra
// atoms of the model with their nitroxide positions kept for the distances.
//
// The clash tests exist twice with the same results: the literal walk over every model row
// (the reference) and an indexed walk that passes over runs of rows whose bounding sphere
// cannot change a result (scan_index.cpp). VDWRAD's kept radii depend on the rows actually
// tested, so the indexed walk still visits every row the literal one tests, in order, for its
// radii and its far-residue mark. The indexed scan runs its grid points in chunks on worker
// threads (toolkit/parallel.h) and merges lines and conformers in grid order; the literal scan
// is one plain loop.
#pragma once
#include <cmath>
#include <string>

#include "labels/label_state.h"
#include "toolkit/error.h"
#include "toolkit/label_library.h"
#include "toolkit/run_files.h"
#include "toolkit/tables.h"

namespace nb::labels {

// Van der Waals radius of an element letter; below 0 for a letter not in the table.
inline float vdw_letter_radius(char letter) {
    switch (letter) {
        case 'H': return 1.0f;
        case 'C': return 1.7f;
        case 'N': return 1.625f;
        case 'O': return 1.49f;
        case 'S': return 1.782f;
        case 'P': return 1.871f;
        case 'B': return 1.978f;
        default: return -1.0f;
    }
}
inline constexpr float vdw_largest_radius = 1.978f;

// Contact distance of two atoms by their element letters: the summed radii times the scale. A
// letter not in the table keeps the radius of the previous call; a scale below 0.0001 becomes
// 0.75 in the caller's variable.
inline float VDWRAD(VdwRadii& kept, char first, char second, float& scale) {
    const float r1 = vdw_letter_radius(first);
    if (r1 >= 0.0f) kept.first_radius = r1;
    const float r2 = vdw_letter_radius(second);
    if (r2 >= 0.0f) kept.second_radius = r2;
    if (scale < 0.0001f) scale = 0.75f;
    return (kept.first_radius + kept.second_radius) * scale;
}

// The distance of DISTIJ, inline for the scan's loops (same operations, same order).
inline float scan_distance(float xi, float xj, float yi, float yj, float zi, float zj) {
    const float dx = xi - xj, dy = yi - yj, dz = zi - zj;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The label in hand, as the clash tests see it.
struct ScanLabel {
    const LabelLibraryRecord* lib = nullptr;
    int atom_count = 0;   // label atoms; label atom a is ZMatrix row a + 6
    int anchor_row = 0;   // model row of anchor 1, never tested for contacts
};

struct ClashResult {
    int label_clash_flag = 0;
    int label_severe_clash_count = 0;
};

// The clash test of a grid point: every model row but anchor 1's, with the far-residue skip.
ClashResult literal_clash_test(const AtomTable& m, const ZMatrix& z, const ScanLabel& l, VdwRadii& vdw,
                               float& scale);
// One trial of the modified fit: model rows in order until the first with a contact; returns
// refine_clash.
int literal_trial_clash(const AtomTable& m, const ZMatrix& z, const ScanLabel& l, VdwRadii& vdw, float& scale);

// The indexed forms. prepare_scan_index builds the runs, radii and methyl rows of the model as
// it stands for this label (after its modified atoms).
void prepare_scan_index(ScanWork& w, const AtomTable& m, const ScanLabel& l);
ClashResult indexed_clash_test(const ScanWork& w, const AtomTable& m, const ZMatrix& z, const ScanLabel& l,
                               VdwRadii& vdw, float& scale);
int indexed_trial_clash(const ScanWork& w, const AtomTable& m, const ZMatrix& z, const ScanLabel& l, VdwRadii& vdw,
                        float& scale);

// The scan of one label of mode 1 or more: the library has been read and ZMatrix rows 4 to 6
// hold its anchors. `record` is the deck record of the label, for the capacity diagnostics.
void scan_label(Tables& t, LabelState& s, RunFiles& f, const LabelLibraryRecord& lib, int anchor_row,
                const std::string& library_name, const Where& record);

}  // namespace nb::labels
