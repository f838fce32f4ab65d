// The stages of the spin-label subsystem the driver calls in the structure loop.
#pragma once
#include "labels/label_state.h"
#include "toolkit/tables.h"
#include "toolkit/textfile.h"

namespace nb::labels {

// Right after the assembly or completion: with pdb_mode 0 the phosphate and terminal residues
// are folded into the nucleotides, which take their output names and numbers.
void give_output_names(Tables& t);

// After the labels: writes the model and, when the data set has set-up or spin labels, every
// extra atom behind it to the open model file, in one pass (chain letters and TER records over
// the whole list). For a built structure (setup_bases_behind) rows 1 to fixed_atom_count then
// take back the set-up bases kept behind the model, with their sequence positions as residue
// numbers.
void write_structure(Tables& t, LabelState& s, OutputText& model_file, bool setup_bases_behind);

// After the last pass of the structure loop: the model file is closed, if one is open.
void end_structure_loop(OutputText& model_file);

}  // namespace nb::labels
