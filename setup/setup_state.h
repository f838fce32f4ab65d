// What the set-up stage keeps between its routines: the molecule description beyond the shared
// tables, the level parameters and schedules, the frames and the saved level values.
#pragma once
#include <array>
#include <vector>

#include "setup/frame_state.h"
#include "toolkit/tables.h"

namespace nb::setup {

inline constexpr int level_capacity = 999;         // levels of one data set
inline constexpr int series_level_capacity = 99;   // levels when the parameters vary over a series
inline constexpr int data_set_capacity = 999;
inline constexpr int parameter_count = 18;
inline constexpr int schedule_value_count = 11;    // value at data set 0 and at ten breakpoints
inline constexpr int schedule_segment_count = 10;
inline constexpr int axis_range_count = 16;
inline constexpr int axis_set_capacity = 10;

// The eighteen level parameters, numbered in the order of every record and schedule.
namespace param {
inline constexpr int level_rise = 1;     // Angstrom
inline constexpr int level_twist = 2;    // degrees
inline constexpr int level_shift_a = 3;  // Angstrom
inline constexpr int level_shift_b = 4;  // Angstrom
inline constexpr int level_rot_x = 5;    // degrees
inline constexpr int level_rot_y = 6;    // degrees
// Base parameters of strand 1; strand 2 holds the same six at +6 (13 to 18).
inline constexpr int base_rot_y = 7;     // degrees
inline constexpr int base_rot_z = 8;
inline constexpr int base_rot_x = 9;
inline constexpr int base_shift_y = 10;  // Angstrom
inline constexpr int base_shift_z = 11;
inline constexpr int base_shift_x = 12;
// Number of a base parameter of strand 1 or 2.
constexpr int of_strand(int base_parameter, int strand) { return base_parameter + 6 * (strand - 1); }
}  // namespace param

// Per level (1 to 999): the parameters, the axis mode and change, the third-strand record and
// the values saved when the level was built.
struct LevelParameters {
    std::vector<std::array<float, parameter_count + 1>> parameter =
        std::vector<std::array<float, parameter_count + 1>>(level_capacity + 1);

    std::array<int, level_capacity + 1> axis_mode{};         // 0 own axis, 1 continuous axis
    std::array<int, level_capacity + 1> axis_change_flag{};  // 1 = axis change at this level
    std::array<float, level_capacity + 1> axis_delta_rise{};
    std::array<float, level_capacity + 1> axis_delta_twist{};
    std::array<float, level_capacity + 1> axis_delta_shift_a{};
    std::array<float, level_capacity + 1> axis_delta_shift_b{};
    std::array<float, level_capacity + 1> axis_delta_rot_x{};
    std::array<float, level_capacity + 1> axis_delta_rot_y{};
    std::array<int, level_capacity + 1> axis_reference_level{};  // 0 = the level just built
    // Deck lines the level's axis mode and axis-change reference were read from (0 = none read),
    // for the diagnostics of the level loop.
    std::array<int, level_capacity + 1> axis_mode_line{};
    std::array<int, level_capacity + 1> axis_reference_line{};

    // Third-strand record of a level with a base in strand column 3.
    std::array<int, level_capacity + 1> triplex_partner{};
    std::array<int, level_capacity + 1> triplex_orientation{};
    std::array<int, level_capacity + 1> triplex_mode{};
    std::array<float, level_capacity + 1> triplex_distance{};
    std::array<float, level_capacity + 1> triplex_angle_1{};
    std::array<float, level_capacity + 1> triplex_angle_2{};

    // SAVPAR's store, written when the level is built.
    std::array<float, level_capacity + 1> saved_twist{};
    std::array<float, level_capacity + 1> saved_rise{};
    std::array<float, level_capacity + 1> saved_shift_a{};
    std::array<float, level_capacity + 1> saved_shift_b{};
    std::array<float, level_capacity + 1> saved_rot_x{};
    std::array<float, level_capacity + 1> saved_rot_y{};

    float& at(int level, int k) { return parameter[level][k]; }
    float at(int level, int k) const { return parameter[level][k]; }
};

// Per series level (1 to 99) and parameter (1 to 18): whether it varies and its polyline over
// the data sets.
struct ParameterSchedule {
    template <int N, typename T = float>
    using PerParameter = std::array<std::array<T, N + 1>, parameter_count + 1>;

