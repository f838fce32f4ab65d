// The discretisation of the eight search torsions, the backbone conformer library, and the
// routines that turn a solution's keys (sugar grid point, v2 index, library entry) into torsions
// of the link rows 5 to 12, or into grid indexes.
#pragma once
#include <array>
#include <filesystem>
#include <ostream>
#include <string>

#include "search/records.h"
#include "search/zero_block.h"
#include "toolkit/error.h"
#include "toolkit/tables.h"

namespace nb::search {

// Grid steps of the search torsions (rows 5 to 12: chi, v1, v2, eps, zeta, alpha, beta, gamma)
// and the first grid values of eps to gamma, in whole degrees; slots below 5 are unused.
struct TorsionGrid {
    std::array<int, 13> torsion_step{};
    std::array<int, 13> torsion_offset{};
    int chi_grid_size = 0;
    int v1_grid_size = 0;
    int sugar_grid_size = 0;
    int v2_grid_size = 0;
    int eps_grid_size = 0;
    int library_block_size = 0;
};

// Per entry the end atom of the link (the next sugar's ring oxygen) in internal coordinates on
// the link's own C3', C2', C1': distance, angle and torsion less (v2 - 180), in tenths.
struct BackboneLibrary {
    static constexpr std::size_t rows = library_capacity + 1;
    ZeroBlock<int> library_bond{rows};
    ZeroBlock<int> library_angle{rows};
    ZeroBlock<int> library_torsion{rows};
    int library_entry_count = 0;
};

// The standard torsion sets, rows 5 to 12.
void GTBDNA(ZMatrix& z);
void GTADNA(ZMatrix& z);

// chi and v1 (rows 5, 6) of a sugar grid point, found by counting the grid: of candidate j when
// source is 0, else of solution j of base `source`. A point outside the grid changes nothing.
void GT56TA(ZMatrix& z, const TorsionGrid& g, const CandidateList& c, const SolutionTable& s, int source, int j);
// chi and v1 (rows 5, 6) of a sugar grid point by division.
void GT56TB(ZMatrix& z, const TorsionGrid& g, int code, int chi_size, int v1_size);
// v2 (row 7) and eps to gamma (rows 8 to 12) of candidate j (source 0) or of solution j of base
// `source`.
void GT712T(ZMatrix& z, const TorsionGrid& g, const CandidateList& c, const SolutionTable& s, int source, int j);
// The same torsions from the keys themselves: v2 index v and library entry `entry`.
void link_torsions(ZMatrix& z, const TorsionGrid& g, int v, int entry);
// Grid indexes of a sugar grid point: q the chi index from 0, r the v1 index from 1.
void GTI5I6(int code, int chi_size, int v1_size, int& q, int& r);
// Grid sizes n(8..12) and digits d(8..12) (from 0) of a library entry.
void GTI812(const TorsionGrid& g, int code, std::array<int, 13>& n, std::array<int, 13>& d);
// Row 7 takes the end-atom geometry of library entry L; its torsion is shifted by t0.
void GTLIB7(ZMatrix& z, const BackboneLibrary& lib, int L, float t0);
// Empties the cells (1..point_limit, 1..v2_limit) of the sugar list and both counts.
void BLNKSG(SugarList& sl, int point_limit, int v2_limit, int& first_count, int& second_count);

// ---- the library file ----

// Name of the library file of a three-character code: the code followed by "lib", blanks
// included. A name that could reach outside the working folder is fatal at the deck line (the
// rule of toolkit/file_names.h).
std::string library_file_name(const FixedText<3>& code, const std::string& deck_name, int deck_line);

// Reads the library file `name` in `folder`: header, grid sizes (chi and v1 steps already in
// the grid), the console line, then every block. Every field rule of the fixed-column records
// holds; a bad header, field or short file, or a line longer than input_line_limit, is fatal.
// A file that cannot be opened is reported at `named_at`, the deck line of the library code.
void load_library(TorsionGrid& g, BackboneLibrary& lib, const std::filesystem::path& folder,
                  const std::string& name, std::ostream& console, const Where& named_at = {});

// The grid of a library to be generated: steps of v2 to gamma and offsets of eps to gamma.
struct LibraryGridSpec {
    std::array<int, 13> torsion_step{};    // 7 to 12 used
    std::array<int, 13> torsion_offset{};  // 8 to 12 used
};

// Writes a conformer library for the grid: every entry code in order, its end atom computed
// from the link template. The file is created new in `folder`. Returns the entry count.
int write_library(const LibraryGridSpec& spec, const std::filesystem::path& folder, const std::string& name);

}  // namespace nb::search
