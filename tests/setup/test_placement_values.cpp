// Where the level loop puts each base, checked on the program's own build: a run with every helix
// parameter and base shift 0 gives each base as its templates, z-turn and base turns leave it;
// in a second run with unequal shifts, nonzero turns and base shifts, every atom must stand
// where the rigid motions of its level and of the frames below it (composed here in double
// precision) carry that first build.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "deck.h"
#include "support/rigid_motion.h"

namespace {

using namespace nbtest;
using settest::Built;
using settest::f72;
using settest::ints;

constexpr double tolerance = 1.0e-3;  // Angstrom

// The helix parameters of a level, its axis mode and an optional axis change.
struct Helix {
    double rise = 0, twist = 0, shift_a = 0, shift_b = 0, rot_x = 0, rot_y = 0;
    int mode = 0;
    bool change = false;
    std::array<double, 6> delta{};  // rise, twist, shift_a, shift_b, rot_x, rot_y
    int reference = 0;

    Helix with(double cumulative_twist, double cumulative_rise) const {
        Helix h = *this;
        h.twist = cumulative_twist;
        h.rise = cumulative_rise;
        return h;
    }
    Helix plus_delta() const {
        Helix h = *this;
        h.rise += delta[0], h.twist += delta[1], h.shift_a += delta[2], h.shift_b += delta[3];
        h.rot_x += delta[4], h.rot_y += delta[5];
        return h;
    }
};

// Base turns and shifts of one strand at a level, in the record's order.
struct BaseParams {
    double rot_y = 0, rot_z = 0, rot_x = 0, shift_y = 0, shift_z = 0, shift_x = 0;
};

// Distinct base parameters per strand and level, so that no swap of strands or fields cancels.
BaseParams base_params(int strand, int level) {
    const double s = strand == 1 ? 1.0 : -1.0;
    return {s * (3.0 + level), 2.0 - 0.5 * level, s * (4.0 - level), 0.25 + 0.05 * level * s,
            -0.15 * s + 0.02 * level, 0.4 * s - 0.03 * level};
}

struct Deck {
    std::string first, second;  // the two strands, paired automatically
    int axis_option = 0;
    std::vector<Helix> levels;  // from level 1
};

// The deck; `zero` gives every helix parameter and base shift 0 and keeps the base turns.
std::vector<std::string> deck_lines(const Deck& d, bool zero) {
    auto deck = settest::head(2, zero ? 1 : d.axis_option, 0, 2);
    deck.push_back(d.first);
    deck.push_back(d.second);
    deck.push_back(ints(4, {static_cast<int>(d.levels.size()), 1, 0}));
    for (std::size_t i = 0; i < d.levels.size(); ++i) {
        const Helix& h = d.levels[i];
        const bool change = h.change && !zero;
        deck.push_back("level " + std::to_string(i + 1));
        if (zero) deck.push_back(f72({0, 0, 0, 0, 0, 0}) + ints(2, {1, 0}));
        else deck.push_back(f72({h.rise, h.twist, h.shift_a, h.shift_b, h.rot_x, h.rot_y}) + ints(2, {h.mode, change}));
        for (int strand = 1; strand <= 2; ++strand) {
            const BaseParams b = base_params(strand, static_cast<int>(i) + 1);
            if (zero) deck.push_back(f72({b.rot_y, b.rot_z, b.rot_x, 0, 0, 0}));
            else deck.push_back(f72({b.rot_y, b.rot_z, b.rot_x, b.shift_y, b.shift_z, b.shift_x}));
        }
        if (change) {
            deck.push_back("axis change");
            deck.push_back(f72({h.delta[0], h.delta[1], h.delta[2], h.delta[3], h.delta[4], h.delta[5]}) +
                           ints(4, {h.reference}));
        }
    }
    return deck;
}

// The motion of a base on an own axis, base shifts included.
Motion own_axis(const Helix& h, const BaseParams& b) {
    return seq({rotz(h.twist), tranxy(b.shift_x, b.shift_y, h.twist), tranxy(h.shift_a, h.shift_b, h.twist),
                rotz(-h.twist), roty(h.rot_y), rotx(h.rot_x), rotz(h.twist), transz(b.shift_z), transz(h.rise)});
}

// The motion of a base on a continuous axis with the cumulative twist and rise.
Motion continuous_axis(const Helix& h, const BaseParams& b, double cumulative_twist, double cumulative_rise) {
    return seq({roty(h.rot_y), rotx(h.rot_x), rotz(cumulative_twist), tranxy(b.shift_x, b.shift_y, cumulative_twist),
                tranxy(h.shift_a, h.shift_b, cumulative_twist), transz(b.shift_z), transz(cumulative_rise)});
}

// Both builds of a deck, and the largest distance of a base of the placed build from its first
// build carried by a motion.
struct Builds {
    TempFolder zero_folder, placed_folder;
    std::unique_ptr<Built> zero, placed;
    explicit Builds(const Deck& d)
        : zero(std::make_unique<Built>(zero_folder, deck_lines(d, true))),
          placed(std::make_unique<Built>(placed_folder, deck_lines(d, false))) {}

