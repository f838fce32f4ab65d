/*
 * Reads a label library from fixed-column text into a LabelLibraryRecord and the ZMatrix. The file
 * is read strictly forward, so the calls must follow its order: open, header, modified-atom
 * records (read or skipped, label_modified_count of them), then the label atoms. The header's atom
 * count controls the atom loops and is checked there against the array size. References are
 * checked before they are stored, and a bad one is reported with file name and line number.
 */
#include "toolkit/label_library.h"

#include <string>

#include "toolkit/error.h"
#include "toolkit/file_names.h"
#include "toolkit/fixedcol.h"

namespace nb {

namespace {

// Gives six values: the atom count in columns 1-3, the residue name in 5-8, the modified-atom
// count in 9-10 and three anchor names from column 17.
const fixedcol::Layout header_layout("I3,1X,A4,I2,6X,3A4");
// Gives 14 values: name at index 0, references at 1-3, measures at 4-6, target name at 7,
// reference names at 8-10 and flags at 11-13. The indices in read_modified_atom depend on this
// order.
const fixedcol::Layout modified_layout("3X,A4,3I4,3F8.3,A4,3A4,3I2");
const fixedcol::Layout atom_layout("3X,A4,3I4,3F8.3");

Name4 name_of(const fixedcol::Value& v) { return Name4::from(v.as_text()); }

}  // namespace

InputText open_label_library(const std::filesystem::path& folder, std::string_view name_field,
                             const Where& named_at) {
    return InputText(folder, checked_input_name(folder, without_padding(name_field), label_library_file_what, named_at),
                     label_library_file_what, named_at);
}

void read_label_header(InputText& in, LabelLibraryRecord& lib) {
    const auto v = fixedcol::read(in, header_layout, 6, label_library_what);
    const int count = v[0].as_int();
    // Both limits are tested before the count is stored, because the atom readers use it unchecked
    // as an index into label_atom_name.
    if (count > label_atom_capacity)
        capacity_exceeded("label atoms", label_atom_capacity, in.name(), in.line_number());
    if (count < 1) fatal("label atom count below 1", in.name(), in.line_number());
    lib.label_atom_count = count;
    lib.label_residue_name = name_of(v[1]);
    lib.label_modified_count = v[2].as_int();
    for (int k = 1; k <= 3; ++k) lib.label_anchor_name[k] = name_of(v[2 + k]);
}

ModifiedAtomRecord read_modified_atom(InputText& in) {
    const auto v = fixedcol::read(in, modified_layout, 14, label_library_what);
    ModifiedAtomRecord m;
    m.modified_new_name = name_of(v[0]);
    // These references are kept as read, without the shift of 3 that label atoms get.
    m.bond_ref = v[1].as_int();
    m.angle_ref = v[2].as_int();
    m.torsion_ref = v[3].as_int();
    for (int ref : {m.bond_ref, m.angle_ref, m.torsion_ref})
        if (ref < 1 || ref > 3)
            fatal("modified-atom reference outside rows 1 to 3", in.name(), in.line_number());
    m.bond_length = v[4].as_real();
    m.bond_angle = v[5].as_real();
    m.torsion = v[6].as_real();
    m.modified_target_name = name_of(v[7]);
    for (int k = 1; k <= 3; ++k) m.modified_reference_name[k] = name_of(v[7 + k]);
    for (int k = 1; k <= 3; ++k) m.modified_measure_flag[k] = v[10 + k].as_int();
    return m;
}

void skip_modified_atoms(InputText& in, const LabelLibraryRecord& lib) {
    // The lines are consumed without being parsed, so bad fields in them go unnoticed here.
    for (int k = 1; k <= lib.label_modified_count; ++k) in.require(label_library_what);
}

void read_label_atoms(InputText& in, LabelLibraryRecord& lib, ZMatrix& z) {
    const int n = lib.label_atom_count;
    for (int k = 1; k <= n; ++k) {
        const auto v = fixedcol::read(in, atom_layout, 7, label_library_what);
        const std::size_t row = static_cast<std::size_t>(k + label_first_row - 1);
        // Label atom 1 goes to row 7 and may use references -2 to 3, that is rows 1 to 6;
        // reference 4 would be row 7, the atom itself.
        int refs[3] = {v[1].as_int(), v[2].as_int(), v[3].as_int()};
        // Rows 1 to 6 and the label atoms before this one; COORD builds them in order.
        for (int ref : refs)
            if (ref < -2 || ref + label_reference_shift >= static_cast<int>(row))
                fatal("label atom reference names no row of the label built before it", in.name(),
                      in.line_number());
        // Names are indexed by the atom number k, the geometry by the ZMatrix row k + 6.
        lib.label_atom_name[static_cast<std::size_t>(k)] = name_of(v[0]);
        z.zmat_bond_ref[row] = refs[0] + label_reference_shift;
        z.zmat_angle_ref[row] = refs[1] + label_reference_shift;
        z.zmat_torsion_ref[row] = refs[2] + label_reference_shift;
        z.zmat_bond_length[row] = v[4].as_real();
        z.zmat_bond_angle[row] = v[5].as_real();
        z.zmat_torsion[row] = v[6].as_real();
    }
}

void read_spin_label_atoms(InputText& in, LabelLibraryRecord& lib, ZMatrix& z) {
    const int n = lib.label_atom_count;
    for (int k = 1; k <= n; ++k) {
        const auto v = fixedcol::read(in, atom_layout, 7, label_library_what);
        const std::size_t row = static_cast<std::size_t>(k + label_first_row - 1);
        const int refs[3] = {v[1].as_int(), v[2].as_int(), v[3].as_int()};
        // The upper limit k + 2 is row k + 5, the row just before this atom's own, as in
        // read_label_atoms. Only the lower limit is tighter: reference 1 is row 4, the first
        // anchor row.
        for (int ref : refs)
            if (ref < 1 || ref > k + 2)
                fatal("spin-label atom " + std::to_string(k) + " refers to " + std::to_string(ref) +
                          ", not to an anchor (1 to 3) or a label atom before it",
                      in.name(), in.line_number());
        lib.label_atom_name[static_cast<std::size_t>(k)] = name_of(v[0]);
        z.zmat_bond_ref[row] = refs[0] + label_reference_shift;
        z.zmat_angle_ref[row] = refs[1] + label_reference_shift;
        z.zmat_torsion_ref[row] = refs[2] + label_reference_shift;
        z.zmat_bond_length[row] = v[4].as_real();
        z.zmat_bond_angle[row] = v[5].as_real();
        z.zmat_torsion[row] = v[6].as_real();
    }
}

}  // namespace nb
