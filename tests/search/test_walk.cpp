// The search walk end to end on small duplexes built from sequences with a coarse generated
// library: a two-base strand checked against its own geometry, files and listing layouts; the
// early ends; the standard-form bases and their tracts; the 5'-ward extension of a tract.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "search/library.h"
#include "search/presets.h"
#include "search/walk.h"
#include "search/walk_run.h"
#include "toolkit/textfile.h"
#include "toolkit/fixedcol.h"
#include "toolkit/geometry.h"

namespace {

using namespace nb;
using namespace nb::search;
using walktest::WalkRun;

const Where here{"test", 0};
int col_int(const std::string& line, int first, int width) { return fixedcol::int_at(line, first, width, here); }
float col_real(const std::string& line, int first, int width) { return fixedcol::real_at(line, first, width, 2, here); }

float distance(const Vec3& a, const Vec3& b) { return DISTIJ(a[0], b[0], a[1], b[1], a[2], b[2]); }

const std::string quick_line1 = "tst   2   1   1 100  99";
const std::string tolerances = " 30 30 0.10 10.0 0.10 10.0  0 1 0 0 0 0";

TEST(Walk, ATwoBaseStrandClosesOnItsOwnGeometryAndListsEverySolutionInItsFiles) {
    WalkRun r(walktest::duplex_deck("GC", "GC", quick_line1, tolerances, {"00", "11"}), 60);
    r.run();
    ASSERT_TRUE(r.ends_with("no end")) << r.end;
    Tables& t = r.t;
    SearchState& s = r.s;
    const int fa = t.cases.fixed_atom_count;
    const int n1 = s.solutions.solution_count[1], n2 = s.solutions.solution_count[2];
    ASSERT_GT(n1, 0);
    ASSERT_GT(n2, 0);

    // Every committed link of base 1 ends 1.42 from the C1' of base 2 (within the library's
    // tenths), and its score is the reach score on that C1' plus the sugar score it starts from.
    ZMatrix& z = t.zmat;
    PresetState ps;
    for (int k = 1; k <= n1; ++k) {
        EXPECT_EQ(s.solutions.solution_previous(1, k), 0) << "the first base continues nothing";
        GTBSAT(z, t, ps, 1);
        MKC1A4(z, t.atoms, fa + 1);
        GT56TA(z, s.grid, s.candidates, s.solutions, 1, k);
        GT712T(z, s.grid, s.candidates, s.solutions, 1, k);
        BLANG7(z);
        COORD(z, 5, 12);
        const Vec3 c1_next = {t.atoms.atom_x[fa + 2], t.atoms.atom_y[fa + 2], t.atoms.atom_z[fa + 2]};
        EXPECT_NEAR(distance(z.zmat_xyz[12], c1_next), 1.42f, 0.3f) << k;

        const int v = s.solutions.solution_v2_index(1, k);
        GTLIB7(z, s.library, s.solutions.solution_library_entry(1, k),
               static_cast<float>((v - 1) * s.grid.torsion_step[7]) - 180.0f);
        COORD(z, 5, 7);
        GTBSAT(z, t, ps, 2);
        const Vec3 n = z.zmat_xyz[3];
        const Vec3& o = z.zmat_xyz[7];
        const float d = distance(o, c1_next);
        const float a = ANGLE(o[0], o[1], o[2], c1_next[0], c1_next[1], c1_next[2], n[0], n[1], n[2]);
        const float reach = 100.0f * std::fabs(1.42f - d) + std::fabs(108.2f - a);
        EXPECT_EQ(reach + s.candidates.candidate_sugar_score[k], s.solutions.solution_score(1, k)) << k;
        BLANG7(z);
    }
    // Every sugar of the last base closes its ring on the link it continues with its score.
    SearchTolerances wide;
    wide.sugar_bond_tolerance = 10.0f;
    wide.sugar_angle_tolerance = 100.0f;
    wide.sugar_score_limit = 1.0e6f;
    for (int j = 1; j <= n2; ++j) {
        const int k = s.solutions.solution_previous(2, j);
        ASSERT_GE(k, 1);
        ASSERT_LE(k, n1);
        GTBSAT(z, t, ps, 1);
        MKC1A4(z, t.atoms, fa + 1);
        GT56TA(z, s.grid, s.candidates, s.solutions, 1, k);
        GT712T(z, s.grid, s.candidates, s.solutions, 1, k);
        COORD(z, 5, 12);
        GTBSAT(z, t, ps, 2);
        MKC1A4(z, t.atoms, fa + 2);
        GT56TA(z, s.grid, s.candidates, s.solutions, 2, j);
        COORD(z, 5, 6);
        int ok = 0;
        SUGTST(z, wide, ok);
        ASSERT_EQ(ok, 1);
        EXPECT_EQ(wide.sugar_closure_score, s.solutions.solution_score(2, j)) << j;
        EXPECT_NEAR(distance(z.zmat_xyz[11], z.zmat_xyz[6]), 1.525f, 0.10f) << "C4'-C3' of base 2";
    }

    // The files: base 1 in the first-base and full-record layouts, base 2 in the last-base and
    // short-record layouts; every record holds its table values.
    const std::vector<std::string> sugar1 = r.dir.lines("solsg001.dat");
    ASSERT_GE(sugar1.size(), 2u);
    EXPECT_EQ(sugar1[0].substr(0, 25), "Base   1: Sugar solutions");
    const int sugar_count = col_int(sugar1[0], 26, 5);
    EXPECT_EQ(static_cast<int>(sugar1.size()), sugar_count + 1);
    const std::vector<std::string> bb1 = r.dir.lines("solbb001.dat");
    ASSERT_EQ(static_cast<int>(bb1.size()), n1 + 1);
    EXPECT_EQ(bb1[0], "Base   1:  Backbone solutions: " + fixedcol::int_field(n1, 5) + "  connected to next sugar");
    for (int k = 1; k <= n1; ++k) {
        const std::string& rec = bb1[static_cast<std::size_t>(k)];
        EXPECT_EQ(rec.size(), 48u);
        EXPECT_EQ(col_int(rec, 1, 5), k);
        EXPECT_EQ(col_int(rec, 15, 4), s.solutions.solution_sugar_point(1, k));
        EXPECT_EQ(col_int(rec, 19, 3), s.solutions.solution_v2_index(1, k));
        EXPECT_EQ(col_int(rec, 22, 8), s.solutions.solution_library_entry(1, k));
        EXPECT_EQ(col_int(rec, 32, 5), 0);
        EXPECT_EQ(rec.substr(12, 2), "  ");
        // The sugar entry named in columns 37-41 is the first-base record of the same cell.
        const int e = col_int(rec, 37, 5);
        bool found = false;
        for (std::size_t i = 1; i < sugar1.size(); ++i)
            if (col_int(sugar1[i], 1, 5) == e) {
                found = true;
                EXPECT_EQ(col_int(sugar1[i], 6, 5), s.solutions.solution_sugar_point(1, k));
                EXPECT_EQ(col_int(sugar1[i], 11, 5), s.solutions.solution_v2_index(1, k));
                EXPECT_EQ(sugar1[i].substr(15, 7), rec.substr(41, 7));
            }
        EXPECT_TRUE(found) << e;
    }
    const std::vector<std::string> sugar2 = r.dir.lines("solsg002.dat");
    ASSERT_EQ(static_cast<int>(sugar2.size()), n2 + 1);
    for (int j = 1; j <= n2; ++j) {
        const std::string& rec = sugar2[static_cast<std::size_t>(j)];
        EXPECT_EQ(col_int(rec, 1, 5), j);
        EXPECT_EQ(col_int(rec, 6, 5), s.solutions.solution_sugar_point(2, j));
        EXPECT_EQ(rec.substr(10, 5), "     ");
    }
    const std::vector<std::string> bb2 = r.dir.lines("solbb002.dat");
    ASSERT_EQ(static_cast<int>(bb2.size()), n2 + 1);
    EXPECT_EQ(bb2[0], "Base   2:  Backbone solutions: " + fixedcol::int_field(n2, 5) + "    0.10  10.0  10.0");
    for (int j = 1; j <= n2; ++j) {
        const std::string& rec = bb2[static_cast<std::size_t>(j)];
        EXPECT_EQ(rec.size(), 36u);
        EXPECT_EQ(col_int(rec, 15, 4), s.solutions.solution_sugar_point(2, j));
        EXPECT_EQ(rec.substr(18, 13), std::string(13, ' '));
        EXPECT_EQ(col_int(rec, 32, 5), s.solutions.solution_previous(2, j));
        EXPECT_FLOAT_EQ(col_real(rec, 6, 7), std::round(s.solutions.solution_score(2, j) * 100.0f) / 100.0f);
    }

    // The listing: the strand line, the sugar line of each base after its commit, the pass line.
    const std::vector<std::string> l = walktest::listing_from(r.listing(), "Strand 1");
    ASSERT_GE(l.size(), 6u);
    EXPECT_EQ(l[0], "Strand 1");
    const std::string& sugars = l[1];
    EXPECT_EQ(sugars.substr(0, 27), "Base   1:  Sugar solutions:");
    EXPECT_EQ(col_int(sugars, 28, 9), sugar_count);
    EXPECT_EQ(sugars.size(), 61u);
    std::size_t i = 2;
    while (i < l.size() && l[i] != bb1[0]) {
        EXPECT_EQ(l[i].substr(0, 30), "Base   1:  Backbone solutions:");
        EXPECT_EQ(l[i].size(), 61u);
        ++i;
    }
    ASSERT_GT(i, 2u) << "at least one pass line";
    ASSERT_LT(i + 3, l.size());
    EXPECT_EQ(l[i], bb1[0]);
    EXPECT_EQ(l[i + 1], "");
    EXPECT_EQ(l[i + 2].substr(0, 27), "Base   2:  Sugar solutions:");
    EXPECT_EQ(l[i + 3], bb2[0]);
    // The console: the library, one sugar line per attempt, one progress line per v2 index with
    // points, the last base's line.
    const std::string console = r.console.str();
    EXPECT_NE(console.find(" sugar solutions:           1"), std::string::npos);
    EXPECT_NE(console.find(std::string(26, ' ') + "2" + fixedcol::int_field(n2, 12) + "\n"), std::string::npos);
}

TEST(Walk, TooFewSolutionsAtTheWidestTolerancesEndTheRunWithStatusZero) {
    struct Case { const char* what; std::string line1; std::string give_up; int attempts; };
    // Start tolerances 0.50 and 50.0: the third widening of the tolerances gives up, after
    // 3 x 7 attempts.
    const std::string wide = " 30 30 0.50 50.0 0.50 50.0  0 1 0 0 0 0";
    const Case cases[] = {
        {"sugars", "tst   29999   1 100  99", "Base   1:  Insufficient sugar solutions", 21},
        {"links", "tst   2   19999 100  99", "Base   1:  Insufficient backbone solutions", 21},
    };
    for (const Case& c : cases) {
        nbtest::TempFolder dir;
        dir.write("data.in", nbtest::text(walktest::duplex_deck("GC", "GC", c.line1, wide, {"00", "11"})));
        walktest::coarse_library(dir.path(), 90);
        const nbtest::RunResult r = nbtest::run_program(dir.path());
        EXPECT_EQ(r.status, 0) << c.what << r.err;
        EXPECT_EQ(r.err, "") << c.what;
        const std::vector<std::string> l = dir.lines("data.add");
        ASSERT_FALSE(l.empty());
        EXPECT_EQ(l.back(), c.give_up) << c.what;
        int attempts = 0;
        if (std::string(c.what) == "sugars") {
            for (std::size_t at = r.console.find(" sugar solutions:"); at != std::string::npos;
                 at = r.console.find(" sugar solutions:", at + 1))
                ++attempts;
        } else {
            for (const std::string& line : l)
                if (line.rfind("Base   1:  Backbone solutions:", 0) == 0) ++attempts;
            // The passes walk the schedule: the limit doubles, the clash distance falls to 1.5,
            // then the tolerances widen by a third of their start.
            const std::vector<std::string> passes = walktest::listing_from(l, "Base   1:  Backbone solutions:");
            ASSERT_GE(passes.size(), 9u);
            EXPECT_EQ(passes[0].substr(36), "    0.50  50.0  50.0  2.0");
            EXPECT_EQ(passes[1].substr(36), "    0.50  50.0 100.0  2.0");
            EXPECT_EQ(passes[6].substr(36), "    0.50  50.0 100.0  1.5");
            EXPECT_EQ(passes[7].substr(36), "    0.67  66.7  66.7  2.0");
        }
        EXPECT_EQ(attempts, c.attempts) << c.what;
        EXPECT_FALSE(dir.exists("solbb001.dat")) << c.what;
    }
}

TEST(Walk, StandardFormBasesFormTractsAndASearchedBaseBetweenThemEndsOne) {
    struct Case { const char* what; std::vector<std::string> forms; int min_length; const char* end; };
    const Case cases[] = {
        {"two standard strands", {"4444", "1111"}, 5, "no end"},
        {"the first strand's tract counts", {"4444", "1111"}, 4, "no end"},
        {"standard bases between searched ones", {"0110", "1111"}, 5, "no end"},
        {"a standard base closes the open tract", {"0010", "1111"}, 5, "no end"},
    };
    for (const Case& c : cases) {
        const std::string line1 = "tst   2   1   1 100" + fixedcol::int_field(c.min_length, 4);
        WalkRun r(walktest::duplex_deck("GCAT", "ATGC", line1, tolerances, c.forms), 60);
        r.run();
        EXPECT_TRUE(r.ends_with(c.end)) << c.what << ": " << r.end;
        const RepeatTractTable& rt = r.s.tracts;
        const std::vector<std::string> l = walktest::listing_from(r.listing(), "");
        if (c.forms[0] == "4444") {
            EXPECT_EQ(rt.repeat_tract_start[1], 1);
            EXPECT_EQ(rt.repeat_tract_end[1], 4);
            EXPECT_EQ(rt.tract_active[1], 0);
            for (int b = 1; b <= 4; ++b) {
                EXPECT_EQ(rt.tract_solution(b, 1), 1);
                EXPECT_EQ(r.s.solutions.solution_sugar_point(b, 1), -4);
                EXPECT_FALSE(r.dir.exists("solsg00" + std::to_string(b) + ".dat")) << "no sugar step";
            }
            const std::vector<std::string> strand = walktest::listing_from(r.listing(), "Strand 1");
            const std::vector<std::string> want = {"Strand 1",
                                                   "Base   1:  A-DNA backbone",
                                                   "Base   2:  A-DNA backbone",
                                                   "Base   3:  A-DNA backbone",
                                                   "Base   4:  A-DNA backbone"};
            ASSERT_GE(strand.size(), 6u);
            EXPECT_EQ(std::vector<std::string>(strand.begin(), strand.begin() + 5), want);
            if (c.min_length == 4) {
                EXPECT_EQ(strand[5], "");
                EXPECT_EQ(strand[6], "Repeat Tracts:");
                EXPECT_EQ(strand[7], "    tract  1:  1 -   4");
            } else {
                EXPECT_EQ(rt.repeat_tract_start[2], 5);
                EXPECT_EQ(rt.repeat_tract_end[2], 8);
            }
        } else if (c.forms[0] == "0010") {
            // The repeat of base 2 opens tract 1 (bases 1-2); the standard link of base 3 closes it
            // before the last base, which continues no tract.
            EXPECT_EQ(rt.repeat_tract_start[1], 1);
            EXPECT_EQ(rt.repeat_tract_end[1], 2);
            EXPECT_EQ(rt.tract_active[1], 0);
            EXPECT_EQ(rt.repeat_tract_start[2], 5);
            EXPECT_EQ(r.s.solutions.solution_count[2], 1) << "the tract's candidate is committed";
        } else {
            // Base 1 is searched; bases 2 and 3 form a tract; base 4 is searched after them.
            EXPECT_EQ(rt.repeat_tract_start[1], 2);
            EXPECT_EQ(rt.repeat_tract_end[1], 3);
            EXPECT_EQ(rt.repeat_tract_start[2], 5) << "the next tract is the second strand's";
            EXPECT_EQ(r.s.bases.base_fixed[2], 1);
            const std::vector<std::string> sugar2 = r.dir.lines("solsg002.dat");
            ASSERT_EQ(sugar2.size(), 1u) << "a standard base after a searched one: the header alone";
            EXPECT_EQ(col_int(sugar2[0], 26, 5), 1);
            EXPECT_FALSE(r.dir.exists("solsg003.dat"));
            EXPECT_TRUE(r.dir.exists("solsg004.dat"));
            const std::vector<std::string> all = r.listing();
            const auto commit = std::find_if(all.begin(), all.end(), [](const std::string& x) {
                return x.rfind("Base   1:", 0) == 0 && x.find("connected to next sugar") != std::string::npos;
            });
            ASSERT_TRUE(commit != all.end());
            const std::vector<std::string> tail(commit, all.end());
            ASSERT_GE(tail.size(), 4u);
            EXPECT_EQ(tail[1], "");
            EXPECT_EQ(tail[2], "Base   2:  B-DNA backbone");
            EXPECT_EQ(tail[3], "Base   3:  B-DNA backbone");
            const int previous = r.s.solutions.solution_previous(2, 1);
            EXPECT_GE(previous, 0);
            EXPECT_LE(previous, r.s.solutions.solution_count[1]);
        }
    }
}


// After a walk along a regular helix every base has the solution of one key; a repeat candidate
// of base 4 with that key opens a tract at bases 3-4 and extends it towards the 5' end.
struct Extension {
    WalkRun r;
    Walk k;
    int tract = 0;

