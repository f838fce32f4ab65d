// Label libraries: a rigid or flexible group of atoms in internal coordinates on three anchor
// atoms of a residue. The file holds a header, the modified-atom records (atoms of the labelled
// residue that the label moves or renames) and the label atoms.
//
// ZMatrix layout of a label: rows 4, 5, 6 hold anchors 3, 2, 1 (or a frame), label atom k is
// row k + 6, and a reference v of a label atom record names row v + 3.
#pragma once
#include <array>
#include <filesystem>
#include <string_view>

#include "toolkit/tables.h"
#include "toolkit/textfile.h"

namespace nb {

inline constexpr int label_atom_capacity = 500;
inline constexpr int label_first_row = 7;        // ZMatrix row of label atom 1
inline constexpr int label_reference_shift = 3;  // a reference v names ZMatrix row v + 3
inline constexpr const char* label_library_what = "label library";

// One label library as read.
struct LabelLibraryRecord {
    int label_atom_count = 0;
    Name4 label_residue_name;
    int label_modified_count = 0;
    std::array<Name4, 4> label_anchor_name{};  // 1 to 3; anchor 1 is the attachment atom
    std::array<Name4, label_atom_capacity + 1> label_atom_name{};
};

// An atom of the labelled residue that the label moves and renames.
struct ModifiedAtomRecord {
    Name4 modified_new_name;
    int bond_ref = 0, angle_ref = 0, torsion_ref = 0;  // ZMatrix rows as they stand (1 to 3)
    float bond_length = 0, bond_angle = 0, torsion = 0;
    Name4 modified_target_name;
    std::array<Name4, 4> modified_reference_name{};  // R1 to R3
    std::array<int, 4> modified_measure_flag{};      // bond, angle, torsion; 1 = measure
};

// Opens the library named by a blank-padded deck field (trailing blanks are not part of the
// name); read-only, it must exist. The name follows the rule of file_names.h: a name that leaves
// the working folder or names no regular file ends the run at the deck line `named_at`.
InputText open_label_library(const std::filesystem::path& folder, std::string_view name_field,
                             const Where& named_at);

// The header. A label atom count outside 1 to 500 is fatal.
void read_label_header(InputText& in, LabelLibraryRecord& lib);

// The next modified-atom record. References outside rows 1 to 3 are fatal.
ModifiedAtomRecord read_modified_atom(InputText& in);

// Reads past the library's modified-atom records.
void skip_modified_atoms(InputText& in, const LabelLibraryRecord& lib);

// The label atom records: names into label_atom_name, references plus 3, bond, angle and
// torsion into ZMatrix rows 7 to label_atom_count + 6. A reference that names no row built
// before the atom (below -2, or the atom itself or a later one) is fatal.
void read_label_atoms(InputText& in, LabelLibraryRecord& lib, ZMatrix& z);

// The label atom records of a spin label, read as read_label_atoms does; label atom k may refer
// only to the anchors and to the label atoms before it (references 1 to k + 2), since the rows
// below the anchors hold nothing of the label.
void read_spin_label_atoms(InputText& in, LabelLibraryRecord& lib, ZMatrix& z);

}  // namespace nb
