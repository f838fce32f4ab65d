/*
 * Ranks the chains of linked solutions of each strand by summed score, stores the best ones and
 * writes a connection file. rank_paths takes the strands in order, prints each strand's solutions,
 * then calls rank_strand, which chooses its method by strand length and ends in store_kept. For
 * three or more bases, begin_paths fills the current columns of the shared PathRanking, and every
 * further base needs roll first and then carry_forward, which reads the columns that roll has just
 * moved. Arrays are used from index 1, and every insertion into the sorted list goes through
 * place_path.
 */
#include "search/paths.h"

#include <algorithm>
#include <string>
#include <utility>

#include "search/stages.h"
#include "toolkit/error.h"
#include "toolkit/fixedcol.h"

namespace nb::search {

namespace {

using fixedcol::int_field;
using fixedcol::real_field;

const fixedcol::Layout strand_head_layout = "'strand ',I2,' Sorted Connections'";
const fixedcol::Layout base_head_layout = "'base ',I3,I6";
const fixedcol::Layout complete_layout = "/,'Strand',I3,' total backbone solutions:',I5";
const fixedcol::Layout saved_layout = "9X,' saved solutions:',I5";
constexpr int group_size = 10;

// Inserts a path after every kept path of lower or equal score and before the first higher one.
void place_path(PathRanking& w, float score, int last_solution) {
    // Binary search for the first rank with a higher score; hi starts one past the list, so a new
    // worst path is appended. With scores 1.0, 2.0, 2.0, 3.0 and a new 2.0, lo goes from 1 to 4,
    // the new path takes rank 4 and 3.0 moves to rank 5.
    int lo = 1, hi = w.kept + 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (w.kept_score[static_cast<std::size_t>(mid)] <= score) lo = mid + 1;
        else hi = mid;
    }
    // Runs from the worst rank upward in quality so that no entry is overwritten before it has
    // been moved. Both callers drop an entry from a full list first, which keeps r + 1 within the
    // arrays.
    for (int r = w.kept; r >= lo; --r) {
        w.kept_score[static_cast<std::size_t>(r + 1)] = w.kept_score[static_cast<std::size_t>(r)];
        w.kept_last[static_cast<std::size_t>(r + 1)] = w.kept_last[static_cast<std::size_t>(r)];
    }
    w.kept_score[static_cast<std::size_t>(lo)] = score;
    w.kept_last[static_cast<std::size_t>(lo)] = last_solution;
    ++w.kept;
}

// The kept list of a strand of three or more bases: when full, the worst path falls out before
// the new one goes in, unless the new one is higher than the worst.
void keep_ranked(PathRanking& w, float score, int last_solution, int capacity) {
    // Without this return a capacity of 0 would read rank 0 and could take kept down to -1.
    if (capacity <= 0) return;
    if (w.kept >= capacity) {
        if (score > w.kept_score[static_cast<std::size_t>(w.kept)]) return;
        --w.kept;
    }
    place_path(w, score, last_solution);
}

// The list of a strand of one or two bases holds every path; beyond the 2000 ranks it keeps
// exactly the first 2000 of the unlimited list.
void keep_all(PathRanking& w, float score, int last_solution) {
    if (w.kept >= path_rank_capacity) {
        // Unlike keep_ranked, a path equal to the worst is turned away here, so the earlier of two
        // equal paths stays. The negated test also refuses a NaN score once the list is full.
        if (!(score < w.kept_score[static_cast<std::size_t>(w.kept)])) return;
        --w.kept;
    }
    place_path(w, score, last_solution);
}

// The count is checked before it serves as a loop limit, because the work columns have just
// solution_capacity + 1 entries.
int checked_count(const SolutionTable& sol, int b) {
    const int n = sol.solution_count[static_cast<std::size_t>(b)];
    if (n > solution_capacity) capacity_exceeded("solutions of a base", solution_capacity);
    return n;
}

// The solution numbers of base b reached by a path, in walk order, with their running sums.
// Base b-1's values are in the `previous_` columns.
void carry_forward(const SolutionTable& sol, PathRanking& w, int b) {
    const int n = checked_count(sol, b);
    const int n_prev = checked_count(sol, b - 1);
    auto& bucket = w.bucket;
    // A counting sort by the predecessor's place in the walk: bucket[q] first counts the solutions
    // that continue the path at place q. At most solution_capacity + 2 entries are cleared, which
    // is the full size of bucket.
    std::fill(bucket.begin(), bucket.begin() + (w.previous_reached + 2), 0);
    for (int j = 1; j <= n; ++j) {
        const int p = sol.solution_previous(b, j);
        if (p >= 1 && p <= n_prev && w.previous_place[static_cast<std::size_t>(p)] > 0)
            ++bucket[static_cast<std::size_t>(w.previous_place[static_cast<std::size_t>(p)])];
    }
    // Turns the counts into the first free place of each group. Counts 2, 0, 3 become places 1, 3,
    // 3, and next ends at 6, so five solutions are reached.
    int next = 1;
    for (int q = 1; q <= w.previous_reached; ++q) {
        const int c = bucket[static_cast<std::size_t>(q)];
        bucket[static_cast<std::size_t>(q)] = next;
        next += c;
    }
    w.reached = next - 1;
    // Going through j in ascending order keeps the solutions of one predecessor in ascending order
    // too, which is the walk order that decides between equal scores.
    for (int j = 1; j <= n; ++j) {
        const int p = sol.solution_previous(b, j);
        const std::size_t ju = static_cast<std::size_t>(j);
        if (p >= 1 && p <= n_prev && w.previous_place[static_cast<std::size_t>(p)] > 0) {
            const std::size_t pu = static_cast<std::size_t>(p);
            const int k = bucket[static_cast<std::size_t>(w.previous_place[pu])]++;
            w.order[static_cast<std::size_t>(k)] = j;
            w.place[ju] = k;
            w.sum[ju] = w.previous_sum[pu] + sol.solution_score(b, j);
        } else {
            // The 0 has to be written because the swapped columns still hold values of an earlier
            // base. The sum may stay stale, as it is read just for solutions that have a place.
            w.place[ju] = 0;
        }
    }
}

// The first and second base: every solution of the second base whose previous link names a
// solution of the first begins a path.
void begin_paths(const SolutionTable& sol, PathRanking& w, int first) {
    const int n = checked_count(sol, first + 1);
    const int n_first = checked_count(sol, first);
    w.reached = 0;
    for (int c = 1; c <= n; ++c) {
        const int p = sol.solution_previous(first + 1, c);
        const std::size_t cu = static_cast<std::size_t>(c);
        if (p >= 1 && p <= n_first) {
            // Adds from the first base onward in single precision, as carry_forward continues it;
            // another grouping could change the last bits and with them the ranking of near-equal
            // paths.
            float sum = 0.0f;
            sum = sum + sol.solution_score(first, p);
            sum = sum + sol.solution_score(first + 1, c);
            w.order[static_cast<std::size_t>(++w.reached)] = c;
            w.place[cu] = w.reached;
            w.sum[cu] = sum;
        } else {
            w.place[cu] = 0;
        }
    }
}

// Swapping avoids copying. The current columns then hold old data until carry_forward rewrites
// entries 1 to n and sets reached.
void roll(PathRanking& w) {
    std::swap(w.sum, w.previous_sum);
    std::swap(w.place, w.previous_place);
    std::swap(w.order, w.previous_order);
    w.previous_reached = w.reached;
}

// Writes the kept list into the PathTable, each path read back from its last base.
void store_kept(const SolutionTable& sol, PathTable& paths, const PathRanking& w, int s, int first, int last) {
    for (int r = 1; r <= w.kept; ++r) {
        int j = w.kept_last[static_cast<std::size_t>(r)];
        for (int b = last; b >= first; --b) {
            paths.path_solution(s, b, r) = j;
            // The link of the first base is not followed, since the path has no base before it. A
            // one-base strand therefore stores its solution without reading a link.
            if (b > first) j = sol.solution_previous(b, j);
        }
        paths.path_score(s, r) = w.kept_score[static_cast<std::size_t>(r)];
    }
}

// The base head and the groups of ten of every base of the strand.
void write_connections(const SolutionTable& sol, OutputText& out, int first, int last) {
    std::string numbers, scores, links;
    for (int b = first; b <= last; ++b) {
        const int n = sol.solution_count[static_cast<std::size_t>(b)];
        out.write_line(fixedcol::format(base_head_layout, {b, n}));
        // With 23 solutions the groups are 1 to 10, 11 to 20 and 21 to 23; with none, just the
        // base head is printed.
        for (int g = 1; g <= n; g += group_size) {
            numbers.clear();
            scores.clear();
            links.clear();
            for (int j = g; j <= std::min(n, g + group_size - 1); ++j) {
                numbers += int_field(j, 7);
                scores += real_field(sol.solution_score(b, j), 7, 2);
                links += int_field(sol.solution_previous(b, j), 7);
            }
            out.write_line(numbers);
            out.write_line(scores);
            if (b > first) out.write_line(links);
        }
    }
}

}  // namespace

