// Helix-axis frames of the set-up: three points each, the images of the reference points.
#pragma once
#include <array>

#include "toolkit/tables.h"

namespace nb::setup {

using Frame = std::array<std::array<float, 3>, 4>;  // points 1..3 (index 0 unused), x y z

struct FrameState {
    Frame current_frame{};
    Frame previous_frame{};
    std::array<Frame, residue_capacity + 1> level_frame{};
};

}  // namespace nb::setup
