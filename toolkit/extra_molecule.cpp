/*
 * Appends the atoms of the extra molecule to the extra atom list, taking only coordinates from
 * fixed columns.
 */
#include "toolkit/extra_molecule.h"

#include "toolkit/error.h"
#include "toolkit/fixedcol.h"
#include "toolkit/textfile.h"

namespace nb {

void GETMOL(ExtraAtomList& e, const std::filesystem::path& folder) {
    // Starting again from extra_atom_count makes a repeated call replace the earlier molecule
    // instead of adding to it.
    e.extra_list_end = e.extra_atom_count;
    InputText in(folder, extra_molecule_file_name);
    std::string line;
    while (in.next(line)) {
        const std::string record = fixedcol::text_at(line, 1, 4);
        // Four columns are compared, so HETATM appears as "HETA".
        if (record != "ATOM" && record != "HETA") continue;
        if (e.extra_list_end >= atom_capacity)
            capacity_exceeded("ExtraAtomList rows", atom_capacity, in.name(), in.line_number());
        const int i = ++e.extra_list_end;
        const Where w = in.where();
        e.extra_x[i] = fixedcol::real_at(line, 31, 8, 3, w);
        e.extra_y[i] = fixedcol::real_at(line, 39, 8, 3, w);
        e.extra_z[i] = fixedcol::real_at(line, 47, 8, 3, w);
    }
}

}  // namespace nb
