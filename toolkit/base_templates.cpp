// The ring templates, the sixteen base completions and the atom counts of the base codes.
#include <array>
#include <span>

#include "toolkit/template_rows.h"
#include "toolkit/templates.h"

namespace nb {
namespace {

using templates_detail::Row;

// Row 4's torsion is the ring's remembered first torsion; the value here only holds its place.
constexpr Row purbas_rows[] = {
    // row  atom    bond angle torsion  bond   angle  torsion
    {4,  " N1 ",  1,  2,  3,  0.547f, 90.0f,  9999.99f},
    {5,  " C2 ",  4,  1,  2,  1.38f,  119.2f, 0.0f},
    {6,  " N3 ",  5,  4,  1,  1.33f,  123.3f, 180.0f},
    {7,  " C4 ",  6,  5,  4,  1.36f,  112.2f, 0.0f},
    {8,  " C5 ",  7,  6,  5,  1.38f,  128.5f, 0.0f},
    {9,  " C6 ",  8,  7,  6,  1.42f,  119.3f, 0.0f},
    {10, " N7 ",  8,  9,  4,  1.39f,  130.1f, 180.0f},
    {11, " C8 ",  10, 8,  9,  1.31f,  103.8f, 180.0f},
    {12, " N9 ",  11, 10, 8,  1.38f,  114.0f, 0.0f},
};

// Six ring atoms fill rows 4 to 9, against nine atoms in rows 4 to 12 for the purine ring, so the
// same row number means different atoms: row 9 is C4 here and C6 there. A completion therefore
// fits only the ring it was written for. Each row refers only to lower rows, so atoms can be
// placed in row order.
constexpr Row pyrbas_rows[] = {
    {4,  " N3 ",  1,  2,  3,  2.313f, 90.0f,  9999.99f},
    {5,  " C2 ",  4,  1,  2,  1.36f,  118.0f, 0.0f},
    {6,  " N1 ",  5,  4,  1,  1.39f,  118.7f, 180.0f},
    {7,  " C6 ",  6,  5,  4,  1.36f,  121.1f, 0.0f},
    {8,  " C5 ",  7,  6,  5,  1.36f,  121.1f, 0.0f},
    {9,  " C4 ",  8,  7,  6,  1.43f,  116.8f, 0.0f},
};

// ---- purine completions (rows from 13) ----
constexpr Row guafun_rows[] = {
    {13, " H1 ",  4,  5,  6,  1.00f,  120.0f, 180.0f},
    {14, " N2 ",  5,  6,  7,  1.34f,  116.5f, 180.0f},
    {15, " H21",  14, 5,  6,  1.01f,  120.0f, 0.0f},
    {16, " H22",  14, 5,  6,  1.01f,  120.0f, 180.0f},
    {17, " O6 ",  9,  8,  7,  1.23f,  129.0f, 180.0f},
    {18, " H8 ",  11, 10, 8,  1.08f,  120.0f, 180.0f},
};
// Hypoxanthine has no amino group: H2 takes row 14 on C2, where guafun_rows has N2, so O6 and H8
// move up to rows 15 and 16.
constexpr Row inofun_rows[] = {
    {13, " H1 ",  4,  5,  6,  1.00f,  120.0f, 180.0f},
    {14, " H2 ",  5,  6,  7,  1.09f,  120.0f, 180.0f},
    {15, " O6 ",  9,  8,  7,  1.23f,  129.0f, 180.0f},
    {16, " H8 ",  11, 10, 8,  1.08f,  120.0f, 180.0f},
};
// Same as guafun_rows up to row 17. H7, bonded to ring row 10, is put in before H8, which moves
// from row 18 to 19.
constexpr Row dagfun_rows[] = {
    {13, " H1 ",  4,  5,  6,  1.00f,  120.0f, 180.0f},
    {14, " N2 ",  5,  6,  7,  1.34f,  116.5f, 180.0f},
    {15, " H21",  14, 5,  6,  1.01f,  120.0f, 0.0f},
    {16, " H22",  14, 5,  6,  1.01f,  120.0f, 180.0f},
    {17, " O6 ",  9,  8,  7,  1.23f,  129.0f, 180.0f},
    {18, " H7 ",  10, 11, 12, 1.08f,  120.0f, 180.0f},
    {19, " H8 ",  11, 10, 8,  1.08f,  120.0f, 180.0f},
};
// H61 and H62 both hang on row 14, so N6 must come before them. Their torsions of 0 and 180 put
// them on opposite sides of N6 in the ring plane.
constexpr Row adefun_rows[] = {
    {13, " H2 ",  5,  6,  7,  1.09f,  120.0f, 180.0f},
    {14, " N6 ",  9,  8,  7,  1.33f,  118.0f, 180.0f},
    {15, " H61",  14, 9,  8,  1.01f,  120.0f, 0.0f},
    {16, " H62",  14, 9,  8,  1.01f,  120.0f, 180.0f},
    {17, " H8 ",  11, 10, 8,  1.08f,  120.0f, 180.0f},
};
// Same as adefun_rows up to row 16, then H7 on ring row 10 pushes H8 from row 17 to 18.
constexpr Row daafun_rows[] = {
    {13, " H2 ",  5,  6,  7,  1.09f,  120.0f, 180.0f},
    {14, " N6 ",  9,  8,  7,  1.33f,  118.0f, 180.0f},
    {15, " H61",  14, 9,  8,  1.01f,  120.0f, 0.0f},
    {16, " H62",  14, 9,  8,  1.01f,  120.0f, 180.0f},
    {17, " H7 ",  10, 11, 12, 1.08f,  120.0f, 180.0f},
    {18, " H8 ",  11, 10, 8,  1.08f,  120.0f, 180.0f},
};
// The amino group sits on C2 and comes first, so its hydrogens refer to row 13, not to row 14 as
// in guafun_rows. C6 carries the plain hydrogen H6.
constexpr Row ampfun_rows[] = {
    {13, " N2 ",  5,  6,  7,  1.33f,  118.0f, 180.0f},
    {14, " H21",  13, 5,  6,  1.01f,  120.0f, 180.0f},
    {15, " H22",  13, 5,  6,  1.01f,  120.0f, 0.0f},
    {16, " H6 ",  9,  8,  7,  1.09f,  120.0f, 180.0f},
    {17, " H8 ",  11, 10, 8,  1.08f,  120.0f, 180.0f},
};

// ---- pyrimidine completions (rows from 10) ----
constexpr Row cytfun_rows[] = {
    {10, " O2 ",  5,  6,  7,  1.24f,  120.0f, 180.0f},
    {11, " H6 ",  7,  6,  5,  1.08f,  120.0f, 180.0f},
    {12, " H5 ",  8,  9,  4,  1.09f,  120.0f, 180.0f},
    {13, " N4 ",  9,  8,  7,  1.33f,  120.0f, 180.0f},
    {14, " H41",  13, 9,  8,  1.01f,  120.0f, 180.0f},
    {15, " H42",  13, 9,  8,  1.01f,  120.0f, 0.0f},
};
// Differs from cytfun_rows only in row 12, where bromine with a 1.90 bond replaces H5. The row
// count stays the same, but the heavy atom count rises from 8 to 9. The name starts in the first
// column because the element symbol has two letters.
constexpr Row cybfun_rows[] = {
    {10, " O2 ",  5,  6,  7,  1.24f,  120.0f, 180.0f},
    {11, " H6 ",  7,  6,  5,  1.08f,  120.0f, 180.0f},
    {12, "Br5 ",  8,  9,  4,  1.90f,  120.0f, 180.0f},
    {13, " N4 ",  9,  8,  7,  1.33f,  120.0f, 180.0f},
    {14, " H41",  13, 9,  8,  1.01f,  120.0f, 180.0f},
    {15, " H42",  13, 9,  8,  1.01f,  120.0f, 0.0f},
};
// The rows of cytfun_rows with H3 on ring atom N3 added at the end, so the earlier row numbers and
// references stay unchanged.
constexpr Row cyhfun_rows[] = {
    {10, " O2 ",  5,  6,  7,  1.24f,  120.0f, 180.0f},
    {11, " H6 ",  7,  6,  5,  1.08f,  120.0f, 180.0f},
    {12, " H5 ",  8,  9,  4,  1.09f,  120.0f, 180.0f},
    {13, " N4 ",  9,  8,  7,  1.33f,  120.0f, 180.0f},
    {14, " H41",  13, 9,  8,  1.01f,  120.0f, 180.0f},
    {15, " H42",  13, 9,  8,  1.01f,  120.0f, 0.0f},
    {16, " H3 ",  4,  5,  6,  1.08f,  120.0f, 180.0f},
};
// A methyl group replaces H5: C7 in row 12 and three hydrogens spread 120 degrees apart around its
// bond. It pushes N4 to row 16, so H41 and H42 refer to row 16 instead of 13.
constexpr Row cymfun_rows[] = {
    {10, " O2 ",  5,  6,  7,  1.24f,  120.0f, 180.0f},
    {11, " H6 ",  7,  6,  5,  1.08f,  120.0f, 180.0f},
    {12, " C7 ",  8,  7,  6,  1.54f,  120.0f, 180.0f},
    {13, " H71",  12, 8,  7,  1.09f,  109.0f, 0.0f},
    {14, " H72",  12, 8,  7,  1.09f,  109.0f, 120.0f},
    {15, " H73",  12, 8,  7,  1.09f,  109.0f, -120.0f},
    {16, " N4 ",  9,  8,  7,  1.33f,  120.0f, 180.0f},
    {17, " H41",  16, 9,  8,  1.01f,  120.0f, 180.0f},
    {18, " H42",  16, 9,  8,  1.01f,  120.0f, 0.0f},
};
// O4 takes the row that N4 has in cytfun_rows, and H3 sits on ring atom N3 (row 4).
constexpr Row urafun_rows[] = {
    {10, " O2 ",  5,  6,  7,  1.24f,  120.0f, 180.0f},
    {11, " H6 ",  7,  6,  5,  1.08f,  120.0f, 180.0f},
    {12, " H5 ",  8,  9,  4,  1.09f,  120.0f, 180.0f},
    {13, " O4 ",  9,  8,  7,  1.24f,  120.0f, 180.0f},
    {14, " H3 ",  4,  5,  6,  1.08f,  120.0f, 180.0f},
};
// H3 comes first here, not last as in urafun_rows, so O2 and H6 are one row later and the methyl
// hydrogens refer to C7 in row 13. Inserting or moving a row means renumbering these references as
// well.
constexpr Row thyfun_rows[] = {
    {10, " H3 ",  4,  5,  6,  1.01f,  120.0f, 180.0f},
    {11, " O2 ",  5,  6,  7,  1.24f,  120.0f, 180.0f},
    {12, " H6 ",  7,  6,  5,  1.09f,  120.0f, 180.0f},
    {13, " C7 ",  8,  7,  6,  1.54f,  120.0f, 180.0f},
    {14, " H71",  13, 8,  7,  1.09f,  109.0f, 0.0f},
    {15, " H72",  13, 8,  7,  1.09f,  109.0f, 120.0f},
    {16, " H73",  13, 8,  7,  1.09f,  109.0f, -120.0f},
    {17, " O4 ",  9,  8,  7,  1.24f,  120.0f, 180.0f},
};
// C4 carries just a hydrogen, which makes this the shortest completion: four rows, ten base atoms
// with the ring.
constexpr Row zebfun_rows[] = {
    {10, " O2 ",  5,  6,  7,  1.24f,  120.0f, 180.0f},
    {11, " H6 ",  7,  6,  5,  1.09f,  120.0f, 180.0f},
    {12, " H5 ",  8,  9,  4,  1.09f,  120.0f, 180.0f},
    {13, " H4 ",  9,  8,  7,  1.09f,  120.0f, 180.0f},
};
// C4 is tetrahedral here: O4 and H4 have angles of 109.4 and torsions of 120 and -120, so they lie
// on opposite sides of the ring plane.
constexpr Row zo1fun_rows[] = {
    {10, " O2 ",  5,  6,  7,  1.24f,  120.0f, 180.0f},
    {11, " H6 ",  7,  6,  5,  1.08f,  120.0f, 180.0f},
    {12, " H5 ",  8,  9,  4,  1.09f,  120.0f, 180.0f},
    {13, " O4 ",  9,  8,  7,  1.24f,  109.4f, 120.0f},
    {14, " HO4",  13, 9,  8,  1.09f,  120.0f, 60.0f},
    {15, " H4 ",  9,  8,  7,  1.08f,  109.4f, -120.0f},
    {16, " H3 ",  4,  5,  6,  1.08f,  120.0f, 180.0f},
};
// Mirror image of zo1fun_rows at C4: the torsions of O4, HO4 and H4 change sign and all else is
// equal. Both forms carry the residue name "ZOH ", so only the base codes 'O' and 'o' tell them
// apart. Keep the two lists in step.
constexpr Row zo2fun_rows[] = {
    {10, " O2 ",  5,  6,  7,  1.24f,  120.0f, 180.0f},
    {11, " H6 ",  7,  6,  5,  1.08f,  120.0f, 180.0f},
    {12, " H5 ",  8,  9,  4,  1.09f,  120.0f, 180.0f},
    {13, " O4 ",  9,  8,  7,  1.24f,  109.4f, -120.0f},
    {14, " HO4",  13, 9,  8,  1.09f,  120.0f, -60.0f},
    {15, " H4 ",  9,  8,  7,  1.08f,  109.4f, 120.0f},
    {16, " H3 ",  4,  5,  6,  1.08f,  120.0f, 180.0f},
};
// H4 is bonded to the sulfur in row 13 here, whereas in zebfun_rows the atom of that name is
// bonded to C4 itself.
constexpr Row zbsfun_rows[] = {
    {10, " O2 ",  5,  6,  7,  1.24f,  120.0f, 180.0f},
    {11, " H6 ",  7,  6,  5,  1.08f,  120.0f, 180.0f},
    {12, " H5 ",  8,  9,  4,  1.09f,  120.0f, 180.0f},
    {13, " S4 ",  9,  8,  7,  1.33f,  120.0f, 180.0f},
    {14, " H4 ",  13, 9,  8,  1.01f,  120.0f, 180.0f},
};

// Loads the rows and writes each row's name into model row first_atom + row - 4.
void load_base_rows(Tables& t, std::span<const Row> rows, int first_atom) {
    // Only the first and last rows are checked, before either table is written, so a row list must
    // stay in ascending order. With first_atom 20, adefun_rows (13 to 17) covers model rows 29 to
    // 33.
    templates_detail::check_model_rows(first_atom + rows.front().row - 4,
                                       first_atom + rows.back().row - 4);
    // The internal coordinates keep their template row numbers whatever first_atom is, so the next
    // base loaded overwrites them. Only the atom names go to model rows.
    templates_detail::load_rows(t.zmat, rows);
    for (const Row& r : rows) t.atoms.atom_name[first_atom + r.row - 4] = Name4::from(r.atom);
}

// Column 1 sets the remembered first torsion to 0, column 2 to 180; other columns keep it.
void load_ring(Tables& t, std::span<const Row> rows, float& first_torsion, int strand_column,
               int first_atom) {
    // first_torsion is a reference into the toolkit table, so a value set for column 1 or 2 lasts
    // until a later call changes it.
    if (strand_column == 1) first_torsion = 0.0f;
    if (strand_column == 2) first_torsion = 180.0f;
    load_base_rows(t, rows, first_atom);
    // This must follow the load, which leaves the placeholder 9999.99 in row 4.
    t.zmat.zmat_torsion[4] = first_torsion;
}

// atom_count becomes the last template row, not a number of base atoms: it is 17 for adefun_rows,
// counting rows 1 to 3, which the base does not fill. Loading a ring leaves atom_count alone.
void load_completion(Tables& t, std::span<const Row> rows, int first_atom) {
    load_base_rows(t, rows, first_atom);
    t.atoms.atom_count = rows.back().row;
}

}  // namespace

// Purines and pyrimidines remember their first torsions separately, so loading one kind of ring
// does not disturb the other.
void PURBAS(Tables& t, int strand_column, int first_atom) {
    load_ring(t, purbas_rows, t.toolkit.purbas_first_torsion, strand_column, first_atom);
}
void PYRBAS(Tables& t, int strand_column, int first_atom) {
    load_ring(t, pyrbas_rows, t.toolkit.pyrbas_first_torsion, strand_column, first_atom);
}

// The completions write only the rows behind the ring but refer back into it, so PURBAS must have
// loaded the ring for these six, and PYRBAS for the ten from THYFUN on, with the same first_atom.
void ADEFUN(Tables& t, int first_atom) { load_completion(t, adefun_rows, first_atom); }
void DAAFUN(Tables& t, int first_atom) { load_completion(t, daafun_rows, first_atom); }
void AMPFUN(Tables& t, int first_atom) { load_completion(t, ampfun_rows, first_atom); }
void GUAFUN(Tables& t, int first_atom) { load_completion(t, guafun_rows, first_atom); }
void DAGFUN(Tables& t, int first_atom) { load_completion(t, dagfun_rows, first_atom); }
void INOFUN(Tables& t, int first_atom) { load_completion(t, inofun_rows, first_atom); }
void THYFUN(Tables& t, int first_atom) { load_completion(t, thyfun_rows, first_atom); }
void CYTFUN(Tables& t, int first_atom) { load_completion(t, cytfun_rows, first_atom); }
void CYBFUN(Tables& t, int first_atom) { load_completion(t, cybfun_rows, first_atom); }
void URAFUN(Tables& t, int first_atom) { load_completion(t, urafun_rows, first_atom); }
void CYHFUN(Tables& t, int first_atom) { load_completion(t, cyhfun_rows, first_atom); }
void CYMFUN(Tables& t, int first_atom) { load_completion(t, cymfun_rows, first_atom); }
void ZEBFUN(Tables& t, int first_atom) { load_completion(t, zebfun_rows, first_atom); }
void ZO1FUN(Tables& t, int first_atom) { load_completion(t, zo1fun_rows, first_atom); }
void ZO2FUN(Tables& t, int first_atom) { load_completion(t, zo2fun_rows, first_atom); }
void ZBSFUN(Tables& t, int first_atom) { load_completion(t, zbsfun_rows, first_atom); }

namespace {

// code, purine, completion, last row, residue name, atoms with hydrogens, heavy atoms
constexpr BaseCode base_codes[] = {
    {'A', true,  ADEFUN, 17, "ADE ", 14, 10},
    {'a', true,  DAAFUN, 18, "7DA ", 15, 10},
    {'p', true,  AMPFUN, 17, "2AP ", 14, 10},
    {'G', true,  GUAFUN, 18, "GUA ", 15, 11},
    {'g', true,  DAGFUN, 19, "7DG ", 16, 11},
    {'I', true,  INOFUN, 16, "INO ", 13, 10},
    {'T', false, THYFUN, 17, "THY ", 14, 9},
    {'C', false, CYTFUN, 15, "CYT ", 12, 8},
    {'B', false, CYBFUN, 15, "5BC ", 12, 9},
    {'U', false, URAFUN, 14, "URA ", 11, 8},
    {'H', false, CYHFUN, 16, "3HC ", 13, 8},
    {'M', false, CYMFUN, 18, "5MC ", 15, 9},
    {'Z', false, ZEBFUN, 13, "ZEB ", 10, 7},
    {'O', false, ZO1FUN, 16, "ZOH ", 13, 8},
    {'o', false, ZO2FUN, 16, "ZOH ", 13, 8},
    {'S', false, ZBSFUN, 14, "ZBS ", 11, 8},
};

}  // namespace

// The search is case-sensitive: 'G' is guanine and 'g' its 7-deaza form. The pointer leads into a
// constant static table, so it stays valid and must not be freed.
const BaseCode* find_base_code(char code) {
    for (const BaseCode& b : base_codes)
        if (b.code == code) return &b;
    return nullptr;
}

// Adds to total and does not reset it, so a caller can sum over residues. In base_codes the count
// with hydrogens is the last row less 3 (ADE: 17 - 3 = 14), so a changed completion needs its
// table entry changed too.
void ATMTOT(const StrandTable& s, int residue, int mode, int& total) {
    // Positions start at 1, so 0 is refused along with those past the capacity, before the value
    // is used as an index.
    if (residue < 1 || residue > sequence_capacity)
        capacity_exceeded("sequence positions", sequence_capacity);
    const BaseCode* b = find_base_code(s.sequence_codes[static_cast<std::size_t>(residue)]);
    // An unknown code adds nothing and raises no error.
    if (b == nullptr) return;
    // For 'A', modes 0 and 2 add 14 and any other mode adds 10.
    total += (mode == 0 || mode == 2) ? b->atoms_with_hydrogens : b->heavy_atoms;
}

}  // namespace nb