    double deviation(int level, int column, const Motion& m) const {
        const int p = placed->t->strands.strand_sequence_position[level][column];
        const auto& res = placed->t->residues;
        const nb::AtomTable& a = zero->t->atoms;
        const nb::AtomTable& b = placed->t->atoms;
        double worst = 0;
        for (int i = res.residue_first_atom[p]; i <= res.residue_last_atom[p]; ++i) {
            const P3 q = carry(m, {a.atom_x[i], a.atom_y[i], a.atom_z[i]});
            const double dx = b.atom_x[i] - q[0], dy = b.atom_y[i] - q[1], dz = b.atom_z[i] - q[2];
            worst = std::max(worst, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        return worst;
    }
};

const std::vector<Helix> varied = {
    {3.30, 34.0, 0.40, -0.30, 4.0, -6.0}, {3.10, 30.0, -0.60, 0.20, -3.0, 5.0},
    {3.60, 40.0, 0.10, 0.50, 7.0, 2.0},   {3.20, 33.0, 0.30, -0.10, -2.0, -4.0},
    {3.45, 37.0, -0.20, 0.35, 1.5, 3.0},  {3.35, 31.0, 0.25, 0.45, -1.0, 2.5},
};

// Own axes: each base on the chain of the outgoing frames of the levels below it.
TEST(Placement, OwnAxesWithUnequalShiftsAndTurns) {
    Deck d{"GCATG", "CATGC", 0, {}};
    for (int L = 0; L < 5; ++L) d.levels.push_back(varied[static_cast<std::size_t>(L)]);
    Builds b(d);
    Motion chain;
    for (int L = 1; L <= 5; ++L) {
        const Helix& h = d.levels[static_cast<std::size_t>(L - 1)];
        for (int c = 1; c <= 2; ++c)
            EXPECT_LT(b.deviation(L, c, after(chain, own_axis(h, base_params(c, L)))), tolerance) << L << " " << c;
        chain = after(chain, frame_motion(h));
    }
}

// One continuous axis without frames (axis option 1): both bases of a level take the same
// cumulative twist and rise.
TEST(Placement, ContinuousAxisWithUnequalShiftsAndTurns) {
    Deck d{"GCATG", "CATGC", 1, {}};
    for (int L = 0; L < 5; ++L) d.levels.push_back(varied[static_cast<std::size_t>(L)]);
    Builds b(d);
    double twist = 0, rise = 0;
    for (int L = 1; L <= 5; ++L) {
        const Helix& h = d.levels[static_cast<std::size_t>(L - 1)];
        twist += h.twist, rise += h.rise;
        for (int c = 1; c <= 2; ++c)
            EXPECT_LT(b.deviation(L, c, continuous_axis(h, base_params(c, L), twist, rise)), tolerance) << L << " " << c;
    }
}

// Two own-axis levels, a continuous run of three with an axis change at its second level (level
// 4, after a level without one), then an own-axis level. The change level itself still stands on
// the frame the run started from; the levels after it stand on the new axis.
TEST(Placement, AxisChangeInsideAContinuousRun) {
    Deck d{"GCATGA", "TCATGC", 2, {}};
    for (int L = 0; L < 6; ++L) d.levels.push_back(varied[static_cast<std::size_t>(L)]);
    for (int L : {3, 4, 5}) d.levels[static_cast<std::size_t>(L - 1)].mode = 1;
    Helix& h4 = d.levels[3];
    h4.change = true;
    h4.delta = {0.4, 6.0, 0.2, -0.35, -2.0, 3.0};
    Builds b(d);
    const auto& h = d.levels;
    const auto bp = [](int c, int L) { return base_params(c, L); };

    const Motion w1 = frame_motion(h[0]);
    const Motion w2 = after(w1, frame_motion(h[1]));
    const double t3 = h[2].twist, r3 = h[2].rise, t4 = t3 + h[3].twist, r4 = r3 + h[3].rise;
    const Motion changed = after(w2, frame_motion(h[3].with(t4, r4).plus_delta()));
    const double t5 = h[4].twist, r5 = h[4].rise;
    const Motion w5 = after(changed, frame_motion(h[4].with(t5, r5)));
    for (int c = 1; c <= 2; ++c) {
        SCOPED_TRACE(c);
        EXPECT_LT(b.deviation(1, c, own_axis(h[0], bp(c, 1))), tolerance);
        EXPECT_LT(b.deviation(2, c, after(w1, own_axis(h[1], bp(c, 2)))), tolerance);
        EXPECT_LT(b.deviation(3, c, after(w2, continuous_axis(h[2], bp(c, 3), t3, r3))), tolerance);
        EXPECT_LT(b.deviation(4, c, after(w2, continuous_axis(h[3], bp(c, 4), t4, r4))), tolerance);
        EXPECT_LT(b.deviation(5, c, after(changed, continuous_axis(h[4], bp(c, 5), t5, r5))), tolerance);
        EXPECT_LT(b.deviation(6, c, after(w5, own_axis(h[5], bp(c, 6)))), tolerance);
    }
    // The values stored for level 4 are the cumulative ones it was built with.
    EXPECT_NEAR(b.placed->s->levels.saved_twist[4], t4, 1e-4);
    EXPECT_NEAR(b.placed->s->levels.saved_rise[4], r4, 1e-4);
}

// A continuous run from level 1 with an axis change at level 3 that starts from level 2's frame
// and values.
TEST(Placement, AxisChangeFromAnEarlierLevelInsideAContinuousRun) {
    Deck d{"GCATG", "CATGC", 2, {}};
    for (int L = 0; L < 5; ++L) d.levels.push_back(varied[static_cast<std::size_t>(L)]);
    for (Helix& l : d.levels) l.mode = 1;
    d.levels[2].change = true;
    d.levels[2].delta = {-0.3, 4.0, 0.15, 0.3, 2.5, -1.5};
    d.levels[2].reference = 2;
    Builds b(d);
    const auto& h = d.levels;
    const double t2 = h[0].twist + h[1].twist, r2 = h[0].rise + h[1].rise;
    const double t3 = t2 + h[2].twist, r3 = r2 + h[2].rise;
    // The new axis: level 2's frame (the reference points) moved by level 2's cumulative values
    // larger by level 3's deltas.
    Helix from_2 = h[1].with(t2, r2);
    from_2.delta = h[2].delta;
    const Motion changed = frame_motion(from_2.plus_delta());
    for (int c = 1; c <= 2; ++c) {
        SCOPED_TRACE(c);
        EXPECT_LT(b.deviation(3, c, continuous_axis(h[2], base_params(c, 3), t3, r3)), tolerance);
        EXPECT_LT(b.deviation(4, c, after(changed, continuous_axis(h[3], base_params(c, 4), h[3].twist, h[3].rise))),
                  tolerance);
        EXPECT_LT(b.deviation(5, c,
                              after(changed, continuous_axis(h[4], base_params(c, 5), h[3].twist + h[4].twist,
                                                                     h[3].rise + h[4].rise))),
                  tolerance);
    }
}

}  // namespace
