/*
 * Changes one record of a base's solution file, appends one, or does both, while rewriting only
 * the part of the file behind the first changed line. The lines come from a cache if the file on
 * disk still has the noted size and time, otherwise from the file, or from the deck-named source
 * when the run has not yet created its own. The edit works on these lines in memory and tracks the
 * lowest changed index, from which write_from then stores the rest. Callers must fill the solution
 * table and raise the base's count before an append, because the new record is read from there.
 */
#include "search/solution_edits.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "search/search_state.h"
#include "search/solution_records.h"
#include "toolkit/error.h"
#include "toolkit/file_names.h"
#include "toolkit/run_files.h"
#include "toolkit/textfile.h"

namespace nb::search {

namespace {

namespace fs = std::filesystem;

// Files kept in memory at a time; the gap filling and the joining work on two or three at once.
constexpr std::size_t kept_file_limit = 8;
// The largest possible index, so the first std::min with a real line number replaces it.
constexpr std::size_t nothing_changed = std::numeric_limits<std::size_t>::max();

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
    // The header is a line too: with a count of 3, a form-2 file is complete at 4 lines, and 3 or
    // fewer are an error. Form 3 reads on to the end of the file.
    const int count = header_count(lines.front(), in.where());
    std::string line;
    while ((form == 3 || static_cast<int>(lines.size()) <= count) && in.next(line)) lines.push_back(kept_line(line));
    if (static_cast<int>(lines.size()) <= count)
        fatal("solution file holds fewer records than its header count of " + std::to_string(count), source,
              in.line_number() + 1);
    return lines;
}

// Makes end[i] the byte position just behind the newline of line i: lines of 10 and 61 characters
// end at 11 and 73. Entries before `from` are reused, so those lines must be unchanged since the
// last indexing.
void index_lines(KeptSolutionFile& k, std::size_t from) {
    k.end.resize(k.lines.size());
    std::uintmax_t at = from == 0 ? 0 : k.end[from - 1];
    for (std::size_t i = from; i < k.lines.size(); ++i) {
        at += k.lines[i].size() + 1;
        k.end[i] = at;
    }
}

void note_disk_state(KeptSolutionFile& k, const fs::path& path) {
    std::error_code ec;
    k.size = fs::file_size(path, ec);
    // An unreadable size is noted as the largest value, which no real file matches, so the next
    // edit loads the lines again.
    if (ec) k.size = std::numeric_limits<std::uintmax_t>::max();
    k.time = fs::last_write_time(path, ec);
}

bool matches_disk(const KeptSolutionFile& k, const fs::path& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size != k.size) return false;
    const fs::file_time_type time = fs::last_write_time(path, ec);
    return !ec && time == k.time;
}

// Writes lines `from` onwards at their place in a file this run created, and cuts the file
// behind the last line.
void write_from(const RunFiles& f, const std::string& name, KeptSolutionFile& k, std::size_t from) {
    index_lines(k, from);
    const std::uintmax_t offset = from == 0 ? 0 : k.end[from - 1];
    const std::uintmax_t total = k.end.empty() ? 0 : k.end.back();
    std::string text;
    text.reserve(static_cast<std::size_t>(total - offset));
    for (std::size_t i = from; i < k.lines.size(); ++i) text.append(k.lines[i]).push_back('\n');
    const fs::path path = f.folder / name;
    // This mode neither creates nor empties the file: it must exist already, and the bytes before
    // the offset stay as they are.
    std::FILE* out = std::fopen(path.c_str(), "r+b");
    if (!out) fatal(std::string("cannot write file (") + std::strerror(errno) + ")", name);
    const bool written = ::fseeko(out, static_cast<off_t>(offset), SEEK_SET) == 0 &&
                         std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // fclose stands first in the condition so that the file is closed even after a short write; it
    // also flushes the buffer before the resize below.
    if (std::fclose(out) != 0 || !written) fatal("cannot write file", name);
    std::error_code ec;
    // Writing alone would leave the old tail behind when the file gets shorter. The disk state is
    // noted after this, as the resize can change both size and time.
    fs::resize_file(path, total, ec);
    if (ec) fatal("cannot write file (" + ec.message() + ")", name);
    note_disk_state(k, path);
}

// Removes the fill at the end of a fixed-width name. A name of blanks only becomes empty, which
// the caller treats as no source file.
std::string trimmed(const FixedText<30>& name) {
    std::string s = name.str();
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

}  // namespace