// The extra entry makes room for index 0, which stands unused so that solution numbers index
// directly; bucket has one more because carry_forward clears two entries beyond the places in use.
PathRanking::PathRanking()
    : sum(solution_capacity + 1),
      previous_sum(solution_capacity + 1),
      place(solution_capacity + 1),
      previous_place(solution_capacity + 1),
      order(solution_capacity + 1),
      previous_order(solution_capacity + 1),
      bucket(solution_capacity + 2) {}

StrandPaths rank_strand(const SolutionTable& sol, PathTable& paths, PathRanking& w, int s, int first, int last,
                        int capacity) {
    // The work values are shared by all strands, so the previous strand's list must be emptied
    // first.
    w.kept = 0;
    w.complete = 0;
    StrandPaths result;
    if (last < first) {
        paths.saved_path_count[static_cast<std::size_t>(s)] = 0;
        return result;
    }
    // The path gets score 0.0 whatever the solution's own score is, and further solutions of the
    // base add no paths.
    if (last == first) {
        // A single base: its one solution is its one path.
        if (checked_count(sol, first) >= 1) {
            w.complete = 1;
            place_path(w, 0.0f, 1);
        }
        result.complete = result.kept = w.complete;
    } else if (last == first + 1) {
        const int n = checked_count(sol, last);
        const int n_first = checked_count(sol, first);
        for (int i = 1; i <= n; ++i) {
            const int p = sol.solution_previous(last, i);
            if (p < 1 || p > n_first) continue;
            ++w.complete;
            keep_all(w, sol.solution_score(first, p) + sol.solution_score(last, i), i);
        }
        // Both reported totals are the complete count here, and capacity plays no part. With 2500
        // paths the totals say 2500, while saved_path_count receives w.kept, which is 2000.
        result.complete = result.kept = w.complete;
    } else {
        begin_paths(sol, w, first);
        for (int b = first + 2; b <= last; ++b) {
            roll(w);
            carry_forward(sol, w, b);
        }
        // Each reached solution of the last base ends exactly one path, so the number reached is
        // the number of complete paths.
        w.complete = w.reached;
        // Paths are offered in walk order, not by solution number, because place_path puts a later
        // path behind an equal one.
        for (int k = 1; k <= w.reached; ++k) {
            const int j = w.order[static_cast<std::size_t>(k)];
            keep_ranked(w, w.sum[static_cast<std::size_t>(j)], j, capacity);
        }
        result.complete = w.complete;
        result.kept = w.kept;
    }
    store_kept(sol, paths, w, s, first, last);
    paths.saved_path_count[static_cast<std::size_t>(s)] = w.kept;
    return result;
}

