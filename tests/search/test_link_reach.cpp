// The reach trials proposed by the link-search index against every reach trial of the literal
// scan: on the bases of the search example's duplex, placed by the set-up stage, with a coarse
// generated library, the trials that pass and those that record a closure score are the same, in
// the same order, with the same scores.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <tuple>
#include <utility>
#include <vector>

#include "search/walk.h"
#include "search/link_reach.h"
#include "search/search_state.h"
#include "setup/run_control.h"
#include "setup/stages.h"
#include "support/run_folder.h"
#include "toolkit/geometry.h"
#include "toolkit/templates.h"

namespace {

namespace fs = std::filesystem;
using namespace nb;
using namespace nb::search;
using Pairs = std::vector<std::pair<int, int>>;
// The trials whose BCKTST came inside both windows: entry, position, passed, recorded score.
using Scored = std::vector<std::tuple<int, int, bool, float>>;

// The duplex of the search example, set up in-process and moved by `shift`; a library with v2 in
// steps of 30 and eps to gamma in steps of 45 (32768 entries) and chi, v1 in steps of 30; the
// C1' rows of all 24 bases placed as the search places them.
struct Duplex {
    nbtest::TempFolder dir;
    std::unique_ptr<Tables> tp = std::make_unique<Tables>();
    std::unique_ptr<setup::SetupState> up = std::make_unique<setup::SetupState>();
    std::unique_ptr<SearchState> sp = std::make_unique<SearchState>();
    Tables& t = *tp;
    SearchState& s = *sp;
    RunFiles f;
    int fixed = 0;

    explicit Duplex(Vec3 shift = {0, 0, 0}) {
        fs::copy_file(fs::path(NB_SOURCE_DIR) / "examples" / "search" / "data.in", dir.path() / "data.in");
        f.folder = dir.path();
        setup::start_run(t, f);
        setup::begin_case(t, *up);
        setup::read_molecule_description(t, *up, f);
        t.cases.data_set_index = 1;
        setup::build_data_set(t, *up, f);
        setup::place_setup_labels(t, *up, f);
        for (int i = 1; i <= t.atoms.atom_count; ++i) {
            t.atoms.atom_x[i] += shift[0];
            t.atoms.atom_y[i] += shift[1];
            t.atoms.atom_z[i] += shift[2];
        }

        LibraryGridSpec spec;
        spec.torsion_step = {0, 0, 0, 0, 0, 0, 0, 30, 45, 45, 45, 45, 45};
        spec.torsion_offset = {0, 0, 0, 0, 0, 0, 0, 0, 10, 20, 0, 5, 30};
        write_library(spec, dir.path(), "tstlib");
        s.grid.torsion_step[5] = 30;
        s.grid.torsion_step[6] = 30;
        std::ostringstream console;
        load_library(s.grid, s.library, dir.path(), "tstlib", console);
        build_link_reach_index(s.reach_index, s.library);

        fixed = t.cases.fixed_atom_count = t.atoms.atom_count;
        ZMatrix& z = t.zmat;
        BBDATA(z);
        z.zmat_torsion[4] = 180.0f;
        for (int b = 1; b <= t.residues.residue_count; ++b) {
            place_c1_row(t, s, b);
            GTGLYN(z, s.presets);
        }
    }

    // The link search from b-1 to b at v2 index v over the sugar grid points `points`; the
    // backbone tolerances of the deck (0.10, 10.0) after `widenings` calls of ADJEBB.
    void prepare(int b, int v, const std::vector<int>& points, int widenings, float limit_factor = 1.0f) {
        GTBSAT(t.zmat, t, s.presets, b);
        GTGLYN(t.zmat, s.presets);
        s.sugars.v2_point_count[v] = static_cast<int>(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) s.sugars.v2_point_list(static_cast<int>(i) + 1, v) = points[i];
        SearchTolerances& tol = s.tolerances;
        tol.sugar_bond_tolerance_start = 0.10f;
        tol.sugar_angle_tolerance_start = 10.0f;
        tol.backbone_bond_tolerance_start = 0.10f;
        tol.backbone_angle_tolerance_start = 10.0f;
        SETERR(tol);
        int ok = 1, stage = 1;
        float clash = 2.0f;
        for (int k = 0; k < widenings; ++k) ADJEBB(tol, ok, stage, clash, 0);
        ASSERT_EQ(ok, 1) << "widened past the last pass";
        tol.backbone_score_limit *= limit_factor;
    }
    float v2_base(int v) const { return static_cast<float>((v - 1) * s.grid.torsion_step[7]) - 180.0f; }

