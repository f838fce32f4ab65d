// The conformer scan on a hand-placed residue and a few atoms put where the label's conformers
// are: the torsion grid and its wrap, VDWRAD and its kept radii, the far-residue skip, the
// hydrophobic contact fit and the modified fit. Every scan runs with the literal and with the
// indexed clash tests, which must leave the same listing, extra atoms and model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "label_fixture.h"
#include "labels/conformer_scan.h"

namespace {

using namespace labtest;

// The test label without modified atoms, on the methyl carbon, C5 and C4.
std::string bare_library(const char* methyl) {
    std::vector<std::string> l = {header(13, "NOX", 0, methyl, " C5 ", " C4 ")};
    for (const auto& a : label_atoms()) l.push_back(a);
    return nbtest::text(l);
}

// The labelled residue; its methyl carbon, anchor 1, may take another name.
void bare_residue(LabelRun& r, const char* methyl = " C7 ") {
    r.folder.write("bare.lib", bare_library(methyl));
    r.add(" C4 ", 1, {0.0, 0.0, 0.0}, "THY ");
    r.add(" C5 ", 1, {1.4, 0.0, 0.0}, "THY ");
    r.add(methyl, 1, {2.15, -1.3, 0.0}, "THY ");
}

// Torsion columns 11-31 of a scan line.
std::vector<double> torsions_of(const std::string& line) {
    return {std::stod(line.substr(10, 7)), std::stod(line.substr(17, 7)), std::stod(line.substr(24, 7))};
}

// The accepted conformer of the bare label at the given torsions, with no other atom near.
Outcome clean_conformer(double t1, double t2, double t3) {
    return both_scans([&](LabelRun& r) {
        bare_residue(r);
        r.labels(1);
        r.deck({record("bare.lib", 1, 1, 0.5, 1, 1, 1, t1, t2, t3)});
        r.structure();
    });
}

TEST(Vdwrad, RadiiByLetterKeptRadiiAndTheScaleWriteBack) {
    nb::labels::VdwRadii kept;
    float scale = 1.0f;
    EXPECT_FLOAT_EQ(nb::labels::VDWRAD(kept, '5', 'Q', scale), 0.0f);  // nothing to keep yet
    struct Case {
        char first, second;
        float expected;
    };
    const std::vector<Case> cases = {
        {'C', 'N', 1.7f + 1.625f}, {'H', 'O', 1.0f + 1.49f}, {'S', 'P', 1.782f + 1.871f},
        {'B', 'C', 1.978f + 1.7f}, {'5', 'C', 1.978f + 1.7f},  // "H5'1" keeps the last first radius
        {'N', '\0', 1.625f + 1.7f}, {'1', '2', 1.625f + 1.7f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(nb::labels::VDWRAD(kept, c.first, c.second, scale), c.expected);
    for (float s : {0.0f, -1.0f, 0.00009f}) {
        scale = s;
        EXPECT_FLOAT_EQ(nb::labels::VDWRAD(kept, 'C', 'C', scale), 3.4f * 0.75f);
        EXPECT_FLOAT_EQ(scale, 0.75f);
    }
    scale = 0.0001f;
    nb::labels::VDWRAD(kept, 'C', 'C', scale);
    EXPECT_FLOAT_EQ(scale, 0.0001f);
}

TEST(ConformerScan, TheGridRunsTorsionOneOutermostAndLowersValuesAbove180Once) {
    const Outcome o = both_scans([](LabelRun& r) {
        bare_residue(r);
        r.labels(1);
        r.deck({record("bare.lib", 1, 1, 0.5, 12, 1, 1, 0.0, 60.0, 180.0)});
        r.structure();
    });
    const std::vector<std::string> lines = scan_lines(o.listing);
    ASSERT_EQ(lines.size(), 12u);
    const double expected[12] = {0, 30, 60, 90, 120, 150, 180, -150, -120, -90, -60, -30};
    for (int k = 0; k < 12; ++k) {
        char head[16];
        std::snprintf(head, sizeof head, "%5d%5d", 1, k + 1);
        EXPECT_EQ(lines[static_cast<std::size_t>(k)].substr(0, 10), head);
        EXPECT_EQ(lines[static_cast<std::size_t>(k)].substr(31), " conformer fit");
        EXPECT_EQ(torsions_of(lines[static_cast<std::size_t>(k)]), (std::vector<double>{expected[k], 60.0, 180.0}));
    }
    // Each conformer is built on its torsions; H12 and H13 follow torsion 2 at -120 and +120.
    const P3 c5{1.4, 0.0, 0.0}, c7{2.15, -1.3, 0.0}, c4{0, 0, 0};
    for (int k = 1; k <= 12; ++k) {
        const P3 c1 = conformer_atom(o, k, " C1 "), c2 = conformer_atom(o, k, " C2 ");
        EXPECT_NEAR(angle_diff(torsion(c4, c5, c7, c1), expected[k - 1]), 0.0, 0.01);
        EXPECT_NEAR(angle_diff(torsion(c5, c7, c1, c2), 60.0), 0.0, 0.01);
        EXPECT_NEAR(angle_diff(torsion(c5, c7, c1, conformer_atom(o, k, " H12")), -60.0), 0.0, 0.01);
        EXPECT_NEAR(angle_diff(torsion(c5, c7, c1, conformer_atom(o, k, " H13")), 180.0), 0.0, 0.01);
    }
}

TEST(ConformerScan, StartValuesAboveOneEightyPointOhOneAreLoweredOnceOnly) {
    struct Case {
        double start, listed;
    };
    for (const Case& c : std::vector<Case>{{180.0, 180.0}, {180.01, 180.0}, {181.0, -179.0}, {540.0, 180.0}, {-200.0, -200.0}}) {
        SCOPED_TRACE(c.start);
        const Outcome o = clean_conformer(c.start, c.start, c.start);
        const std::vector<std::string> lines = scan_lines(o.listing);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(torsions_of(lines[0]), (std::vector<double>{c.listed, c.listed, c.listed}));
    }
}

// A point `d` beyond O1 on the line N1-O1 of the conformer.
P3 beyond_o1(const Outcome& o, double d) {
    const P3 n1 = conformer_atom(o, 1, " N1 "), o1 = conformer_atom(o, 1, " O1 ");
    const P3 u = unit(sub(o1, n1));
    return {o1[0] + d * u[0], o1[1] + d * u[1], o1[2] + d * u[2]};
}

TEST(ConformerScan, ContactsDependOnTheRowsTestedBeforeThem) {
    const Outcome base = clean_conformer(180, 180, 180);
    // At scale 0.5, O1 and a hydrogen touch below 1.245 A, O1 and a carbon below 1.595 A; the
    // atom 1.4 A beyond O1 is named "H5'1", so its radius is that of the row tested before it.
    struct Case {
        const char* what;
        const char* before;    // name of the row before it, residue 2, 5 A beyond O1
        int before_residue;
        const char* name;
        int residue;
        double beyond;
        bool clash;
    };
    const std::vector<Case> cases = {
        {"carbon radius carried", " C5'", 2, "H5'1", 2, 1.4, true},
        {"hydrogen radius carried", " H5'", 2, "H5'1", 2, 1.4, false},
        // A row more than 20 A from a label atom skips the rest of its residue.
        {"far row hides its residue", " C2 ", 2, " O2 ", 2, 1.4, false},
        {"far row of another residue", " C2 ", 3, " O2 ", 2, 1.4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool far = std::string(c.before) == " C2 ";
        const Outcome o = both_scans([&](LabelRun& r) {
            bare_residue(r);
            r.add(c.before, c.before_residue, beyond_o1(base, far ? 40.0 : 5.0));
            r.add(c.name, c.residue, beyond_o1(base, c.beyond));
            r.labels(1);
            r.deck({record("bare.lib", 1, 1, 0.5, 1, 1, 1, 180, 180, 180)});
            r.structure();
        });
        const std::vector<std::string> lines = scan_lines(o.listing);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].substr(31), c.clash ? " clash" : " conformer fit");
        EXPECT_EQ(o.extra.size(), c.clash ? 0u : 13u);
    }
}

// Residue 2 has one row touching the conformer's O1 and twelve rows 60 A out: its centre lies
// far from the label, its rows spread as wide. The touching row, tested before the far ones,
// makes the conformer clash; tested after them it is hidden by the far-residue skip.
TEST(ConformerScan, AResidueSpreadFarFromItsCentreIsTestedRowByRow) {
    const Outcome base = clean_conformer(180, 180, 180);
    for (bool touching_first : {true, false}) {
        SCOPED_TRACE(touching_first ? "touching row first" : "touching row last");
        const Outcome o = both_scans([&](LabelRun& r) {
            bare_residue(r);
            if (touching_first) r.add(" C2 ", 2, beyond_o1(base, 0.8));
            for (int k = 0; k < 12; ++k) r.add(" C3 ", 2, beyond_o1(base, 60.0 + 0.5 * k));
            if (!touching_first) r.add(" C2 ", 2, beyond_o1(base, 0.8));
            r.labels(1);
            r.deck({record("bare.lib", 1, 1, 0.5, 1, 1, 1, 180, 180, 180)});
            r.structure();
        });
        const std::vector<std::string> lines = scan_lines(o.listing);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].substr(31), touching_first ? " clash" : " conformer fit");
        EXPECT_EQ(o.extra.size(), touching_first ? 0u : 13u);
    }
}

