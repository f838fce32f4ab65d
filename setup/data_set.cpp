#include "setup/stages.h"
#include "toolkit/error.h"

namespace nb::setup {

void build_data_set(Tables&, SetupState&, RunFiles& f) {
    stage_not_built("level set-up", f.deck.name(), f.deck.line_number() + 1);
}

}  // namespace nb::setup
