// Base construction and stacking: each base of a level built from its templates, turned by its
// z-turn and base angles and placed on the helix.
#pragma once
#include "setup/setup_state.h"
#include "toolkit/run_files.h"
#include "toolkit/tables.h"

namespace nb::setup {

// The z-turn of a base by the kind of its ring and its strand column (radians).
inline constexpr float base_z_turn = 0.1511455f;
// Degree factor of the base turns.
inline constexpr float base_turn_deg_to_rad = 0.0174533f;

// Builds and places the base in strand `column` at `level`; returns whether the column holds
// a base.
bool column_step(Tables& t, SetupState& s, RunFiles& f, int level, int column);

// Turns model rows first..last by the three base angles of strand 1 or 2 at the level, each
// turn in the sense opposite to ROTATX, ROTATY and ROTATZ. Other strands repeat the last angle.
void ROTBAS(AtomTable& m, SetupState& s, int first_atom, int last_atom, int strand, int level);

// The level loop of one data set.
void build_levels(Tables& t, SetupState& s, RunFiles& f);

}  // namespace nb::setup