void edit_solution_file(int op, int sub, int line, int partner, float value, int data_set, int base,
                        int data_set_count, SearchState& s, RunFiles& f) {
    const std::string name = solution_file_name(data_set, base, data_set_count);
    const std::size_t bi = static_cast<std::size_t>(base);
    const bool valid = (op == 1 || op == 3) ? (sub >= 1 && sub <= 3) : (op == 2 || op == 4 || op == 5);
    if (!valid) fatal("no solution file operation " + std::to_string(op) + "/" + std::to_string(sub), name);
    const int form = s.bases.base_backbone_form[bi];
    // In a form-3 base the connection solutions stand behind its own, so a repeat solution is
    // numbered after both.
    const int n = op == 2 && form == 3 ? s.bases.known_solution_total[bi] : s.solutions.solution_count[bi];
    const bool appends = op == 1 || op == 2 || op == 4;
    // An append counts the new solution in n already: with n = 5, records 1 to 4 stay and record 5
    // is added. Without an append all 5 stay.
    const int keep = appends ? n - 1 : n;
    if (appends && n < 1) fatal("no solution to append to the solution file", name);
    if ((op == 3 || op == 4 || op == 5) && (line < 1 || line > keep))
        fatal("solution record " + std::to_string(line) + " is not one of 1 to " + std::to_string(keep), name);

    // The file as this run left it, or the source of a base read from a deck-named file.
    const fs::path path = f.folder / name;
    const bool own = f.created_by_run(name);
    SolutionEditCache& cache = s.solution_edit_cache;
    KeptSolutionFile fresh;
    KeptSolutionFile* kept = &fresh;
    std::size_t first_changed = nothing_changed;
    if (own) {
        auto it = cache.files.find(name);
        if (it == cache.files.end() || !matches_disk(it->second, path)) {
            // The cache is emptied only when a further name would exceed the limit; reloading a
            // known name does not enlarge it. This happens before the insertion, so the pointer
            // taken below stays valid.
            if (it == cache.files.end() && cache.files.size() >= kept_file_limit) cache.files.clear();
            KeptSolutionFile loaded;
            loaded.lines = all_lines(f, name);
            index_lines(loaded, 0);
            note_disk_state(loaded, path);
            it = cache.files.insert_or_assign(name, std::move(loaded)).first;
        }
        kept = &it->second;
    } else {
        // A file of that name that the run did not create is never overwritten.
        if (fs::exists(path)) fatal("solution file exists that this run did not create", name);
        const std::string source = trimmed(s.solution_reading.source_file_name[bi]);
        if (s.bases.base_from_file[bi] != 1 || source.empty())
            fatal("solution file to be edited was not written by this run", name);
        fresh.lines = source_lines(f, source, form);
        fresh.padded = fresh.lines.size() - 1;
        first_changed = 0;
    }
    std::vector<std::string>& lines = kept->lines;
    if (lines.empty()) fatal(std::string(solution_file_what) + " ends early", name, 1);
    if (static_cast<int>(lines.size()) - 1 < keep)
        fatal("solution file holds fewer records than the " + std::to_string(keep) + " it keeps", name,
              static_cast<int>(lines.size()) + 1);

    // The operation, line by line; first_changed marks where the file must be written again.
    auto change = [&](std::size_t k, std::string text) {
        // An identical text does not count as a change, so an edit without effect leaves the file
        // untouched.
        if (lines[k] == text) return;
        lines[k] = std::move(text);
        first_changed = std::min(first_changed, k);
    };
    const std::size_t kept_records = static_cast<std::size_t>(keep);
    auto pad_kept = [&] {
        // Records 1 to padded already have the kept form, so repeated edits of a long file process
        // only the records behind that mark.
        for (std::size_t k = kept->padded + 1; k <= kept_records; ++k) change(k, kept_line(lines[k]));
        kept->padded = std::max(kept->padded, kept_records);
    };
    const std::size_t at = static_cast<std::size_t>(line);
    switch (op) {
        case 3:
            if (sub == 2) {
                for (std::size_t k = 1; k <= kept_records; ++k)
                    change(k, k == at ? retagged_record(lines[k], true, partner)
                                      : kept_line(lines[k], solution_tagged_width));
                // All kept records now have the tagged width, so the next operation that pads must
                // start again from record 1.
                kept->padded = 0;
            } else {
                pad_kept();
                change(at, retagged_record(lines[at], sub == 1, partner));
                if (sub == 3) kept->padded = std::min(kept->padded, at - 1);
            }
            break;
        case 4:
            pad_kept();
            change(at, kept_line(lines[at], solution_tagged_width));
            // Record `at` has left the padded form, so the mark falls back before it: for record 4
            // it becomes at most 3, and the next padding begins there.
            kept->padded = std::min(kept->padded, at - 1);
            break;
        case 5:
            pad_kept();
            change(at, relinked_record(lines[at], value, partner));
            break;
        default: pad_kept(); break;
    }
    // Whatever stood behind the records that stay is gone.
    if (lines.size() > kept_records + 1) {
        lines.resize(kept_records + 1);
        // If nothing is appended, this index equals the number of lines left. write_from then
        // writes no text and only cuts the file.
        first_changed = std::min(first_changed, kept_records + 1);
    }
    kept->padded = std::min(kept->padded, kept_records);
    if (appends) {
        const SolutionRecord r = table_record(s.solutions, base, n, partner);
        if (op == 1) lines.push_back(tagged_record(r, sub == 1 ? SolutionTag::intcon : SolutionTag::repcon, sub == 2));
        else if (op == 2) lines.push_back(repeat_record(r, value));
        else lines.push_back(tagged_record(r, SolutionTag::repcon, true));
        first_changed = std::min(first_changed, kept_records + 1);
        if (op == 2) change(0, connected_header(base, n));
    }
    if (first_changed == nothing_changed) return;

    try {
        if (!own) {
            // The empty file is created first because write_from opens only existing files. The
            // lines then move into the cache and `kept` must point there, as `fresh` no longer
            // holds them.
            create_run_file(f, name).close();
            if (cache.files.size() >= kept_file_limit) cache.files.clear();
            kept = &cache.files.insert_or_assign(name, std::move(fresh)).first->second;
        }
        write_from(f, name, *kept, first_changed);
    } catch (...) {
        // The lines in memory may now be ahead of the disk. Dropping them makes a later edit start
        // from what the file really holds.
        cache.files.erase(name);
        throw;
    }
}

}  // namespace nb::search
