// Preparing a link build in the ZMatrix (anchor frame from a placed base, the C1' row, the
// glycosidic angle, derived torsions, row copies) and judging a built trial: three chirality
// windows and the two closure tests with their scores. Results are integer flags, 1 passed.
#pragma once
#include <array>

#include "search/records.h"
#include "search/tolerances.h"
#include "toolkit/tables.h"

namespace nb::search {

// Values the presets keep from one call to the next.
struct PresetState {
    // The model rows GTBSAT found last for link rows 1, 2 and 3; 0 before any was found.
    std::array<int, 4> frame_rows{};
    // Coordinates of row 3 saved by GTGLYN: the glycosidic nitrogen of the base last placed.
    std::array<float, 3> saved_glycosidic_n{};
    // COOMOV's save buffer, rows 1 to 6.
    std::array<std::array<float, 3>, 7> coord_save{};
};

// Rows 1, 2, 3 take the model coordinates of the frame atoms of base b: N7 (or C7), C8, N9 of a
// purine; C5, C6, N1 of a pyrimidine. A name the residue lacks keeps the row found last.
void GTBSAT(ZMatrix& z, const Tables& t, PresetState& ps, int b);
// The model rows of base b that GTBSAT takes for link rows 1 to 3 (the last of a repeated name;
// 0 where the residue lacks the name), and whether the base is a purine. False when the code
// names neither a purine nor a pyrimidine.
bool find_frame_atoms(const Tables& t, int b, std::array<int, 4>& rows, bool& purine);
// Row 4 takes the coordinates of model row k.
void MKC1A4(ZMatrix& z, const AtomTable& m, int k);
// Bond angle of row 4 by the base's backbone form and code.
void GTANG4(ZMatrix& z, const StrandTable& s, const BaseFields& bases, int b);
// Saves the coordinates of row 3.
void GTGLYN(const ZMatrix& z, PresetState& ps);
// Row 7 back to the O3' bond length and angle of the link template.
void BLANG7(ZMatrix& z);
// Copies coordinates: mode 1 row k to row k + shift, mode 2 row k to buffer row k + shift,
// mode 3 buffer row k to row k + shift; k from first by step up to last.
void COOMOV(ZMatrix& z, PresetState& ps, int first, int last, int step, int shift, int mode);

// Torsions derived from the search torsions.
void ADDHYD(ZMatrix& z);
void T22T23(ZMatrix& z);
void T24T26(ZMatrix& z, float t);
void BB3TOR(ZMatrix& z, float t);

// Chirality windows (n the window factor, normally 1).
void C1CHIR(const ZMatrix& z, int n, int& ok);
void C4CHIR(const ZMatrix& z, int n, int& ok);
void C3CHIR(const ZMatrix& z, int n, int& ok);

// Ring closure of a sugar on rows 4, 5, 6, 11, 12.
void SUGTST(const ZMatrix& z, SearchTolerances& tol, int& ok);
// Closure of the link end (row 7) on the C1' of model row k.
void BCKTST(const ZMatrix& z, const AtomTable& m, const PresetState& ps, SearchTolerances& tol, int k, int& ok);

}  // namespace nb::search
