// The best backbone paths of every strand. A complete path picks one solution per base, from the
// strand's first base to its last, each one continuing the pick of the base before; its score is
// the single-precision running sum of the picks' scores from the first base to the last.
//
// Paths are ranked as a depth-first walk over the solutions would meet them (ascending solution
// numbers at the second base, then the third, ...), but without walking: every solution names
// exactly one predecessor, so a path is known by its last-base solution, the running sums and the
// walk order can be carried forward base by base, and a kept path is read back from its last
// base along the predecessor links. The kept list removes its worst path before it inserts when
// it is full, so a new path equal to the worst takes the last rank.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "search/records.h"
#include "search/zero_block.h"
#include "toolkit/tables.h"

namespace nb::search {

inline constexpr int path_rank_capacity = 2000;

// The kept paths of every strand of the data set, by rank (1 = best).
class PathTable {
public:
    // Solution of base b (sequence position) in the kept path of rank r of strand s.
    int& path_solution(int s, int b, int r) { return solution_[at(s, r, b)]; }
    int path_solution(int s, int b, int r) const { return solution_[at(s, r, b)]; }
    // Summed score of that path; ascending in r.
    float& path_score(int s, int r) { return score_[static_cast<std::size_t>(s) * rank_stride + static_cast<std::size_t>(r)]; }
    float path_score(int s, int r) const { return score_[static_cast<std::size_t>(s) * rank_stride + static_cast<std::size_t>(r)]; }

    std::array<int, searched_strand_capacity + 1> saved_path_count{};
    // Rank used for the current structure: 0 after the ranking, raised by 1 per structure built.
    std::array<int, searched_strand_capacity + 1> path_rank_used{};
    int min_saved_paths = 0;

private:
    static constexpr std::size_t base_stride = search_base_capacity + 1;
    static constexpr std::size_t rank_stride = path_rank_capacity + 1;
    static std::size_t at(int s, int r, int b) {
        return (static_cast<std::size_t>(s) * rank_stride + static_cast<std::size_t>(r)) * base_stride +
               static_cast<std::size_t>(b);
    }
    ZeroBlock<int> solution_{(searched_strand_capacity + 1) * rank_stride * base_stride};
    std::array<float, (searched_strand_capacity + 1) * rank_stride> score_{};
};

// The work values of the ranking of one strand, kept between calls so that nothing is allocated
// while a strand is ranked. Per solution of the base in hand and of the base before it: whether
// a path reaches it, the running sum of that path, and its place in the walk order.
struct PathRanking {
    PathRanking();
    std::vector<float> sum, previous_sum;
    std::vector<int> place, previous_place;  // 0: no path reaches the solution
    std::vector<int> order, previous_order;  // solution numbers in walk order, from 1
    std::vector<int> bucket;
    int reached = 0, previous_reached = 0;
    // The kept list: scores and last-base solutions by rank, from 1.
    std::array<float, path_rank_capacity + 2> kept_score{};
    std::array<int, path_rank_capacity + 2> kept_last{};
    int kept = 0;
    int complete = 0;  // complete paths of the strand
};

// What the ranking of one strand reports.
struct StrandPaths {
    int complete = 0;  // complete paths found
    int kept = 0;      // kept paths printed in the totals
};

// Ranks the complete paths of the strand of bases first..last (strand s) into the PathTable with
// at most `capacity` kept paths (one- and two-base strands: all their paths up to the 2000 ranks).
// Sets saved_path_count(s); the structure counters are left to the caller.
StrandPaths rank_strand(const SolutionTable& sol, PathTable& paths, PathRanking& work, int s, int first, int last,
                        int capacity);

// "srtcnnct.dat" with one data set, else "srtcnnct" + the data set's code + ".dat".
std::string connection_file_name(const CaseControl& c);

}  // namespace nb::search
