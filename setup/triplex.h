// Third-strand bases: the record of a level whose strand column 3 holds a base, and the
// placement of that base's first ring atom beside its partner.
#pragma once
#include "setup/setup_state.h"
#include "toolkit/run_files.h"
#include "toolkit/tables.h"

namespace nb::setup {

// Reads the third-strand record of `level` (one data set only).
void read_triplex_record(Tables& t, SetupState& s, RunFiles& f, int level);

// Sets ZMatrix row 4 (bond, angle, torsion) and the angle of row 5 of the third base of
// `level` from its record and the geometry tables; run after the base's templates, before
// its coordinates are built.
void TRPLET(Tables& t, const SetupState& s, int level);

}  // namespace nb::setup
