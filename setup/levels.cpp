/*
 * Turns the level records of the deck into the parameters in force at a level for one data set.
 * With one data set the values go straight into the level parameters. In a series, INPDAT turns
 * value and breakpoint records into straight-line segments, which level_head later evaluates
 * through GNHLPR, and read_axis_ranges fills tables of axis mode and axis set per data set.
 * SetupState carries all of this from reading to use, so the level records must be read before the
 * first level_head call.
 */
#include "setup/levels.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "setup/triplex.h"
#include "toolkit/error.h"
#include "toolkit/fixedcol.h"

namespace nb::setup {

namespace {

using fixedcol::Layout;
using fixedcol::Value;

// Takes the place explicitly because reading moves on: read_axis_ranges saves the place of its
// ranges line and still reports that line after it has read the axis set records below it.
[[noreturn]] void deck_fatal(const std::string& condition, const Where& w) {
    fatal(condition, w.file, w.line);
}

std::vector<Value> read_record(RunFiles& f, const Layout& layout, int count) {
    return fixedcol::read(f.deck, layout, count, RunFiles::deck_what);
}

// Consumes one deck line whose text is not interpreted; the level records and the axis change
// record each have such a line ahead of them.
void skip_line(RunFiles& f) { f.deck.require(RunFiles::deck_what); }

// The level records of a run with one data set.
void read_single_level(Tables& t, SetupState& s, RunFiles& f, int i) {
    LevelParameters& p = s.levels;
    skip_line(f);
    const int format = t.run.parameter_format;
    if (format == 0 || format == 1) {
        // The two formats differ in field width only. The two integers start in column 43 after
        // six 7-wide fields, but in column 73 after six 12-wide ones.
        const Layout helix(format == 0 ? "6F7.2,2I2" : "6F12.7,2I2");
        const Layout base(format == 0 ? "6F7.2" : "6F12.7");
        auto h = read_record(f, helix, 8);
        for (int k = 1; k <= 6; ++k) p.at(i, k) = h[static_cast<std::size_t>(k - 1)].as_real();
        p.axis_mode[i] = h[6].as_int();
        p.axis_mode_line[i] = f.deck.line_number();
        p.axis_change_flag[i] = h[7].as_int();
        for (int strand = 1; strand <= 2; ++strand) {
            auto b = read_record(f, base, 6);
            for (int m = 0; m < 6; ++m)
                p.at(i, param::of_strand(param::base_rot_y, strand) + m) = b[static_cast<std::size_t>(m)].as_real();
        }
    }
    // Tested outside the format branch: with a parameter format other than 0 or 1 no record is
    // read above, and the flag already in the level parameters decides.
    if (p.axis_change_flag[i] == 1) {
        skip_line(f);
        auto a = read_record(f, Layout("6F7.2,I4"), 7);
        p.axis_delta_rise[i] = a[0].as_real();
        p.axis_delta_twist[i] = a[1].as_real();
        p.axis_delta_shift_a[i] = a[2].as_real();
        p.axis_delta_shift_b[i] = a[3].as_real();
        p.axis_delta_rot_x[i] = a[4].as_real();
        p.axis_delta_rot_y[i] = a[5].as_real();
        const int reference = a[6].as_int();
        if (reference > level_capacity)
            deck_fatal("axis change of level " + std::to_string(i) + " refers to level " +
                           std::to_string(reference) + ", beyond the " +
                           std::to_string(level_capacity) + " levels",
                       f.deck.where());
        p.axis_reference_level[i] = reference;
        p.axis_reference_line[i] = f.deck.line_number();
    }
    // Depends on column 3 of the level table, so that table must be filled before the level
    // records are read.
    if (t.strands.strand_sequence_position[i][3] > 0) read_triplex_record(t, s, f, i);
}

// The axis ranges of one series level, their axis sets and the level's summary line.
void read_axis_ranges(Tables& t, SetupState& s, RunFiles& f, int i) {
    SeriesAxisTables& a = s.series_axes;
    const int data_sets = t.cases.data_set_count;
    const std::string line = f.deck.require(RunFiles::deck_what);
    const Where w = f.deck.where();
    s.levels.axis_mode_line[i] = w.line;

    std::array<int, axis_range_count + 1> start{};
    std::array<char, axis_range_count + 1> kind_letter{};
    for (int m = 1; m <= axis_range_count; ++m) {
        // Each range takes five columns, a four-column start and a letter: range 2 has its start
        // in columns 6 to 9 and its letter in column 10.
        start[m] = fixedcol::int_at(line, 5 * m - 4, 4, w);
        kind_letter[m] = fixedcol::text_at(line, 5 * m, 1)[0];
    }
    if (start[1] == 0) deck_fatal("axis ranges of level " + std::to_string(i) + " start at data set 0", w);
    // One past the capacity is allowed because a start also closes the range before it: the last
    // range is closed by the data set count plus 1. The sign is ignored, as it only marks an axis
    // set.
    const auto check_start = [&](int m) {
        if (std::abs(start[m]) > data_set_capacity + 1)
            deck_fatal("axis range " + std::to_string(m) + " of level " + std::to_string(i) +
                           " starts at data set " + std::to_string(start[m]) + ", beyond the " +
                           std::to_string(data_set_capacity) + " data sets",
                       w);
    };

    int set_count = 0;
    bool open = true;
    // Range m runs up to the data set before start m+1, so the last entry serves only as an end.
    // With 20 data sets and starts 1, -11, 0, the first range covers 1 to 10 and the second covers
    // 11 to 20 with axis set 1.
    for (int m = 1; m < axis_range_count && open; ++m) {
        check_start(m);
        bool opens_set = false;
        if (start[m] < 0) {
            if (i == 1) deck_fatal("axis set in the axis ranges of level 1 (it would change level 0)", w);
            if (++set_count > axis_set_capacity)
                capacity_exceeded("axis sets per level", axis_set_capacity, w.file, w.line);
            // The set is stored under level i - 1, because the change takes place at the end of
            // the level below; this is why level 1 may not have one. Sets count from 1, leaving 0
            // to mean no change.
            auto v = read_record(f, Layout("4F7.2"), 4);
            for (int n = 1; n <= 4; ++n) a.axis_set_delta[i - 1][set_count][n] = v[static_cast<std::size_t>(n - 1)].as_real();
            opens_set = true;
            start[m] = -start[m];
        }
        if (start[m + 1] == 0) {
            start[m + 1] = data_sets + 1;
            open = false;
        }
        check_start(m + 1);
        // Any other letter keeps the kind of the range before. That kind is held in the set-up
        // state, so it also carries over from one level to the next.
        const char c = kind_letter[m];
        if (c == 'l' || c == 'L') a.last_range_kind = 0;
        else if (c == 'g' || c == 'G') a.last_range_kind = 1;
        // The next start may still be negative here, since its sign is removed only when its own
        // range is handled.
        const int end = std::abs(start[m + 1]) - 1;
        for (int d = start[m]; d <= end; ++d) {
            a.axis_mode_by_set[i][d] = a.last_range_kind;
            if (opens_set) a.axis_set_by_set[i - 1][d] = set_count;
        }
    }

    if (i == 1) f.listing.write_line("axis change summary:");
    std::vector<Value> values{i};
    for (int d = 1; d <= data_sets; ++d) values.emplace_back(a.axis_mode_by_set[i][d]);
    f.listing.write_line(fixedcol::format(Layout("I3,2X,500I1"), values));
}

// The level records of a series.
void read_series_level(Tables& t, SetupState& s, RunFiles& f, int i) {
    ParameterSchedule& sc = s.schedule;
    auto flags = read_record(f, Layout("18I1"), parameter_count);
    for (int k = 1; k <= parameter_count; ++k) {
        // INPDAT and GNHLPR compare the flag with 1 alone, so any other digit would pass silently
        // as a parameter that does not vary.
        const int flag = flags[static_cast<std::size_t>(k - 1)].as_int();
        if (flag != 0 && flag != 1)
            deck_fatal("schedule flag " + std::to_string(flag) + " of parameter " + std::to_string(k) +
                           " of level " + std::to_string(i) + " is neither 0 nor 1",
                       f.deck.where());
        sc.parameter_varies[i][k] = flag;
    }
    if (t.run.axis_option == 2) read_axis_ranges(t, s, f, i);
    // INPDAT moves k on by itself; a further increment here would skip every second parameter and
    // put the deck reading out of step.
    int k = 1;
    while (k <= parameter_count) INPDAT(s, f, i, t.cases.data_set_count, k);
}

}  // namespace

void read_level_records(Tables& t, SetupState& s, RunFiles& f) {
    for (int i = 1; i <= s.level_count; ++i) {
        // Cleared first, so that only a level with an axis change record of its own ends up with a
        // reference level.
        s.levels.axis_reference_level[i] = 0;
        if (t.cases.data_set_count == 1) read_single_level(t, s, f, i);
        else read_series_level(t, s, f, i);
    }
}

void INPDAT(SetupState& s, RunFiles& f, int i, int data_set_count, int& k) {
    ParameterSchedule& sc = s.schedule;
    auto& value = sc.schedule_value[i][k];
    auto& breakpoint = sc.schedule_breakpoint[i][k];
    auto& end_value = sc.schedule_end_value[i][k];
    auto& slope = sc.schedule_slope[i][k];
    if (sc.parameter_varies[i][k] == 1) {
        auto v = read_record(f, Layout("11F7.2"), schedule_value_count);
        for (int j = 1; j <= schedule_value_count; ++j) value[j] = v[static_cast<std::size_t>(j - 1)].as_real();
        // The 7 skipped columns put breakpoint j under value j + 1, the value reached at that
        // breakpoint.
        auto b = read_record(f, Layout("7X,10I7"), schedule_segment_count);
        for (int j = 1; j <= schedule_segment_count; ++j)
            breakpoint[j] = b[static_cast<std::size_t>(j - 1)].as_int();
        // The segment that ends at the last data set closes the schedule, and entries after it are
        // not searched. If several breakpoints match, the highest-numbered one is kept.
        int last = 0;
        for (int j = 1; j <= schedule_segment_count; ++j) {
            if (breakpoint[j] == data_set_count) last = j;
            end_value[j] = value[j + 1];
        }
        // Slopes of segments that no data set reaches may come out infinite or undefined.
        slope[1] = (end_value[1] - value[1]) / static_cast<float>(breakpoint[1]);
        // Segment 1 counts from data set 0, so its divisor is the breakpoint itself; later ones
        // use the distance between breakpoints. Values 30, 36, 33 with breakpoints 10, 25 give
        // slopes 0.6 and -0.2.
        for (int j = 2; j <= schedule_segment_count; ++j)
            slope[j] = (end_value[j] - value[j]) / static_cast<float>(breakpoint[j] - breakpoint[j - 1]);
        sc.schedule_last_segment[i][k] = last;
        // Without a last segment the search in GNHLPR would make no pass and would leave the
        // segment number of an earlier parameter standing.
        if (last == 0 && data_set_count > 0)
            deck_fatal("schedule of parameter " + std::to_string(k) + " of level " + std::to_string(i) +
                           " has no breakpoint at the last data set " + std::to_string(data_set_count),
                       f.deck.where());
    } else {
        sc.schedule_last_segment[i][k] = 0;
        value.fill(0.0f);
        breakpoint.fill(0);
        end_value.fill(0.0f);
        slope.fill(0.0f);
    }
    ++k;
}

void GNHLPR(SetupState& s, int data_set_index, int i, float& scheduled_value, int& k) {
    ParameterSchedule& sc = s.schedule;
    if (sc.parameter_varies[i][k] == 1) {
        const auto& breakpoint = sc.schedule_breakpoint[i][k];
        const int last = sc.schedule_last_segment[i][k];
        for (int j = 1; j <= last; ++j) {
            // A breakpoint belongs to the segment it closes. The first match wins, so breakpoints
            // are expected in rising order.
            if (data_set_index <= breakpoint[j]) {
                sc.schedule_segment = j;
                break;
            }
        }
        const int j = sc.schedule_segment;
        if (j >= 1 && j <= schedule_segment_count) {
            // Steps count from the breakpoint before the segment. With values 30, 36, 33 and
            // breakpoints 10, 25, data set 13 is 3 steps into segment 2: 3 * -0.2 + 36 = 35.4.
            const int steps = j == 1 ? data_set_index : data_set_index - breakpoint[j - 1];
            scheduled_value = static_cast<float>(steps) * sc.schedule_slope[i][k][j] + sc.schedule_value[i][k][j];
        }
    }
    ++k;
}

void begin_data_set(Tables& t, SetupState& s, RunFiles& f) {
    f.listing.write_line(fixedcol::format(Layout("/,'Data for Structure:',I4"), {t.cases.data_set_index}));
    s.cumulative_rise = 0.0f;
    s.cumulative_twist = 0.0f;
}

void level_head(Tables& t, SetupState& s, RunFiles& f, int i) {
    LevelParameters& p = s.levels;
    const int d = t.cases.data_set_index;
    const bool series = t.cases.data_set_count != 1;
    // Options below 2 impose one mode on every level, over whatever the level's record gave.
    if (t.run.axis_option < 2) p.axis_mode[i] = t.run.axis_option;
    if (series) {
        // The flag is rebuilt for each data set; otherwise a change made for one data set would
        // stay on for the next.
        p.axis_change_flag[i] = 0;
        if (t.run.axis_option == 2) {
            const SeriesAxisTables& a = s.series_axes;
            p.axis_mode[i] = a.axis_mode_by_set[i][d];
            // read_axis_ranges filled this entry while reading level i + 1: a negative start in
            // the ranges of level 5 shows up here at level 4.
            const int set = a.axis_set_by_set[i][d];
            if (set > 0) {
                p.axis_change_flag[i] = 1;
                p.axis_delta_shift_a[i] = a.axis_set_delta[i][set][1];
                p.axis_delta_shift_b[i] = a.axis_set_delta[i][set][2];
                p.axis_delta_rot_x[i] = a.axis_set_delta[i][set][3];
                p.axis_delta_rot_y[i] = a.axis_set_delta[i][set][4];
            }
        }
        // A parameter that does not vary at its level has no schedule: it takes 0.0.
        float scheduled_value = 0.0f;
        int k = 1;
        while (k <= parameter_count) {
            // GNHLPR increases k, so the index to store under is kept first. It also leaves
            // scheduled_value alone for a parameter that does not vary, which is why 0.0 is chosen
            // here and not the value left by the parameter before.
            const int this_k = k;
            GNHLPR(s, d, i, scheduled_value, k);
            p.at(i, this_k) = s.schedule.parameter_varies[i][this_k] == 1 ? scheduled_value : 0.0f;
        }
    }

    f.listing.write_line(fixedcol::format(Layout("I4"), {i}));
    f.listing.write_line(fixedcol::format(
        Layout("6F7.2,2I2"), {p.at(i, 1), p.at(i, 2), p.at(i, 3), p.at(i, 4), p.at(i, 5), p.at(i, 6),
                              p.axis_mode[i], p.axis_change_flag[i]}));
    for (int strand = 1; strand <= 2; ++strand) {
        const int k0 = param::of_strand(param::base_rot_y, strand);
        f.listing.write_line(fixedcol::format(
            Layout("6F7.2"), {p.at(i, k0), p.at(i, k0 + 1), p.at(i, k0 + 2), p.at(i, k0 + 3),
                              p.at(i, k0 + 4), p.at(i, k0 + 5)}));
    }

    // Copied only after the schedules are evaluated; earlier, in a series, these would be the
    // values of the previous data set.
    s.rise = p.at(i, param::level_rise);
    s.twist = p.at(i, param::level_twist);
    s.shift_a = p.at(i, param::level_shift_a);
    s.shift_b = p.at(i, param::level_shift_b);
    s.rot_x = p.at(i, param::level_rot_x);
    s.rot_y = p.at(i, param::level_rot_y);
}

}  // namespace nb::setup
