// Names of the files a run reads: one rule for every name that comes from the control deck or is
// built from its fields (structure files, label libraries, the conformer library, solution
// files), so that no reader can open anything outside the working folder.
//
// A name is a plain name of the working folder: not empty, not "." or "..", without "/" or "\"
// and without control characters (bytes below 32 and 127, the zero byte included, wherever it
// stands in the field). A blank-padded deck field loses its
// padding first where its record says the padding is no part of the name. What the folder holds
// under a name that is read must be a regular file: a directory, a device or a pipe is refused
// before it is opened. The openers of textfile.h apply the same rule again, so a reader that
// skips this step still cannot leave the folder.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "toolkit/error.h"

namespace nb {

inline constexpr const char* structure_file_what = "structure file";
inline constexpr const char* label_library_file_what = "label library";
inline constexpr const char* conformer_library_what = "conformer library";
inline constexpr const char* solution_file_what = "solution file";

// Width of the solution-file name field of the deck (the name is held blank-padded in it).
inline constexpr int solution_file_name_width = 30;

// What keeps `name` from naming a file of the working folder ("is blank", "is \".\" or \"..\"",
// "holds a path separator", "holds a control character"), or an empty view when nothing does.
std::string_view file_name_fault(std::string_view name);

// A blank-padded text field without its trailing blanks. A zero byte, trailing or not, stays:
// the rule refuses it as a control character, so no name is cut or changed before it is checked.
std::string_view without_padding(std::string_view field);

// The rule on the name alone: returns the name, or ends the run at the deck line that gave it:
// "<what> name \"<name>\" does not name a file in the working folder (<fault>)".
std::string checked_file_name(std::string_view name, std::string_view what, const Where& named_at);

// The rule on the name and on what the folder holds under it: a name that is there and is not
// a regular file ends the run at the deck line: "<what> \"<name>\" is not a regular file". A
// name that is not there is left to the opener, which reports the missing file.
std::string checked_input_name(const std::filesystem::path& folder, std::string_view name, std::string_view what,
                            const Where& named_at);

// The name of a backbone solution file as a deck record gives it (columns 1-30, blank-padded),
// checked as above.
std::string solution_file_name(const std::filesystem::path& folder, std::string_view field, const Where& named_at);

}  // namespace nb