TEST(ConformerScan, HydrophobicContactFitTakesMethylCarbonsBetweenThreeAndSevenAngstrom) {
    const Outcome base = clean_conformer(180, 180, 180);
    const P3 c3 = conformer_atom(base, 1, " C3 "), c4 = conformer_atom(base, 1, " C4 "), n1 = conformer_atom(base, 1, " N1 ");
    P3 centre{};
    for (int q = 0; q < 3; ++q) centre[q] = ((c4[q] + c3[q]) / 2 + n1[q]) / 2;
    const P3 normal = unit(cross(sub(c4, c3), sub(n1, c4)));
    struct Case {
        std::vector<double> methyls;  // distances from the centre, on the normal of C3-C4-N1
        int mode;
        int fit_lines;
    };
    const std::vector<Case> cases = {
        {{4.0, -6.0}, 2, 2}, {{3.0}, 2, 1}, {{7.0}, 2, 1}, {{2.998}, 2, 0}, {{7.002}, 2, 0}, {{4.0}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.methyls[0]);
        // The labelled residue's own methyl, " C7 ", would count as well: it is named " CM " here.
        const Outcome o = both_scans([&](LabelRun& r) {
            bare_residue(r, " CM ");
            r.add(" O2 ", 2, beyond_o1(base, 1.4));  // a contact, not a severe one
            for (double d : c.methyls)
                r.add(" C7 ", 3, {centre[0] + d * normal[0], centre[1] + d * normal[1], centre[2] + d * normal[2]}, "THY ");
            r.labels(1);
            r.deck({record("bare.lib", 1, c.mode, 0.5, 1, 1, 1, 180, 180, 180)});
            r.structure();
        });
        const std::vector<std::string> lines = scan_lines(o.listing);
        int fits = 0;
        for (const auto& l : lines)
            if (l.substr(31, 24) == " hydrophobic contact fit") {
                ++fits;
                const double d = std::stod(l.substr(55, 4));
                EXPECT_TRUE(std::fabs(d - std::fabs(c.methyls[0])) < 0.06 || std::fabs(d - std::fabs(c.methyls.back())) < 0.06);
            }
        EXPECT_EQ(fits, c.fit_lines);
        EXPECT_EQ(lines.back().substr(31, 24), c.fit_lines > 0 ? " hydrophobic contact fit" : " clash");
        EXPECT_EQ(o.extra.size(), c.fit_lines > 0 ? 13u : 0u);
    }
}

