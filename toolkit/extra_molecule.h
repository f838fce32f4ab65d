// The extra molecule "mol.in": coordinates placed behind the extra atoms, for clash tests only.
#pragma once
#include <filesystem>

#include "toolkit/tables.h"

namespace nb {

inline constexpr const char* extra_molecule_file_name = "mol.in";

// Reads the ATOM and HETATM lines of "mol.in" in `folder` into ExtraAtomList rows
// extra_atom_count + 1 onward and sets extra_list_end.
void GETMOL(ExtraAtomList& e, const std::filesystem::path& folder);

}  // namespace nb
