/*
 * Turns the search's results for one base into fixed-column text files. Backbone files are driven
 * by an operation number: positive ones are handed to the editing code, while -1 and -2 write a
 * header and then the rows of the solution table through the record formatters. The sugar file
 * comes from the cells of the sugar list, and the same walk refills that list's points per v2
 * index, so writing the file also changes its input. Both kinds of file share one name builder.
 */
#include "search/solution_files.h"

#include <string>
#include <system_error>
#include <vector>

#include "search/search_state.h"
#include "search/solution_edits.h"
#include "search/solution_records.h"
#include "toolkit/error.h"
#include "toolkit/run_files.h"
#include "toolkit/fixedcol.h"
#include "toolkit/textfile.h"

namespace nb::search {

namespace {

using fixedcol::Layout;

std::string file_name(const char* stem, int data_set, int base, int data_set_count) {
    std::string name = stem;
    if (data_set_count != 1) name += three_digit_code(data_set);
    name += three_digit_code(base);
    name += ".dat";
    return name;
}

// Solutions are numbered from 1 to `solution_capacity`, so a count outside 0 to that limit would
// send the record loops past the table. A negative count is reported through the same capacity
// message. Zero passes and gives a file with a header alone.
void check_count(int n, int base) {
    if (n < 0 || n > solution_capacity)
        capacity_exceeded("SolutionTable solutions of base " + std::to_string(base), solution_capacity);
}

}  // namespace

// solution_file_name in solution_records.cpp builds the same name independently; a change to the
// stem, the order of the codes or the rule for a single data set has to be made in both.
std::string backbone_solution_file_name(int data_set, int base, int data_set_count) {
    return file_name("solbb", data_set, base, data_set_count);
}

std::string sugar_solution_file_name(int data_set, int base, int data_set_count) {
    return file_name("solsg", data_set, base, data_set_count);
}

void SOLFIL(SearchState& s, RunFiles& f, int op, int sub, int line, int partner, float value, int data_set, int base,
            int data_set_count) {
    if (op > 0) {
        edit_solution_file(op, sub, line, partner, value, data_set, base, data_set_count, s, f);
        return;
    }
    const std::string name = backbone_solution_file_name(data_set, base, data_set_count);
    const SolutionTable& st = s.solutions;
    const int n = st.solution_count[static_cast<std::size_t>(base)];
    check_count(n, base);
    OutputText out = create_run_file(f, name);
    if (op == -1) {
        out.write_line(connected_header(base, n));
        for (int k = 1; k <= n; ++k) {
            SolutionRecord r = table_record(st, base, k);
            // table_record leaves the two sugar fields unset because the solution table does not
            // supply them. They come from candidate k, so the candidate list must still be that of
            // this base, numbered like its solutions.
            r.sugar_entry = s.candidates.candidate_sugar_entry[static_cast<std::size_t>(k)];
            r.sugar_score = s.candidates.candidate_sugar_score[static_cast<std::size_t>(k)];
            out.write_line(full_record(r));
        }
    } else if (op == -2) {
        const SearchTolerances& tol = s.tolerances;
        out.write_line(tolerance_header(base, n, tol.backbone_bond_tolerance, tol.backbone_angle_tolerance,
                                        tol.backbone_score_limit));
        for (int k = 1; k <= n; ++k) out.write_line(short_record(table_record(st, base, k)));
    } else {
        fatal("unknown solution file operation " + std::to_string(op), name);
    }
    out.close();
}

void write_sugar_solution_file(SugarList& sl, const SolutionTable& sol, const TorsionGrid& g,
                               const SearchTolerances& tol, float clash_distance, const std::filesystem::path& folder,
                               SugarFileKind kind, int base, int data_set, int data_set_count) {
    static const Layout header("'Base',I4,': Sugar solutions',I5,F7.2,F6.1,F6.1,F5.1");
    static const Layout first_record("I5,I5,I5,F7.2");
    static const Layout cell_record("I5,' -',I4,2X,I5,I5");
    static const Layout scores("100F6.2");
    // The 5X stands where first_record has its v2 index, which keeps the score in columns 16-22 in
    // both layouts.
    static const Layout last_record("I5,I5,5X,F7.2");

    OutputText out = OutputText::create(folder, sugar_solution_file_name(data_set, base, data_set_count));
    out.write_line(fixedcol::format(header, {base, sl.sugar_count, tol.sugar_bond_tolerance, tol.sugar_angle_tolerance,
                                             tol.sugar_score_limit, clash_distance}));
    // At the last base solution k of the table is written for each k up to the sugar count, so the
    // table must already hold that many rows for the base. The v2 point lists stay as they were,
    // as they do for HeaderOnly.
    if (kind == SugarFileKind::LastBase) {
        for (int k = 1; k <= sl.sugar_count; ++k)
            out.write_line(fixedcol::format(last_record, {k, sol.solution_sugar_point(base, k), sol.solution_score(base, k)}));
    } else if (kind != SugarFileKind::HeaderOnly) {
        // The walk below appends to these lists, so without the reset a second call would add its
        // points behind those of the base before.
        for (int v = 1; v <= g.v2_grid_size; ++v) sl.v2_point_count[static_cast<std::size_t>(v)] = 0;
        std::vector<fixedcol::Value> cell_scores;
        for (int p = 1; p <= g.sugar_grid_size; ++p) {
            for (int v = 1; v <= g.v2_grid_size; ++v) {
                const int first = sl.sugar_block_first(p, v);
                // Entries count from 1, and a first entry of 0 marks an empty cell: it gets no
                // record and no place in the point list.
                if (first == 0) continue;
                const int last = sl.sugar_block_last(p, v);
                // `count` is a reference, so the increment below updates the stored count as well.
                // With p as the outer loop each list is in ascending order: if cells (3,2) and
                // (5,2) alone are filled for v = 2, its count becomes 2 and its list 3, 5.
                int& count = sl.v2_point_count[static_cast<std::size_t>(v)];
                sl.v2_point_list(++count, v) = p;
                if (kind == SugarFileKind::FirstBase) {
                    out.write_line(fixedcol::format(first_record, {first, p, v, sl.sugar_score[static_cast<std::size_t>(first)]}));
                } else {
                    // Two lines per cell: one with entries 7 to 9 gives "    7 -   9" followed by
                    // p and v, then a line with the three scores of entries 7, 8 and 9.
                    out.write_line(fixedcol::format(cell_record, {first, last, p, v}));
                    cell_scores.clear();
                    for (int e = first; e <= last; ++e) cell_scores.emplace_back(sl.sugar_score[static_cast<std::size_t>(e)]);
                    out.write_line(fixedcol::format(scores, cell_scores));
                }
            }
        }
    }
    out.close();
}

// Carries the same six values as the header of the sugar file in wider fields. The count ends in
// column 36, as the count of the "Backbone solutions:" lines does, so the two line up in the
// listing.
std::string sugar_solutions_line(int base, int sugar_count, const SearchTolerances& tol, float clash_distance) {
    static const Layout l("'Base',I4,':  Sugar solutions:',I9,F8.2,F6.1,F6.1,F5.1");
    return fixedcol::format(l, {base, sugar_count, tol.sugar_bond_tolerance, tol.sugar_angle_tolerance,
                                tol.sugar_score_limit, clash_distance});
}

}  // namespace nb::search
