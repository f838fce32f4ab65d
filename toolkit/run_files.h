// The files every stage of a run shares: the working folder, the control deck, the run listing
// and the console.
#pragma once
#include <filesystem>
#include <ostream>
#include <string>

#include "toolkit/textfile.h"

namespace nb {

inline constexpr const char* deck_file_name = "data.in";
inline constexpr const char* listing_file_name = "data.add";

struct RunFiles {
    std::filesystem::path folder;
    InputText deck;       // "data.in", read once from top to bottom
    OutputText listing;   // "data.add"
    std::ostream* console = nullptr;  // progress lines of the search

    // "control deck ends early" names the file and the line that was missing.
    static constexpr const char* deck_what = "control deck";
};

}  // namespace nb
