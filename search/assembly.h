// Model assembly: structure k takes the kept path of rank k of every strand. Base by base the
// sugar-phosphate link of the chosen solution is rebuilt in the ZMatrix from its stored codes
// (or the standard torsion set of its form), converted to coordinates and routed, by the group
// labels of its rows, into one block of model rows behind the bases; close contacts within the
// strand's backbone are reported; the strand's torsions are listed. When every strand is in,
// the model is reordered nucleotide by nucleotide with residue numbers, and the set-up bases are
// kept behind it for the next structure.
#pragma once
#include <array>
#include <vector>

#include "search/records.h"
#include "toolkit/tables.h"
#include "toolkit/textfile.h"

namespace nb::search {

// Per base the eight search torsions of its link as set before it was built (rows 5 to 12:
// chi, v1, v2, eps, zeta, alpha, beta, gamma), in column 0 the score of its solution, and the
// solution's number. Rewritten for every structure.
struct TorsionTable {
    std::array<std::array<float, 13>, search_base_capacity + 1> torsion_table{};
    std::array<int, search_base_capacity + 1> torsion_table_solution{};
};

// Rows of a link block: first base of a strand, middle base, last base.
inline constexpr int first_block_rows = 26;
inline constexpr int middle_block_rows = 18;
inline constexpr int last_block_rows = 9;

// The clash report of a new block (rows a0 + 1 to atom_count) of strand s, path rank r: every
// row of the strand's blocks before the previous one (rows s0 + 1 to a0 - 18) closer than 2.0 A
// gives a "Clash in Backbone" line. Rows in assembly order.
// Rows near the block are found once per block; the pairs are then measured in the order of
// the rows.
struct AssemblyWork {
    AssemblyWork();
    std::vector<int> near_rows;  // from 1
};
void report_backbone_clashes(const AtomTable& m, OutputText& listing, AssemblyWork& work, int strand, int r, int s0,
                             int a0);

// "data" + code of k + ".pdb" and three blanks with one data set, else "data" + code of the data
// set + code of k + ".pdb".
FixedText<14> built_model_file_name(const CaseControl& c, int k);
// "data001.pdb" in a run that builds from sequences (case 0), else "data" + case code + "lig.pdb".
FixedText<14> completed_model_file_name(const CaseControl& c);

}  // namespace nb::search
