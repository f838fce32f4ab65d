/*
 * Allocates the shared tables and turns numbers into file-name codes. Within a table the columns
 * are parallel: the constructor gives them one common length, and the same index in each column
 * describes the same atom. Elements start zeroed because the vectors are built from a size alone.
 */
#include "toolkit/tables.h"

#include "toolkit/error.h"

namespace nb {

namespace {
// The extra element makes index atom_capacity itself valid, since rows number from 1: 200001
// elements serve rows 1 to 200000.
constexpr std::size_t rows = atom_capacity + 1;
}

std::string three_digit_code(int k) {
    // The codes end at "999": a 1000th data set, base, structure or case has none.
    if (k > 999) capacity_exceeded("three-digit codes of file names", 999);
    if (k < 1) fatal("no three-digit code for " + std::to_string(k));
    // Integer division isolates each digit: 47 gives 0, 4 and 7, so "047". The closing zero byte
    // ends the text for the conversion to std::string.
    char buf[4] = {char('0' + k / 100), char('0' + k / 10 % 10), char('0' + k % 10), 0};
    return buf;
}

AtomTable::AtomTable()
    : atom_x(rows), atom_y(rows), atom_z(rows), atom_name(rows), atom_residue_name(rows),
      atom_residue_number(rows) {}

ZMatrix::ZMatrix()
    : zmat_bond_ref(rows), zmat_angle_ref(rows), zmat_torsion_ref(rows), zmat_bond_length(rows),
      zmat_bond_angle(rows), zmat_torsion(rows), zmat_xyz(rows), zmat_atom_name(rows), zmat_group(rows) {}

ZMatrix::ZMatrix(std::size_t row_count)
    : zmat_bond_ref(row_count), zmat_angle_ref(row_count), zmat_torsion_ref(row_count), zmat_bond_length(row_count),
      zmat_bond_angle(row_count), zmat_torsion(row_count), zmat_xyz(row_count), zmat_atom_name(row_count),
      zmat_group(row_count) {}

ExtraAtomList::ExtraAtomList()
    : extra_x(rows), extra_y(rows), extra_z(rows), extra_atom_name(rows), extra_residue_name(rows),
      extra_residue_number(rows) {}

InputBackboneList::InputBackboneList()
    : input_x(input_backbone_capacity + 1), input_y(input_backbone_capacity + 1),
      input_z(input_backbone_capacity + 1), input_atom_name(input_backbone_capacity + 1),
      input_residue_name(input_backbone_capacity + 1), input_residue_number(input_backbone_capacity + 1) {}

// Both ends are included, and first > last copies nothing. Indexes are not checked, so both tables
// need at least last + 1 rows.
void copy_zmatrix_rows(const ZMatrix& from, ZMatrix& to, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i <= last; ++i) {
        to.zmat_bond_ref[i] = from.zmat_bond_ref[i];
        to.zmat_angle_ref[i] = from.zmat_angle_ref[i];
        to.zmat_torsion_ref[i] = from.zmat_torsion_ref[i];
        to.zmat_bond_length[i] = from.zmat_bond_length[i];
        to.zmat_bond_angle[i] = from.zmat_bond_angle[i];
        to.zmat_torsion[i] = from.zmat_torsion[i];
        to.zmat_xyz[i] = from.zmat_xyz[i];
        to.zmat_atom_name[i] = from.zmat_atom_name[i];
        to.zmat_group[i] = from.zmat_group[i];
    }
}

}  // namespace nb
