// The records the sugar and link search shares: the kept solutions of every base, the link
// candidates and sugar solutions of the base in hand, the per-base treatment fields, and the
// repeat-tract and connection records. All start at zero and persist for the whole run; rows and
// entries number from 1.
#pragma once
#include <array>
#include <cstddef>

#include "search/zero_block.h"
#include "toolkit/tables.h"

namespace nb::search {

// ---- capacities ----
inline constexpr int search_base_capacity = residue_capacity;  // bases of one search: 999
inline constexpr int sugar_entry_capacity = 50000;             // SugarList entries
inline constexpr int sugar_grid_capacity = 1296;               // sugar grid points (chi x v1)
inline constexpr int v2_grid_capacity = 36;                    // v2 indexes
inline constexpr int tract_capacity = 305;                     // repeat tracts of a data set
inline constexpr int repeat_candidate_capacity = 999;          // repeat candidates of a step
inline constexpr int repcon_capacity = 100;                    // connection records of a base

// Kept solutions, per base b (1 to 999) and solution k (1 to 20000). The table is large; its
// rows are reserved as zero pages and cost memory only where a run writes them.
class SolutionTable {
public:
    static constexpr std::size_t stride = solution_capacity + 1;

    SolutionTable()
        : sugar_point_(cells), v2_index_(cells), library_entry_(cells), previous_(cells), score_(cells) {}

    int& solution_sugar_point(int b, int k) { return sugar_point_[at(b, k)]; }
    int& solution_v2_index(int b, int k) { return v2_index_[at(b, k)]; }
    int& solution_library_entry(int b, int k) { return library_entry_[at(b, k)]; }
    int& solution_previous(int b, int k) { return previous_[at(b, k)]; }
    float& solution_score(int b, int k) { return score_[at(b, k)]; }
    int solution_sugar_point(int b, int k) const { return sugar_point_[at(b, k)]; }
    int solution_v2_index(int b, int k) const { return v2_index_[at(b, k)]; }
    int solution_library_entry(int b, int k) const { return library_entry_[at(b, k)]; }
    int solution_previous(int b, int k) const { return previous_[at(b, k)]; }
    float solution_score(int b, int k) const { return score_[at(b, k)]; }

    // Number of solutions of base b; between the link search of b and its commit, the number of
    // its link candidates.
    std::array<int, search_base_capacity + 1> solution_count{};

private:
    static constexpr std::size_t cells = (search_base_capacity + 1) * stride;
    static std::size_t at(int b, int k) { return static_cast<std::size_t>(b) * stride + static_cast<std::size_t>(k); }
    ZeroBlock<int> sugar_point_, v2_index_, library_entry_, previous_;
    ZeroBlock<float> score_;
};

// The link candidates of one base (entries 1 to 305000), with the predecessor columns of the
// tract searches.
struct CandidateList {
    static constexpr std::size_t rows = candidate_capacity + 1;
    ZeroBlock<int> candidate_sugar_point{rows};
    ZeroBlock<int> candidate_v2_index{rows};
    ZeroBlock<int> candidate_library_entry{rows};
    ZeroBlock<int> candidate_sugar_entry{rows};
    ZeroBlock<float> candidate_sugar_score{rows};
    ZeroBlock<int> candidate_previous{rows};
    ZeroBlock<float> candidate_score{rows};
    ZeroBlock<int> candidate_flag{rows};
    ZeroBlock<int> alternate_sugar_point{rows};
    ZeroBlock<int> alternate_v2_index{rows};
    ZeroBlock<int> alternate_library_entry{rows};
    ZeroBlock<int> alternate_previous{rows};
    ZeroBlock<float> alternate_score{rows};
    int candidate_count = 0;
};

// The sugar solutions of one base (entries 1 to 50000), grouped in cells (sugar grid point p,
// v2 index v) that follow one another in the order p, then v.
class SugarList {
public:
    std::array<float, sugar_entry_capacity + 1> sugar_score{};
    std::array<int, sugar_entry_capacity + 1> sugar_previous{};
    std::array<int, sugar_entry_capacity + 1> sugar_clash{};
    std::array<int, v2_grid_capacity + 1> v2_point_count{};
    int sugar_count = 0;

