// The start of a run (deck, listing, header copy, run-control record) and the set-up model
// written when no backbone is asked for.
#pragma once
#include "toolkit/run_files.h"
#include "toolkit/tables.h"

namespace nb::setup {

// Opens "data.in" read-only, creates "data.add", copies the header lines and reads and echoes
// the run-control record; sets the case index of the first case.
void start_run(Tables& t, RunFiles& f);

// backbone_mode 0: appends the set-up label atoms to the model and writes it as "data.pdb", or
// "dataNNN.pdb" in a series.
void write_setup_model(Tables& t, RunFiles& f);

}  // namespace nb::setup
