// The backbone solution file as data: its name, its two header lines and its records, formatted
// and read by column through the fixed-column layer. This is the one place that knows the columns;
// the search writes and edits these files only through the routines below.
//
// A file holds one header line and then one record per solution. The header's count is the number
// of records when the header was written; records appended later (connection records) stand
// behind it. Records kept and written back by an edit are padded with blanks to 61 columns (to 56
// when their partner columns are dropped).
#pragma once
#include <string>
#include <string_view>

#include "search/records.h"
#include "toolkit/error.h"

namespace nb::search {

inline constexpr int solution_line_width = 61;        // a record with its partner
inline constexpr int solution_tagged_width = 56;      // a record up to its tag
inline constexpr int solution_sugar_columns_end = 48; // columns 1-48: number to sugar score
inline constexpr int solution_name_width = 30;        // the name field of the deck's records

// "solbb" + data-set code + base code + ".dat", the data-set code left out with one data set.
std::string solution_file_name(int data_set_index, int base, int data_set_count);

// "Base" base ":  Backbone solutions: " count "  connected to next sugar".
std::string connected_header(int base, int count);
// The header of a strand's last base: the count and the backbone tolerances and score limit.
std::string tolerance_header(int base, int count, float bond_tolerance, float angle_tolerance,
                             float score_limit);
// The count of either header (columns 31-36).
int header_count(std::string_view line, const Where& where);

enum class SolutionTag { none, intcon, repcon, repeat };

// One record as read, or as it is to be written. The sugar columns hold the sugar entry and the
// sugar score of a full record, or the value of a "(repeat)" record in `sugar_score`.
struct SolutionRecord {
    int number = 0;
    float score = 0.0f;
    int sugar_point = 0;
    int v2_index = 0;
    int library_entry = 0;
    int previous = 0;
    int sugar_entry = 0;
    float sugar_score = 0.0f;
    std::string tag = std::string(6, ' ');  // the letters inside the brackets, columns 50-55
    int partner = 0;

    bool tagged(std::string_view letters) const { return tag == letters; }
};

// Reads a record; blank fields read 0. With `sugar_columns` false, columns 37-48 are not read
// (connection records). A field that cannot be converted is fatal with file and line.
SolutionRecord read_solution_record(std::string_view line, const Where& where, bool sugar_columns = true);

// Solution k of `base` as its record: number, score, sugar grid point, v2 index, library entry,
// previous solution, and the partner of a "(repcon)" tag.
SolutionRecord table_record(const SolutionTable& st, int base, int k, int partner = 0);

// Full record, columns 1-48 (a searched base).
std::string full_record(const SolutionRecord& r);
// Short record: number, score, sugar grid point and previous (a strand's last base).
std::string short_record(const SolutionRecord& r);
// Columns 1-36, then the tag in 49-56 and, with `with_partner`, the partner in 57-61.
std::string tagged_record(const SolutionRecord& r, SolutionTag tag, bool with_partner);
// Columns 1-36, the value in 42-48 and "(repeat)".
std::string repeat_record(const SolutionRecord& r, float value);
// A kept record retagged in place: its columns 1-48, "(repcon)" and, with `with_partner`, the
// partner in 57-61.
std::string retagged_record(std::string_view line, bool with_partner, int partner);

// A kept record with a new score (columns 6-12) and previous solution (32-36), every other column
// as it was, padded to 61 columns.
std::string relinked_record(std::string_view line, float score, int previous);

// A kept line as it is written back: cut or blank-padded to `width` columns.
std::string kept_line(std::string_view line, int width = solution_line_width);

}  // namespace nb::search
