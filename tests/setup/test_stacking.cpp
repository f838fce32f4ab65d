// Stacked bases: the helix screw between levels, the pair geometry, the base shifts and turns,
// the template dispatch and the rigid third-strand base.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "deck.h"
#include "setup/stacking.h"
#include "toolkit/error.h"
#include "toolkit/geometry.h"
#include "toolkit/templates.h"

namespace {

using settest::Built;
using settest::Level;
using settest::ints;

// Builds a deck of A over T with one level record per level, the same rise and twist in each, so
// that every step of the helix is the same screw. The two strand strings must be as long as the
// number of level records that follow.
std::vector<std::string> homopolymer_deck(int axis_option, int levels) {
    auto deck = settest::head(2, axis_option, 0, 2);
    deck.push_back(std::string(static_cast<std::size_t>(levels), 'A'));
    deck.push_back(std::string(static_cast<std::size_t>(levels), 'T'));
    deck.push_back(ints(4, {levels, 1, 0}));
    Level l;
    l.rise = 3.38;
    l.twist = 36.0;
    for (int i = 0; i < levels; ++i) settest::add_level(deck, l);
    return deck;
}

// Same code, same column, rise 3.38 and twist 36: each base is the one below turned by 36
// degrees about z and lifted by 3.38 Angstrom.
class HelixScrew : public ::testing::TestWithParam<int> {};

TEST_P(HelixScrew, EveryLevelIsTheLevelBelowTurnedAndLifted) {
    constexpr int levels = 6;
    nbtest::TempFolder folder;
    auto b = std::make_unique<Built>(folder, homopolymer_deck(GetParam(), levels));
    const nb::AtomTable& m = b->t->atoms;
    const auto& res = b->t->residues;
    // A right-handed turn by 36 degrees: a point at (1, 0) goes to about (0.809, 0.588). Degrees
    // are turned into radians before the cosine and sine are taken.
    const float c = std::cos(36.0f * nb::deg_to_rad), s = std::sin(36.0f * nb::deg_to_rad);
    float worst = 0.0f;
    for (int level = 1; level < levels; ++level) {
        for (int column = 1; column <= 2; ++column) {
            // Levels and columns count from 1. The loop stops one short of the top level because
            // each pass looks at a level and the one above it.
            const int p = b->t->strands.strand_sequence_position[level][column];
            const int q = b->t->strands.strand_sequence_position[level + 1][column];
            // The last row minus the first is one less than the number of atoms, so the loop over
            // k must include n. Atoms are matched by their offset within the residue, which works
            // only because both residues have the same code; the assertion stops the test if their
            // sizes differ.
            const int n = res.residue_last_atom[p] - res.residue_first_atom[p];
            ASSERT_EQ(n, res.residue_last_atom[q] - res.residue_first_atom[q]);
            for (int k = 0; k <= n; ++k) {
                const int i = res.residue_first_atom[p] + k, j = res.residue_first_atom[q] + k;
                const float x = m.atom_x[i] * c - m.atom_y[i] * s;
                const float y = m.atom_x[i] * s + m.atom_y[i] * c;
                const float z = m.atom_z[i] + 3.38f;
                // Only the largest deviation over all atoms and axes is kept, so a broken screw
                // gives one failure instead of one for each coordinate.
                worst = std::max({worst, std::fabs(x - m.atom_x[j]), std::fabs(y - m.atom_y[j]),
                                  std::fabs(z - m.atom_z[j])});
            }
        }
    }
    // The limit is wider than for the single-level checks, as it covers float rounding in the
    // built coordinates and in the turn worked out here.
    EXPECT_LT(worst, 0.002f);
    // The heavy atoms of both bases of the first level stand at the first rise (the methyl
    // hydrogens of thymine lie off the base plane).
    for (int p : {1, 2 * levels})
        for (int i = res.residue_first_atom[p]; i <= res.residue_last_atom[p]; ++i)
            if (m.atom_name[i][1] != 'H') {
                // The second character of the padded four-character name decides: " N1 " is
                // tested, a name with H in that place is not. The positions are 1 and 2 * levels
                // because strand 2 is numbered from the top level down, so with six levels the T
                // paired with position 1 is position 12.
                EXPECT_NEAR(m.atom_z[i], 3.38f, 1e-5f) << "position " << p;
            }
}

// Both values of the axis option must yield the same screw for a regular helix.
INSTANTIATE_TEST_SUITE_P(AxisOptions, HelixScrew, ::testing::Values(1, 0));

// The saved values include the level's own step, so level 1 holds 36 and 3.38, not zero, and level
// 4 holds 144 and 13.52.
TEST(ContinuousAxis, SavedValuesAreTheCumulativeTwistAndRise) {
    nbtest::TempFolder folder;
    Built b(folder, homopolymer_deck(1, 4));
    const auto& p = b.s->levels;
    for (int level = 1; level <= 4; ++level) {
        EXPECT_NEAR(p.saved_twist[level], 36.0f * static_cast<float>(level), 1e-4f);
        EXPECT_NEAR(p.saved_rise[level], 3.38f * static_cast<float>(level), 1e-4f);
    }
}

// The atom names are padded to four characters, blanks included. The first is looked up in residue
// 1 and the second in residue 2.
struct PairCase {
    const char* strand1;
    const char* strand2;
    const char* atom1;
    const char* atom2;
};

class PairDistance : public ::testing::TestWithParam<PairCase> {};

// With zero base parameters the purine N1 and the pyrimidine N3 lie 2.86 Angstrom apart.
TEST_P(PairDistance, PurineN1ToPyrimidineN3) {
    const PairCase& pc = GetParam();
    auto deck = settest::head(2, 1, 0, 2);
    deck.push_back(pc.strand1);
    deck.push_back(pc.strand2);
    deck.push_back(ints(4, {1, 1, 0}));
    Level l;
    l.rise = 3.38;
    l.twist = 36.0;
    settest::add_level(deck, l);
    nbtest::TempFolder folder;
    Built b(folder, deck);
    const int i = b.row(1, pc.atom1), j = b.row(2, pc.atom2);
    // Atom rows count from 1. A name that is not found must end the test here, before the row is
    // used to measure a distance.
    ASSERT_GT(i, 0);
    ASSERT_GT(j, 0);
    EXPECT_NEAR(b.distance(i, j), 2.86f, 1e-4f);
}

// The purine stands once in strand 1 and once in strand 2 for both kinds of pair, so the distance
// is checked from either side. The generated names, such as A_T and T_a, use only letters and the
// underscore, as GoogleTest requires, and must stay unique.
INSTANTIATE_TEST_SUITE_P(Pairs, PairDistance,
                         ::testing::Values(PairCase{"A", "T", " N1 ", " N3 "}, PairCase{"G", "C", " N1 ", " N3 "},
                                           PairCase{"C", "G", " N3 ", " N1 "}, PairCase{"T", "a", " N3 ", " N1 "}),
                         [](const auto& info) { return std::string(info.param.strand1) + "_" + info.param.strand2; });

// The base records hold the shifts as y, z, x; they enter the in-plane shift as (x, y).
TEST(BaseShifts, ArriveAsYZX) {
    // Returns the folder together with what was built in it. A pair destroys its second member
    // first, so the folder outlives the Built, and being on the heap it keeps its address when the
    // pair is moved.
    auto build = [](const std::vector<double>& s1, const std::vector<double>& s2) {
        auto deck = settest::head(2, 1, 0, 2);
        deck.push_back("G");
        deck.push_back("C");
        deck.push_back(ints(4, {1, 1, 0}));
        Level l;
        l.strand1 = s1;
        l.strand2 = s2;
        settest::add_level(deck, l);
        auto folder = std::make_unique<nbtest::TempFolder>();
        auto b = std::make_unique<Built>(*folder, deck);
        return std::make_pair(std::move(folder), std::move(b));
    };
    auto plain = build({0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0});
    // The first three values of each record are the turns, left at zero so that only the shifts
    // move the bases. The last three all differ, so a swapped axis would show: 1.0, 2.0, 3.0 must
    // come out as y, z, x.
    auto moved = build({0, 0, 0, 1.0, 2.0, 3.0}, {0, 0, 0, 0.5, -1.5, 2.5});
    const nb::AtomTable& a = plain.second->t->atoms;
    const nb::AtomTable& b = moved.second->t->atoms;
    // Strand 1: x += 3, y -= 1, z += 2; strand 2: x += 2.5, y -= 0.5, z -= 1.5.
    const auto& res = plain.second->t->residues;
    // Row 0 is a filler that lets the position, 1 or 2, index the table directly. The y shift
    // enters with its sign reversed on both strands.
    const float expect[3][3] = {{0, 0, 0}, {3.0f, -1.0f, 2.0f}, {2.5f, -0.5f, -1.5f}};
    for (int p = 1; p <= 2; ++p) {
        for (int i = res.residue_first_atom[p]; i <= res.residue_last_atom[p]; ++i) {
            EXPECT_NEAR(b.atom_x[i] - a.atom_x[i], expect[p][0], 1e-5f);
            EXPECT_NEAR(b.atom_y[i] - a.atom_y[i], expect[p][1], 1e-5f);
            EXPECT_NEAR(b.atom_z[i] - a.atom_z[i], expect[p][2], 1e-5f);
        }
    }
}

// A four-column level: A and T in columns 1 and 2, `fourth` in column 4.
std::vector<std::string> quartet_deck(const char* fourth, const std::vector<double>& strand2) {
    // Unlike the decks made with 2 as the last argument of head, this one lists its columns: the
    // four records put positions 1 and 2 in columns 1 and 2, leave column 3 empty with a 0 and put
    // position 3 in column 4.
    auto deck = settest::head(3, 1, 0, 1);
    deck.push_back("A");
    deck.push_back("T");
    deck.push_back(fourth);
    deck.push_back(ints(4, {1, 1, 0}));
    deck.push_back(ints(3, {1}));
    deck.push_back(ints(3, {2}));
    deck.push_back(ints(3, {0}));
    deck.push_back(ints(3, {3}));
    Level l;
    l.rise = 3.38;
    l.twist = 36.0;
    l.strand2 = strand2;
    settest::add_level(deck, l);
    return deck;
}

// A base in column 4 is placed with the pair base whose ring template it shares: its ring lies
// on that base's ring, turns and shifts included.
TEST(FourthStrand, LiesOnThePairBaseOfItsRingKind) {
    nbtest::TempFolder folder;
    // C shares its ring kind with the T of column 2, so it must follow strand 2. The large turns
    // and shifts are given to that strand alone; a fourth base that missed any of them would leave
    // the T's ring.
    Built b(folder, quartet_deck("C", {20.0, -15.0, 10.0, 0.5, 1.0, -0.7}));
    // These six ring atoms carry the same names in C and T, which lets them be compared one to
    // one.
    for (const char* name : {" N3 ", " C2 ", " N1 ", " C6 ", " C5 ", " C4 "})
        EXPECT_LT(b.distance(b.row(3, name), b.row(2, name)), 1e-4f) << name;
    // Guards against the C being laid on the other pair base, the A of column 1.
    EXPECT_GT(b.distance(b.row(3, " N3 "), b.row(1, " N1 ")), 2.0f);
}

TEST(FourthStrand, WithoutAPairBaseOfItsRingKindIsRefused) {
    nbtest::TempFolder folder;
    auto deck = quartet_deck("G", {0, 0, 0, 0, 0, 0});
    // Index 2 is the strand 1 string, which follows the records made by head. If head gains or
    // loses a record, this index must change with it.
    deck[2] = "C";  // columns 1 and 2 hold two pyrimidines, column 4 a purine
    folder.write("data.in", nbtest::text(deck));
    // The whole program is run, since the test is about its exit status, its message and the
    // output file that must not appear.
    auto r = nbtest::run_program(folder.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("purine in strand column 4 at level 1 follows no purine"), std::string::npos) << r.err;
    EXPECT_FALSE(folder.exists("data.pdb"));
}

// One parameter set to 90 degrees, a starting point off that parameter's axis, and the place where
// the point must land.
struct TurnCase {
    int parameter;  // base_rot_y, base_rot_z or base_rot_x
    float from[3];
    float to[3];
};

class BaseTurn : public ::testing::TestWithParam<TurnCase> {};

// A base turn of +90 degrees is a right-handed turn by -90.
TEST_P(BaseTurn, TurnsTheOtherWay) {
    const TurnCase& tc = GetParam();
    auto m = std::make_unique<nb::AtomTable>();
    auto s = std::make_unique<nb::setup::SetupState>();
    for (int strand = 1; strand <= 2; ++strand) {
        // The state is not reset between passes, so at strand 2 both strands hold 90 degrees. The
        // result is right only if ROTBAS reads the value of the strand it is given. Level 3 is
        // used so that a fixed level 1 would be noticed.
        s->levels.at(3, nb::setup::param::of_strand(tc.parameter, strand)) = 90.0f;
        // ROTBAS changes the coordinates in place, so the point is put back before each strand.
        m->atom_x[1] = tc.from[0];
        m->atom_y[1] = tc.from[1];
        m->atom_z[1] = tc.from[2];
        nb::setup::ROTBAS(*m, *s, 1, 1, strand, 3);
        EXPECT_NEAR(m->atom_x[1], tc.to[0], 1e-5f);
        EXPECT_NEAR(m->atom_y[1], tc.to[1], 1e-5f);
        EXPECT_NEAR(m->atom_z[1], tc.to[2], 1e-5f);
    }
}

// About y, for example, a right-handed turn by +90 takes x to -z, so the expected turn by -90
// takes it to +z.
INSTANTIATE_TEST_SUITE_P(Axes, BaseTurn,
                         ::testing::Values(TurnCase{nb::setup::param::base_rot_y, {1, 0, 0}, {0, 0, 1}},
                                           TurnCase{nb::setup::param::base_rot_z, {1, 0, 0}, {0, -1, 0}},
                                           TurnCase{nb::setup::param::base_rot_x, {0, 1, 0}, {0, 0, -1}}));

// This plain test can share the name BaseTurn because the parameterised tests are registered under
// the prefix Axes.
TEST(BaseTurn, TurnsAboutYThenZThenX) {
    auto m = std::make_unique<nb::AtomTable>();
    auto s = std::make_unique<nb::setup::SetupState>();
    namespace param = nb::setup::param;
    s->levels.at(1, param::base_rot_y) = 90.0f;
    s->levels.at(1, param::base_rot_z) = 90.0f;
    s->levels.at(1, param::base_rot_x) = 90.0f;
    // Only x is set; the test relies on y and z being zero in a freshly made table.
    m->atom_x[1] = 1.0f;
    nb::setup::ROTBAS(*m, *s, 1, 1, 1, 1);
    // (1,0,0) -y-> (0,0,1) -z-> (0,0,1) -x-> (0,1,0)
    EXPECT_NEAR(m->atom_x[1], 0.0f, 1e-5f);
    // The order is fully pinned down: none of the other five orders of these three turns brings
    // (1,0,0) to (0,1,0). Turning about z, y, x, for instance, ends at (0,0,1).
    EXPECT_NEAR(m->atom_y[1], 1.0f, 1e-5f);
    EXPECT_NEAR(m->atom_z[1], 0.0f, 1e-5f);
}

struct DispatchCase {
    char code;
    const char* residue_name;
};

// Combined with the two columns, the 16 codes give 32 runs.
class Dispatch : public ::testing::TestWithParam<std::tuple<DispatchCase, int>> {};

// Each code is built from its templates, named, and turned about z: a purine in column 1 by
// +8.66 degrees (right-handed), a pyrimidine by -8.66; column 2 the other way.
TEST_P(Dispatch, BuildsNamesAndTurnsTheBase) {
    const auto [dc, column] = GetParam();
    const nb::BaseCode* code = nb::find_base_code(dc.code);
    ASSERT_NE(code, nullptr);
    auto deck = settest::head(1, 1, 0, 0);
    deck.push_back(std::string(1, dc.code));
    deck.push_back(ints(4, {1, 1, 0}));
    // The single base goes into the column under test and the other column gets 0, so no pair is
    // formed.
    deck.push_back(ints(3, {column == 1 ? 1 : 0}));
    deck.push_back(ints(3, {column == 2 ? 1 : 0}));
    settest::add_level(deck, Level{});
    nbtest::TempFolder folder;
    Built b(folder, deck);
    const nb::AtomTable& m = b.t->atoms;
    const int first = b.t->residues.residue_first_atom[1], last = b.t->residues.residue_last_atom[1];
    ASSERT_EQ(last - first + 1, code->atoms_with_hydrogens);
    for (int i = first; i <= last; ++i) EXPECT_EQ(m.atom_residue_name[i], dc.residue_name) << i;
    if (code->purine) {
        // The seventh atom of a purine is ring position 7, which is a carbon in the codes a and g
        // and a nitrogen in the others.
        const bool deaza = dc.code == 'a' || dc.code == 'g';
        EXPECT_EQ(m.atom_name[first + 6], deaza ? " C7 " : " N7 ");
    }

    // The same templates built apart, then turned.
    auto ref = std::make_unique<nb::Tables>();
    // The order matters: the starting coordinates, then the ring template, then the completion
    // that adds the rest of this code's atoms, and only then COORD, which works out Cartesian
    // coordinates from the finished entries.
    nb::SETCOO(*ref, 1);
    if (code->purine) nb::PURBAS(*ref, column, 1);
    else nb::PYRBAS(*ref, column, 1);
    code->completion(*ref, 1);
    nb::COORD(ref->zmat, 4, ref->atoms.atom_count);
    // Positive for a purine in column 1 and a pyrimidine in column 2, negative for the other two
    // combinations.
    const float sense = (code->purine == (column == 1)) ? 1.0f : -1.0f;
    const float a = sense * 8.66f * nb::deg_to_rad;
    for (int i = first; i <= last; ++i) {
        // The base's entries start at index 4 of the reference, so its first atom is compared with
        // entry 4, the next with entry 5.
        const auto& p = ref->zmat.zmat_xyz[static_cast<std::size_t>(i - first + 4)];
        EXPECT_NEAR(m.atom_x[i], p[0] * std::cos(a) - p[1] * std::sin(a), 1e-4f);
        EXPECT_NEAR(m.atom_y[i], p[0] * std::sin(a) + p[1] * std::cos(a), 1e-4f);
        // A turn about z leaves z as it was, and the default level is expected to add no rise, so
        // this limit can be tighter.
        EXPECT_NEAR(m.atom_z[i], p[2], 1e-5f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Dispatch,
    ::testing::Combine(::testing::Values(DispatchCase{'A', "ADE "}, DispatchCase{'a', "7DA "}, DispatchCase{'p', "2AP "},
                                         DispatchCase{'G', "GUA "}, DispatchCase{'g', "7DG "}, DispatchCase{'I', "INO "},
                                         DispatchCase{'T', "THY "}, DispatchCase{'C', "CYT "}, DispatchCase{'B', "5BC "},
                                         DispatchCase{'U', "URA "}, DispatchCase{'H', "3HC "}, DispatchCase{'M', "5MC "},
                                         DispatchCase{'Z', "ZEB "}, DispatchCase{'O', "ZOH "}, DispatchCase{'o', "ZOH "},
                                         DispatchCase{'S', "ZBS "}),
                       ::testing::Values(1, 2)));

// "O" and "o" share their residue name but not their completion.
TEST(Dispatch, TheTwoHydroxyConfigurationsDiffer) {
    auto build = [](char c) {
        auto deck = settest::head(1, 1, 0, 0);
        deck.push_back(std::string(1, c));
        deck.push_back(ints(4, {1, 1, 0}));
        deck.push_back(ints(3, {1}));
        deck.push_back(ints(3, {0}));
        settest::add_level(deck, Level{});
        auto folder = std::make_unique<nbtest::TempFolder>();
        return std::make_pair(std::move(folder), std::make_unique<Built>(*folder, deck));
    };
    auto one = build('O'), two = build('o');
    const auto& a = one.second->t->atoms;
    const auto& b = two.second->t->atoms;
    float differ = 0.0f;
    // Heights are compared because both bases get the same turn about z, which does not alter
    // them. One atom differing by more than 0.1 is enough.
    for (int i = 1; i <= one.second->t->cases.fixed_atom_count; ++i)
        differ = std::max(differ, std::fabs(a.atom_z[i] - b.atom_z[i]));
    EXPECT_GT(differ, 0.1f);
}

// A triplet: pair A-T and a third T beside its partner.
std::vector<std::string> triplet_deck(int partner, const Level& l) {
    auto deck = settest::head(3, 1, 0, 1);
    deck.push_back("A");
    deck.push_back("T");
    deck.push_back("T");
    deck.push_back(ints(4, {1, 1, 0}));
    deck.push_back(ints(3, {1}));
    deck.push_back(ints(3, {2}));
    deck.push_back(ints(3, {3}));
    deck.push_back(ints(3, {0}));
    settest::add_level(deck, l);
    deck.push_back("   " + ints(2, {partner, 0, 0}));
    return deck;
}

class Triplet : public ::testing::TestWithParam<int> {};

// The third base turns and shifts with its partner: every distance between them stays.
TEST_P(Triplet, MovesRigidlyWithItsPartner) {
    const int partner = GetParam();
    nbtest::TempFolder f1, f2;
    Level plain;
    Built a(f1, triplet_deck(partner, plain));
    Level turned;
    turned.rise = 3.38;
    turned.twist = 36.0;
    turned.rot_x = 4.0;
    // The two strands get different turns and shifts, so a third base that followed the wrong one
    // would change its distances to the partner. The rise and twist move the whole level and need
    // not be undone, since distances do not depend on them.
    turned.strand1 = {12.0, -7.0, 5.0, 0.4, -0.3, 0.6};
    turned.strand2 = {-9.0, 3.0, 15.0, -0.2, 0.5, 0.1};
    Built b(f2, triplet_deck(partner, turned));
    const auto& res = a.t->residues;
    float worst = 0.0f;
    // The rows are taken from the first build and used in both, which holds because the two decks
    // have the same sequence and differ only in the level values.
    for (int i = res.residue_first_atom[3]; i <= res.residue_last_atom[3]; ++i)
        for (int j = res.residue_first_atom[partner]; j <= res.residue_last_atom[partner]; ++j)
            worst = std::max(worst, std::fabs(a.distance(i, j) - b.distance(i, j)));
    EXPECT_LT(worst, 1e-3f);
    // T over A, orientation 0: the third base's first ring atom stands 6.0 Angstrom from the axis.
    const int n3 = a.row(3, " N3 ");
    // Measured in the plain build, where the distance from the z axis is not altered by shifts.
    // The check runs for both partners.
    EXPECT_NEAR(std::hypot(a.t->atoms.atom_x[n3], a.t->atoms.atom_y[n3]), 6.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Partners, Triplet, ::testing::Values(1, 2));

}  // namespace
