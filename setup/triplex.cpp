/*
 * Takes a third-strand base from its deck record to its starting geometry in the Z-matrix.
 * read_triplex_record stores the six fields of a level in s.levels and checks the partner column.
 * TRPLET later reads them back for the same level and overwrites entries of the shared ZMatrix, so
 * the record must be read first. The geometry comes from the table, from a fixed pair exception or
 * from the record itself, depending on the mode.
 */
#include "setup/triplex.h"

#include <string>

#include "toolkit/error.h"
#include "toolkit/fixedcol.h"

namespace nb::setup {

namespace {

struct Geometry {
    float bond, angle_4, angle_5;  // row 4 bond, row 4 angle, row 5 angle
};

// [orientation][third base: G, A, T, C or H][partner: G, A, T, C]
constexpr Geometry geometry_table[2][4][4] = {
    {
        {{7.5f, 170.0f, 20.0f}, {9.5f, 170.0f, 20.0f}, {8.0f, 160.0f, 30.0f}, {9.5f, 170.0f, 20.0f}},
        {{8.0f, 170.0f, 20.0f}, {8.0f, 170.0f, 20.0f}, {8.0f, 170.0f, 20.0f}, {7.0f, 170.0f, 20.0f}},
        {{6.0f, 150.0f, 150.0f}, {6.0f, 150.0f, 150.0f}, {6.0f, 150.0f, 150.0f}, {7.2f, 160.0f, 80.0f}},
        {{6.0f, 150.0f, 150.0f}, {8.5f, 150.0f, 150.0f}, {8.5f, 150.0f, 150.0f}, {8.5f, 150.0f, 150.0f}},
    },
    {
        {{5.5f, 150.0f, 260.0f}, {7.0f, 150.0f, 260.0f}, {7.0f, 150.0f, 260.0f}, {7.0f, 150.0f, 260.0f}},
        {{5.5f, 170.0f, 240.0f}, {5.5f, 170.0f, 240.0f}, {7.0f, 150.0f, 260.0f}, {7.0f, 150.0f, 260.0f}},
        {{5.2f, 160.0f, 230.0f}, {6.0f, 150.0f, 270.0f}, {6.0f, 150.0f, 270.0f}, {8.0f, 150.0f, 185.0f}},
        {{5.5f, 170.0f, 240.0f}, {5.5f, 170.0f, 240.0f}, {8.0f, 150.0f, 185.0f}, {8.0f, 150.0f, 185.0f}},
    },
};

// Gives the middle index of geometry_table, or -1 for a code without a row. C and H share row 3.
int third_base_row(char code) {
    switch (code) {
        case 'G': return 0;
        case 'A': return 1;
        case 'T': return 2;
        case 'C': case 'H': return 3;
        default: return -1;
    }
}

// Unlike third_base_row, this has no entry for H, so a partner coded H gives -1 and selects no
// table geometry.
int partner_column(char code) {
    switch (code) {
        case 'G': return 0;
        case 'A': return 1;
        case 'T': return 2;
        case 'C': return 3;
        default: return -1;
    }
}

void set_geometry(ZMatrix& z, const Geometry& g) {
    z.zmat_bond_length[4] = g.bond;
    z.zmat_bond_angle[4] = g.angle_4;
    z.zmat_bond_angle[5] = g.angle_5;
}

}  // namespace

void read_triplex_record(Tables& t, SetupState& s, RunFiles& f, int level) {
    LevelParameters& p = s.levels;
    // Columns 4 to 9 hold the three integers, columns 10 to 14 the distance and columns 15 to 28
    // the two angles.
    auto v = fixedcol::read(f.deck, fixedcol::Layout("3X,3I2,F5.2,2F7.2"), 6, RunFiles::deck_what);
    p.triplex_partner[level] = v[0].as_int();
    p.triplex_orientation[level] = v[1].as_int();
    p.triplex_mode[level] = v[2].as_int();
    p.triplex_distance[level] = v[3].as_real();
    p.triplex_angle_1[level] = v[4].as_real();
    p.triplex_angle_2[level] = v[5].as_real();
    const int partner = p.triplex_partner[level];
    // This check must come before the next one, which uses partner as an array index.
    if (partner != 1 && partner != 2)
        fatal("third-strand partner " + std::to_string(partner) + " of level " + std::to_string(level) +
                  " is neither strand column 1 nor 2",
              f.deck.name(), f.deck.line_number());
    if (t.strands.strand_sequence_position[level][partner] == 0)
        fatal("third-strand partner column " + std::to_string(partner) + " holds no base at level " +
                  std::to_string(level),
              f.deck.name(), f.deck.line_number());
}

void TRPLET(Tables& t, const SetupState& s, int level) {
    const LevelParameters& p = s.levels;
    ZMatrix& z = t.zmat;
    const StrandTable& st = t.strands;
    const int partner = p.triplex_partner[level];
    // The torsion depends on the partner alone and is set before the mode is looked at, so it
    // stays changed even where a later return leaves the bond and angles as they were.
    if (partner == 1) z.zmat_torsion[4] = 0.0f;
    if (partner == 2) z.zmat_torsion[4] = 180.0f;

    const char third = st.sequence_codes[static_cast<std::size_t>(st.strand_sequence_position[level][3])];
    // The range test guards the array index. An unusable partner or an empty position gives the
    // code '\0', which matches no table column.
    const int partner_position = partner >= 1 && partner <= strand_column_capacity
                                     ? st.strand_sequence_position[level][partner]
                                     : 0;
    const char other = partner_position > 0 ? st.sequence_codes[static_cast<std::size_t>(partner_position)] : '\0';
    const int orientation = p.triplex_orientation[level];
    int mode = p.triplex_mode[level];

    // Mode 2 is the table with two exceptions: in orientation 1, G with G and A with A take their
    // own values. G with G thus gets angles 160 and 240 instead of the table's 150 and 260.
    if (mode == 2) {
        if (orientation == 0) {
            mode = 0;
        } else if (orientation == 1) {
            if ((third == 'G' && other == 'G') || (third == 'A' && other == 'A')) {
                set_geometry(z, {5.5f, 160.0f, 240.0f});
                return;
            }
            mode = 0;
        } else {
            return;
        }
    }
    if (mode == 0) {
        if (orientation != 0 && orientation != 1) return;
        const int row = third_base_row(third), column = partner_column(other);
        if (row < 0 || column < 0) return;
        // For example, orientation 0 with third base T and partner C reads row 2, column 3: bond
        // 7.2, angles 160 and 80.
        set_geometry(z, geometry_table[orientation][row][column]);
    } else if (mode == 1) {
        // Mode 1 takes the record's values unchanged, whatever the base codes or orientation.
        // Modes other than 0, 1 and 2 leave the bond and angles untouched.
        set_geometry(z, {p.triplex_distance[level], p.triplex_angle_1[level], p.triplex_angle_2[level]});
    }
}

}  // namespace nb::setup
