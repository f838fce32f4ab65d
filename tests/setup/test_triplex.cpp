// The first ring atom of a third-strand base: geometry by table, by the record, or the
// alternative for G over G and A over A.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "setup/setup_state.h"
#include "setup/triplex.h"
#include "toolkit/geometry.h"
#include "toolkit/templates.h"

namespace {

// partner is the column of the base that the third strand, in column 3, lies over. orientation and
// mode go into the record unchanged and choose the source of the geometry.
struct TripletCase {
    const char* name;
    char third, partner_code;
    int partner, orientation, mode;
    float bond, angle_4, angle_5;  // expected; a negative bond: the template's values stay
};

class Trplet : public ::testing::TestWithParam<TripletCase> {};

TEST_P(Trplet, SetsTheFirstRingAtom) {
    const TripletCase& tc = GetParam();
    auto t = std::make_unique<nb::Tables>();
    auto s = std::make_unique<nb::setup::SetupState>();
    constexpr int level = 7;
    // TRPLET takes no letters, so both must be reachable through the position tables: sequence
    // position 1 holds the partner and 2 the third base, at the same level of their columns.
    t->strands.sequence_codes[1] = tc.partner_code;
    t->strands.sequence_codes[2] = tc.third;
    t->strands.strand_sequence_position[level][tc.partner] = 1;
    t->strands.strand_sequence_position[level][3] = 2;
    auto& p = s->levels;
    p.triplex_partner[level] = tc.partner;
    p.triplex_orientation[level] = tc.orientation;
    p.triplex_mode[level] = tc.mode;
    // These record values match no expected table value, so a case that takes its geometry from
    // the wrong source fails. Only the mode 1 case expects them.
    p.triplex_distance[level] = 4.25f;
    p.triplex_angle_1[level] = 133.5f;
    p.triplex_angle_2[level] = 77.25f;

    const nb::BaseCode* base = nb::find_base_code(tc.third);
    ASSERT_NE(base, nullptr);
    nb::SETCOO(*t, 1);
    // Fresh tables and column 3 leave the ring's row 4 torsion at its unset value 9999.99, so the
    // 0 or 180 checked below must come from TRPLET.
    if (base->purine) nb::PURBAS(*t, 3, 1);
    else nb::PYRBAS(*t, 3, 1);
    base->completion(*t, 1);
    const nb::ZMatrix& z = t->zmat;
    // Copies, because z refers to the live tables: the template's values must be taken before the
    // call.
    const float bond = z.zmat_bond_length[4], angle_4 = z.zmat_bond_angle[4], angle_5 = z.zmat_bond_angle[5];

    nb::setup::TRPLET(*t, *s, level);
    // The torsion follows the partner column even when bond and angles are left alone:
    // mode_3_sets_nothing, with partner 2, still expects 180.
    EXPECT_FLOAT_EQ(z.zmat_torsion[4], tc.partner == 1 ? 0.0f : 180.0f);
    if (tc.bond < 0) {
        EXPECT_FLOAT_EQ(z.zmat_bond_length[4], bond);
        EXPECT_FLOAT_EQ(z.zmat_bond_angle[4], angle_4);
        EXPECT_FLOAT_EQ(z.zmat_bond_angle[5], angle_5);
    } else {
        EXPECT_FLOAT_EQ(z.zmat_bond_length[4], tc.bond);
        EXPECT_FLOAT_EQ(z.zmat_bond_angle[4], tc.angle_4);
        EXPECT_FLOAT_EQ(z.zmat_bond_angle[5], tc.angle_5);
    }
    // Row 5 angles above 180 are built as they stand.
    nb::COORD(t->zmat, 4, t->atoms.atom_count);
    // The nested hypot gives the atom's distance from the origin, which must equal the row 4 bond
    // length: 5.2 for T over G in orientation 1, whatever the angles.
    const auto& a = z.zmat_xyz[4];
    EXPECT_NEAR(std::hypot(a[0], std::hypot(a[1], a[2])), tc.bond < 0 ? bond : tc.bond, 1e-4f);
}

// The orientation decides what mode 2 does: G over G gives 5.5, 160, 240 in orientation 1, the
// table's 7.5, 170, 20 in orientation 0, and no change in orientation 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, Trplet,
    ::testing::Values(TripletCase{"H_over_G_uses_the_C_row", 'H', 'G', 1, 0, 0, 6.0f, 150.0f, 150.0f},
                      TripletCase{"C_over_A", 'C', 'A', 1, 0, 0, 8.5f, 150.0f, 150.0f},
                      TripletCase{"G_over_T", 'G', 'T', 2, 0, 0, 8.0f, 160.0f, 30.0f},
                      TripletCase{"T_over_C", 'T', 'C', 1, 0, 0, 7.2f, 160.0f, 80.0f},
                      TripletCase{"H_over_G_other_orientation", 'H', 'G', 1, 1, 0, 5.5f, 170.0f, 240.0f},
                      TripletCase{"T_over_G_other_orientation", 'T', 'G', 2, 1, 0, 5.2f, 160.0f, 230.0f},
                      TripletCase{"partner_H_matches_no_column", 'T', 'H', 1, 0, 0, -1, 0, 0},
                      TripletCase{"partner_U_matches_no_column", 'A', 'U', 2, 1, 0, -1, 0, 0},
                      TripletCase{"third_U_matches_no_row", 'U', 'A', 1, 0, 0, -1, 0, 0},
                      TripletCase{"alternative_T_over_A_is_the_table", 'T', 'A', 1, 1, 2, 6.0f, 150.0f, 270.0f},
                      TripletCase{"alternative_G_over_G", 'G', 'G', 1, 1, 2, 5.5f, 160.0f, 240.0f},
                      TripletCase{"alternative_A_over_A", 'A', 'A', 2, 1, 2, 5.5f, 160.0f, 240.0f},
                      TripletCase{"alternative_in_orientation_0_is_the_table", 'G', 'G', 1, 0, 2, 7.5f, 170.0f, 20.0f},
                      TripletCase{"alternative_in_orientation_3_sets_nothing", 'G', 'G', 1, 3, 2, -1, 0, 0},
                      TripletCase{"record_values_whatever_the_letters", 'U', 'Z', 2, 0, 1, 4.25f, 133.5f, 77.25f},
                      TripletCase{"table_orientation_2_sets_nothing", 'T', 'A', 1, 2, 0, -1, 0, 0},
                      TripletCase{"mode_3_sets_nothing", 'T', 'A', 2, 0, 3, -1, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
