// The row layout shared by the template tables and the one loader they use.
#pragma once
#include <span>

#include "toolkit/error.h"
#include "toolkit/tables.h"

namespace nb::templates_detail {

// A torsion column that leaves zmat_torsion as it is.
inline constexpr float dash = -1.0e30f;

// One template row: the ZMatrix row it fills, its atom, the referenced rows, bond length,
// bond angle and torsion.
struct Row {
    int row;
    const char* atom;
    int bond_ref, angle_ref, torsion_ref;
    float bond, angle, torsion;
};

// Copies the rows' references, lengths, angles and torsions (a dash torsion keeps the old one)
// into the ZMatrix.
inline void load_rows(ZMatrix& z, std::span<const Row> rows) {
    for (const Row& r : rows) {
        const auto k = static_cast<std::size_t>(r.row);
        z.zmat_bond_length[k] = r.bond;
        z.zmat_bond_angle[k] = r.angle;
        if (r.torsion != dash) z.zmat_torsion[k] = r.torsion;
        z.zmat_bond_ref[k] = r.bond_ref;
        z.zmat_angle_ref[k] = r.angle_ref;
        z.zmat_torsion_ref[k] = r.torsion_ref;
    }
}

// Model rows first..last must exist before a template writes names into them.
inline void check_model_rows(int first, int last) {
    if (first < 1 || last > atom_capacity) capacity_exceeded("AtomTable rows", atom_capacity);
}

}  // namespace nb::templates_detail
