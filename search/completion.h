// Completion of an input structure that keeps its own backbone: its sugar and phosphate atoms
// and its bases are joined into one model residue by residue, the seven sugar hydrogens of every
// residue are computed from the sugar's own torsions when the file carried no hydrogens, and the
// residues take two-letter DNA or RNA names.
#pragma once
#include "toolkit/tables.h"

namespace nb::search {

// The name a residue takes in the completed model ("CYT " or "  C " of a DNA residue: "DC  ",
// of an RNA residue: "RC  ", ...); any other name stays as it is.
Name4 completed_residue_name(const Name4& name, bool rna);

}  // namespace nb::search
