// Torsion keys, the conformer library file and the generator.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>

#include "search/search_state.h"
#include "support/run_folder.h"
#include "toolkit/error.h"
#include "toolkit/fixedcol.h"
#include "toolkit/geometry.h"
#include "toolkit/templates.h"
#include "toolkit/textfile.h"

namespace {

using namespace nb;
using namespace nb::search;

// Checks how grid point numbers and library entry numbers turn into torsion angles, and how the
// backbone library is written, read and refused. The key tests set grid steps by hand, call one
// conversion and read the torsions back from the Z-matrix rows 5 to 12. The file tests write a
// library into a temporary folder, load it through the production reader, and then inspect the
// arrays or the FatalError. Grid and library sit in one search state, so steps must be in place
// before a key is decoded.
struct Fixture {
    std::unique_ptr<ZMatrix> zm = std::make_unique<ZMatrix>();
    std::unique_ptr<SearchState> s = std::make_unique<SearchState>();
    ZMatrix& z = *zm;
    // References bind in declaration order, so the two owning pointers have to stay above z and g;
    // moved below them, these would be formed from pointers not yet initialised.
    TorsionGrid& g = s->grid;
};

// Both steps must be non-zero divisors of 360, because the integer division would otherwise drop
// the remainder. Steps 30 and 20 give 12 and 18 values, hence 216 sugar points.
void sugar_grid(TorsionGrid& g, int chi_step, int v1_step) {
    g.torsion_step[5] = chi_step;
    g.torsion_step[6] = v1_step;
    g.chi_grid_size = 360 / chi_step;
    g.v1_grid_size = 360 / v1_step;
    g.sugar_grid_size = g.chi_grid_size * g.v1_grid_size;
}

// Points count from 1 with v1 fastest, so the remainder r runs from 1 to the v1 grid size and is
// never 0. With 36 v1 values, point 36 is q 0, r 36 (chi 0, v1 350), and point 37 is q 1, r 1 (chi
// 10, v1 0). A plain division of 36 by 36 would give q 1, r 0 instead.
TEST(SugarKeys, ExactMultipleOfTheV1GridGivesTheLastV1Index) {
    Fixture f;
    sugar_grid(f.g, 10, 10);
    struct Case { int point; float chi, v1; int q, r; };
    for (const Case c : {Case{37, 10, 0, 1, 1}, Case{36, 0, 350, 0, 36}, Case{1, 0, 0, 0, 1}, Case{1296, 350, 350, 35, 36}}) {
        GT56TB(f.z, f.g, c.point, f.g.chi_grid_size, f.g.v1_grid_size);
        EXPECT_EQ(f.z.zmat_torsion[5], c.chi) << c.point;
        EXPECT_EQ(f.z.zmat_torsion[6], c.v1) << c.point;
        // Neither starting value is a valid result, so an output left unwritten fails the checks.
        int q = -9, r = -9;
        GTI5I6(c.point, f.g.chi_grid_size, f.g.v1_grid_size, q, r);
        EXPECT_EQ(q, c.q) << c.point;
        EXPECT_EQ(r, c.r) << c.point;
        EXPECT_EQ(q * f.g.v1_grid_size + r, c.point);
    }
}

TEST(SugarKeys, CountingAndDivisionAgreeOnEveryPointAndCountingIgnoresPointsOffTheGrid) {
    Fixture f;
    sugar_grid(f.g, 30, 20);  // 12 x 18 points
    for (int p = 1; p <= f.g.sugar_grid_size; ++p) {
        f.s->candidates.candidate_sugar_point[7] = p;
        // A base argument of 0 takes the point from the candidate list at index 7; the later call
        // with base 12 takes it from the solution table at (12, 3).
        GT56TA(f.z, f.g, f.s->candidates, f.s->solutions, 0, 7);
        const float chi = f.z.zmat_torsion[5], v1 = f.z.zmat_torsion[6];
        GT56TB(f.z, f.g, p, f.g.chi_grid_size, f.g.v1_grid_size);
        ASSERT_EQ(chi, f.z.zmat_torsion[5]) << p;
        ASSERT_EQ(v1, f.z.zmat_torsion[6]) << p;
    }
    // From a solution of a base; keys that the count never reaches leave the rows as they are.
    for (int p : {0, -1, -4, f.g.sugar_grid_size + 1}) {
        f.s->solutions.solution_sugar_point(12, 3) = p;
        // These values are no multiples of the steps 30 and 20, so any write by GT56TA would show.
        f.z.zmat_torsion[5] = 1.5f;
        f.z.zmat_torsion[6] = 2.5f;
        GT56TA(f.z, f.g, f.s->candidates, f.s->solutions, 12, 3);
        EXPECT_EQ(f.z.zmat_torsion[5], 1.5f) << p;
        EXPECT_EQ(f.z.zmat_torsion[6], 2.5f) << p;
    }
}

// Only the steps of rows 7 to 12 are set, but the whole offset array is replaced: a call without
// offsets clears those of an earlier call.
void link_grid(TorsionGrid& g, int step, std::array<int, 13> offset = {}) {
    for (int k = 7; k <= 12; ++k) g.torsion_step[k] = step;
    g.torsion_offset = offset;
}

// Entries count from 1 and gamma (row 12) changes fastest. With three values per torsion, entry 4
// has L - 1 = 3, which is one carry into beta, and entry 82 has L - 1 = 81 = 3^4, the first entry
// with eps digit 1.
TEST(LibraryKeys, EntriesDecodeAsMixedRadixWithEpsSlowest) {
    Fixture f;
    link_grid(f.g, 120);
    std::array<int, 13> n{}, d{};
    struct Case { int entry; std::array<int, 5> digits; };
    for (const Case c : {Case{1, {0, 0, 0, 0, 0}}, Case{243, {2, 2, 2, 2, 2}}, Case{3, {0, 0, 0, 0, 2}},
                         Case{81, {0, 2, 2, 2, 2}}, Case{82, {1, 0, 0, 0, 0}}, Case{4, {0, 0, 0, 1, 0}}}) {
        GTI812(f.g, c.entry, n, d);
        for (int k = 8; k <= 12; ++k) {
            EXPECT_EQ(n[k], 3);
            EXPECT_EQ(d[k], c.digits[k - 8]) << "entry " << c.entry << " torsion row " << k;
        }
    }
    // Every entry: the digits of L - 1 in the mixed radix, eps slowest.
    link_grid(f.g, 60);
    f.g.torsion_step[9] = 120;
    f.g.torsion_step[11] = 180;
    const int radix[13] = {0, 0, 0, 0, 0, 0, 0, 0, 6, 3, 6, 2, 6};
    // Unequal radices show a swapped pair of rows, which equal ones would hide. The loop below
    // peels digits off L - 1 from gamma back to eps, each division passing the rest to the next
    // slower torsion.
    for (int L = 1; L <= 6 * 3 * 6 * 2 * 6; ++L) {
        GTI812(f.g, L, n, d);
        int rest = L - 1;
        for (int k = 12; k >= 8; --k) {
            ASSERT_EQ(d[k], rest % radix[k]) << "entry " << L << " torsion row " << k;
            rest /= radix[k];
        }
    }
}

TEST(LibraryKeys, TorsionsOfACandidateAreStepTimesDigitPlusOffsetNotReduced) {
    Fixture f;
    link_grid(f.g, 120, {0, 0, 0, 0, 0, 0, 0, 0, 300, 10, 0, 0, 5});
    f.s->candidates.candidate_v2_index[4] = 3;
    f.s->candidates.candidate_library_entry[4] = 243;
    // Index 3 of v2 gives (3 - 1) x 120 = 240. Entry 243 has digit 2 everywhere, so eps is 2 x 120
    // + 300 = 540, kept above 360, and gamma is 240 + 5 = 245.
    GT712T(f.z, f.g, f.s->candidates, f.s->solutions, 0, 4);
    EXPECT_EQ(f.z.zmat_torsion[7], 240.0f);
    EXPECT_EQ(f.z.zmat_torsion[8], 540.0f);
    EXPECT_EQ(f.z.zmat_torsion[9], 250.0f);
    EXPECT_EQ(f.z.zmat_torsion[10], 240.0f);
    EXPECT_EQ(f.z.zmat_torsion[11], 240.0f);
    EXPECT_EQ(f.z.zmat_torsion[12], 245.0f);
    f.s->solutions.solution_v2_index(5, 2) = 1;
    f.s->solutions.solution_library_entry(5, 2) = 3;
    GT712T(f.z, f.g, f.s->candidates, f.s->solutions, 5, 2);
    EXPECT_EQ(f.z.zmat_torsion[7], 0.0f);
    EXPECT_EQ(f.z.zmat_torsion[8], 300.0f);
    EXPECT_EQ(f.z.zmat_torsion[12], 245.0f);
}

// Rows 5 to 12 hold the eight torsions; the first form is checked at both ends of that range, the
// second at two rows between them.
TEST(StandardForms, WriteTheEightTorsions) {
    Fixture f;
    GTBDNA(f.z);
    EXPECT_EQ(f.z.zmat_torsion[5], 322.5f);
    EXPECT_EQ(f.z.zmat_torsion[12], 279.1f);
    GTADNA(f.z);
    EXPECT_EQ(f.z.zmat_torsion[7], 158.0f);
    EXPECT_EQ(f.z.zmat_torsion[11], 207.9f);
}

TEST(SugarList, BlankingEmptiesTheCellsInsideTheLimitsAndBothCounts) {
    Fixture f;
    SugarList& sl = f.s->sugars;
    sl.sugar_block_first(3, 2) = 5;
    sl.sugar_block_last(3, 2) = 6;
    sl.sugar_block_first(4, 1) = 7;
    int a = 9, b = 8;
    // Cell (4, 1) lies outside the limits 3 and 2 by its first index alone, so it must survive.
    // The counts start non-zero to prove that the call itself clears them.
    BLNKSG(sl, 3, 2, a, b);
    EXPECT_EQ(sl.sugar_block_first(3, 2), 0);
    EXPECT_EQ(sl.sugar_block_last(3, 2), 0);
    EXPECT_EQ(sl.sugar_block_first(4, 1), 7);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

// ---- the file ----

std::array<int, 13> steps(int v2, int eps, int zeta, int alpha, int beta, int gamma) {
    // Seven leading zeros put v2 at index 7, so the array index equals the torsion row.
    return {0, 0, 0, 0, 0, 0, 0, v2, eps, zeta, alpha, beta, gamma};
}

// Expects a valid library: a FatalError passes through to the caller, which the line-bound test
// relies on. The exact console text is checked on each successful load.
void load(Fixture& f, const nbtest::TempFolder& dir, const std::string& name) {
    std::ostringstream console;
    sugar_grid(f.g, 30, 30);
    load_library(f.g, f.s->library, dir.path(), name, console);
    EXPECT_EQ(console.str(), " reading backbone library\n");
}

TEST(LibraryFile, GeneratedEntriesPutTheEndAtomWhereTheFullLinkBuildPutsIt) {
    nbtest::TempFolder dir;
    LibraryGridSpec spec{steps(30, 60, 60, 90, 60, 60), {0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 15, 0, 30}};
    // The v2 step does not enter the entry count; it only sets the 12 v2 grid points. The count is
    // the product for eps to gamma, 5184, and a block is the 864 entries that share one eps value.
    EXPECT_EQ(write_library(spec, dir.path(), "tstlib"), 6 * 6 * 4 * 6 * 6);
    Fixture f;
    load(f, dir, "tstlib");
    EXPECT_EQ(f.s->library.library_entry_count, 6 * 6 * 4 * 6 * 6);
    EXPECT_EQ(f.g.v2_grid_size, 12);
    EXPECT_EQ(f.g.eps_grid_size, 6);
    EXPECT_EQ(f.g.library_block_size, 6 * 4 * 6 * 6);
    EXPECT_EQ(f.g.sugar_grid_size, 144);

    ZMatrix& z = f.z;
    BBDATA(z);
    // A frame as a placed purine would give it.
    z.zmat_xyz[1] = {1.0f, 2.0f, 0.5f};
    z.zmat_xyz[2] = {2.2f, 2.3f, 0.4f};
    z.zmat_xyz[3] = {2.6f, 3.6f, 0.1f};
    z.zmat_bond_angle[4] = 127.5f;
    z.zmat_torsion[4] = 180.0f;
    COORD(z, 4, 4);
    // The fixed seed repeats the same trials on each run with a given standard library; the
    // distributions may map the engine's numbers differently in another one.
    std::mt19937 rng(7);
    float worst = 0.0f;
    for (int trial = 0; trial < 300; ++trial) {
        const int L = std::uniform_int_distribution<int>(1, f.s->library.library_entry_count)(rng);
        const int v = std::uniform_int_distribution<int>(1, f.g.v2_grid_size)(rng);
        const int p = std::uniform_int_distribution<int>(1, f.g.sugar_grid_size)(rng);
        f.s->candidates.candidate_sugar_point[1] = p;
        f.s->candidates.candidate_v2_index[1] = v;
        f.s->candidates.candidate_library_entry[1] = L;
        // Row 7 serves two purposes: an ordinary link atom in the full build, and the end atom
        // once GTLIB7 has put the entry's bond, angle and torsion there. The link data must
        // therefore be restored before each full build.
        BBDATA(z);
        GT56TA(z, f.g, f.s->candidates, f.s->solutions, 0, 1);
        GT712T(z, f.g, f.s->candidates, f.s->solutions, 0, 1);
        COORD(z, 5, 12);
        const Vec3 end = z.zmat_xyz[12];
        const float v2 = z.zmat_torsion[7];
        // The entry's torsion is relative to v2, so the v2 angle goes in shifted by 180 degrees;
        // row 7 then lands where row 12 of the full build did, within the 0.06 allowed.
        GTLIB7(z, f.s->library, L, v2 - 180.0f);
        COORD(z, 5, 7);
        const Vec3 got = z.zmat_xyz[7];
        const float d = DISTIJ(end[0], got[0], end[1], got[1], end[2], got[2]);
        worst = std::max(worst, d);
        ASSERT_LT(d, 0.06f) << "entry " << L << " v2 index " << v;
    }
    EXPECT_GT(worst, 0.0f);
}

TEST(LibraryFile, FieldsFollowTheFixedColumnRules) {
    // Two blocks of one entry each: eps in two steps, the other torsions one step.
    nbtest::TempFolder dir;
    // The first block's text line has the longest length a line may have, followed by its carriage
    // return; the file ends without a line end.
    dir.write("fldlib",
              "         2 90180360360360360  0  0  0  0  0\n"
              "first block" + std::string(nb::input_line_limit - 11, '.') + "\r\n"
              " 3 1 0  -5\n"
              "second block\r\n"
              "-1");
    Fixture f;
    load(f, dir, "fldlib");
    const BackboneLibrary& lib = f.s->library;
    EXPECT_EQ(lib.library_entry_count, 2);
    EXPECT_EQ(lib.library_bond[1], 3);
    // An entry has a bond field of 2 columns followed by angle and torsion fields of 4. The angle
    // columns hold " 1 0", and the blank inside is skipped, giving 10.
    EXPECT_EQ(lib.library_angle[1], 10);
    EXPECT_EQ(lib.library_torsion[1], -5);
    // The last line stops after its first field; the missing columns read as 0.
    EXPECT_EQ(lib.library_bond[2], -1);
    EXPECT_EQ(lib.library_angle[2], 0);
    EXPECT_EQ(lib.library_torsion[2], 0);
}

TEST(LibraryFile, LinesAcrossReadBlocksAndTheLineBound) {
    // 360 blocks of one entry, each behind a text line of the longest length: the lines run across
    // every boundary of the reader's blocks, which are far shorter than the file.
    std::string text = "       360 90  1360360360360  0  0  0  0  0\n";
    // An eps step of 1 makes 360 blocks of one entry. The bond is taken modulo 90 to fit its two
    // columns, while the block number in the angle field identifies the entry, so a lost or
    // repeated line shows up.
    for (int block = 1; block <= 360; ++block)
        text += std::string(nb::input_line_limit, 'a' + static_cast<char>(block % 26)) + "\n" +
                nb::fixedcol::int_field(block % 90, 2) + nb::fixedcol::int_field(block, 4) + "\n";
    ASSERT_GT(text.size(), std::size_t{1} << 20);
    {
        nbtest::TempFolder dir;
        dir.write("acrlib", text);
        Fixture f;
        load(f, dir, "acrlib");
        ASSERT_EQ(f.s->library.library_entry_count, 360);
        for (int e = 1; e <= 360; ++e) {
            ASSERT_EQ(f.s->library.library_bond[static_cast<std::size_t>(e)], e % 90) << e;
            ASSERT_EQ(f.s->library.library_angle[static_cast<std::size_t>(e)], e) << e;
        }
    }
    // One character more on the text line of block 200 (file line 1 + 2 x 199 + 1).
    const std::size_t at = text.find('\n') + 1 + 199 * (nb::input_line_limit + 8);
    // Each block takes the text line, its line end, six entry columns and another line end, which
    // is input_line_limit + 8 characters. Skipping the header and 199 blocks lands on the text of
    // block 200.
    text.insert(at, "x");
    nbtest::TempFolder dir;
    dir.write("acrlib", text);
    Fixture f;
    try {
        load(f, dir, "acrlib");
        ADD_FAILURE() << "an over-long line was read";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.condition(), "line longer than 4096 characters");
        EXPECT_EQ(e.file(), "acrlib");
        EXPECT_EQ(e.line(), 400);
    }
}

TEST(LibraryFile, BadLibrariesAreFatal) {
    struct Case { const char* text; const char* condition; };
    // Each text breaks one rule and satisfies those checked before it. The first declares 3
    // entries where the steps give 2; 60466176 is exactly 36^5, so that header agrees with its
    // steps and fails on capacity instead.
    const Case cases[] = {
        {"         3 90180360360360360\nb\n 1 1 1\nb\n 1 1 1\n", "is not the product"},
        {"         1 90  0360360360360\nb\n 1 1 1\n", "grid step 0 of eps"},
        {"         1 90360360 70360360\nb\n 1 1 1\n", "grid step 70 of alpha"},
        {"         1  5360360360360360\nb\n 1 1 1\n", "v2 grid points"},
        {"  60466176 10 10 10 10 10 10\n", "BackboneLibrary entries"},
        {"         2 90180360360360360\nb\n 1 1 1\nb\n", "backbone library ends early"},
        {"         1 90360360360360360\nb\n 1 x 1\n", "cannot convert field"},
        {"         1 90360360360360360\n", "backbone library ends early"},
    };
    for (const Case& c : cases) {
        nbtest::TempFolder dir;
        dir.write("badlib", c.text);
        Fixture f;
        sugar_grid(f.g, 30, 30);
        std::ostringstream console;
        try {
            load_library(f.g, f.s->library, dir.path(), "badlib", console);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const FatalError& e) {
            EXPECT_NE(e.condition().find(c.condition), std::string::npos) << e.condition();
            EXPECT_EQ(e.file(), "badlib");
        }
    }
    nbtest::TempFolder dir;
    Fixture f;
    std::ostringstream console;
    // A file that does not exist is fatal as well, rather than read as an empty library.
    EXPECT_THROW(load_library(f.g, f.s->library, dir.path(), "nonlib", console), FatalError);
}

TEST(LibraryFile, TheCodeNamesAFileOfTheWorkingFolderOnly) {
    // The three-character code is followed by "lib", and a blank inside it is kept. Codes with a
    // slash are refused, since they would make the name a path.
    EXPECT_EQ(library_file_name(FixedText<3>::from("abc"), "data.in", 3), "abclib");
    EXPECT_EQ(library_file_name(FixedText<3>::from("a c"), "data.in", 3), "a clib");
    EXPECT_THROW(library_file_name(FixedText<3>::from("../"), "data.in", 3), FatalError);
    EXPECT_THROW(library_file_name(FixedText<3>::from("/tm"), "data.in", 3), FatalError);
}

}  // namespace