    // One reach trial as the link search makes it: GTLIB7, GTBSAT, MKC1A4, GT56TB, COORD (5, 7)
    // and BCKTST. A trial inside both windows of BCKTST goes to `scored` with its score, one that
    // passes to `passed` as well.
    void reach(int b, int v, int e, int position, Pairs& passed, Scored& scored) {
        ZMatrix& z = t.zmat;
        GTLIB7(z, s.library, e, v2_base(v));
        GTBSAT(z, t, s.presets, b - 1);
        MKC1A4(z, t.atoms, fixed + b - 1);
        GT56TB(z, s.grid, s.sugars.v2_point_list(position, v), s.grid.chi_grid_size, s.grid.v1_grid_size);
        COORD(z, 5, 7);
        int ok = 0;
        s.tolerances.backbone_closure_score = -1.0f;
        BCKTST(z, t.atoms, s.presets, s.tolerances, fixed + b, ok);
        if (ok == 1) passed.emplace_back(e, position);
        if (s.tolerances.backbone_closure_score != -1.0f)
            scored.emplace_back(e, position, ok == 1, s.tolerances.backbone_closure_score);
    }
    // The literal scan: every entry, every position in list order.
    Pairs literal(int b, int v, Scored& scored) {
        Pairs passed;
        scored.clear();
        for (int e = 1; e <= s.library.library_entry_count; ++e)
            for (int i = 1; i <= s.sugars.v2_point_count[v]; ++i) reach(b, v, e, i, passed, scored);
        return passed;
    }
    // The trials the index proposes (checked to be in order, without repeats), run in order.
    Pairs indexed(int b, int v, Scored& scored, std::size_t* proposed = nullptr) {
        std::vector<ReachTrial> trials;
        gather_reach_trials(s.reach_index, t, s, b, v, v2_base(v), trials);
        for (std::size_t k = 1; k < trials.size(); ++k) {
            const ReachTrial &a = trials[k - 1], &c = trials[k];
            EXPECT_TRUE(a.entry < c.entry || (a.entry == c.entry && a.position < c.position)) << "at " << k;
        }
        if (proposed) *proposed = trials.size();
        Pairs passed;
        scored.clear();
        for (const ReachTrial& r : trials) reach(b, v, r.entry, r.position, passed, scored);
        return passed;
    }
};

// Every seventh point of the 12 x 12 sugar grid, starting at `first`.
std::vector<int> grid_points(int first) {
    std::vector<int> p;
    for (int k = first; k <= 144; k += 7) p.push_back(k);
    return p;
}

// Number of ADJEBB calls to the widest tolerances the search runs a pass with (the next call
// gives up): 26 widenings of 7 calls each, the last one lowering the clash distance to 1.5.
constexpr int widest = 26 * 7 + 6;

struct Case {
    int b, v, first_point, widenings;
    float limit_factor = 1.0f;
    // Windows set directly (as a deck's start values may set them) when not 0.
    float bond_tolerance = 0.0f, angle_tolerance = 0.0f;
};

void compare(Duplex& d, const Case& c, long& total) {
    SCOPED_TRACE("b " + std::to_string(c.b) + ", v " + std::to_string(c.v) + ", widenings " +
                 std::to_string(c.widenings) + ", limit x " + std::to_string(c.limit_factor));
    d.prepare(c.b, c.v, grid_points(c.first_point), c.widenings, c.limit_factor);
    if (c.bond_tolerance > 0.0f) {
        d.s.tolerances.backbone_bond_tolerance = c.bond_tolerance;
        d.s.tolerances.backbone_angle_tolerance = c.angle_tolerance;
    }
    std::size_t proposed = 0;
    Scored want_scored, got_scored;
    const Pairs want = d.literal(c.b, c.v, want_scored);
    EXPECT_EQ(d.indexed(c.b, c.v, got_scored, &proposed), want);
    EXPECT_EQ(got_scored, want_scored);
    total += static_cast<long>(want.size());
    // The proposals are a small part of all trials.
    EXPECT_LT(proposed * 20, static_cast<std::size_t>(d.s.library.library_entry_count) * grid_points(c.first_point).size());
}

TEST(LinkReach, TheIndexedTrialsThatPassAreThoseOfTheLiteralScanFromStartToWidestTolerances) {
    Duplex d;
    // Strand 1 (bases 1 to 12) and strand 2 (13 to 24), start, doubled limit, widened and widest.
    const Case cases[] = {
        {2, 3, 1, 0}, {7, 4, 2, 1}, {11, 8, 3, 7}, {14, 2, 4, 40}, {20, 11, 1, 100}, {6, 6, 2, widest},
    };
    long total = 0;
    for (const Case& c : cases) compare(d, c, total);
    EXPECT_GT(total, 1000);
}

TEST(LinkReach, LimitsBelowTheWindowsAndWindowsOpenAtTheEndsKeepEveryScoredTrial) {
    Duplex d;
    // Limits below the windows, so that trials inside both windows fail on their score; a bond
    // window that reaches the C1' itself, and an angle window open at 0 degrees.
    const Case cases[] = {
        {10, 9, 5, 40, 0.2f}, {22, 12, 6, widest, 0.0f}, {4, 1, 3, 1, 1.0f, 1.6f, 40.0f},
        {16, 10, 2, 1, 1.0f, 0.6f, 115.0f},
    };
    long total = 0;
    for (const Case& c : cases) compare(d, c, total);
    EXPECT_GT(total, 100);
}

TEST(LinkReach, FarFromTheOriginTheMarginsStillKeepEveryTrial) {
    Duplex d({700.0f, -450.0f, 900.0f});
    const Case cases[] = {{5, 5, 1, 7}, {17, 9, 3, widest}};
    long total = 0;
    for (const Case& c : cases) compare(d, c, total);
    EXPECT_GT(total, 100);
}

// A trial on the very edge of a window: the tolerances or the limit set to the smallest values
// that its own measurements still pass.
TEST(LinkReach, ATrialOnTheEdgeOfTheBondTheAngleOrTheScoreWindowIsProposed) {
    Duplex d({-350.0f, 260.0f, 480.0f});
    const int b = 9, v = 7;
    d.prepare(b, v, grid_points(1), 0);
    // The literal measurements of every trial.
    struct Measured { int e, i; float dist, angle; };
    std::vector<Measured> all;
    const AtomTable& m = d.t.atoms;
    const int c1 = d.fixed + b;
    for (int e = 1; e <= d.s.library.library_entry_count; ++e)
        for (int i = 1; i <= d.s.sugars.v2_point_count[v]; ++i) {
            Pairs p;
            Scored sc;
            d.reach(b, v, e, i, p, sc);
            const Vec3& x = d.t.zmat.zmat_xyz[7];
            const auto& n = d.s.presets.saved_glycosidic_n;
            all.push_back({e, i, DISTIJ(x[0], m.atom_x[c1], x[1], m.atom_y[c1], x[2], m.atom_z[c1]),
                           ANGLE(x[0], x[1], x[2], m.atom_x[c1], m.atom_y[c1], m.atom_z[c1], n[0], n[1], n[2])});
        }
    // Smallest tolerance that keeps `value` strictly inside the window about `ideal`.
    auto edge = [](float value, float ideal) {
        float tol = std::fabs(value - ideal);
        while (!(value > ideal - tol && value < ideal + tol)) tol = std::nextafter(tol, 1.0e9f);
        return tol;
    };
    enum class Edge { bond, angle, score };
    for (Edge kind : {Edge::bond, Edge::angle, Edge::score}) {
        // The trial farthest from the ideal inside wide windows.
        const Measured* pick = nullptr;
        for (const Measured& t : all) {
            if (std::fabs(t.dist - 1.42f) > 0.9f || std::fabs(t.angle - 108.2f) > 60.0f) continue;
            const float off = kind == Edge::angle ? std::fabs(t.angle - 108.2f) : std::fabs(t.dist - 1.42f);
            const float best = !pick ? -1.0f : kind == Edge::angle ? std::fabs(pick->angle - 108.2f) : std::fabs(pick->dist - 1.42f);
            if (off > best) pick = &t;
        }
        ASSERT_NE(pick, nullptr);
        SearchTolerances& tol = d.s.tolerances;
        tol.backbone_bond_tolerance = kind == Edge::bond ? edge(pick->dist, 1.42f) : 0.95f;
        tol.backbone_angle_tolerance = kind == Edge::angle ? edge(pick->angle, 108.2f) : 95.0f;
        tol.backbone_score_limit = kind == Edge::score
                                       ? 100.0f * std::fabs(1.42f - pick->dist) + std::fabs(108.2f - pick->angle)
                                       : 1000.0f;
        SCOPED_TRACE("edge " + std::to_string(static_cast<int>(kind)));
        Scored want_scored, got_scored;
        const Pairs want = d.literal(b, v, want_scored);
        EXPECT_NE(std::find(want.begin(), want.end(), std::make_pair(pick->e, pick->i)), want.end());
        EXPECT_EQ(d.indexed(b, v, got_scored), want);
        EXPECT_EQ(got_scored, want_scored);
    }
}

// The gap search asks for one sugar grid point of its gap base k at a time, on the rows 1 to 6
// it built itself; its reach trial is the link search's from k to k+1. Per grid point, the
// entries that pass and those that record a score are the literal scan's, in library order.
TEST(LinkReach, TheGapSearchsQueryOfOneGridPointKeepsEveryScoredEntryInLibraryOrder) {
    Duplex d({120.0f, -80.0f, 40.0f});
    const Case cases[] = {{3, 5, 1, 0}, {9, 8, 4, 7}, {15, 2, 2, 40}, {21, 10, 3, widest, 0.0f}};
    long total = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("b " + std::to_string(c.b) + ", v " + std::to_string(c.v));
        const std::vector<int> points = grid_points(c.first_point);
        d.prepare(c.b, c.v, points, c.widenings, c.limit_factor);
        std::size_t proposed_total = 0;
        for (int i = 1; i <= static_cast<int>(points.size()); ++i) {
            Pairs want, got;
            Scored want_scored, got_scored;
            for (int e = 1; e <= d.s.library.library_entry_count; ++e) d.reach(c.b, c.v, e, i, want, want_scored);
            // Rows 1 to 6 as the gap search builds them for the grid point.
            ZMatrix& z = d.t.zmat;
            GTBSAT(z, d.t, d.s.presets, c.b - 1);
            MKC1A4(z, d.t.atoms, d.fixed + c.b - 1);
            GT56TB(z, d.s.grid, points[static_cast<std::size_t>(i - 1)], d.s.grid.chi_grid_size, d.s.grid.v1_grid_size);
            COORD(z, 5, 6);
            const int row = d.fixed + c.b;
            std::vector<ReachTrial> trials;
            gather_gap_reach_entries(d.s.reach_index, z, {d.t.atoms.atom_x[row], d.t.atoms.atom_y[row], d.t.atoms.atom_z[row]},
                                     d.s.presets.saved_glycosidic_n, d.s.tolerances, d.s.library.library_entry_count,
                                     d.v2_base(c.v), trials);
            for (std::size_t k = 1; k < trials.size(); ++k) EXPECT_LT(trials[k - 1].entry, trials[k].entry);
            for (const ReachTrial& r : trials) d.reach(c.b, c.v, r.entry, i, got, got_scored);
            EXPECT_EQ(got, want);
            EXPECT_EQ(got_scored, want_scored);
            total += static_cast<long>(want_scored.size());
            proposed_total += trials.size();
        }
        EXPECT_LT(proposed_total * 20, static_cast<std::size_t>(d.s.library.library_entry_count) * points.size());
    }
    EXPECT_GT(total, 100);
    LinkReachIndex other;
    std::vector<ReachTrial> out;
    EXPECT_THROW(gather_gap_reach_entries(other, d.t.zmat, {0, 0, 0}, {0, 0, 1}, d.s.tolerances,
                                          d.s.library.library_entry_count, 0.0f, out),
                 FatalError);
}