TEST(ConformerScan, AModeTwoLabelWithoutC3GoesOnWithoutTheHydrophobicFit) {
    const Outcome base = clean_conformer(180, 180, 180);
    const Outcome o = both_scans([&](LabelRun& r) {
        bare_residue(r, " CM ");
        std::vector<std::string> lib = {header(13, "NOX", 0, " CM ", " C5 ", " C4 ")};
        for (const auto& a : label_atoms()) lib.push_back(a);
        lib[3].replace(3, 4, " C3X");
        r.folder.write("noc3.lib", nbtest::text(lib));
        r.add(" O2 ", 2, beyond_o1(base, 1.4));
        r.add(" C7 ", 3, beyond_o1(base, 4.0), "THY ");
        r.labels(1);
        r.deck({record("noc3.lib", 1, 2, 0.5, 1, 1, 1, 180, 180, 180)});
        r.structure();
    });
    const std::vector<std::string> lines = scan_lines(o.listing);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(31), " clash");
}

// Torsion 2 of the only grid point is 60; its negative step count asks for the modified fit,
// whose 125 trials turn torsion 2 by -6, -3, 0, 3, 6 degrees, 25 times each. Which of those five
// geometries are clean is found here from five scans of one grid point each.
TEST(ConformerScan, ModifiedFitAveragesTheCleanTrialsOfTheNegativeTorsion) {
    const Outcome at57 = clean_conformer(180, 57, 180), at60 = clean_conformer(180, 60, 180),
                  at63 = clean_conformer(180, 63, 180);
    const P3 o57 = conformer_atom(at57, 1, " O1 "), o60 = conformer_atom(at60, 1, " O1 "), o63 = conformer_atom(at63, 1, " O1 ");
    const P3 along = unit(sub(o63, o57));
    const P3 blocker{o60[0] + 1.45 * along[0], o60[1] + 1.45 * along[1], o60[2] + 1.45 * along[2]};
    auto blocked = [&](LabelRun& r, const std::string& rec) {
        bare_residue(r);
        r.add(" O2 ", 2, blocker);
        r.labels(1);
        r.deck({rec});
        r.structure();
    };
    std::vector<P3> clean_n1;
    for (double t2 : {54.0, 57.0, 60.0, 63.0, 66.0}) {
        const Outcome one = both_scans([&](LabelRun& r) { blocked(r, record("bare.lib", 1, 1, 0.5, 1, 1, 1, 180, t2, 180)); });
        if (!one.extra.empty()) clean_n1.push_back(conformer_atom(one, 1, " N1 "));
    }
    ASSERT_GT(clean_n1.size(), 0u);
    ASSERT_LT(clean_n1.size(), 5u);

    std::unique_ptr<LabelRun> kept;
    const Outcome o = both_scans([&](LabelRun& r) { blocked(r, record("bare.lib", 1, 1, 0.5, 1, -12, 1, 180, 60, 180)); }, &kept);
    const std::vector<std::string> lines = scan_lines(o.listing);
    ASSERT_EQ(lines.size(), 12u);
    const int count = static_cast<int>(25 * clean_n1.size());
    char expected[96];
    std::snprintf(expected, sizeof expected, "%5d%5d%7.1f%7.1f%7.1f modified fit%4d conformers", 1, 1, 180.0, 60.0, 180.0,
                  count);
    EXPECT_EQ(lines[0], expected);
    EXPECT_EQ(kept->s->conformers.conformer_fit_weight[nb::labels::ConformerResult::at(1, 1)], -count);
    P3 mean{0, 0, 0};
    for (const P3& p : clean_n1)
        for (int q = 0; q < 3; ++q) mean[q] += p[q] / static_cast<double>(clean_n1.size());
    EXPECT_NEAR(dist(conformer_atom(o, 1, " N1 "), mean), 0.0, 1e-4);
    EXPECT_NEAR(dist(P3{kept->s->conformers.nitroxide_n_xyz[nb::labels::ConformerResult::at(1, 1)][0],
                        kept->s->conformers.nitroxide_n_xyz[nb::labels::ConformerResult::at(1, 1)][1],
                        kept->s->conformers.nitroxide_n_xyz[nb::labels::ConformerResult::at(1, 1)][2]},
                     mean),
                0.0, 1e-4);
    // The following grid points start from their own grid values again.
    EXPECT_EQ(torsions_of(lines[1]), (std::vector<double>{180.0, 90.0, 180.0}));
}

