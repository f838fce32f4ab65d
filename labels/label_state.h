// What the spin-label stage keeps between structures and cases.
#pragma once

namespace nb::labels {

struct LabelState {};

}  // namespace nb::labels