    explicit Extension(const std::string& backbone_start, bool literal = false)
        : r(walktest::duplex_deck("GCATG", "CATGC", quick_line1, " 30 30 0.10 10.0" + backbone_start + "  0 1 0 0 0 0",
                                  {"00000", "11111"}),
            60),
          k{r.t, r.s, r.f, r.s.walk} {
        r.run(literal);
    }
    bool regular() const {
        for (int b = 1; b <= 4; ++b)
            if (r.s.solutions.solution_count[b] != 1) return false;
        return true;
    }
    void extend(float backbone_bond_start, float backbone_angle_start) {
        r.f.listing = OutputText::create(r.dir.path(), "extend.add");
        SearchState& s = r.s;
        WalkState& w = s.walk;
        w.strand = 1;
        w.strand_first_base = 1;
        w.strand_last_base = 5;
        s.tracts.tracts_before_strand = 0;
        CandidateList& cl = s.candidates;
        cl.candidate_sugar_point[1] = s.solutions.solution_sugar_point(3, 1);
        cl.candidate_v2_index[1] = s.solutions.solution_v2_index(3, 1);
        cl.candidate_library_entry[1] = s.solutions.solution_library_entry(3, 1);
        cl.candidate_previous[1] = 1;
        cl.candidate_score[1] = 30.0f;
        s.tracts.repeat_candidate_count = 1;
        s.tracts.repeat_candidates[1] = 1;
        s.tracts.repeat_used[1] = 0;
        s.tolerances.backbone_bond_tolerance_start = backbone_bond_start;
        s.tolerances.backbone_angle_tolerance_start = backbone_angle_start;
        tract = s.tracts.repeat_tract_count[1] + 1;
        open_tracts(k, 5);
        r.f.listing.close();
    }
    std::vector<std::string> lines() const { return r.dir.lines("extend.add"); }
};

TEST(Walk, ATractExtendsToTheStrandsFirstBaseWithAChainOfRepeatSolutions) {
    Extension x(" 0.20 20.0");
    ASSERT_TRUE(x.r.ends_with("no end")) << x.r.end;
    ASSERT_TRUE(x.regular());
    x.extend(0.20f, 20.0f);
    const SolutionTable& so = x.r.s.solutions;
    const RepeatTractTable& rt = x.r.s.tracts;
    const int t = x.tract;
    EXPECT_EQ(rt.repeat_tract_start[t], 1);
    EXPECT_EQ(rt.repeat_tract_end[t], 4);
    EXPECT_EQ(rt.tract_solution(4, t), 1);
    EXPECT_EQ(x.r.s.candidates.candidate_previous[1], 2) << "the candidate continues the appended solution";
    for (int b = 1; b <= 3; ++b) {
        EXPECT_EQ(so.solution_count[b], 2) << b;
        EXPECT_EQ(rt.tract_solution(b, t), 2) << b;
        EXPECT_EQ(so.solution_library_entry(b, 2), so.solution_library_entry(3, 1)) << b;
        EXPECT_EQ(so.solution_previous(b, 2), b == 1 ? 0 : 2) << b;
    }
    EXPECT_EQ(so.solution_score(1, 2), so.solution_score(2, 2)) << "the first base takes the score of the second";
    const std::vector<std::string> l = x.lines();
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[0].substr(0, 18), "New Repeat    2 : ");
    EXPECT_EQ(l[1].substr(0, 18), "Previous Repeats: ");
    EXPECT_EQ(col_int(l[1], 19, 3), t);
    for (int i = 2; i <= 4; ++i) {
        //  7-14 "New data"; 31-35 "base "; 36-38 the base
        EXPECT_EQ(l[i].substr(0, 14), "      New data");
        EXPECT_EQ(l[i].substr(30, 5), "base ");
        EXPECT_EQ(col_int(l[i], 36, 3), 5 - i);
        EXPECT_EQ(col_int(l[i], 39, 6), 2);
    }
    EXPECT_EQ(l[4].substr(57), "   0.00   0.00") << "the first base's line shows no closure scores";
    // Every base's file gains the repeat record and a header with the new count.
    for (int b = 1; b <= 3; ++b) {
        const std::vector<std::string> file = x.r.dir.lines("solbb00" + std::to_string(b) + ".dat");
        ASSERT_EQ(file.size(), 3u) << b;
        EXPECT_EQ(col_int(file[0], 32, 5), 2) << b;
        EXPECT_EQ(file[1].size(), 61u) << "a kept record is padded to 61 columns";
        EXPECT_EQ(file[2].substr(48), "(repeat)") << b;
        EXPECT_EQ(file[2].substr(36, 5), "     ");
        EXPECT_EQ(col_int(file[2], 32, 5), b == 1 ? 0 : 2);
    }
}