TEST(LinkReach, AnEmptyCellListOrAClosedWindowProposesNothing) {
    Duplex d;
    std::vector<ReachTrial> out = {{1, 1}};
    d.prepare(5, 2, {}, 0);
    gather_reach_trials(d.s.reach_index, d.t, d.s, 5, 2, d.v2_base(2), out);
    EXPECT_TRUE(out.empty());
    for (int closed : {0, 1}) {
        d.prepare(5, 2, grid_points(1), 40);
        (closed == 0 ? d.s.tolerances.backbone_bond_tolerance : d.s.tolerances.backbone_angle_tolerance) = 0.0f;
        gather_reach_trials(d.s.reach_index, d.t, d.s, 5, 2, d.v2_base(2), out);
        EXPECT_TRUE(out.empty());
    }
}

TEST(LinkReach, AnIndexOfAnotherLibraryIsRefused) {
    Duplex d;
    d.prepare(5, 2, grid_points(1), 0);
    LinkReachIndex other;
    std::vector<ReachTrial> out;
    EXPECT_THROW(gather_reach_trials(other, d.t, d.s, 5, 2, d.v2_base(2), out), FatalError);
}

TEST(LinkReach, FrameAtomsOfABase) {
    Duplex d;
    Tables& t = d.t;
    // Base 1 is G (purine), base 2 C (pyrimidine): all present.
    EXPECT_TRUE(base_has_frame_atoms(t, 1));
    EXPECT_TRUE(base_has_frame_atoms(t, 2));
    struct Rename { int base; const char* from; const char* to; bool has; };
    const Rename cases[] = {
        {1, " N7 ", " C7 ", true},   // a 7-deaza purine has C7 for N7
        {1, " C7 ", " X7 ", false},  // neither
        {2, " C6 ", " X6 ", false},  // a pyrimidine without C6
        {3, " N9 ", " X9 ", false},  // base 3 is A
    };
    for (const Rename& c : cases) {
        for (int i = t.residues.residue_first_atom[c.base]; i <= t.residues.residue_last_atom[c.base]; ++i)
            if (t.atoms.atom_name[i] == Name4::from(c.from)) t.atoms.atom_name[i] = Name4::from(c.to);
        EXPECT_EQ(base_has_frame_atoms(t, c.base), c.has) << c.base << " " << c.to;
    }
    t.strands.sequence_codes[4] = 'X';  // a code of neither kind
    EXPECT_FALSE(base_has_frame_atoms(t, 4));
}

}  // namespace
