#include "search/solution_edits.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "search/search_state.h"
#include "search/solution_records.h"
#include "toolkit/error.h"
#include "toolkit/run_files.h"
#include "toolkit/textfile.h"

namespace nb::search {

namespace {

constexpr const char* solution_file_what = "solution file";

std::vector<std::string> all_lines(const RunFiles& f, const std::string& name) {
    InputText in(f.folder, name);
    std::vector<std::string> lines;
    std::string line;
    while (in.next(line)) lines.push_back(line);
    return lines;
}

// The lines of a base's deck-named source file as its own file starts: the header as it stands,
// the records padded to 61 columns; a form-2 file ends at its header's count.
std::vector<std::string> source_lines(const RunFiles& f, const std::string& source, int form) {
    InputText in(f.folder, source);
    std::vector<std::string> lines;
    lines.push_back(in.require(solution_file_what));
    const int count = header_count(lines.front(), in.where());
    std::string line;
    while ((form == 3 || static_cast<int>(lines.size()) <= count) && in.next(line)) lines.push_back(kept_line(line));
    if (static_cast<int>(lines.size()) <= count)
        fatal("solution file holds fewer records than its header count of " + std::to_string(count), source,
              in.line_number() + 1);
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text.append(l).push_back('\n');
    return text;
}

// Writes a file this run created again from its start.
void rewrite_own_file(const RunFiles& f, const std::string& name, const std::string& text) {
    const std::filesystem::path path = f.folder / name;
    std::FILE* out = std::fopen(path.c_str(), "r+b");
    if (!out) fatal(std::string("cannot write file (") + std::strerror(errno) + ")", name);
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (std::fclose(out) != 0 || !written) fatal("cannot write file", name);
    std::error_code ec;
    std::filesystem::resize_file(path, text.size(), ec);
    if (ec) fatal("cannot write file (" + ec.message() + ")", name);
}

SolutionRecord table_record(const SolutionTable& st, int base, int k, int partner) {
    SolutionRecord r;
    r.number = k;
    r.score = st.solution_score(base, k);
    r.sugar_point = st.solution_sugar_point(base, k);
    r.v2_index = st.solution_v2_index(base, k);
    r.library_entry = st.solution_library_entry(base, k);
    r.previous = st.solution_previous(base, k);
    r.partner = partner;
    return r;
}

}  // namespace

void edit_solution_file(int op, int sub, int line, int partner, float value, int data_set, int base,
                        int data_set_count, const SearchState& s, RunFiles& f) {
    const std::string name = solution_file_name(data_set, base, data_set_count);
    const std::size_t bi = static_cast<std::size_t>(base);
    const bool valid = (op == 1 || op == 3) ? (sub >= 1 && sub <= 3) : (op == 2 || op == 4 || op == 5);
    if (!valid) fatal("no solution file operation " + std::to_string(op) + "/" + std::to_string(sub), name);
    const int form = s.bases.base_backbone_form[bi];
    const int n = op == 2 && form == 3 ? s.bases.known_solution_total[bi] : s.solutions.solution_count[bi];
    const bool appends = op == 1 || op == 2 || op == 4;
    const int keep = appends ? n - 1 : n;
    if (appends && n < 1) fatal("no solution to append to the solution file", name);
    if ((op == 3 || op == 4 || op == 5) && (line < 1 || line > keep))
        fatal("solution record " + std::to_string(line) + " is not one of 1 to " + std::to_string(keep), name);

    // The file as it stands, or the source of a base read from a deck-named file.
    const bool own = f.created_by_run(name);
    std::vector<std::string> lines;
    if (own) {
        lines = all_lines(f, name);
    } else {
        const FixedText<30>& source = s.solution_reading.source_file_name[bi];
        const bool from_file = s.bases.base_from_file[bi] == 1 && source[0] != '\0';
        if (std::filesystem::exists(f.folder / name)) fatal("solution file exists that this run did not create", name);
        if (!from_file) fatal("solution file to be edited was not written by this run", name);
        std::string source_name = source.str();
        while (!source_name.empty() && source_name.back() == ' ') source_name.pop_back();
        lines = source_lines(f, source_name, form);
    }
    if (lines.empty()) fatal(std::string(solution_file_what) + " ends early", name, 1);
    if (static_cast<int>(lines.size()) - 1 < keep)
        fatal("solution file holds fewer records than the " + std::to_string(keep) + " it keeps", name,
              static_cast<int>(lines.size()) + 1);

    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(n) + 1);
    out.push_back(op == 2 ? connected_header(base, n) : lines.front());
    for (int k = 1; k <= keep; ++k) {
        const std::string& rec = lines[static_cast<std::size_t>(k)];
        const bool at_line = k == line;
        switch (op) {
            case 3:
                if (at_line) out.push_back(retagged_record(rec, sub != 3, partner));
                else out.push_back(kept_line(rec, sub == 2 ? solution_tagged_width : solution_line_width));
                break;
            case 4: out.push_back(kept_line(rec, at_line ? solution_tagged_width : solution_line_width)); break;
            case 5: out.push_back(at_line ? relinked_record(rec, value, partner) : kept_line(rec)); break;
            default: out.push_back(kept_line(rec)); break;
        }
    }
    if (appends) {
        const SolutionRecord r = table_record(s.solutions, base, n, partner);
        if (op == 1) out.push_back(tagged_record(r, sub == 1 ? SolutionTag::intcon : SolutionTag::repcon, sub == 2));
        else if (op == 2) out.push_back(repeat_record(r, value));
        else out.push_back(tagged_record(r, SolutionTag::repcon, true));
    }

    const std::string text = joined(out);
    if (own) {
        rewrite_own_file(f, name, text);
    } else {
        OutputText file = create_run_file(f, name);
        for (const std::string& l : out) file.write_line(l);
        file.close();
    }
}

}  // namespace nb::search