TEST(ConformerScan, RadiiKeptFromAnEarlierGridPointDecideContactsOnEveryThreadCount) {
    // Every row of the model has a letter outside VDWRAD's table but the " P  " of residue 2,
    // which is tested only while the row before it is within 20 A of the whole label. The row
    // "Q9  " then touches O1 of grid point 100 or not by the radius the last " P  " test left,
    // many grid points before.
    const int points = 200, probe = 100;
    auto residue = [](LabelRun& r) {
        std::vector<std::string> l = {header(13, "NOX", 0, "Q7  ", "Q5  ", "Q4  ")};
        for (const auto& a : label_atoms()) l.push_back(a);
        r.folder.write("q.lib", nbtest::text(l));
        r.add("Q4  ", 1, {0.0, 0.0, 0.0}, "THY ");
        r.add("Q5  ", 1, {1.4, 0.0, 0.0}, "THY ");
        r.add("Q7  ", 1, {2.15, -1.3, 0.0}, "THY ");
    };
    const std::string rec = record("q.lib", 1, 1, 0.5, points, 1, 1, 0, 60, 180);
    const Outcome free = both_scans([&](LabelRun& r) {
        residue(r);
        r.labels(1);
        r.deck({rec});
        r.structure();
    });
    ASSERT_EQ(free.extra.size(), static_cast<std::size_t>(13 * points));
    static const char* const names[13] = {" C1 ", " C2 ", " C3 ", " C4 ", " N1 ", " O1 ", " C5 ",
                                          " C6 ", " H1 ", " H2 ", " H3 ", " H12", " H13"};
    auto farthest = [&](const P3& p, int k) {
        double d = 0;
        for (const char* n : names) d = std::max(d, dist(p, conformer_atom(free, k, n)));
        return d;
    };
    // The gate row on the far side of the anchor from grid point 100's label, at the distance
    // where it is beyond 20 A of some label atom from grid point 45 on.
    const P3 anchor{2.15, -1.3, 0.0};
    const P3 away = unit(sub(anchor, conformer_atom(free, probe, " N1 ")));
    double lo = 0, hi = 40;
    for (int k = 0; k < 60; ++k) {
        const double mid = (lo + hi) / 2;
        const P3 g{anchor[0] + mid * away[0], anchor[1] + mid * away[1], anchor[2] + mid * away[2]};
        (farthest(g, 45) > 20.0 ? hi : lo) = mid;
    }
    const double at = hi + 0.01;
    const P3 gate{anchor[0] + at * away[0], anchor[1] + at * away[1], anchor[2] + at * away[2]};
    ASSERT_LT(farthest(gate, 20), 20.0);
    for (int k : {45, 64, 65, probe, 128}) ASSERT_GT(farthest(gate, k), 20.0) << k;
    const P3 o1 = conformer_atom(free, probe, " O1 "), n1 = conformer_atom(free, probe, " N1 ");
    const P3 u = unit(sub(o1, n1));
    // Contact below (r + 1.49) / 2: 1.68 A after a " P  " test, 0.745 A before any.
    const P3 touch{o1[0] + 1.2 * u[0], o1[1] + 1.2 * u[1], o1[2] + 1.2 * u[2]};

    auto scan = [&](bool with_p) {
        const Outcome o = both_scans([&](LabelRun& r) {
            residue(r);
            r.add("Q9  ", 3, touch);
            r.add("Q2  ", 2, gate);
            if (with_p) r.add(" P  ", 2, {gate[0] + 0.5, gate[1], gate[2]});
            r.labels(1);
            r.deck({rec});
            r.structure();
        });
        const std::vector<std::string> lines = scan_lines(o.listing);
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(points));
        return lines.size() >= probe ? lines[probe - 1].substr(31) : std::string();
    };
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        Workers w(threads);
        EXPECT_EQ(scan(true), " clash");
        EXPECT_EQ(scan(false), " conformer fit");
    }
}

TEST(ConformerScan, AStepCountOfZeroGivesNoGridPoint) {
    const Outcome o = both_scans([](LabelRun& r) {
        bare_residue(r);
        r.labels(1);
        r.deck({record("bare.lib", 1, 1, 0.5, 3, 0, 3)});
        r.structure();
    });
    EXPECT_TRUE(scan_lines(o.listing).empty());
    EXPECT_TRUE(o.extra.empty());
}

}  // namespace
