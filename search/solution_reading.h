// Bases whose solutions come from the solution file of an earlier run (backbone forms 2 and 3).
//
// At its place in the base loop (after the commit of base b-2, before the link search of b-1) the
// step takes the next file name from the control deck, reads the file of base f = b-1 into the
// link candidates (form 3: the connection records behind the header's count into the solution
// table), counts its "(repeat)" and "(repcon)" records, opens or extends the repeat tracts that
// its records continue, and lists the file. Base f gets no link search.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "search/records.h"
#include "toolkit/tables.h"

namespace nb {
struct RunFiles;
}

namespace nb::search {

struct SearchState;

// What the reading step keeps between iterations, and the files the bases were read from.
struct SolutionReadingState {
    FixedText<30> file_name;          // the last file read, blank-padded
    FixedText<6> record_tag;          // the tag letters of the last record read
    int partner = 0;                  // the partner of the last record read
    // "(repeat)" records of the last file read; the commit of that base adds them back.
    int repeat_record_count = 0;
    int connection_count = 0;         // connection records of the last form-3 file
    int tract_count_copy = 0;         // the strand's tract count before the tract step
    // Per base: the name of the file its solutions were read from (blank-padded; zero bytes for
    // a base not read from a file). An edit of such a base writes the base's own file from it.
    std::array<FixedText<30>, search_base_capacity + 1> source_file_name{};
};

// Where the base loop stands.
struct ReadingPosition {
    int search_base = 0;  // b; the file is that of base b-1
    int strand = 0;
    int strand_first_base = 0;
    int strand_last_base = 0;
};

// The reading step for base f = b-1. Does nothing and returns false unless b is past the strand's
// first base and base f has backbone form 2 or 3; otherwise reads the file, sets
// sugar_widening_allowed to 1 and returns true: the iteration ends there.
bool read_base_solutions(SearchState& s, RunFiles& f, const ReadingPosition& at, int& sugar_widening_allowed);

}  // namespace nb::search
