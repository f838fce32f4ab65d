// The sugar-phosphate link between two bases, its 5' and 3' ends and the ribose variants.
// A dash torsion leaves zmat_torsion as the caller set it; the search torsions of rows 5-12
// are set before BBDATA is loaded, so loading must not touch them.
#include <span>

#include "toolkit/template_rows.h"
#include "toolkit/templates.h"

namespace nb {
namespace {

using templates_detail::dash;
// load_link has no test for this marker. In the angle column, as for C1' in row 4 of bbdata_rows,
// it is stored like a number, and the real angle has to replace it before the row is built.
constexpr float unset = torsion_unset_marker;

// One link row; a null atom or group clears the field to zero bytes.
struct LinkRow {
    // Used directly as the index into the ZMatrix arrays, so a table may start at a row other than
    // 1; bbintr_rows starts at 13.
    int row;
    const char* atom;
    const char* group;
    int bond_ref, angle_ref, torsion_ref;
    float bond, angle, torsion;
};

// A single chain: from row 4 on, row k refers to rows k - 1, k - 2 and k - 3, so the rows must be
// built in increasing order. Rows 1-3 get cleared names and zero lengths and angles. As each
// torsion is a dash, loading this table changes no torsion.
constexpr LinkRow bbdata_rows[] = {
    // row  atom     group    bond angle torsion  bond    angle   torsion
    {1,  nullptr, nullptr, 0,  0,  0,  0.00f,  0.0f,   dash},
    {2,  nullptr, nullptr, 1,  0,  0,  0.00f,  0.0f,   dash},
    {3,  nullptr, nullptr, 2,  1,  0,  0.00f,  0.0f,   dash},
    {4,  " C1'",  "SG1 ",  3,  2,  1,  1.49f,  unset,  dash},
    {5,  " C2'",  "SG1 ",  4,  3,  2,  1.525f, 113.7f, dash},
    {6,  " C3'",  "SG1 ",  5,  4,  3,  1.525f, 102.4f, dash},
    {7,  " O3'",  "SG1 ",  6,  5,  4,  1.42f,  109.2f, dash},
    {8,  " P  ",  "POM ",  7,  6,  5,  1.60f,  119.0f, dash},
    {9,  " O5'",  "SG2 ",  8,  7,  6,  1.60f,  101.5f, dash},
    {10, " C5'",  "SG2 ",  9,  8,  7,  1.44f,  119.0f, dash},
    {11, " C4'",  "SG2 ",  10, 9,  8,  1.515f, 110.0f, dash},
    {12, " O1'",  "SG2 ",  11, 10, 9,  1.42f,  108.8f, dash},
};

// These atoms hang on chain rows 4 to 11 of bbdata_rows. The pairs in rows 14-15, 17-18 and 19-20
// have equal references, bonds and angles, so the caller's torsions alone keep the two atoms of a
// pair apart.
constexpr LinkRow bbintr_rows[] = {
    {13, " H1'",  "SG1 ",  4,  3,  2,  1.09f,  109.4f, dash},
    {14, "H2'1",  "SG1 ",  5,  4,  3,  1.09f,  113.0f, dash},
    {15, "H2'2",  "SG1 ",  5,  4,  3,  1.09f,  113.0f, dash},
    {16, " H3'",  "SG1 ",  6,  5,  4,  1.09f,  113.9f, dash},
    {17, " OA ",  "POM ",  8,  7,  6,  1.48f,  109.4f, dash},
    {18, " OB ",  "POM ",  8,  7,  6,  1.48f,  109.4f, dash},
    {19, "H5'1",  "SG2 ",  10, 9,  8,  1.09f,  109.4f, dash},
    {20, "H5'2",  "SG2 ",  10, 9,  8,  1.09f,  109.4f, dash},
    {21, " H4'",  "SG2 ",  11, 10, 9,  1.09f,  109.4f, dash},
};

// Builds outward from chain rows 4-6. The order counts: row 24 needs 22 and 23, row 25 needs 24,
// and row 29 needs 25. Only rows 25 and 27-29 carry fixed torsions.
constexpr LinkRow bb5end_rows[] = {
    {22, " O1'",  "SG1 ",  4,  3,  2,  1.42f,  108.2f, unset},
    {23, " C4'",  "SG1 ",  6,  5,  4,  1.525f, 102.4f, unset},
    {24, " C5'",  "SG1 ",  23, 22, 4,  1.515f, 110.0f, unset},
    {25, " O5'",  "SG1 ",  24, 23, 22, 1.44f,  110.0f, 60.0f},
    {26, " H4'",  "SG1 ",  23, 22, 4,  1.09f,  110.0f, unset},
    {27, "H5'1",  "SG1 ",  24, 23, 22, 1.09f,  109.4f, 180.0f},
    {28, "H5'2",  "SG1 ",  24, 23, 22, 1.09f,  109.4f, -60.0f},
    {29, " H  ",  "HB  ",  25, 24, 23, 0.96f,  109.4f, 180.0f},
};

// Uses rows 7-12 again, which bbdata_rows fills with the phosphate link, so whichever of the two
// is loaded last holds these rows. Row 12 hangs on the O3' of row 7.
constexpr LinkRow bb3end_rows[] = {
    {7,  " O3'",  "SG1 ",  6,  5,  4,  1.42f,  109.2f, unset},
    {8,  " H1'",  "SG1 ",  4,  3,  2,  1.09f,  109.4f, unset},
    {9,  "H2'1",  "SG1 ",  5,  4,  3,  1.09f,  113.0f, unset},
    {10, "H2'2",  "SG1 ",  5,  4,  3,  1.09f,  113.0f, unset},
    {11, " H3'",  "SG1 ",  6,  5,  4,  1.09f,  113.9f, unset},
    {12, " H  ",  "HE  ",  7,  6,  5,  0.96f,  109.4f, 180.0f},
};

// BBINTR for a ribose: O2' and its hydrogen in rows 15 and 16, the other rows moved on by one.
constexpr LinkRow bbirna_rows[] = {
    {13, " H1'",  "SG1 ",  4,  3,  2,  1.09f,  109.4f, dash},
    {14, "H2'1",  "SG1 ",  5,  4,  3,  1.09f,  113.0f, dash},
    {15, " O2'",  "SG1 ",  5,  4,  3,  1.42f,  108.3f, dash},
    {16, "H2'2",  "SG1 ",  15, 5,  4,  1.09f,  109.4f, dash},
    {17, " H3'",  "SG1 ",  6,  5,  4,  1.09f,  113.9f, dash},
    {18, " OA ",  "POM ",  8,  7,  6,  1.48f,  109.4f, dash},
    {19, " OB ",  "POM ",  8,  7,  6,  1.48f,  109.4f, dash},
    {20, "H5'1",  "SG2 ",  10, 9,  8,  1.09f,  109.4f, dash},
    {21, "H5'2",  "SG2 ",  10, 9,  8,  1.09f,  109.4f, dash},
    {22, " H4'",  "SG2 ",  11, 10, 9,  1.09f,  109.4f, dash},
};

// BB3END for a ribose.
constexpr LinkRow bb3rna_rows[] = {
    {7,  " O3'",  "SG1 ",  6,  5,  4,  1.42f,  109.2f, unset},
    {8,  " H1'",  "SG1 ",  4,  3,  2,  1.09f,  109.4f, unset},
    {9,  "H2'1",  "SG1 ",  5,  4,  3,  1.09f,  113.0f, unset},
    {10, " O2'",  "SG1 ",  5,  4,  3,  1.42f,  108.3f, unset},
    {11, "H2'2",  "SG1 ",  10, 5,  4,  1.00f,  109.4f, unset},
    {12, " H3'",  "SG1 ",  6,  5,  4,  1.09f,  113.9f, unset},
    {13, " H  ",  "HE  ",  7,  6,  5,  0.96f,  109.4f, 180.0f},
};

// Tests for null first, so that Name4::from is only given a real string.
Name4 name_or_cleared(const char* s) { return s == nullptr ? Name4{} : Name4::from(s); }

// Rows that the table does not list keep their contents. In a listed row all fields are
// overwritten except a dash torsion, so names and references of an earlier load do not survive.
void load_link(ZMatrix& z, std::span<const LinkRow> rows) {
    for (const LinkRow& r : rows) {
        const auto k = static_cast<std::size_t>(r.row);
        z.zmat_bond_length[k] = r.bond;
        z.zmat_bond_angle[k] = r.angle;
        // BBDATA therefore keeps torsions set earlier, while BB5END writes 60.0 into row 25 over
        // anything already there.
        if (r.torsion != dash) z.zmat_torsion[k] = r.torsion;
        z.zmat_bond_ref[k] = r.bond_ref;
        z.zmat_angle_ref[k] = r.angle_ref;
        z.zmat_torsion_ref[k] = r.torsion_ref;
        z.zmat_atom_name[k] = name_or_cleared(r.atom);
        z.zmat_group[k] = name_or_cleared(r.group);
    }
}

}  // namespace

// May be called after the search torsions are set, since it writes none.
void BBDATA(ZMatrix& z) { load_link(z, bbdata_rows); }
void BBINTR(ZMatrix& z) { load_link(z, bbintr_rows); }
void BB5END(ZMatrix& z) { load_link(z, bb5end_rows); }
void BB3END(ZMatrix& z) { load_link(z, bb3end_rows); }
// Takes the place of BBINTR, as both start at row 13; this one ends at row 22 instead of 21.
void BBIRNA(ZMatrix& z) { load_link(z, bbirna_rows); }
// Takes the place of BB3END and ends at row 13 instead of 12, the end hydrogen moving on by one.
void BB3RNA(ZMatrix& z) { load_link(z, bb3rna_rows); }

}  // namespace nb
