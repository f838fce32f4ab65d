// The spin-label stage of the structure loop, as the driver calls it for every structure that
// is built, between the output residue names and the output of the model:
//   attach_spin_labels  the structure's label records, modified atoms, placed labels and the
//                       conformer scan of the labels that ask for it;
//   report_distances    the nitroxide distances of the scanned labels with their statistics,
//                       and in a run of several cases the case table and the run summary.
// Everything the stage keeps between labels, structures and cases is in LabelState.
#pragma once
#include "labels/label_state.h"
#include "toolkit/run_files.h"
#include "toolkit/tables.h"

namespace nb::labels {

// Per structure, after the output residue names (CNVAM6) and before report_distances. Reads the
// spin-label records from the deck while the first case runs (case_index 0 or 1), appends the
// placed labels and accepted conformers to the ExtraAtomList and leaves the model with every
// modified atom applied.
void attach_spin_labels(Tables& t, LabelState& s, RunFiles& f);

// Per structure, right after attach_spin_labels and before the model is written; does nothing
// when the structure has no scanned label.
void report_distances(Tables& t, LabelState& s, RunFiles& f);

}  // namespace nb::labels
