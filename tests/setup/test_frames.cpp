// The frame step on hand-filled tables: the bases of each level are built and placed on the
// helix by the stacking step's column step, which runs the frame step after each placement; the
// results are compared with rigid motions composed independently in double precision.
#include "setup/frames.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "setup/stacking.h"
#include "support/rigid_motion.h"
#include "support/run_folder.h"
#include "toolkit/error.h"
#include "toolkit/fixedcol.h"
#include "toolkit/geometry.h"
#include "toolkit/templates.h"

namespace {

using nb::setup::SetupState;
using namespace nbtest;

struct Params {
    float rise = 0, twist = 0, shift_a = 0, shift_b = 0, rot_x = 0, rot_y = 0;
    int mode = 0;
    Params plus(const Params& d) const {
        return {rise + d.rise, twist + d.twist, shift_a + d.shift_a, shift_b + d.shift_b,
                rot_x + d.rot_x, rot_y + d.rot_y, mode};
    }
};

// A base (or frame) on a continuous axis with the cumulative twist and rise.
Motion continuous_motion(const Params& p, double cumulative_twist, double cumulative_rise) {
    return seq({roty(p.rot_y), rotx(p.rot_x), rotz(cumulative_twist),
                tranxy(p.shift_a, p.shift_b, cumulative_twist), transz(cumulative_rise)});
}

// Axis options the stacks are built with: frames tracked, or each level's values stored.
constexpr int with_frames = 2;
constexpr int without_frames = 1;

// ---- a stack of bases built by the column step ----

// The code of every base of a strand column: a purine in column 1, a pyrimidine in column 2.
char code_of(int column) { return column == 1 ? 'G' : 'T'; }

int rows_of(int column) { return nb::find_base_code(code_of(column))->atoms_with_hydrogens; }

// The base of a strand column as the column step builds it before any helix step: a level 1 of
// zero values and no base turns or shifts, placed on the reference points.
const std::vector<P3>& unplaced_base(int column) {
    static std::map<int, std::vector<P3>> built;
    auto it = built.find(column);
    if (it != built.end()) return it->second;
    auto t = std::make_unique<nb::Tables>();
    auto s = std::make_unique<SetupState>();
    nb::RunFiles f;
    t->run.axis_option = without_frames;
    t->strands.sequence_codes[1] = code_of(column);
    t->strands.strand_sequence_position[1][column] = 1;
    t->residues.residue_first_atom[1] = 1;
    t->residues.residue_last_atom[1] = rows_of(column);
    EXPECT_TRUE(nb::setup::column_step(*t, *s, f, 1, column));
    std::vector<P3>& base = built[column];
    for (int i = 1; i <= rows_of(column); ++i)
        base.push_back({t->atoms.atom_x[i], t->atoms.atom_y[i], t->atoms.atom_z[i]});
    return base;
}

struct Stack {
    nbtest::TempFolder folder;
    std::unique_ptr<nb::Tables> t = std::make_unique<nb::Tables>();
    std::unique_ptr<SetupState> s = std::make_unique<SetupState>();
    nb::RunFiles f;
    std::vector<Params> levels{Params{}};  // index 0 unused
    int columns = 1;
    std::vector<int> empty_levels;

    Stack() {
        f.folder = folder.path();
        f.listing = nb::OutputText::create(folder.path(), "data.add");
        t->cases.data_set_index = 1;
    }
    int level_count() const { return static_cast<int>(levels.size()) - 1; }
    bool first_residue_at_level_2 = false;  // residues 1 and 2 change places
    int residue(int level, int column) const {
        if (first_residue_at_level_2 && column == 1 && level <= 2) return 3 - level;
        return (column - 1) * level_count() + level;
    }
    int first_row(int level, int column) const { return t->residues.residue_first_atom[residue(level, column)]; }
    // Model rows of all residues, column by column.
    int row_count() const { return t->residues.residue_last_atom[columns * level_count()]; }

    // The molecule: residues numbered up column 1, then up column 2, each with its code's rows.
    void set_tables() {
        int row = 0;
        for (int c = 1; c <= columns; ++c)
            for (int L = 1; L <= level_count(); ++L) {
                const int r = (c - 1) * level_count() + L;
                t->strands.sequence_codes[static_cast<std::size_t>(r)] = code_of(c);
                t->residues.residue_first_atom[r] = row + 1;
                row += rows_of(c);
                t->residues.residue_last_atom[r] = row;
            }
        for (int L = 1; L <= level_count(); ++L)
            for (int c = 1; c <= columns; ++c) {
                bool empty = false;
                for (int e : empty_levels) empty = empty || e == L;
                t->strands.strand_sequence_position[L][c] = empty ? 0 : residue(L, c);
            }
    }

