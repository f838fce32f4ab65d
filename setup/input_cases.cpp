#include "setup/stages.h"
#include "toolkit/error.h"

namespace nb::setup {

void read_input_structure_case(Tables&, SetupState&, RunFiles& f) {
    stage_not_built("input structures", f.deck.name(), f.deck.line_number() + 1);
}

}  // namespace nb::setup
