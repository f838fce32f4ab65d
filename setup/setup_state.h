// What the set-up stage keeps between its routines: the molecule description beyond the shared
// tables, the level parameters and schedules, the frames and the saved level values.
#pragma once
#include "setup/frame_state.h"

namespace nb::setup {

struct SetupState {
    int level_count = 0;
    int strand_column_count = 0;
    FrameState frames;
};

}  // namespace nb::setup
