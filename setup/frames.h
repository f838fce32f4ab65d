// Helix-axis frames and axis changes: the per-column frame step after a base is placed on an
// own or continuous axis, and the level end that stores the level's frame and applies an axis
// change.
#pragma once
#include "setup/setup_state.h"
#include "toolkit/run_files.h"
#include "toolkit/tables.h"

namespace nb::setup {

// After the placement of the base of strand column `column` at `level` (model rows
// first..last), when axis_option is 0 or 2.
void frame_step(Tables& t, SetupState& s, RunFiles& f, int level, int column, int first, int last);

// After the last strand column of `level`, when axis_option is 0 or 2.
void level_end(Tables& t, SetupState& s, RunFiles& f, int level);

}  // namespace nb::setup
