#include "search/solution_reading.h"

#include <vector>

#include "search/search_state.h"
#include "search/solution_records.h"
#include "toolkit/error.h"
#include "toolkit/file_names.h"
#include "toolkit/fixedcol.h"
#include "toolkit/run_files.h"
#include "toolkit/textfile.h"

namespace nb::search {

namespace {

namespace fc = fixedcol;

const fc::Layout from_layout("'Base',I4,':  Backbone solutions:',I6,2X,'from ',A30");
const fc::Layout repeat_count_layout("11X,'Repeat solutions:',2X,I6");
const fc::Layout connection_count_layout("11X,'Connection solutions:',I4");


// Solution (b, k) and candidate i carry the same key; at a strand's last base only the sugar
// grid points are compared.
bool same_key(const SolutionTable& st, int b, int k, int sugar_point, int v2_index, int library_entry,
              bool last_base) {
    if (st.solution_sugar_point(b, k) != sugar_point) return false;
    return last_base || (st.solution_v2_index(b, k) == v2_index && st.solution_library_entry(b, k) == library_entry);
}

// A "(repcon)" record of a form-3 file: one more row of the base after the file's base.
void count_connection(RepconTable& rc, int next_base, int solution, int partner, const Where& where) {
    const int n = rc.repcon_count[static_cast<std::size_t>(next_base)] + 1;
    if (n > repcon_capacity) capacity_exceeded("connection records of a base", repcon_capacity, where.file, where.line);
    rc.repcon_count[static_cast<std::size_t>(next_base)] = n;
    rc.repcon_partner(next_base, n) = partner;
    if (partner > 0) rc.repcon_solution(next_base, n) = solution;
}

// Step 5: the records that continue a solution of the base before with its key extend a tract
// of the strand that ends there, or open one.
void continue_tracts(SearchState& s, const ReadingPosition& at, int f, int n, const std::string& file,
                     const std::vector<int>& record_lines) {
    RepeatTractTable& rt = s.tracts;
    const SolutionTable& st = s.solutions;
    const CandidateList& cl = s.candidates;
    const std::size_t strand = static_cast<std::size_t>(at.strand);
    const bool last_base = f == at.strand_last_base;
    const int c = rt.repeat_tract_count[strand];
    s.solution_reading.tract_count_copy = c;
    if (f <= at.strand_first_base) return;
    const int before = st.solution_count[static_cast<std::size_t>(f - 1)];
    for (int i = 1; i <= n; ++i) {
        const std::size_t ci = static_cast<std::size_t>(i);
        const int m = cl.candidate_previous[ci];
        if (m < 1 || m > before) continue;
        const int p = cl.candidate_sugar_point[ci], v = cl.candidate_v2_index[ci], e = cl.candidate_library_entry[ci];
        if (!same_key(st, f - 1, m, p, v, e, last_base)) continue;
        int found = 0;
        if (c > rt.tracts_before_strand && f >= at.strand_first_base + 2) {
            for (int t = rt.tracts_before_strand + 1; t <= c; ++t) {
                if (rt.repeat_tract_end[static_cast<std::size_t>(t)] != f - 1) continue;
                const int x = rt.tract_solution(f - 2, t);
                if (same_key(st, f - 2, x, st.solution_sugar_point(f - 1, m), st.solution_v2_index(f - 1, m),
                             st.solution_library_entry(f - 1, m), last_base))
                    found = t;
            }
        }
        if (found > 0) {
            rt.repeat_tract_end[static_cast<std::size_t>(found)] = f;
            rt.tract_solution(f, found) = i;
        } else if (!last_base) {
            const int t = rt.repeat_tract_count[strand] + 1;
            if (t > tract_capacity)
                capacity_exceeded("repeat tracts of a data set", tract_capacity, file, record_lines[ci]);
            rt.repeat_tract_count[strand] = t;
            rt.repeat_tract_start[static_cast<std::size_t>(t)] = f - 1;
            rt.tract_solution(f - 1, t) = m;
            rt.repeat_tract_end[static_cast<std::size_t>(t)] = f;
            rt.tract_solution(f, t) = i;
        }
    }
    // An open tract that this base does not continue ends at the base before: nothing would
    // give it a solution here.
    for (int t = rt.tracts_before_strand + 1; t <= rt.repeat_tract_count[strand]; ++t)
        if (rt.tract_active[static_cast<std::size_t>(t)] != 0 && rt.repeat_tract_end[static_cast<std::size_t>(t)] != f)
            rt.tract_active[static_cast<std::size_t>(t)] = 0;
}

}  // namespace

bool read_base_solutions(SearchState& s, RunFiles& files, const ReadingPosition& at, int& sugar_widening_allowed) {
    const int b = at.search_base;
    const int f = b - 1;
    if (b <= at.strand_first_base) return false;
    const int form = s.bases.base_backbone_form[static_cast<std::size_t>(f)];
    if (form != 2 && form != 3) return false;
    SolutionReadingState& r = s.solution_reading;
    SolutionTable& st = s.solutions;
    CandidateList& cl = s.candidates;
    const std::size_t fb = static_cast<std::size_t>(f);
    // The connection rows are those of the base after the file's base, within the strand.
    const bool rows_for_next = f < at.strand_last_base;
    const bool last_base = f == at.strand_last_base;

    // 1. The file named by the next record of the deck, opened read-only.
    s.bases.base_from_file[fb] = 1;
    const std::string& record = files.deck.require(RunFiles::deck_what);
    const Where named_at = files.deck.where();
    const std::string name = nb::solution_file_name(files.folder, fc::text_at(record, 1, solution_name_width), named_at);
    r.file_name = FixedText<30>::from(name);
    r.source_file_name[fb] = r.file_name;
    InputText in(files.folder, name, solution_file_what, named_at);

    // 2. The header's count.
    const std::string& header = in.require(solution_file_what);
    const int n = header_count(header, in.where());
    if (n < 0) fatal("solution count of the header is negative", name, in.line_number());
    if (n > solution_capacity) capacity_exceeded("solutions of a base", solution_capacity, name, in.line_number());
    st.solution_count[fb] = n;
    r.repeat_record_count = 0;
    if (rows_for_next) s.repcon.repcon_count[fb + 1] = 0;

    // 3. The base's own solutions into the link candidates.
    std::vector<int> record_lines(static_cast<std::size_t>(n) + 1, 0);
    std::string line;
    for (int i = 1; i <= n; ++i) {
        if (!in.next(line))
            fatal("solution file holds fewer records than its header count of " + std::to_string(n), name,
                  in.line_number() + 1);
        const Where where = in.where();
        const SolutionRecord rec = read_solution_record(line, where);
        const std::size_t ci = static_cast<std::size_t>(i);
        record_lines[ci] = where.line;
        cl.candidate_score[ci] = rec.score;
        cl.candidate_sugar_point[ci] = rec.sugar_point;
        cl.candidate_v2_index[ci] = rec.v2_index;
        cl.candidate_library_entry[ci] = rec.library_entry;
        cl.candidate_previous[ci] = rec.previous;
        cl.candidate_sugar_entry[ci] = rec.sugar_entry;
        cl.candidate_sugar_score[ci] = rec.sugar_score;
        r.record_tag = FixedText<6>::from(rec.tag);
        r.partner = rec.partner;
        if (rec.tagged("repeat")) ++r.repeat_record_count;
        if (rec.tagged("repcon") && form == 3 && rows_for_next) count_connection(s.repcon, f + 1, i, rec.partner, where);
        // A strand's last base is never committed: its records are its solutions at once.
        if (last_base) {
            st.solution_score(f, i) = rec.score;
            st.solution_sugar_point(f, i) = rec.sugar_point;
            st.solution_previous(f, i) = rec.previous;
        }
    }

    // 4. The listing.
    files.listing.write_line(fc::format(from_layout, {f, n - r.repeat_record_count, r.file_name.str()}));
    if (r.repeat_record_count > 0) files.listing.write_line(fc::format(repeat_count_layout, {r.repeat_record_count}));
    if (form == 2) files.listing.write_line("");

    // 5. Repeat tracts.
    continue_tracts(s, at, f, n, name, record_lines);

    // 6. The connection records of a form-3 file, behind the base's own solutions.
    if (form == 3) {
        int count = 0;
        while (in.next(line)) {
            const Where where = in.where();
            const int k = n + count + 1;
            if (k > solution_capacity) capacity_exceeded("solutions of a base", solution_capacity, name, where.line);
            const SolutionRecord rec = read_solution_record(line, where, false);
            st.solution_score(f, k) = rec.score;
            st.solution_sugar_point(f, k) = rec.sugar_point;
            st.solution_v2_index(f, k) = rec.v2_index;
            st.solution_library_entry(f, k) = rec.library_entry;
            st.solution_previous(f, k) = rec.previous;
            r.record_tag = FixedText<6>::from(rec.tag);
            r.partner = rec.partner;
            if (rec.tagged("repcon") && rows_for_next) count_connection(s.repcon, f + 1, k, rec.partner, where);
            ++count;
        }
        r.connection_count = count;
        if (count > 0) files.listing.write_line(fc::format(connection_count_layout, {count}));
        s.bases.known_solution_total[fb] = n + count;
        files.listing.write_line("");
    }

    // 7. The "(repeat)" records stand last; they take no part in the next base's sugar search.
    in.close();
    sugar_widening_allowed = 1;
    st.solution_count[fb] = last_base ? n : n - r.repeat_record_count;
    return true;
}

}  // namespace nb::search
