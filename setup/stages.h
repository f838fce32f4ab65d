// The set-up stages the driver calls, in the order of a run.
#pragma once
#include "setup/setup_state.h"
#include "toolkit/run_files.h"
#include "toolkit/tables.h"

namespace nb::setup {

// Start of every case: the per-case counts back to zero.
void begin_case(Tables& t, SetupState& s);

// Building from sequences: sequence lines, size record, level table and level records.
void read_molecule_description(Tables& t, SetupState& s, RunFiles& f);

// Input structures: the structure list (first case) and the structure file of the case.
void read_input_structure_case(Tables& t, SetupState& s, RunFiles& f);

// Building only, per data set: the data-set line and, level by level, the parameters, the
// bases and the helix-axis frames.
void build_data_set(Tables& t, SetupState& s, RunFiles& f);

// Per data set, after the level loop: model rows back to the bases, extra atoms emptied, the
// set-up labels of the data set placed.
void place_setup_labels(Tables& t, SetupState& s, RunFiles& f);

}  // namespace nb::setup