    // The level loop with the given axis option: each level's work values and axis mode as the
    // level head leaves them, then the column step for every strand column.
    void build(int axis_option) {
        set_tables();
        t->run.axis_option = axis_option;
        SetupState& w = *s;
        w.strand_column_count = 2;
        w.cumulative_twist = 0;
        w.cumulative_rise = 0;
        for (int L = 1; L <= level_count(); ++L) {
            const Params& p = levels[L];
            w.levels.axis_mode[L] = p.mode;
            w.rise = p.rise, w.twist = p.twist, w.shift_a = p.shift_a, w.shift_b = p.shift_b;
            w.rot_x = p.rot_x, w.rot_y = p.rot_y;
            for (int c = 1; c <= w.strand_column_count; ++c) nb::setup::column_step(*t, w, f, L, c);
        }
        f.listing.close();
    }

    void axis_change(int level, const Params& d, int reference) {
        auto& p = s->levels;
        p.axis_change_flag[level] = 1;
        p.axis_delta_rise[level] = d.rise;
        p.axis_delta_twist[level] = d.twist;
        p.axis_delta_shift_a[level] = d.shift_a;
        p.axis_delta_shift_b[level] = d.shift_b;
        p.axis_delta_rot_x[level] = d.rot_x;
        p.axis_delta_rot_y[level] = d.rot_y;
        p.axis_reference_level[level] = reference;
    }

