// The commit of base b-2: of its link candidates, those that a sugar of base b-1 continues or that
// are the solution of an open repeat tract become its solutions, renumbered in list order; every
// link that points to them follows the new numbers through one old-to-new map. A base whose
// solutions came from a file keeps every record, its "(repeat)" records included, and writes no
// file.
#include <algorithm>

#include "search/solution_files.h"
#include "search/walk.h"
#include "toolkit/fixedcol.h"

namespace nb::search {

bool commit_base(Walk& k, int b) {
    SearchState& s = k.s;
    CandidateList& cl = s.candidates;
    SolutionTable& st = s.solutions;
    RepeatTractTable& rt = s.tracts;
    SugarList& sl = s.sugars;
    WalkState& w = k.w;
    const int base = b - 2;
    const bool from_file = s.bases.base_from_file[static_cast<std::size_t>(base)] == 1;
    // The "(repeat)" records stand behind the records the sugar search of b-1 walked.
    if (from_file) k.solution_count(base) += s.solution_reading.repeat_record_count;
    const int n = k.solution_count(base);
    const bool searched = k.form(base) == 0;
    const int tract_count = rt.repeat_tract_count[static_cast<std::size_t>(w.strand)];

    std::vector<int>& map = w.renumbered;
    int kept = 0;
    for (int i = 1; i <= n; ++i) {
        const std::size_t ii = static_cast<std::size_t>(i);
        int tract = 0;
        if (searched)
            for (int t = 1; t <= tract_count; ++t)
                if (rt.tract_active[static_cast<std::size_t>(t)] != 0 && rt.tract_solution(base, t) == i) {
                    cl.candidate_flag[ii] = 2;
                    tract = t;
                }
        if (cl.candidate_flag[ii] <= 0 && !from_file) {
            map[ii] = 0;
            continue;
        }
        ++kept;
        check_solution_number(base, kept);
        map[ii] = kept;
        st.solution_score(base, kept) = cl.candidate_score[ii];
        st.solution_previous(base, kept) = cl.candidate_previous[ii];
        st.solution_sugar_point(base, kept) = cl.candidate_sugar_point[ii];
        st.solution_v2_index(base, kept) = cl.candidate_v2_index[ii];
        st.solution_library_entry(base, kept) = cl.candidate_library_entry[ii];
        const std::size_t kk = static_cast<std::size_t>(kept);
        cl.candidate_sugar_entry[kk] = cl.candidate_sugar_entry[ii];
        cl.candidate_sugar_score[kk] = cl.candidate_sugar_score[ii];
        if (tract != 0) rt.tract_solution(base, tract) = kept;
    }
    st.solution_count[static_cast<std::size_t>(base)] = kept;

    // Links that name a kept candidate take its solution number; other values stay as they are.
    auto follow = [&](int& previous) {
        if (previous >= 1 && previous <= n && map[static_cast<std::size_t>(previous)] != 0)
            previous = map[static_cast<std::size_t>(previous)];
    };
    for (int j = 1; j <= sl.sugar_count; ++j) follow(sl.sugar_previous[static_cast<std::size_t>(j)]);
    if (k.fixed(b - 1)) {
        follow(st.solution_previous(b - 1, 1));
    } else if (b == w.strand_last_base + 1) {
        for (int j = 1; j <= sl.sugar_count; ++j) follow(st.solution_previous(b - 1, j));
    }

    if (searched) {
        SOLFIL(k.s, k.f, -1, 0, 0, 0, 0.0f, k.t.cases.data_set_index, base,
               k.t.cases.data_set_count);
        static const fixedcol::Layout line("'Base',I4,':  Backbone solutions: ',I5,'  connected to next sugar'");
        k.listing(fixedcol::format(line, {base, kept}));
        k.listing("");
    }
    static const fixedcol::Layout standard("'Base',I4,A");
    if (k.form(b - 1) == 1) k.listing(fixedcol::format(standard, {b - 1, ":  B-DNA backbone"}));
    else if (k.form(b - 1) == 4) k.listing(fixedcol::format(standard, {b - 1, ":  A-DNA backbone"}));
    return k.fixed(b - 1);
}

}  // namespace nb::search
