/*
 * Checks file names taken from input before they are used in the working folder.
 * solution_file_name trims a fixed-width field and hands it to checked_input_name, which applies
 * checked_file_name and then looks at the file itself.
 */
#include "toolkit/file_names.h"

#include <system_error>

namespace nb {

// Returns the end of a sentence that tells what is wrong, or an empty view for a usable name.
std::string_view file_name_fault(std::string_view name) {
    if (name.empty()) return "is blank";
    if (name == "." || name == "..") return "is \".\" or \"..\"";
    for (const char c : name) {
        if (c == '/' || c == '\\') return "holds a path separator";
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) return "holds a control character";
    }
    return {};
}

std::string_view without_padding(std::string_view field) {
    while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    return field;
}

std::string checked_file_name(std::string_view name, std::string_view what, const Where& named_at) {
    const std::string_view fault = file_name_fault(name);
    if (!fault.empty())
        fatal(std::string(what) + " name \"" + printable_text(name) + "\" does not name a file in the working folder (" +
                  std::string(fault) + ")",
              named_at.file, named_at.line);
    return std::string(name);
}

std::string checked_input_name(const std::filesystem::path& folder, std::string_view name, std::string_view what,
                            const Where& named_at) {
    // The name is checked before it is joined, since an absolute path would replace the folder.
    std::string checked = checked_file_name(name, what, named_at);
    std::error_code ec;
    // status() follows a link and opens nothing; a name that is not there is the opener's to report.
    const std::filesystem::file_status st = std::filesystem::status(folder / checked, ec);
    // Directories, devices and pipes are refused here, while a missing file passes.
    if (!ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st))
        fatal(std::string(what) + " \"" + checked + "\" is not a regular file", named_at.file, named_at.line);
    return checked;
}

std::string solution_file_name(const std::filesystem::path& folder, std::string_view field, const Where& named_at) {
    // The field is cut to its width first, so blanks at the end of the shortened field are trimmed
    // too.
    if (field.size() > static_cast<std::size_t>(solution_file_name_width))
        field = field.substr(0, static_cast<std::size_t>(solution_file_name_width));
    return checked_input_name(folder, without_padding(field), solution_file_what, named_at);
}

}  // namespace nb
