#include "setup/frames.h"

#include "toolkit/error.h"

namespace nb::setup {

void frame_step(Tables&, SetupState&, RunFiles& f, int, int, int, int) {
    stage_not_built("helix-axis frames (axis option 0 or 2)", f.deck.name());
}

void level_end(Tables&, SetupState&, RunFiles& f, int) {
    stage_not_built("helix-axis frames (axis option 0 or 2)", f.deck.name());
}

}  // namespace nb::setup
