// The program: the case and data-set loops and the order of the stages.
#pragma once
#include <filesystem>
#include <ostream>

namespace nb {

struct Tables;
struct RunFiles;
namespace search {
struct SearchState;
}
namespace labels {
struct LabelState;
}

// The structure loop of a data set after its backbone stage: per structure the assembly from
// the ranked paths (or the completion of the input structure), the output residue names, the
// spin labels, and the model file; skipped structures build nothing.
void run_structure_loop(Tables& t, search::SearchState& s, labels::LabelState& l, RunFiles& f);

// Runs the program in `folder` (it reads "data.in" there and writes its outputs there).
// Returns the exit status: 0 at a regular end, 1 after the fatal diagnostic on `err`.
int run_nucbuild(const std::filesystem::path& folder, std::ostream& console, std::ostream& err);

}  // namespace nb
