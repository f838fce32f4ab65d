// The edits of a base's backbone solution file after it was written: appending a connection or
// repeat solution, retagging a record as a connection, moving the best connection's partner, and
// giving a record a new score and previous solution.
//
// One call is one operation: the records that stay are kept as text (padded to 61 columns, to 56
// where their partner is dropped), the operation is applied, and the file holds afterwards its
// header and exactly records 1 to N, N being the base's solution count. Only files this run
// created are rewritten. A base whose solutions came from a file named in the deck gets its own
// file (the run's name pattern) written new at its first edit: the source's header and records
// copied, then the operation; when a file of that name is there already and this run did not
// create it, the run ends before anything is changed.
//
// The lines of the files edited last are kept in memory with their byte offsets, so that a call
// writes the file only from its first changed line on: appending one record after another costs
// one record each, not the whole file. A kept copy is used only while the file on disk has the
// size and time of its last write.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace nb {
struct RunFiles;
}

namespace nb::search {

struct SearchState;

// A solution file as this run last wrote it.
struct KeptSolutionFile {
    std::vector<std::string> lines;  // line 0 the header, then the records
    std::vector<std::uintmax_t> end; // byte offset behind each line's terminator
    std::size_t padded = 0;          // records 1..padded are 61 columns wide
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time{};
};

struct SolutionEditCache {
    std::map<std::string, KeptSolutionFile> files;
};

// Operations 1 to 5 on the file of `base` (sub-operations 1 to 3 for operations 1 and 3):
//   1: records 1..N-1 kept, record N from the solution table appended, tagged "(intcon)" (sub 1),
//      "(repcon)" with `partner` (sub 2) or "(repcon)" alone (sub 3); the header as it was;
//   2: a new header with N, records 1..N-1 kept, record N appended with `value` and "(repeat)";
//      for a base of form 3, N is its known solution total (the appended record stands behind
//      the connection records);
//   3: record `line` retagged "(repcon)" with `partner` (sub 1; sub 2 also drops the partner of
//      every other record) or without partner (sub 3);
//   4: record `line` loses its partner, record N appended tagged "(repcon)" with `partner`;
//   5: record `line` takes the score `value` and the previous solution `partner`.
// Arguments an operation does not use are 0.
void edit_solution_file(int op, int sub, int line, int partner, float value, int data_set, int base,
                        int data_set_count, SearchState& s, RunFiles& f);

}  // namespace nb::search
