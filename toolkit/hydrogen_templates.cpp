// Hydrogens for structures read from files: the base hydrogens, written behind the residue, and
// the sugar hydrogens of deoxyribose and ribose.
#include <span>

#include "toolkit/template_rows.h"
#include "toolkit/templates.h"

namespace nb {
namespace {

using templates_detail::dash;
using templates_detail::Row;

// ---- purine hydrogens ----
constexpr Row adepro_rows[] = {
    // row  atom    bond angle torsion  bond   angle  torsion
    {14, " H2 ",  5,  6,  7,  1.09f,  120.0f, 180.0f},
    {15, " H61",  13, 9,  8,  1.01f,  120.0f, 0.0f},
    {16, " H62",  13, 9,  8,  1.01f,  120.0f, 180.0f},
    {17, " H8 ",  11, 10, 8,  1.08f,  120.0f, 180.0f},
};
// The two amino hydrogens share their references, bond and angle and differ only in the torsion, 0
// against 180, which puts them on opposite sides of the same bond. The rows run from 15 to 18, one
// later than in adepro_rows, and the first and last must agree with the GUA entry of
// hydrogen_templates.
constexpr Row guapro_rows[] = {
    {15, " H1 ",  4,  5,  6,  1.00f,  120.0f, 180.0f},
    {16, " H21",  13, 5,  6,  1.01f,  120.0f, 0.0f},
    {17, " H22",  13, 5,  6,  1.01f,  120.0f, 180.0f},
    {18, " H8 ",  11, 10, 8,  1.08f,  120.0f, 180.0f},
};
// No reference goes beyond row 11, so these hydrogens depend on earlier rows alone and not on one
// another.
constexpr Row inopro_rows[] = {
    {14, " H2 ",  5,  6,  7,  1.09f,  120.0f, 180.0f},
    {15, " H1 ",  4,  5,  6,  1.00f,  120.0f, 180.0f},
    {16, " H8 ",  11, 10, 8,  1.08f,  120.0f, 180.0f},
};
// H21 takes torsion 180 and H22 torsion 0, the reverse of guapro_rows, so the amino rows cannot
// simply be copied between the two tables.
constexpr Row amppro_rows[] = {
    {14, " H21",  13, 5,  6,  1.01f,  120.0f, 180.0f},
    {15, " H22",  13, 5,  6,  1.01f,  120.0f, 0.0f},
    {16, " H6 ",  9,  8,  7,  1.09f,  120.0f, 180.0f},
    {17, " H8 ",  11, 10, 8,  1.08f,  120.0f, 180.0f},
};
// The first three rows equal those of adepro_rows. H7 on row 10 comes in as row 17 and moves H8 on
// to row 18.
constexpr Row daapro_rows[] = {
    {14, " H2 ",  5,  6,  7,  1.09f,  120.0f, 180.0f},
    {15, " H61",  13, 9,  8,  1.01f,  120.0f, 0.0f},
    {16, " H62",  13, 9,  8,  1.01f,  120.0f, 180.0f},
    {17, " H7 ",  10, 11, 12, 1.08f,  120.0f, 180.0f},
    {18, " H8 ",  11, 10, 8,  1.08f,  120.0f, 180.0f},
};
// The amino hydrogens hang on row 14 here, not on row 13 as in guapro_rows, and stand before H1.
// The order matters, because load_base_hydrogens names the model rows by position in the table.
constexpr Row dagpro_rows[] = {
    {15, " H21",  14, 5,  6,  1.01f,  120.0f, 0.0f},
    {16, " H22",  14, 5,  6,  1.01f,  120.0f, 180.0f},
    {17, " H1 ",  4,  5,  6,  1.00f,  120.0f, 180.0f},
    {18, " H7 ",  10, 11, 12, 1.08f,  120.0f, 180.0f},
    {19, " H8 ",  11, 10, 8,  1.08f,  120.0f, 180.0f},
};

// ---- pyrimidine hydrogens ----
constexpr Row thypro_rows[] = {
    {13, " H3 ",  4,  5,  6,  1.01f,  120.0f, 180.0f},
    {14, " H71",  12, 8,  7,  1.09f,  109.0f, 0.0f},
    {15, " H72",  12, 8,  7,  1.09f,  109.0f, 120.0f},
    {16, " H73",  12, 8,  7,  1.09f,  109.0f, -120.0f},
    {17, " H6 ",  7,  6,  5,  1.09f,  120.0f, 180.0f},
};
// The references stay within rows 4 to 11, and the hydrogens follow directly from row 12.
constexpr Row cytpro_rows[] = {
    {12, " H5 ",  8,  9,  4,  1.09f,  120.0f, 180.0f},
    {13, " H6 ",  7,  6,  5,  1.08f,  120.0f, 180.0f},
    {14, " H41",  11, 9,  8,  1.01f,  120.0f, 180.0f},
    {15, " H42",  11, 9,  8,  1.01f,  120.0f, 0.0f},
};
constexpr Row urapro_rows[] = {
    {12, " H5 ",  8,  9,  4,  1.08f,  120.0f, 180.0f},
    {13, " H6 ",  7,  6,  5,  1.09f,  120.0f, 180.0f},
    {14, " H3 ",  4,  5,  6,  1.08f,  120.0f, 180.0f},
};
// The methyl hydrogens on row 12 have torsions 0, 120 and -120, a third of a turn apart, as in
// thypro_rows.
constexpr Row cympro_rows[] = {
    {13, " H71",  12, 8,  7,  1.09f,  109.0f, 0.0f},
    {14, " H72",  12, 8,  7,  1.09f,  109.0f, 120.0f},
    {15, " H73",  12, 8,  7,  1.09f,  109.0f, -120.0f},
    {16, " H6 ",  7,  6,  5,  1.08f,  120.0f, 180.0f},
    {17, " H41",  11, 9,  8,  1.01f,  120.0f, 180.0f},
    {18, " H42",  11, 9,  8,  1.01f,  120.0f, 0.0f},
};
// The four rows of cytpro_rows and then H3, whose angle and torsion go through rows 9 and 8
// instead of the 5 and 6 used for H3 in thypro_rows and urapro_rows.
constexpr Row cyhpro_rows[] = {
    {12, " H5 ",  8,  9,  4,  1.09f,  120.0f, 180.0f},
    {13, " H6 ",  7,  6,  5,  1.08f,  120.0f, 180.0f},
    {14, " H41",  11, 9,  8,  1.01f,  120.0f, 180.0f},
    {15, " H42",  11, 9,  8,  1.01f,  120.0f, 0.0f},
    {16, " H3 ",  4,  9,  8,  1.01f,  120.0f, 180.0f},
};
// These are the rows of cytpro_rows without H5: the other three keep their references and measures
// and move from rows 13-15 to 12-14.
constexpr Row cbrpro_rows[] = {
    {12, " H6 ",  7,  6,  5,  1.08f,  120.0f, 180.0f},
    {13, " H41",  11, 9,  8,  1.01f,  120.0f, 180.0f},
    {14, " H42",  11, 9,  8,  1.01f,  120.0f, 0.0f},
};

// ---- sugar hydrogens (rows 1-8 hold the input sugar; torsions come from the caller) ----
constexpr Row bbprod_rows[] = {
    {9,  "1H5'",  2,  3,  4,  1.09f,  109.4f, dash},
    {10, "2H5'",  2,  3,  4,  1.09f,  109.4f, dash},
    {11, " H4'",  3,  4,  5,  1.09f,  109.4f, dash},
    {12, " H1'",  5,  6,  7,  1.09f,  113.9f, dash},
    {13, "1H2'",  6,  7,  3,  1.09f,  113.0f, dash},
    {14, "2H2'",  6,  7,  3,  1.09f,  113.0f, dash},
    {15, " H3'",  7,  3,  4,  1.09f,  109.4f, dash},
};
// Differs from bbprod_rows in row 14 alone: that hydrogen hangs on row 8 instead of row 6, so row
// 8 must hold its atom before these rows are built.
constexpr Row bbpror_rows[] = {
    {9,  "1H5'",  2,  3,  4,  1.09f,  109.4f, dash},
    {10, "2H5'",  2,  3,  4,  1.09f,  109.4f, dash},
    {11, " H4'",  3,  4,  5,  1.09f,  109.4f, dash},
    {12, " H1'",  5,  6,  7,  1.09f,  113.9f, dash},
    {13, "1H2'",  6,  7,  3,  1.09f,  113.0f, dash},
    {14, "2HO'",  8,  6,  7,  1.09f,  107.0f, dash},
    {15, " H3'",  7,  3,  4,  1.09f,  109.4f, dash},
};

// Loads the rows and names model row last_atom + j after the j-th row.
void load_base_hydrogens(Tables& t, std::span<const Row> rows, int last_atom) {
    const int count = static_cast<int>(rows.size());
    // With last_atom 20 and four rows the range is 21 to 24. It goes to the check before either
    // table is written.
    templates_detail::check_model_rows(last_atom + 1, last_atom + count);
    // The ZMatrix rows are the fixed ones given in the table; last_atom shifts the model rows
    // only.
    templates_detail::load_rows(t.zmat, rows);
    // Model rows count from 1 behind last_atom while the span counts from 0, hence the j - 1.
    for (int j = 1; j <= count; ++j)
        t.atoms.atom_name[last_atom + j] = Name4::from(rows[static_cast<std::size_t>(j - 1)].atom);
}

// The names go into the ZMatrix beside the geometry, and the model table is not touched. Each
// torsion in the two sugar tables is a dash, so the caller has to supply those of rows 9 to 15.
void load_sugar_hydrogens(ZMatrix& z, std::span<const Row> rows) {
    templates_detail::load_rows(z, rows);
    for (const Row& r : rows) z.zmat_atom_name[static_cast<std::size_t>(r.row)] = Name4::from(r.atom);
}

}  // namespace

// The base loaders share one signature so that hydrogen_templates can hold them side by side. A
// new residue needs its rows, a loader and an entry whose first and last row match the table.
void ADEPRO(Tables& t, int last_atom) { load_base_hydrogens(t, adepro_rows, last_atom); }
void GUAPRO(Tables& t, int last_atom) { load_base_hydrogens(t, guapro_rows, last_atom); }
void INOPRO(Tables& t, int last_atom) { load_base_hydrogens(t, inopro_rows, last_atom); }
void AMPPRO(Tables& t, int last_atom) { load_base_hydrogens(t, amppro_rows, last_atom); }
void DAAPRO(Tables& t, int last_atom) { load_base_hydrogens(t, daapro_rows, last_atom); }
void DAGPRO(Tables& t, int last_atom) { load_base_hydrogens(t, dagpro_rows, last_atom); }
void THYPRO(Tables& t, int last_atom) { load_base_hydrogens(t, thypro_rows, last_atom); }
void CYTPRO(Tables& t, int last_atom) { load_base_hydrogens(t, cytpro_rows, last_atom); }
void URAPRO(Tables& t, int last_atom) { load_base_hydrogens(t, urapro_rows, last_atom); }
void CYMPRO(Tables& t, int last_atom) { load_base_hydrogens(t, cympro_rows, last_atom); }
void CYHPRO(Tables& t, int last_atom) { load_base_hydrogens(t, cyhpro_rows, last_atom); }
void CBRPRO(Tables& t, int last_atom) { load_base_hydrogens(t, cbrpro_rows, last_atom); }

void BBPROD(ZMatrix& z) { load_sugar_hydrogens(z, bbprod_rows); }
void BBPROR(ZMatrix& z) { load_sugar_hydrogens(z, bbpror_rows); }

namespace {

// residue name, template, first and last hydrogen row
constexpr HydrogenTemplate hydrogen_templates[] = {
    {"ADE ", ADEPRO, 14, 17},
    {"GUA ", GUAPRO, 15, 18},
    {"THY ", THYPRO, 13, 17},
    {"CYT ", CYTPRO, 12, 15},
    {"URA ", URAPRO, 12, 14},
    {"INO ", INOPRO, 14, 16},
    {"2AP ", AMPPRO, 14, 17},
    {"5MC ", CYMPRO, 13, 18},
    {"3HC ", CYHPRO, 12, 16},
    {"5BC ", CBRPRO, 12, 14},
    {"7DA ", DAAPRO, 14, 18},
    {"7DG ", DAGPRO, 15, 19},
};

}  // namespace

// Scans the table in order and returns a pointer into static storage, valid for the whole run and
// not to be freed. The table names are padded to four characters, as in "ADE ".
const HydrogenTemplate* find_hydrogen_template(const Name4& residue_name) {
    for (const HydrogenTemplate& h : hydrogen_templates)
        if (residue_name == h.residue_name) return &h;
    // A residue without an entry ends here, so the caller must test for null.
    return nullptr;
}

}  // namespace nb
