// The program: the case and data-set loops and the order of the stages.
#pragma once
#include <filesystem>
#include <ostream>

namespace nb {

// Runs the program in `folder` (it reads "data.in" there and writes its outputs there).
// Returns the exit status: 0 at a regular end, 1 after the fatal diagnostic on `err`.
int run_nucbuild(const std::filesystem::path& folder, std::ostream& console, std::ostream& err);

}  // namespace nb
