// What the backbone search keeps between its routines.
#pragma once

namespace nb::search {

struct SearchState {};

}  // namespace nb::search