TEST(Walk, ATractExtensionThatFailsAtTheThirdBaseBackKeepsTwoBasesAndBelowItStartsTheTract) {
    {
        Extension x(" 0.20 20.0");
        ASSERT_TRUE(x.regular());
        x.extend(0.10f, 1.0f);  // no link reaches the next base at these start tolerances
        const RepeatTractTable& rt = x.r.s.tracts;
        EXPECT_EQ(rt.repeat_tract_start[x.tract], 3);
        EXPECT_EQ(rt.tract_solution(3, x.tract), 1);
        EXPECT_EQ(x.r.s.candidates.candidate_previous[1], 1);
        for (int b = 1; b <= 3; ++b) EXPECT_EQ(x.r.s.solutions.solution_count[b], 1);
        const std::vector<std::string> l = x.lines();
        ASSERT_EQ(l.size(), 2u);
        EXPECT_EQ(l[1], "No Previous Repeats Found");

        // The failed reach left row 7 with a library preset; a standard sugar closed next on the
        // links of base 4 is built on the link's own O3' all the same.
        ZMatrix& z = x.r.t.zmat;
        EXPECT_NE(z.zmat_bond_length[7], 1.42f);
        SearchState& s = x.r.s;
        s.bases.base_backbone_form[5] = 1;
        x.r.f.listing = OutputText::create(x.r.dir.path(), "standard.add");
        standard_form_step(x.k, 6);
        EXPECT_EQ(z.zmat_bond_length[7], 1.42f);
        EXPECT_EQ(z.zmat_bond_angle[7], 109.2f);
        const float left_preset = s.solutions.solution_score(5, 1);
        const int previous = s.solutions.solution_previous(5, 1);
        standard_form_step(x.k, 6);
        EXPECT_EQ(s.solutions.solution_score(5, 1), left_preset);
        EXPECT_EQ(s.solutions.solution_previous(5, 1), previous);
    }
    {
        Extension x(" 0.20 20.0");
        ASSERT_TRUE(x.regular());
        // Base 1 moved away: the trial at base 1 fails, base 2 starts the tract.
        Tables& t = x.r.t;
        for (int i = t.residues.residue_first_atom[1]; i <= t.residues.residue_last_atom[1]; ++i) t.atoms.atom_z[i] -= 4.0f;
        t.atoms.atom_z[t.cases.fixed_atom_count + 1] -= 4.0f;
        x.extend(0.20f, 20.0f);
        const RepeatTractTable& rt = x.r.s.tracts;
        const SolutionTable& so = x.r.s.solutions;
        EXPECT_EQ(rt.repeat_tract_start[x.tract], 2);
        EXPECT_EQ(so.solution_count[1], 1);
        EXPECT_EQ(so.solution_count[2], 2);
        EXPECT_EQ(so.solution_previous(2, 2), 0);
        const std::vector<std::string> l = x.lines();
        ASSERT_EQ(l.size(), 4u);
        // The base-2 solution's score is the held reach score alone: its sugar score prints 0.00.
        EXPECT_EQ(col_int(l[3], 36, 3), 2);
        EXPECT_EQ(l[3].substr(64), "   0.00");
        EXPECT_EQ(l[3].substr(44, 7), l[3].substr(57, 7));
    }
}

