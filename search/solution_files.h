// The solution files of the search: the backbone solution file of every committed base (a header
// and one record per solution, some tagged) and the sugar solution file of every base whose sugar
// step runs, with their names; and the "Sugar solutions:" listing line of a base.
//
// SOLFIL does one operation on a base's backbone solution file: it builds the name, opens or
// creates the file, works and closes it. Operations below 0 create the file (one that exists
// already ends the run); operation 2 rewrites a file this run created, keeping its records.
#pragma once
#include <filesystem>
#include <string>

#include "search/library.h"
#include "search/records.h"
#include "search/tolerances.h"
#include "toolkit/run_files.h"

namespace nb::search {

// "solbb" [+ data-set code] + base code + ".dat"; the data-set code only with several data sets.
std::string backbone_solution_file_name(int data_set, int base, int data_set_count);
// "solsg" [+ data-set code] + base code + ".dat".
std::string sugar_solution_file_name(int data_set, int base, int data_set_count);

struct SearchState;

// op -1: ConnectedHeader and full records 1..N (N = solution_count(base)); op -2: ToleranceHeader
// and short records 1..N; both create the file as a file of this run. Operations above 0 keep and
// rewrite the records of a file this run created (solution_edits.h). Arguments an operation does
// not use are 0.
void SOLFIL(SearchState& s, RunFiles& f, int op, int sub, int line, int partner, float value, int data_set,
            int base, int data_set_count);

// Layout of a sugar solution file, by the place of the base in its strand.
enum class SugarFileKind {
    FirstBase,   // one record per non-empty cell with its single entry
    MiddleBase,  // per non-empty cell its entry range, then the scores of its entries
    LastBase,    // one record per solution of the base
    HeaderOnly,  // a standard-form base after a searched one: the cells describe another search
};

// Writes the sugar solution file of `base` (header with sugar_count and the sugar tolerances in
// force) and, for the first and middle layouts, rebuilds v2_point_count and v2_point_list from the
// cells as they are walked.
void write_sugar_solution_file(SugarList& sl, const SolutionTable& sol, const TorsionGrid& g,
                               const SearchTolerances& tol, float clash_distance, const std::filesystem::path& folder,
                               SugarFileKind kind, int base, int data_set, int data_set_count);

// "Base" b ":  Sugar solutions:" count and the sugar tolerances, score limit and clash distance.
std::string sugar_solutions_line(int base, int sugar_count, const SearchTolerances& tol, float clash_distance);

}  // namespace nb::search
