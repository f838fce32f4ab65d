// Model PDB files: ATOM records of model rows 1..atom_count, and the output residue names of
// built structures.
#pragma once
#include <string>

#include "toolkit/tables.h"
#include "toolkit/textfile.h"

namespace nb {

// Mode 0: chain letters and TER records; mode 1: five-column residue numbers, no TER;
// any other mode writes nothing.
void WRTPDB(const AtomTable& m, const StrandTable& s, int mode, OutputText& out);

// Folds the link pseudo-residues into their nucleotides and gives every row its output residue
// name and number.
void CNVAM6(AtomTable& m, const StrandTable& s);

// Serial number field of columns 7-11: decimal up to 99999, hybrid-36 above.
std::string serial_field(int serial);
// Element symbol of an atom name, right-aligned in two columns.
std::string element_field(const Name4& name);

}  // namespace nb