std::string connection_file_name(const CaseControl& c) {
    if (c.data_set_count == 1) return "srtcnnct.dat";
    return "srtcnnct" + three_digit_code(c.data_set_index) + ".dat";
}

void rank_paths(Tables& t, SearchState& s, RunFiles& f) {
    const int strands = t.strands.strand_count;
    if (strands > searched_strand_capacity)
        capacity_exceeded("strands of a backbone search", searched_strand_capacity, f.deck.name());
    const int capacity = t.backbone_input.max_structures;
    if (capacity > path_rank_capacity) capacity_exceeded("kept paths of a strand", path_rank_capacity, f.deck.name());
    // The index goes into the file name as a three-digit code, hence the range 1 to 999; a single
    // data set has no number in its name and skips the test.
    if (t.cases.data_set_count != 1 && (t.cases.data_set_index < 1 || t.cases.data_set_index > 999))
        capacity_exceeded("data sets with a numbered connection file", 999);
    OutputText out = OutputText::create(f.folder, connection_file_name(t.cases));
    PathTable& paths = s.paths;
    int last = 0;
    for (int strand = 1; strand <= strands; ++strand) {
        // Bases are numbered through all strands: strands of 3 and 4 bases cover 1 to 3 and 4 to
        // 7. A strand with no bases gets last = first - 1, which rank_strand treats as empty.
        const int first = last + 1;
        last = first + t.strands.strand_base_count[static_cast<std::size_t>(strand)] - 1;
        if (last > search_base_capacity) capacity_exceeded("bases of one search", search_base_capacity);
        out.write_line(fixedcol::format(strand_head_layout, {strand}));
        write_connections(s.solutions, out, first, last);
        const StrandPaths r = rank_strand(s.solutions, paths, s.ranking, strand, first, last, capacity);
        for (OutputText* o : {&out, &f.listing}) {
            o->write_line(fixedcol::format(complete_layout, {strand, r.complete}));
            o->write_line(fixedcol::format(saved_layout, {r.kept}));
        }
        const int saved = paths.saved_path_count[static_cast<std::size_t>(strand)];
        // The first strand always sets the minimum, so a value from an earlier data set cannot
        // survive; with no strands it is set to 0 after the loop.
        if (strand == 1 || saved < paths.min_saved_paths) paths.min_saved_paths = saved;
        paths.path_rank_used[static_cast<std::size_t>(strand)] = 0;
    }
    if (strands < 1) paths.min_saved_paths = 0;
    out.close();
}

}  // namespace nb::search