// The first reach test of an extension (base 3's link against base 4's C1', moved off its place)
// fails at the reset tolerances without recording a closure score: the score it holds for base
// 3's appended solution is the one the link search's last trial left, the same in the walk that
// skips trials and in the literal walk that runs every one.
TEST(Walk, AnExtensionWhoseFirstReachFailsHoldsTheScoreTheLinkSearchLeft) {
    std::vector<std::string> lines[2];
    float left[2] = {0.0f, 0.0f};
    for (int literal = 0; literal <= 1; ++literal) {
        SCOPED_TRACE(literal == 1 ? "literal" : "fast");
        Extension x(" 0.20 20.0", literal == 1);
        ASSERT_TRUE(x.regular());
        left[literal] = x.r.s.tolerances.backbone_closure_score;
        Tables& t = x.r.t;
        t.atoms.atom_x[t.cases.fixed_atom_count + 4] += 0.6f;
        x.extend(0.20f, 20.0f);
        lines[literal] = x.lines();
        ASSERT_GE(lines[literal].size(), 3u);
        EXPECT_EQ(lines[literal][1].substr(0, 18), "Previous Repeats: ");
        EXPECT_EQ(col_int(lines[literal][2], 36, 3), 3);
        // Columns 58-64: the held backbone score.
        EXPECT_EQ(lines[literal][2].substr(57, 7), fixedcol::real_field(left[literal], 7, 2));
    }
    EXPECT_GT(left[1], 0.0f);
    EXPECT_EQ(left[0], left[1]);
    EXPECT_EQ(lines[0], lines[1]);
}

}  // namespace
