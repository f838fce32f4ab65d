// The files every stage of a run shares: the working folder, the control deck, the run listing
// and the console, and the names of the files this run has created.
#pragma once
#include <filesystem>
#include <ostream>
#include <set>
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

    // Files of the working folder that this run created. A file the run rewrites later must be
    // one of them: a run never changes a file it did not create.
    std::set<std::string> created;

    // "control deck ends early" names the file and the line that was missing.
    static constexpr const char* deck_what = "control deck";

    bool created_by_run(const std::string& name) const { return created.count(name) > 0; }
};

// Creates a file of the working folder exclusively (an existing file stops the run and is not
// touched) and records it as one of the run's own.
inline OutputText create_run_file(RunFiles& f, const std::string& name) {
    OutputText out = OutputText::create(f.folder, name);
    f.created.insert(name);
    return out;
}

}  // namespace nb
