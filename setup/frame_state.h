// Helix-axis frames of the set-up: three points each, the images of the reference points.
#pragma once
#include <array>

#include "toolkit/tables.h"

namespace nb::setup {

using Frame = std::array<std::array<float, 3>, 4>;  // points 1..3 (index 0 unused), x y z

struct FrameState {
    Frame current_frame{};   // left by the last completed level; the next own-axis level builds on it
    Frame previous_frame{};  // the frame the current run of continuous-axis levels builds on
    std::array<Frame, residue_capacity + 1> level_frame{};  // the frame each level was built on
    // The data set in which each level last stored its frame and parameters (0 = never), so
    // that an axis change only starts from a level of the data set being built.
    std::array<int, residue_capacity + 1> level_frame_data_set{};
};

}  // namespace nb::setup
