// Helix-axis frames and axis changes: the per-column frame step after a base is placed on an
// own or continuous axis, with the level end that stores the level's frame and parameters and
// applies an axis change; and the frame helpers the set-up labels share.
#pragma once
#include "setup/frame_state.h"
#include "setup/setup_state.h"
#include "toolkit/run_files.h"
#include "toolkit/tables.h"

namespace nb::setup {

// After the placement of the base of strand column `column` at `level` (model rows
// first..last), when axis_option is 0 or 2. At the level's last column with a base it also
// runs the level end (frame and parameters stored, axis change and its listing lines, outgoing
// frame): that must happen while model rows 1 to 7 are still saved and before the empty
// columns that follow reset ZMatrix rows 1 to 3.
void frame_step(Tables& t, SetupState& s, RunFiles& f, int level, int column, int first, int last);

// The internal coordinates of the frame points in model rows 4 to 6 on the reference points
// (reference_points) into ZMatrix rows 4 to 6: row 4 on rows 3, 2, 1; row 5 bond 1.0 on rows
// 4, 3, 2; row 6 bond 1.0, angle 90.0 on rows 5, 4, 3. The rows' coordinates are not touched.
void frame_point_internals(Tables& t);

// ZMatrix rows first..first+2 as a frame, and a frame into those rows.
Frame zmat_frame(const ZMatrix& z, int first);
void put_zmat_frame(ZMatrix& z, int first, const Frame& frame);

}  // namespace nb::setup
