// What the spin-label stage keeps between structures and cases.
#pragma once
#include "labels/structure_output.h"

namespace nb::labels {

struct LabelState {
    // The set-up bases while a model is written with its extra atoms.
    SetupBaseCopy setup_bases;
};

}  // namespace nb::labels