    std::vector<std::array<int, parameter_count + 1>> parameter_varies =
        std::vector<std::array<int, parameter_count + 1>>(series_level_capacity + 1);
    std::vector<std::array<int, parameter_count + 1>> schedule_last_segment =
        std::vector<std::array<int, parameter_count + 1>>(series_level_capacity + 1);
    // [level][k][j]
    std::vector<PerParameter<schedule_value_count>> schedule_value =
        std::vector<PerParameter<schedule_value_count>>(series_level_capacity + 1);
    std::vector<PerParameter<schedule_segment_count, int>> schedule_breakpoint =
        std::vector<PerParameter<schedule_segment_count, int>>(series_level_capacity + 1);
    std::vector<PerParameter<schedule_segment_count>> schedule_end_value =
        std::vector<PerParameter<schedule_segment_count>>(series_level_capacity + 1);
    std::vector<PerParameter<schedule_segment_count>> schedule_slope =
        std::vector<PerParameter<schedule_segment_count>>(series_level_capacity + 1);

    // GNHLPR keeps the segment it found last.
    int schedule_segment = 0;
};

// Axis modes and axis sets of a series with axis option 2, per level and data set.
struct SeriesAxisTables {
    // [level][data set], data sets 0 to 999
    std::vector<std::array<int, data_set_capacity + 1>> axis_mode_by_set =
        std::vector<std::array<int, data_set_capacity + 1>>(level_capacity + 1);
    std::vector<std::array<int, data_set_capacity + 1>> axis_set_by_set =
        std::vector<std::array<int, data_set_capacity + 1>>(level_capacity + 1);
    // [level][set 1..10][1..4]: shift_a, shift_b, rot_x, rot_y deltas
    std::vector<std::array<std::array<float, 5>, axis_set_capacity + 1>> axis_set_delta =
        std::vector<std::array<std::array<float, 5>, axis_set_capacity + 1>>(level_capacity + 1);
    // The kind of the last range read; a range without a kind letter keeps it, across levels.
    int last_range_kind = 0;
};

struct SetupState {
    // The deck line that names (or, for generated names, orders) the structure file of each case.
    std::vector<int> case_name_line = std::vector<int>(case_name_capacity + 1);
    int level_count = 0;
    int strand_column_count = 0;
    // [level][strand column 1..4]: the deck line of the level-table entry (the size record when
    // the table is made by automatic pairing), for the diagnostics of the level loop.
    std::vector<std::array<int, strand_column_capacity + 1>> level_table_line =
        std::vector<std::array<int, strand_column_capacity + 1>>(level_capacity + 1);

    LevelParameters levels;
    ParameterSchedule schedule;
    SeriesAxisTables series_axes;

    // Work values of the level being built.
    float rise = 0, twist = 0, shift_a = 0, shift_b = 0, rot_x = 0, rot_y = 0;
    // Per data set: the twist and rise accumulated along a continuous axis.
    float cumulative_twist = 0, cumulative_rise = 0;
    // The z-turn (radians) of the base being built; kept until a column 1 or 2 base sets it.
    float z_rotation = 0;
    // The base shifts of the column being built.
    float column_shift_x = 0, column_shift_y = 0, column_shift_z = 0;
    // ROTBAS keeps its last angle (radians) between calls.
    float rotbas_angle = 0;
    // Strand column (1 or 2) of the last base each ring template built in column 1 or 2
    // (index 0 purine ring, 1 pyrimidine ring): a fourth-strand base takes that column's
    // torsion from the template, and its z-turn, base turns and shifts follow the same column.
    // 0 while that ring template has built no base in column 1 or 2.
    std::array<int, 2> last_pair_column{0, 0};

    FrameState frames;
};

// Stores the values a level was built with.
inline void SAVPAR(SetupState& s, int level, float twist, float rise, float shift_a, float shift_b,
                   float rot_x, float rot_y) {
    LevelParameters& p = s.levels;
    p.saved_twist[level] = twist;
    p.saved_rise[level] = rise;
    p.saved_shift_a[level] = shift_a;
    p.saved_shift_b[level] = shift_b;
    p.saved_rot_x[level] = rot_x;
    p.saved_rot_y[level] = rot_y;
}

// The work values of the level from the values it was built with.
inline void restore_saved(SetupState& s, int level) {
    const LevelParameters& p = s.levels;
    s.rise = p.saved_rise[level];
    s.twist = p.saved_twist[level];
    s.shift_a = p.saved_shift_a[level];
    s.shift_b = p.saved_shift_b[level];
    s.rot_x = p.saved_rot_x[level];
    s.rot_y = p.saved_rot_y[level];
}

}  // namespace nb::setup
