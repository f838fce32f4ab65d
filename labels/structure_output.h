// The frame of the spin-label stage in every structure that is built: before it the output
// residue names of the model, after it the model file (the model followed by every extra atom
// of the data set so far) and the return of rows 1 to fixed_atom_count to the bases as placed at
// set-up, so that the next structure is assembled on them again.
#pragma once
#include <vector>

#include "toolkit/tables.h"

namespace nb::labels {

// Room for the copy of the set-up bases while the extra atoms stand behind the model. Sized once.
struct SetupBaseCopy {
    std::vector<float> x, y, z;
    std::vector<Name4> name, residue;
    SetupBaseCopy();
};

}  // namespace nb::labels