    int& sugar_block_first(int p, int v) { return block_first_[cell(p, v)]; }
    int& sugar_block_last(int p, int v) { return block_last_[cell(p, v)]; }
    int sugar_block_first(int p, int v) const { return block_first_[cell(p, v)]; }
    int sugar_block_last(int p, int v) const { return block_last_[cell(p, v)]; }
    // The i-th grid point of v2 index v whose cell is not empty.
    int& v2_point_list(int i, int v) { return point_list_[list(i, v)]; }
    int v2_point_list(int i, int v) const { return point_list_[list(i, v)]; }

private:
    static constexpr std::size_t v_stride = v2_grid_capacity + 1;
    static constexpr std::size_t p_stride = sugar_grid_capacity + 1;
    static std::size_t cell(int p, int v) { return static_cast<std::size_t>(p) * v_stride + static_cast<std::size_t>(v); }
    static std::size_t list(int i, int v) { return static_cast<std::size_t>(v) * p_stride + static_cast<std::size_t>(i); }
    std::array<int, p_stride * v_stride> block_first_{};
    std::array<int, p_stride * v_stride> block_last_{};
    std::array<int, p_stride * v_stride> point_list_{};
};

// How each base (sequence position) is treated.
struct BaseFields {
    // 0 search, 1 standard B form, 4 standard A form, 2 solutions from a file, 3 solutions and
    // connection solutions from a file.
    std::array<int, search_base_capacity + 1> base_backbone_form{};
    std::array<int, search_base_capacity + 1> base_fixed{};
    std::array<int, search_base_capacity + 1> base_from_file{};
    std::array<int, search_base_capacity + 1> known_solution_total{};
};

// Repeat tracts of a data set, numbered from 1 over all strands.
class RepeatTractTable {
public:
    std::array<int, search_base_capacity + 1> repeat_tract_start{};
    std::array<int, search_base_capacity + 1> repeat_tract_end{};
    std::array<int, search_base_capacity + 1> repeat_tract_length{};
    std::array<int, search_base_capacity + 1> tract_active{};
    std::array<int, searched_strand_capacity + 1> repeat_tract_count{};
    int tracts_before_strand = 0;
    std::array<int, repeat_candidate_capacity + 1> repeat_candidates{};
    int repeat_candidate_count = 0;
    std::array<int, repeat_candidate_capacity + 1> repeat_used{};

    // The solution number of base b that belongs to tract t.
    int& tract_solution(int b, int t) { return tract_solution_[solution_at(b, t)]; }
    int tract_solution(int b, int t) const { return tract_solution_[solution_at(b, t)]; }
    // 1 = tract t joined to the start of tract u; column 0 counts the joins into tract u.
    int& tract_connection(int t, int u) { return connection_[connection_at(t, u)]; }
    int tract_connection(int t, int u) const { return connection_[connection_at(t, u)]; }

private:
    static constexpr std::size_t t_stride = tract_capacity + 1;
    static std::size_t solution_at(int b, int t) { return static_cast<std::size_t>(b) * t_stride + static_cast<std::size_t>(t); }
    static std::size_t connection_at(int t, int u) { return static_cast<std::size_t>(t) * t_stride + static_cast<std::size_t>(u); }
    ZeroBlock<int> tract_solution_{(search_base_capacity + 1) * t_stride};
    ZeroBlock<int> connection_{(search_base_capacity + 1) * t_stride};
};

// The connection records of solution files, indexed by the base that follows the file's base.
class RepconTable {
public:
    std::array<int, search_base_capacity + 1> repcon_count{};
    int& repcon_solution(int b, int n) { return solution_[at(b, n)]; }
    int& repcon_partner(int b, int n) { return partner_[at(b, n)]; }
    int repcon_solution(int b, int n) const { return solution_[at(b, n)]; }
    int repcon_partner(int b, int n) const { return partner_[at(b, n)]; }

private:
    static constexpr std::size_t n_stride = repcon_capacity + 1;
    static std::size_t at(int b, int n) { return static_cast<std::size_t>(b) * n_stride + static_cast<std::size_t>(n); }
    std::array<int, (search_base_capacity + 1) * n_stride> solution_{};
    std::array<int, (search_base_capacity + 1) * n_stride> partner_{};
};

}  // namespace nb::search
