// Generates a backbone conformer library for the search.
//
//   make_library <file> <v2> <eps> <zeta> <alpha> <beta> <gamma> [<eps0> <zeta0> <alpha0> <beta0> <gamma0>]
//
// The six steps (whole degrees, divisors of 360) give the grids of v2 to gamma; the optional
// offsets are the first grid values of eps to gamma (default 0). For every entry code the link
// is built from the link template and the end atom's distance, angle and torsion on the link's
// own C3', C2', C1' are written in tenths. The file is created new in the current folder; the
// deck names it by its first three characters followed by "lib".
#include <cstdlib>
#include <iostream>
#include <string>

#include "search/library.h"
#include "toolkit/error.h"

namespace {

bool integer_argument(const char* text, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < -100000 || v > 100000) return false;
    value = static_cast<int>(v);
    return true;
}

int usage() {
    std::cerr << "usage: make_library <file> <v2> <eps> <zeta> <alpha> <beta> <gamma>"
                 " [<eps0> <zeta0> <alpha0> <beta0> <gamma0>]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 8 && argc != 13) return usage();
    nb::search::LibraryGridSpec spec;
    for (int k = 7; k <= 12; ++k)
        if (!integer_argument(argv[k - 5], spec.torsion_step[static_cast<std::size_t>(k)])) return usage();
    if (argc == 13)
        for (int k = 8; k <= 12; ++k)
            if (!integer_argument(argv[k], spec.torsion_offset[static_cast<std::size_t>(k)])) return usage();
    try {
        const int count = nb::search::write_library(spec, ".", argv[1]);
        std::cout << "make_library: " << count << " entries written to " << argv[1] << '\n';
        return 0;
    } catch (const nb::FatalError& e) {
        std::cerr << "make_library: error: " << e.condition();
        if (!e.file().empty()) std::cerr << ": " << e.file();
        std::cerr << '\n';
        return 1;
    }
}
