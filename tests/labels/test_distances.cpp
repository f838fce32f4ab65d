// Nitroxide distances: which pairs are listed, the pair lines and their weight tails, the
// structure's statistics (divisor n) and, over several cases, the case rows, the totals and the
// summary (divisor N - 1) after every structure of the last case.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "label_fixture.h"

namespace {

using namespace labtest;
using nb::labels::ConformerResult;
using nb::labels::ScanMethod;

// Scanned labels set up as the scan leaves them: label L on its residue, with conformers whose
// N1 lies at (x, 0, 0) and O1 at (x, 1, 0).
struct Scanned {
    int residue;
    std::vector<double> x;           // one entry per accepted conformer, numbered 1, 2, ...
    std::vector<int> weights = {};   // 1 when empty
};

void set_labels(LabelRun& r, const std::vector<Scanned>& labels) {
    nb::labels::LabelState& s = *r.s;
    s.scanned_label_count = static_cast<int>(labels.size());
    for (std::size_t k = 0; k < labels.size(); ++k) {
        const int L = static_cast<int>(k) + 1;
        s.scanned_label_residue[static_cast<std::size_t>(L)] = labels[k].residue;
        s.scanned_grid_count[static_cast<std::size_t>(L)] = static_cast<int>(labels[k].x.size());
        s.accepted_conformers[static_cast<std::size_t>(L)].clear();
        for (std::size_t c = 0; c < labels[k].x.size(); ++c) {
            const std::size_t at = ConformerResult::at(L, static_cast<int>(c) + 1);
            const float x = static_cast<float>(labels[k].x[c]);
            s.conformers.nitroxide_n_xyz[at] = {x, 0.0f, 0.0f};
            s.conformers.nitroxide_o_xyz[at] = {x, 1.0f, 0.0f};
            s.conformers.nitroxide_mid_xyz[at] = {x, 0.5f, 0.0f};
            s.conformers.conformer_fit_weight[at] = labels[k].weights.empty() ? 1 : labels[k].weights[c];
            s.accepted_conformers[static_cast<std::size_t>(L)].push_back(static_cast<int>(c) + 1);
        }
    }
}

// The distance report of one structure with these labels, by both loops; they must agree.
std::vector<std::string> report(const std::vector<Scanned>& labels) {
    std::vector<std::string> out[2];
    for (int k = 0; k < 2; ++k) {
        LabelRun r;
        r.s->scan_method = k == 0 ? ScanMethod::Literal : ScanMethod::Indexed;
        set_labels(r, labels);
        nb::labels::report_distances(*r.t, *r.s, r.f);
        out[k] = r.listing();
    }
    EXPECT_EQ(out[0], out[1]);
    return out[0];
}

int pair_lines(const std::vector<std::string>& l) {
    return static_cast<int>(std::count_if(l.begin(), l.end(), [](const std::string& x) { return x.size() > 12 && x.substr(6, 2) == " ("; }));
}

TEST(Distances, PairsOfScannedLabelsOnDifferentResiduesOverTheirAcceptedConformers) {
    struct Case {
        const char* what;
        std::vector<Scanned> labels;
        int pairs;
    };
    const std::vector<Case> cases = {
        {"same residue", {{5, {0}}, {5, {10}}}, 0},
        {"residues 5, 5, 9", {{5, {0}}, {5, {1}}, {9, {10}}}, 2},
        {"2 and 3 conformers", {{5, {0, 1}}, {9, {10, 11, 12}}}, 6},
        {"a label without conformers", {{5, {}}, {9, {10}}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> l = report(c.labels);
        EXPECT_EQ(pair_lines(l), c.pairs);
        if (c.pairs == 0) {
            EXPECT_EQ(l, (std::vector<std::string>{"", "no nitroxide - nitroxide distances"}));
        } else {
            EXPECT_EQ(l[1], "nitroxide - nitroxide distances(A)");
            EXPECT_EQ(l[2], "  nox (base) -   nox (base)     N-N    O-O  mNO-mNO");
        }
    }
    const std::vector<std::string> l = report({{5, {0}}, {5, {1}}, {9, {10}}});
    EXPECT_EQ(l[3], "  1  1 (  5) -   3  1 (  9)    10.0   10.0   10.0");
    EXPECT_EQ(l[4], "  2  1 (  5) -   3  1 (  9)     9.0    9.0    9.0");
}

TEST(Distances, PairLinesInManyChunksComeInPairOrderOnEveryThreadCount) {
    // 200 x 900 pairs in chunks of 8 conformers of the first label, two waves of chunks on four
    // workers; weights on both sides.
    Scanned first{4, {}, {}}, second{16, {}, {}};
    for (int c = 0; c < 200; ++c) {
        first.x.push_back(0.071 * c);
        first.weights.push_back(c % 7 == 3 ? -5 : 1);
    }
    for (int c = 0; c < 900; ++c) {
        second.x.push_back(30.0 - 0.013 * c);
        second.weights.push_back(c % 11 == 5 ? -12 : 1);
    }
    std::vector<std::string> listings[2];
    for (int k = 0; k < 2; ++k) {
        Workers w(k == 0 ? 1 : 4);
        listings[k] = report({first, second});
    }
    EXPECT_EQ(listings[0], listings[1]);
    EXPECT_EQ(pair_lines(listings[1]), 200 * 900);
}

TEST(Distances, StructureStatisticsDivideByTheNumberOfPairs) {
    const std::vector<std::string> l = report({{3, {0}}, {8, {10, 12}}});
    ASSERT_EQ(l.size(), 8u);
    EXPECT_EQ(l[5], "");
    EXPECT_EQ(l[6], "        average distance   =   11.0   11.0   11.0");
    EXPECT_EQ(l[7], "        standard deviation =    1.0    1.0    1.0     (      2)");
}

TEST(Distances, ADeviationBelowZeroInSinglePrecisionIsZero) {
    // Three equal distances of 1.1 A leave sum of squares - sum^2 / n slightly below zero.
    const std::vector<std::string> l = report({{3, {0}}, {8, {1.1, 1.1, 1.1}}});
    ASSERT_EQ(l.size(), 9u);
    EXPECT_EQ(l[8], "        standard deviation =    0.0    0.0    0.0     (      3)");
}

TEST(Distances, WeightsOtherThanOneEndThePairLine) {
    const std::vector<std::string> l = report({{3, {0, 0}, {1, -3}}, {8, {10, 10}, {1, -25}}});
    ASSERT_GE(l.size(), 7u);
    EXPECT_EQ(l[3], "  1  1 (  3) -   2  1 (  8)    10.0   10.0   10.0");
    EXPECT_EQ(l[4], "  1  1 (  3) -   2  2 (  8)    10.0   10.0   10.0      25");
    EXPECT_EQ(l[5], "  1  2 (  3) -   2  1 (  8)    10.0   10.0   10.0   3");
    EXPECT_EQ(l[6], "  1  2 (  3) -   2  2 (  8)    10.0   10.0   10.0   3  25");
}

// A run of several cases: one structure per call, with the case index and names set as the
// driver sets them.
struct CaseRun {
    LabelRun r;
    explicit CaseRun(int cases) {
        r.t->cases.case_count = cases;
        for (int k = 1; k <= cases; ++k)
            r.t->cases.case_name[static_cast<std::size_t>(k)] =
                nb::FixedText<35>::from("case" + std::to_string(k) + "_structure_file_name.pdb");
    }
    std::vector<std::string> structure(int case_index, const std::vector<Scanned>& labels) {
        const std::size_t before = r.listing().size();
        r.t->cases.case_index = case_index;
        set_labels(r, labels);
        nb::labels::report_distances(*r.t, *r.s, r.f);
        const std::vector<std::string> all = r.listing();
        return std::vector<std::string>(all.begin() + static_cast<long>(before), all.end());
    }
};

std::vector<std::string> summary_of(const std::vector<std::string>& l) {
    const auto at = std::find(l.begin(), l.end(), "summary of data");
    if (at == l.end()) return {};
    return std::vector<std::string>(at - 1, l.end());
}

TEST(Distances, SummaryOverCasesDividesByTheTotalLessOne) {
    CaseRun run(2);
    EXPECT_TRUE(summary_of(run.structure(1, {{3, {0}}, {8, {10, 12}}})).empty());
    const std::vector<std::string> s = summary_of(run.structure(2, {{3, {0}}, {3, {10}}}));
    const std::vector<std::string> expected = {
        "",
        "summary of data",
        "        averages              standard dev.        total",
        "    NN     OO     NO        NN     OO     NO     distances     structure",
        "   11.0   11.0   11.0      1.0    1.0    1.0          2     case1_structure_file",
        "    0.0    0.0    0.0      0.0    0.0    0.0          0     case2_structure_file",
        "",
        "   11.0   11.0   11.0      1.4    1.4    1.4          2     overall",
    };
    EXPECT_EQ(s, expected);
}

TEST(Distances, TheSummaryFollowsEveryStructureOfTheLastCaseWithTheTotalsGrown) {
    CaseRun run(3);
    run.structure(1, {{3, {0}}, {8, {10}}});
    // Case 2 has no scanned label: the stage does not run and its row stays zero.
    run.structure(3, {{3, {0}}, {8, {12}}});
    std::vector<std::string> s = summary_of(run.structure(3, {{3, {0}}, {8, {14}}}));
    ASSERT_EQ(s.size(), 9u);
    EXPECT_EQ(s[4].substr(0, 60), "   10.0   10.0   10.0      0.0    0.0    0.0          1     ");
    EXPECT_EQ(s[5].substr(0, 55), "    0.0    0.0    0.0      0.0    0.0    0.0          0");
    EXPECT_EQ(s[6].substr(0, 55), "   14.0   14.0   14.0      0.0    0.0    0.0          1");
    EXPECT_EQ(s[8], "   12.0   12.0   12.0      2.0    2.0    2.0          3     overall");
    // The first structure of case 3 wrote its own summary, over two distances.
    CaseRun once(3);
    once.structure(1, {{3, {0}}, {8, {10}}});
    s = summary_of(once.structure(3, {{3, {0}}, {8, {12}}}));
    ASSERT_EQ(s.size(), 9u);
    EXPECT_EQ(s[8], "   11.0   11.0   11.0      1.4    1.4    1.4          2     overall");
}

TEST(Distances, OneDistanceInTheWholeRunHasAnOverallDeviationOfZero) {
    CaseRun run(2);
    run.structure(1, {{3, {0}}, {3, {10}}});
    const std::vector<std::string> s = summary_of(run.structure(2, {{3, {0}}, {8, {10}}}));
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(s[7], "   10.0   10.0   10.0      0.0    0.0    0.0          1     overall");
}

TEST(Distances, ARunOfOneCaseWritesNoSummary) {
    CaseRun run(1);
    EXPECT_TRUE(summary_of(run.structure(1, {{3, {0}}, {8, {10, 12}}})).empty());
    CaseRun building(0);
    EXPECT_TRUE(summary_of(building.structure(0, {{3, {0}}, {8, {10, 12}}})).empty());
}

TEST(Distances, ACaseBeyondTheCaseTableIsACapacityDiagnostic) {
    CaseRun run(150);
    EXPECT_THROW(run.structure(101, {{3, {0}}, {8, {10}}}), nb::FatalError);
}

// Two scanned labels on residues 1 and 2 through the whole stage. Each label's distance loop
// runs over its own grid: a placed label with blank steps after them, or other step counts in
// an earlier structure, change nothing.
void two_residues(LabelRun& r) {
    r.folder.write("bare.lib", [] {
        std::vector<std::string> l = {header(13, "NOX", 0, " C7 ", " C5 ", " C4 ")};
        for (const auto& a : label_atoms()) l.push_back(a);
        return nbtest::text(l);
    }());
    for (int res = 1; res <= 2; ++res) {
        const double z = res == 1 ? 0.0 : 30.0;
        r.add(" C4 ", res, {0.0, 0.0, z}, "THY ");
        r.add(" C5 ", res, {1.4, 0.0, z}, "THY ");
        r.add(" C7 ", res, {2.15, -1.3, z}, "THY ");
    }
}

TEST(Distances, EachLabelRunsOverItsOwnGrid) {
    std::vector<std::string> structure_2;
    both_scans([&](LabelRun& r) {
        two_residues(r);
        r.labels(3);
        r.deck({record("bare.lib", 1, 1, 0.5, 1, 1, 1, 180, 180, 180), record("bare.lib", 2, 1, 0.5, 3, 1, 1, 180, 180, 180),
                record("bare.lib", 2, 0, 0.5, 0, 0, 0)});
        r.structure();
        const std::size_t before = r.listing().size();
        r.deck({record("bare.lib", 1, 1, 0.5, 3, 1, 1, 180, 180, 180), record("bare.lib", 2, 1, 0.5, 1, 1, 1, 180, 180, 180),
                record("bare.lib", 2, 0, 0.5, 0, 0, 0)});
        r.structure();
        const std::vector<std::string> all = r.listing();
        structure_2.assign(all.begin() + static_cast<long>(before), all.end());
        EXPECT_EQ(pair_lines(std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(before))), 3);
    });
    EXPECT_EQ(pair_lines(structure_2), 3);
    const auto stats = std::find_if(structure_2.begin(), structure_2.end(),
                                    [](const std::string& l) { return l.rfind("        standard deviation", 0) == 0; });
    ASSERT_NE(stats, structure_2.end());
    EXPECT_EQ(stats->substr(stats->size() - 9), "(      3)");
}

}  // namespace
