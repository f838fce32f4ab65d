/*
 * Builds a data set in fixed order: its start, then its levels.
 */
#include "setup/levels.h"
#include "setup/stacking.h"
#include "setup/stages.h"

namespace nb::setup {

void build_data_set(Tables& t, SetupState& s, RunFiles& f) {
    begin_data_set(t, s, f);
    build_levels(t, s, f);
}

}  // namespace nb::setup
