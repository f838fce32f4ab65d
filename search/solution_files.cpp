#include "search/solution_files.h"

#include <string>
#include <system_error>
#include <vector>

#include "toolkit/error.h"
#include "toolkit/fixedcol.h"
#include "toolkit/textfile.h"

namespace nb::search {

namespace {

using fixedcol::Layout;

// Width of a record that is kept and written back.
constexpr std::size_t record_width = 61;

const Layout& connected_header() {
    static const Layout l("'Base',I4,':  Backbone solutions: ',I5,'  connected to next sugar'");
    return l;
}
const Layout& tolerance_header() {
    static const Layout l("'Base',I4,':  Backbone solutions: ',I5,3X,F5.2,1X,F5.1,1X,F5.1");
    return l;
}
const Layout& full_record() {
    static const Layout l("I5,F7.2,2X,I4,I3,I8,2X,I5,I5,F7.2");
    return l;
}
const Layout& short_record() {
    static const Layout l("I5,F7.2,2X,I4,13X,I5");
    return l;
}
const Layout& repeat_record() {
    static const Layout l("I5,F7.2,2X,I4,I3,I8,2X,I5,5X,F7.2,'(repeat)'");
    return l;
}

std::string file_name(const char* stem, int data_set, int base, int data_set_count) {
    std::string name = stem;
    if (data_set_count != 1) name += three_digit_code(data_set);
    name += three_digit_code(base);
    name += ".dat";
    return name;
}

void check_count(int n, int base) {
    if (n < 0 || n > solution_capacity)
        capacity_exceeded("SolutionTable solutions of base " + std::to_string(base), solution_capacity);
}

// The records of a file this run wrote, behind its header: `count` of them, each blank-padded to
// the record width. A file that holds fewer ends the run.
std::vector<std::string> kept_records(const std::filesystem::path& folder, const std::string& name, int count) {
    InputText in(folder, name);
    std::vector<std::string> kept;
    kept.reserve(static_cast<std::size_t>(count));
    in.require("solution file");
    for (int k = 1; k <= count; ++k) {
        std::string line = in.require("solution file");
        if (line.size() < record_width) line.resize(record_width, ' ');
        kept.push_back(std::move(line));
    }
    in.close();
    return kept;
}

// Writes a file of this run again from its start.
OutputText recreate(const std::filesystem::path& folder, const std::string& name) {
    std::error_code ec;
    std::filesystem::remove(folder / name, ec);
    if (ec) fatal("cannot rewrite solution file (" + ec.message() + ")", name);
    return OutputText::create(folder, name);
}

}  // namespace

std::string backbone_solution_file_name(int data_set, int base, int data_set_count) {
    return file_name("solbb", data_set, base, data_set_count);
}

std::string sugar_solution_file_name(int data_set, int base, int data_set_count) {
    return file_name("solsg", data_set, base, data_set_count);
}

void SOLFIL(const SolutionFileSources& src, int op, int /*sub*/, int /*line*/, int /*partner*/, float value,
            int data_set, int base, int data_set_count) {
    const std::string name = backbone_solution_file_name(data_set, base, data_set_count);
    const SolutionTable& s = src.solutions;
    const int n = s.solution_count[static_cast<std::size_t>(base)];
    check_count(n, base);
    auto record_fields = [&](int k) {
        return std::vector<fixedcol::Value>{k, s.solution_score(base, k), s.solution_sugar_point(base, k),
                                            s.solution_v2_index(base, k), s.solution_library_entry(base, k),
                                            s.solution_previous(base, k)};
    };
    if (op == -1) {
        OutputText out = OutputText::create(src.folder, name);
        out.write_line(fixedcol::format(connected_header(), {base, n}));
        for (int k = 1; k <= n; ++k) {
            std::vector<fixedcol::Value> v = record_fields(k);
            v.emplace_back(src.candidates.candidate_sugar_entry[static_cast<std::size_t>(k)]);
            v.emplace_back(src.candidates.candidate_sugar_score[static_cast<std::size_t>(k)]);
            out.write_line(fixedcol::format(full_record(), v));
        }
        out.close();
    } else if (op == -2) {
        OutputText out = OutputText::create(src.folder, name);
        const SearchTolerances& tol = src.tolerances;
        out.write_line(fixedcol::format(tolerance_header(), {base, n, tol.backbone_bond_tolerance,
                                                             tol.backbone_angle_tolerance, tol.backbone_score_limit}));
        for (int k = 1; k <= n; ++k)
            out.write_line(fixedcol::format(short_record(), {k, s.solution_score(base, k), s.solution_sugar_point(base, k),
                                                             s.solution_previous(base, k)}));
        out.close();
    } else if (op == 2) {
        if (n < 1) fatal("solution file " + name + " gets a repeat record without a solution", name);
        const std::vector<std::string> kept = kept_records(src.folder, name, n - 1);
        OutputText out = recreate(src.folder, name);
        out.write_line(fixedcol::format(connected_header(), {base, n}));
        for (const std::string& line : kept) out.write_line(line);
        std::vector<fixedcol::Value> v = record_fields(n);
        v.emplace_back(value);
        out.write_line(fixedcol::format(repeat_record(), v));
        out.close();
    } else {
        stage_not_built("solution file operation " + std::to_string(op), name);
    }
}

void write_sugar_solution_file(SugarList& sl, const SolutionTable& sol, const TorsionGrid& g,
                               const SearchTolerances& tol, float clash_distance, const std::filesystem::path& folder,
                               SugarFileKind kind, int base, int data_set, int data_set_count) {
    static const Layout header("'Base',I4,': Sugar solutions',I5,F7.2,F6.1,F6.1,F5.1");
    static const Layout first_record("I5,I5,I5,F7.2");
    static const Layout cell_record("I5,' -',I4,2X,I5,I5");
    static const Layout scores("100F6.2");
    static const Layout last_record("I5,I5,5X,F7.2");

    OutputText out = OutputText::create(folder, sugar_solution_file_name(data_set, base, data_set_count));
    out.write_line(fixedcol::format(header, {base, sl.sugar_count, tol.sugar_bond_tolerance, tol.sugar_angle_tolerance,
                                             tol.sugar_score_limit, clash_distance}));
    if (kind == SugarFileKind::LastBase) {
        for (int k = 1; k <= sl.sugar_count; ++k)
            out.write_line(fixedcol::format(last_record, {k, sol.solution_sugar_point(base, k), sol.solution_score(base, k)}));
    } else if (kind != SugarFileKind::HeaderOnly) {
        for (int v = 1; v <= g.v2_grid_size; ++v) sl.v2_point_count[static_cast<std::size_t>(v)] = 0;
        std::vector<fixedcol::Value> cell_scores;
        for (int p = 1; p <= g.sugar_grid_size; ++p) {
            for (int v = 1; v <= g.v2_grid_size; ++v) {
                const int first = sl.sugar_block_first(p, v);
                if (first == 0) continue;
                const int last = sl.sugar_block_last(p, v);
                int& count = sl.v2_point_count[static_cast<std::size_t>(v)];
                sl.v2_point_list(++count, v) = p;
                if (kind == SugarFileKind::FirstBase) {
                    out.write_line(fixedcol::format(first_record, {first, p, v, sl.sugar_score[static_cast<std::size_t>(first)]}));
                } else {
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

std::string sugar_solutions_line(int base, int sugar_count, const SearchTolerances& tol, float clash_distance) {
    static const Layout l("'Base',I4,':  Sugar solutions:',I9,F8.2,F6.1,F6.1,F5.1");
    return fixedcol::format(l, {base, sugar_count, tol.sugar_bond_tolerance, tol.sugar_angle_tolerance,
                                tol.sugar_score_limit, clash_distance});
}

}  // namespace nb::search
