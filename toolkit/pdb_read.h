// Structure files read as input: the sequence scan (GTSQPD) and the atom reader (GETPDB).
//
// Both readers see the same lines and find residues by the same rule, so they always agree on
// the sequence position of every atom:
//  - only ATOM and HETATM records (columns 1-4 "ATOM" or "HETA") of the first model are atoms;
//    the first model is the first that holds atoms, and ends at an ENDMDL or MODEL record that
//    follows its atoms; TER records of the first model close strands; every other record
//    (ANISOU, REMARK, CONECT, header records) is passed over and begins no residue;
//  - of alternate locations only the first is kept (column 17 blank or "A");
//  - residue names written right-aligned (" DA", " DC", " DG", " DT", " DU") are taken as the
//    left-aligned names ("DA " ...);
//  - a residue begins at an atom whose residue name or residue number text (columns 23-26)
//    differs from the previous atom's, and at the first atom after a TER record; a residue
//    whose name the sequence scan does not know (waters, ions, ligands) takes no sequence
//    position, and the atom reader skips its atoms.
#pragma once
#include <filesystem>
#include <string>

#include "toolkit/error.h"
#include "toolkit/tables.h"

namespace nb {

// The name of a structure file as the deck gives it, without its trailing blanks. A name that
// is empty or could reach outside the working folder (a path separator, "." or "..", a control
// character) is fatal at the deck line `named_at` (the rule of file_names.h).
std::string structure_file_name(const FixedText<35>& name, const Where& named_at = {});

// Scans the structure file for its sequence: one base code per residue into sequence_codes
// (1..N), the residues of each strand closed by TER into strand_base_count, the number of TER
// records into strand_count. A mode of 2 or less becomes 2 when an atom of a nucleotide has an
// "H" in its name, else 1; higher modes are kept.
// `named_at` is the deck line that names the file, where a file that cannot be opened is reported.
void GTSQPD(StrandTable& s, const std::filesystem::path& folder, const FixedText<35>& file_name,
            int& mode, const Where& named_at = {});

// Reads the atoms of the structure file. Base atoms become AtomTable rows 1..n (n returned in
// base_row_count); sugar and phosphate atoms go to the InputBackboneList with the sequence
// position of their residue; residue_is_rna marks the residues with an O2' atom. Needs the
// residue ranges of the case; the number of base atoms of every residue with a range must
// match it. In mode 1 the base hydrogens are computed and inserted behind every residue, and
// the ranges grow by them; in mode 4 the base hydrogens of the file are skipped.
void GETPDB(Tables& t, const std::filesystem::path& folder, int mode, int& base_row_count,
            const FixedText<35>& file_name, const Where& named_at = {});

}  // namespace nb