    // Largest distance between the base at (level, column) and its unplaced base carried by `m`.
    double deviation(int level, int column, const Motion& m) const {
        double worst = 0;
        const int first = first_row(level, column);
        const std::vector<P3>& base = unplaced_base(column);
        EXPECT_FALSE(base.empty());
        for (std::size_t k = 0; k < base.size(); ++k) {
            const P3 q = carry(m, base[k]);
            const int i = first + static_cast<int>(k);
            const double dx = t->atoms.atom_x[i] - q[0], dy = t->atoms.atom_y[i] - q[1], dz = t->atoms.atom_z[i] - q[2];
            worst = std::max(worst, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        return worst;
    }
    std::vector<std::string> listing() const { return folder.lines("data.add"); }
};

constexpr double tolerance = 1.0e-3;  // Angstrom

// Largest coordinate difference of model rows 1..rows between two runs.
double max_difference(const nb::Tables& a, const nb::Tables& b, int rows) {
    double worst = 0;
    for (int i = 1; i <= rows; ++i) {
        worst = std::max(worst, static_cast<double>(std::fabs(a.atoms.atom_x[i] - b.atoms.atom_x[i])));
        worst = std::max(worst, static_cast<double>(std::fabs(a.atoms.atom_y[i] - b.atoms.atom_y[i])));
        worst = std::max(worst, static_cast<double>(std::fabs(a.atoms.atom_z[i] - b.atoms.atom_z[i])));
    }
    return worst;
}

TEST(FrameStep, TwoLevelsOfRiseAndTwistAreOneScrewApartOnOwnAndContinuousAxes) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Stack st;
        st.columns = 2;
        st.levels = {Params{}, Params{3.4f, 36.0f, 0, 0, 0, 0, mode}, Params{3.4f, 36.0f, 0, 0, 0, 0, mode}};
        st.build(with_frames);
        for (int c = 1; c <= 2; ++c) {
            EXPECT_LT(st.deviation(1, c, seq({rotz(36), transz(3.4)})), tolerance);
            EXPECT_LT(st.deviation(2, c, seq({rotz(72), transz(6.8)})), tolerance);
        }
        EXPECT_TRUE(st.listing().empty());
    }
}

// Own axes, every level with its own parameters: each base stands on the chain of the frames
// of the levels below it.
TEST(FrameStep, OwnAxesChainTheLevelFrames) {
    Stack st;
    st.columns = 2;
    st.levels = {Params{},
                 Params{3.3f, 34.0f, 0.4f, -0.3f, 4.0f, -6.0f, 0},
                 Params{3.1f, 30.0f, -0.6f, 0.2f, -3.0f, 5.0f, 0},
                 Params{3.6f, 40.0f, 0.1f, 0.5f, 7.0f, 2.0f, 0},
                 Params{3.2f, 33.0f, 0.3f, 0.1f, -2.0f, -4.0f, 0}};
    st.build(with_frames);
    Motion chain;
    for (int L = 1; L <= st.level_count(); ++L) {
        for (int c = 1; c <= 2; ++c)
            EXPECT_LT(st.deviation(L, c, after(chain, own_base_motion(st.levels[L]))), tolerance) << L << " " << c;
        EXPECT_FLOAT_EQ(st.s->levels.saved_twist[L], st.levels[L].twist);
        EXPECT_FLOAT_EQ(st.s->levels.saved_rise[L], st.levels[L].rise);
        EXPECT_FLOAT_EQ(st.s->levels.saved_rot_y[L], st.levels[L].rot_y);
        chain = after(chain, frame_motion(st.levels[L]));
    }
    // The outgoing frame of the last level.
    const P3 origin = carry(chain, {0, 0, 0});
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(st.s->frames.current_frame[1][k], origin[k], tolerance);
}

// With helix shifts and rotations 0, own axes with frame tracking give the continuous axis.
TEST(FrameStep, OwnAxesWithoutShiftsOrRotationsEqualTheContinuousAxis) {
    const float rises[] = {0, 3.38f, 3.25f, 3.5f, 3.3f, 3.41f};
    const float twists[] = {0, 36.0f, 31.5f, 38.0f, 35.0f, 33.7f};
    Stack own, continuous;
    own.columns = continuous.columns = 2;
    for (int L = 1; L <= 5; ++L) {
        own.levels.push_back(Params{rises[L], twists[L], 0, 0, 0, 0, 0});
        continuous.levels.push_back(Params{rises[L], twists[L], 0, 0, 0, 0, 1});
    }
    own.build(with_frames);
    continuous.build(without_frames);
    EXPECT_LT(max_difference(*own.t, *continuous.t, own.row_count()), tolerance);
}

// Every level on a continuous axis: frame tracking equals the continuous axis without frames for
// any parameters, and a continuous level stores its cumulative twist and rise.
TEST(FrameStep, ContinuousLevelsWithFrameTrackingEqualTheContinuousAxis) {
    Stack tracked, plain;
    tracked.columns = plain.columns = 2;
    const Params ps[] = {{}, {3.3f, 34.0f, 0.4f, -0.3f, 4.0f, -6.0f, 1}, {3.1f, 30.0f, -0.6f, 0.2f, -3.0f, 5.0f, 1},
                         {3.6f, 40.0f, 0.1f, 0.5f, 7.0f, 2.0f, 1}, {3.2f, 33.0f, 0.3f, 0.1f, -2.0f, -4.0f, 1}};
    for (int L = 1; L <= 4; ++L) tracked.levels.push_back(ps[L]), plain.levels.push_back(ps[L]);
    tracked.build(with_frames);
    plain.build(without_frames);
    EXPECT_LT(max_difference(*tracked.t, *plain.t, tracked.row_count()), tolerance);
    EXPECT_FLOAT_EQ(tracked.s->levels.saved_twist[4], 34.0f + 30.0f + 40.0f + 33.0f);
    EXPECT_FLOAT_EQ(tracked.s->levels.saved_rise[3], 3.3f + 3.1f + 3.6f);
}

// A continuous run after own-axis levels starts from the outgoing frame of the last of them.
TEST(FrameStep, ContinuousRunStartsFromTheLastOwnAxisFrame) {
    Stack st;
    st.levels = {Params{},
                 Params{3.3f, 34.0f, 0.4f, -0.3f, 4.0f, -6.0f, 0},
                 Params{3.1f, 30.0f, -0.6f, 0.2f, -3.0f, 5.0f, 0},
                 Params{3.6f, 40.0f, 0.1f, 0.5f, 7.0f, 2.0f, 1},
                 Params{3.2f, 33.0f, 0.3f, 0.1f, -2.0f, -4.0f, 1}};
    st.build(with_frames);
    const Motion w2 = after(frame_motion(st.levels[1]), frame_motion(st.levels[2]));
    EXPECT_LT(st.deviation(3, 1, after(w2, continuous_motion(st.levels[3], 40.0, 3.6))), tolerance);
    EXPECT_LT(st.deviation(4, 1, after(w2, continuous_motion(st.levels[4], 73.0, 6.8))), tolerance);
}

// A level without any base has no level end: the next level builds on the unchanged frame.
TEST(FrameStep, EmptyLevelLeavesTheFrameAlone) {
    Stack st;
    st.levels = {Params{}, Params{3.3f, 34.0f, 0.4f, -0.3f, 4.0f, -6.0f, 0}, Params{3.1f, 30.0f, 0, 0, 0, 0, 0},
                 Params{3.6f, 40.0f, 0.1f, 0.5f, 7.0f, 2.0f, 0}};
    st.empty_levels = {2};
    st.build(with_frames);
    EXPECT_LT(st.deviation(3, 1, after(frame_motion(st.levels[1]), own_base_motion(st.levels[3]))), tolerance);
    EXPECT_EQ(st.s->frames.level_frame_data_set[2], 0);
}

double field(const std::string& line, int first_column, int width) {
    return nb::fixedcol::real_at(line, first_column, width, 1, {});
}

// An axis change at a middle level, for reference 0, a built level and a negative reference:
// the listing lines column by column and the levels after the change moved by the deltas.
TEST(AxisChange, NewFrameListingLinesAndTheLevelsAfterIt) {
    const Params d{0.5f, 5.0f, 0.3f, -0.2f, 2.0f, -3.0f, 0};
    for (int reference : {0, 1, -1}) {
        SCOPED_TRACE(reference);
        Stack st;
        st.levels = {Params{},
                     Params{3.3f, 34.0f, 0.4f, -0.3f, 4.0f, -6.0f, 0},
                     Params{3.1f, 30.0f, -0.6f, 0.2f, -3.0f, 5.0f, 0},
                     Params{3.6f, 40.0f, 0.1f, 0.5f, 7.0f, 2.0f, 0},
                     Params{3.2f, 33.0f, 0.3f, 0.1f, -2.0f, -4.0f, 0},
                     Params{3.4f, 37.0f, -0.2f, 0.3f, 1.0f, 3.0f, 0}};
        st.axis_change(3, d, reference);
        st.build(with_frames);

        // The new frame: the reference level's frame motion with its values larger by the deltas,
        // on the frame that level was built on.
        const Motion w1 = frame_motion(st.levels[1]);
        const Motion w2 = after(w1, frame_motion(st.levels[2]));
        const Motion changed = reference == 1 ? frame_motion(st.levels[1].plus(d))
                                              : after(w2, frame_motion(st.levels[3].plus(d)));
        EXPECT_LT(st.deviation(3, 1, after(w2, own_base_motion(st.levels[3]))), tolerance);
        EXPECT_LT(st.deviation(4, 1, after(changed, own_base_motion(st.levels[4]))), tolerance);
        EXPECT_LT(st.deviation(5, 1, after(after(changed, frame_motion(st.levels[4])), own_base_motion(st.levels[5]))),
                  tolerance);

        const P3 origin = carry(changed, {0, 0, 0});
        const P3 normal = carry(changed, {0, 0, 1});
        const auto lines = st.listing();
        ASSERT_EQ(lines.size(), reference < 0 ? 1u : 2u);
        if (reference == 0) {
            const std::string& l = lines[0];
            ASSERT_EQ(l.size(), 74u);
            EXPECT_EQ(l.substr(0, 12), " axis change");
            EXPECT_EQ(l.substr(12, 32), std::string(32, ' '));
            EXPECT_EQ(l.substr(44, 9), "new axis ");
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(field(l, 54 + 7 * k, 7), origin[k], 0.051);
        } else if (reference > 0) {
            const std::string& l = lines[0];
            ASSERT_EQ(l.size(), 75u);
            EXPECT_EQ(l.substr(0, 26), " axis change based on unit");
            EXPECT_EQ(l.substr(26, 4), "   1");
            EXPECT_EQ(l.substr(30, 15), std::string(15, ' '));
            EXPECT_EQ(l.substr(45, 9), "new axis ");
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(field(l, 55 + 7 * k, 7), origin[k], 0.051);
        }
        const std::string& v = lines.back();
        ASSERT_EQ(v.size(), 74u);
        EXPECT_EQ(v.substr(0, 42), "   0.50   5.00   0.30  -0.20   2.00  -3.00");
        EXPECT_EQ(v.substr(42, 11), "    vector ");
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(field(v, 54 + 7 * k, 7), normal[k], 0.051);
    }
}

// An axis change at a continuous level adds the deltas to its cumulative twist and rise and
// clears both: the following continuous levels accumulate from the new axis.
TEST(AxisChange, AtAContinuousLevelRestartsTheRunOnTheNewAxis) {
    const Params d{0.4f, 6.0f, 0.2f, 0.1f, -2.0f, 3.0f, 1};
    Stack st;
    st.levels = {Params{}, Params{3.3f, 34.0f, 0.4f, -0.3f, 4.0f, -6.0f, 1}, Params{3.1f, 30.0f, -0.6f, 0.2f, -3.0f, 5.0f, 1},
                 Params{3.6f, 40.0f, 0.1f, 0.5f, 7.0f, 2.0f, 1}, Params{3.2f, 33.0f, 0.3f, 0.1f, -2.0f, -4.0f, 1}};
    st.axis_change(2, d, 0);
    st.build(with_frames);
    Params at2 = st.levels[2];
    at2.twist = 64.0f, at2.rise = 6.4f;  // the cumulative values of level 2
    const Motion changed = frame_motion(at2.plus(d));
    EXPECT_LT(st.deviation(2, 1, continuous_motion(st.levels[2], 64.0, 6.4)), tolerance);
    EXPECT_LT(st.deviation(3, 1, after(changed, continuous_motion(st.levels[3], 40.0, 3.6))), tolerance);
    EXPECT_LT(st.deviation(4, 1, after(changed, continuous_motion(st.levels[4], 73.0, 6.8))), tolerance);
    EXPECT_FLOAT_EQ(st.s->levels.saved_twist[2], 64.0f);
}

// An own-axis level after a continuous run builds on the outgoing frame of the run's last level
// (current_frame), not on the frame the run was built on; a continuous level after it starts a
// new run from its outgoing frame.
TEST(FrameStep, OwnAxisLevelAfterAContinuousRunBuildsOnItsOutgoingFrame) {
    Stack st;
    st.levels = {Params{},
                 Params{3.3f, 34.0f, 0.4f, -0.3f, 4.0f, -6.0f, 1},
                 Params{3.1f, 30.0f, -0.6f, 0.2f, -3.0f, 5.0f, 1},
                 Params{3.6f, 40.0f, 0.1f, 0.5f, 7.0f, 2.0f, 0},
                 Params{3.2f, 33.0f, 0.3f, 0.1f, -2.0f, -4.0f, 1}};
    st.build(with_frames);
    const Motion out2 = continuous_motion(st.levels[2], 64.0, 6.4);
    EXPECT_LT(st.deviation(3, 1, after(out2, own_base_motion(st.levels[3]))), tolerance);
    const Motion out3 = after(out2, frame_motion(st.levels[3]));
    EXPECT_LT(st.deviation(4, 1, after(out3, continuous_motion(st.levels[4], 33.0, 3.2))), tolerance);
}

// Level 1 builds on the reference points: an axis-change flag there changes nothing and writes
// no listing line.
TEST(AxisChange, FlagAtLevel1IsNotApplied) {
    const std::vector<Params> levels{Params{}, Params{3.3f, 34.0f, 0.4f, -0.3f, 4.0f, -6.0f, 0},
                                     Params{3.1f, 30.0f, -0.6f, 0.2f, -3.0f, 5.0f, 0},
                                     Params{3.6f, 40.0f, 0.1f, 0.5f, 7.0f, 2.0f, 0}};
    Stack flagged, plain;
    flagged.levels = plain.levels = levels;
    flagged.columns = plain.columns = 2;
    flagged.axis_change(1, Params{0.5f, 5.0f, 0.3f, -0.2f, 2.0f, -3.0f, 0}, 0);
    flagged.build(with_frames);
    plain.build(with_frames);
    EXPECT_EQ(max_difference(*flagged.t, *plain.t, flagged.row_count()), 0.0);
    EXPECT_TRUE(flagged.listing().empty());
}

// Coordinates and deltas too wide for their fields print as asterisks; the lines keep their
// columns.
TEST(AxisChange, TooWideValuesPrintAsAsterisks) {
    Stack st;
    st.levels = {Params{}, Params{3.3f, 0.0f, 0, 0, 0, 0, 0}, Params{3.3f, 0.0f, 0, 0, 0, 0, 0}};
    st.axis_change(2, Params{100000.0f, 0.0f, -20000.0f, 0.0f, 0.0f, 0.0f, 0}, 0);
    st.build(with_frames);
    const auto lines = st.listing();
    ASSERT_EQ(lines.size(), 2u);
    // The new frame's point 1: x = -20000, y = 0, z = 100006.6.
    ASSERT_EQ(lines[0].size(), 74u);
    EXPECT_EQ(lines[0].substr(44, 16), "new axis *******");
    EXPECT_NEAR(field(lines[0], 61, 7), 0.0, 0.051);
    EXPECT_EQ(lines[0].substr(67), "*******");
    EXPECT_EQ(lines[1].substr(0, 21), "*******   0.00*******");
    EXPECT_EQ(lines[1].size(), 74u);
}

TEST(FrameStep, RefusesDecksOutsideTheDesign) {
    struct Case {
        const char* what;
        void (*prepare)(Stack&);
        std::string condition;
    };
    const Case cases[] = {
        {"first residue at level 2", [](Stack& st) { st.first_residue_at_level_2 = true; },
         "first residue must stand at level 1"},
        {"axis mode 2", [](Stack& st) { st.levels[2].mode = 2; }, "axis mode 2 at level 2"},
        {"reference to a later level", [](Stack& st) { st.axis_change(3, Params{}, 4); },
         "refers to level 4, not built in this data set"},
        {"reference beyond the level tables", [](Stack& st) { st.axis_change(3, Params{}, 1000); },
         "refers to level 1000, not built in this data set"},
        {"reference to an empty level",
         [](Stack& st) {
             st.empty_levels = {2};
             st.axis_change(3, Params{}, 2);
         },
         "refers to level 2, not built in this data set"},
        {"reference to a level of an earlier data set",
         [](Stack& st) {
             st.s->frames.level_frame_data_set[2] = 1;
             st.t->cases.data_set_index = 2;
             st.empty_levels = {2};
             st.axis_change(3, Params{}, 2);
         },
         "refers to level 2, not built in this data set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stack st;
        st.levels = {Params{}, Params{3.3f, 34.0f, 0, 0, 0, 0, 0}, Params{3.3f, 34.0f, 0, 0, 0, 0, 0},
                     Params{3.3f, 34.0f, 0, 0, 0, 0, 0}};
        c.prepare(st);
        try {
            st.build(with_frames);
            ADD_FAILURE() << "no fatal diagnostic";
        } catch (const nb::FatalError& e) {
            EXPECT_NE(e.condition().find(c.condition), std::string::npos) << e.condition();
        }
    }
}

// ---- whole runs: decks built here, set-up models read back ----

struct DeckLevel {
    Params p;
    std::array<float, 6> strand_1{}, strand_2{};  // base rot y, z, x, base shift y, z, x
    bool change = false;
    Params delta;
    int reference = 0;
};

std::string six_values(float a, float b, float c, float d, float e, float f) {
    return nb::fixedcol::format(nb::fixedcol::Layout("6F7.2"), {a, b, c, d, e, f});
}

// Two strands of `first` and `second` paired automatically, or by the level table lines given.
std::string deck_text(int axis_option, const std::string& first, const std::string& second,
                      const std::vector<DeckLevel>& levels, const std::vector<std::string>& level_table = {}) {
    namespace fc = nb::fixedcol;
    std::vector<std::string> l;
    l.push_back("Frame deck");
    l.push_back(fc::format(fc::Layout("6I2"), {2, 0, axis_option, 0, level_table.empty() ? 2 : 0, 0}));
    l.push_back(first);
    l.push_back(second);
    l.push_back(fc::format(fc::Layout("3I4"), {static_cast<int>(levels.size()), 1, 0}));
    for (const std::string& t : level_table) l.push_back(t);
    for (const DeckLevel& d : levels) {
        l.push_back("level");
        l.push_back(six_values(d.p.rise, d.p.twist, d.p.shift_a, d.p.shift_b, d.p.rot_x, d.p.rot_y) +
                    fc::format(fc::Layout("2I2"), {d.p.mode, d.change ? 1 : 0}));
        for (const auto& b : {d.strand_1, d.strand_2}) l.push_back(six_values(b[0], b[1], b[2], b[3], b[4], b[5]));
        if (d.change) {
            l.push_back("axis change");
            l.push_back(six_values(d.delta.rise, d.delta.twist, d.delta.shift_a, d.delta.shift_b, d.delta.rot_x,
                                   d.delta.rot_y) +
                        fc::format(fc::Layout("I4"), {d.reference}));
        }
    }
    return nbtest::text(l);
}

struct ModelAtom {
    std::string name;
    char chain;
    int number;
    P3 xyz;
};

struct DeckRun {
    nbtest::TempFolder folder;
    nbtest::RunResult result;
    std::vector<ModelAtom> model;
    explicit DeckRun(const std::string& deck) {
        folder.write("data.in", deck);
        result = nbtest::run_program(folder.path());
        if (result.status != 0) return;
        const nb::Where w{"data.pdb", 0};
        namespace fc = nb::fixedcol;
        for (const std::string& l : folder.lines("data.pdb"))
            if (l.rfind("ATOM", 0) == 0)
                model.push_back({fc::text_at(l, 13, 4), l.at(21), fc::int_at(l, 23, 4, w),
                                 {fc::real_at(l, 31, 8, 3, w), fc::real_at(l, 39, 8, 3, w), fc::real_at(l, 47, 8, 3, w)}});
    }
    // Atoms of one residue of a chain, in file order.
    std::vector<P3> residue(char chain, int number) const {
        std::vector<P3> out;
        for (const ModelAtom& a : model)
            if (a.chain == chain && a.number == number) out.push_back(a.xyz);
        return out;
    }
};

double distance(const P3& a, const P3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Largest distance between corresponding atoms of two models (the same atoms in the same order).
double model_difference(const DeckRun& a, const DeckRun& b) {
    EXPECT_EQ(a.model.size(), b.model.size());
    double worst = 0;
    for (std::size_t i = 0; i < std::min(a.model.size(), b.model.size()); ++i) {
        EXPECT_EQ(a.model[i].name, b.model[i].name);
        worst = std::max(worst, distance(a.model[i].xyz, b.model[i].xyz));
    }
    return worst;
}

double residue_difference(const std::vector<P3>& got, const std::vector<P3>& want) {
    EXPECT_FALSE(got.empty());
    EXPECT_EQ(got.size(), want.size());
    double worst = 0;
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) worst = std::max(worst, distance(got[i], want[i]));
    return worst;
}

constexpr double written = 0.002;  // the model file has three decimals

// A homopolymer duplex, helix shifts and turns 0, base parameters as they come: own axes with
// frame tracking give the continuous axis, and each level is the one below it turned by the
// twist and lifted by the rise.
TEST(FrameRuns, HomopolymerOnOwnAxesEqualsTheContinuousAxisAndIsAScrew) {
    const float rises[] = {3.38f, 3.30f, 3.45f, 3.25f, 3.40f, 3.35f};
    const float twists[] = {36.0f, 32.5f, 38.0f, 34.0f, 31.0f, 36.5f};
    std::vector<DeckLevel> levels;
    for (int k = 0; k < 6; ++k) {
        DeckLevel d;
        d.p = {rises[k], twists[k], 0, 0, 0, 0, 1};
        d.strand_1 = {-4.0f, 2.0f, 6.0f, 0.3f, 0.1f, -0.2f};
        d.strand_2 = {3.0f, -1.5f, -5.0f, -0.1f, -0.2f, 0.4f};
        levels.push_back(d);
    }
    DeckRun own(deck_text(0, "AAAAAA", "TTTTTT", levels)), continuous(deck_text(1, "AAAAAA", "TTTTTT", levels));
    ASSERT_EQ(own.result.status, 0) << own.result.err;
    ASSERT_EQ(continuous.result.status, 0) << continuous.result.err;
    EXPECT_LT(model_difference(own, continuous), written);
    for (int level = 2; level <= 6; ++level) {
        const Motion screw = seq({rotz(twists[level - 1]), transz(rises[level - 1])});
        // Residues by sequence position: strand 1 runs up the levels, strand 2 down them.
        std::vector<P3> a, b;
        for (const P3& q : own.residue('A', level - 1)) a.push_back(carry(screw, q));
        for (const P3& q : own.residue('A', 14 - level)) b.push_back(carry(screw, q));
        EXPECT_LT(residue_difference(own.residue('A', level), a), written) << level;
        EXPECT_LT(residue_difference(own.residue('A', 13 - level), b), written) << level;
    }
}

// Every level on a continuous axis under axis option 2: the same model as axis option 1, for
// any parameters.
TEST(FrameRuns, ContinuousLevelsUnderAxisOption2EqualAxisOption1) {
    std::vector<DeckLevel> levels;
    const Params ps[] = {{3.3f, 34.0f, 0.4f, -0.3f, 4.0f, -6.0f, 1}, {3.1f, 30.0f, -0.6f, 0.2f, -3.0f, 5.0f, 1},
                         {3.6f, 40.0f, 0.1f, 0.5f, 7.0f, 2.0f, 1}, {3.2f, 33.0f, 0.3f, 0.1f, -2.0f, -4.0f, 1}};
    for (const Params& p : ps) {
        DeckLevel d;
        d.p = p;
        d.strand_1 = {-4.0f, 2.0f, 6.0f, 0.3f, 0.1f, -0.2f};
        d.strand_2 = {3.0f, -1.5f, -5.0f, -0.1f, -0.2f, 0.4f};
        levels.push_back(d);
    }
    DeckRun tracked(deck_text(2, "GCAT", "ATGC", levels)), plain(deck_text(1, "GCAT", "ATGC", levels));
    ASSERT_EQ(tracked.result.status, 0) << tracked.result.err;
    ASSERT_EQ(plain.result.status, 0) << plain.result.err;
    EXPECT_LT(model_difference(tracked, plain), written);
}

// An axis change at level 3 of five own-axis levels: its two listing lines, and the levels after
// it built as if level 3 had had its values larger by the deltas.
TEST(FrameRuns, AxisChangeAtAMiddleLevel) {
    const Params ps[] = {{3.3f, 34.0f, 0.4f, -0.3f, 4.0f, -6.0f, 0}, {3.1f, 30.0f, -0.6f, 0.2f, -3.0f, 5.0f, 0},
                         {3.6f, 40.0f, 0.1f, 0.5f, 7.0f, 2.0f, 0}, {3.2f, 33.0f, 0.3f, 0.1f, -2.0f, -4.0f, 0},
                         {3.4f, 37.0f, -0.2f, 0.3f, 1.0f, 3.0f, 0}};
    const Params d{0.5f, 5.0f, 0.3f, -0.2f, 2.0f, -3.0f, 0};
    std::vector<DeckLevel> changed, moved;
    for (const Params& p : ps) {
        DeckLevel l;
        l.p = p;
        l.strand_1 = {-4.0f, 2.0f, 6.0f, 0.3f, 0.1f, -0.2f};
        changed.push_back(l);
        moved.push_back(l);
    }
    changed[2].change = true;
    changed[2].delta = d;
    moved[2].p = ps[2].plus(d);
    DeckRun a(deck_text(0, "GCATG", "CATGC", changed)), b(deck_text(0, "GCATG", "CATGC", moved));
    ASSERT_EQ(a.result.status, 0) << a.result.err;
    ASSERT_EQ(b.result.status, 0) << b.result.err;
    for (int level : {1, 2, 4, 5}) {
        EXPECT_LT(residue_difference(a.residue('A', level), b.residue('A', level)), written) << level;
        EXPECT_LT(residue_difference(a.residue('A', 11 - level), b.residue('A', 11 - level)), written) << level;
    }
    EXPECT_GT(residue_difference(a.residue('A', 3), b.residue('A', 3)), 0.1);
    EXPECT_GT(residue_difference(a.residue('A', 8), b.residue('A', 8)), 0.1);

    // The two lines follow the four parameter lines of level 3.
    const auto lines = a.folder.lines("data.add");
    std::size_t at = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "   3") at = i;
    ASSERT_GT(at, 0u);
    ASSERT_GT(lines.size(), at + 5);
    const std::string& l1 = lines[at + 4];
    const std::string& l2 = lines[at + 5];
    const Motion frame = seq({frame_motion(ps[2].plus(d)), frame_motion(ps[1]), frame_motion(ps[0])});
    const P3 origin = carry(frame, {0, 0, 0}), normal = carry(frame, {0, 0, 1});
    ASSERT_EQ(l1.size(), 74u);
    EXPECT_EQ(l1.substr(0, 44), " axis change" + std::string(32, ' '));
    EXPECT_EQ(l1.substr(44, 9), "new axis ");
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(field(l1, 54 + 7 * k, 7), origin[k], 0.051);
    ASSERT_EQ(l2.size(), 74u);
    EXPECT_EQ(l2.substr(0, 53), "   0.50   5.00   0.30  -0.20   2.00  -3.00    vector ");
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(field(l2, 54 + 7 * k, 7), normal[k], 0.051);
}

TEST(FrameRuns, FirstResidueAwayFromLevel1IsRefusedUnderFrameTracking) {
    std::vector<DeckLevel> levels(4);
    for (DeckLevel& l : levels) l.p = {3.38f, 36.0f, 0, 0, 0, 0, 0};
    const std::vector<std::string> table{"  2  1  3  4", "  8  7  6  5"};
    DeckRun tracked(deck_text(0, "GCAT", "ATGC", levels, table)), plain(deck_text(1, "GCAT", "ATGC", levels, table));
    EXPECT_EQ(tracked.result.status, 1);
    EXPECT_NE(tracked.result.err.find("first residue must stand at level 1"), std::string::npos) << tracked.result.err;
    EXPECT_EQ(plain.result.status, 0) << plain.result.err;
}

}  // namespace
