// Nucleotide templates: the base rings and completions, the sugar-phosphate link with its ends,
// and the hydrogens added to structures read from files. Each template loads constant rows into
// the ZMatrix; the base templates also write atom names into model rows.
#pragma once
#include "toolkit/tables.h"

namespace nb {

// ---- base templates ----
// Ring templates: set the first-row torsion by the strand column (1: 0.0, 2: 180.0, other
// columns keep the remembered value), load the ring rows from row 4 and write the ring names into
// model rows first_atom onward.
void PURBAS(Tables& t, int strand_column, int first_atom);
void PYRBAS(Tables& t, int strand_column, int first_atom);

// Completion templates: load rows 13 (purines) or 10 (pyrimidines) to their last row, write the
// names into model rows first_atom + row - 4 and set atom_count to their last row.
void ADEFUN(Tables& t, int first_atom);
void DAAFUN(Tables& t, int first_atom);
void AMPFUN(Tables& t, int first_atom);
void GUAFUN(Tables& t, int first_atom);
void DAGFUN(Tables& t, int first_atom);
void INOFUN(Tables& t, int first_atom);
void THYFUN(Tables& t, int first_atom);
void CYTFUN(Tables& t, int first_atom);
void CYBFUN(Tables& t, int first_atom);
void URAFUN(Tables& t, int first_atom);
void CYHFUN(Tables& t, int first_atom);
void CYMFUN(Tables& t, int first_atom);
void ZEBFUN(Tables& t, int first_atom);
void ZO1FUN(Tables& t, int first_atom);
void ZO2FUN(Tables& t, int first_atom);
void ZBSFUN(Tables& t, int first_atom);

// What one base code stands for.
struct BaseCode {
    char code;
    bool purine;                                // ring template PURBAS, else PYRBAS
    void (*completion)(Tables&, int first_atom);  // the completion template
    int last_row;                               // last ZMatrix row of the completed base
    const char* residue_name;                   // "ADE " ...
    int atoms_with_hydrogens;
    int heavy_atoms;
};

// The code's entry, or nullptr when the character is none of the sixteen codes.
const BaseCode* find_base_code(char code);

// Adds to total the atom count of the code at sequence position `residue`: with hydrogens
// when mode is 0 or 2, heavy atoms only otherwise. A character that is no code adds nothing.
void ATMTOT(const StrandTable& s, int residue, int mode, int& total);

// ---- backbone link templates (ZMatrix only: references, lengths, angles, names, groups) ----
void BBDATA(ZMatrix& z);  // rows 1-12; writes no torsion
void BBINTR(ZMatrix& z);  // rows 13-21; writes no torsion
void BB5END(ZMatrix& z);  // rows 22-29
void BB3END(ZMatrix& z);  // rows 7-12
void BBIRNA(ZMatrix& z);  // rows 13-22
void BB3RNA(ZMatrix& z);  // rows 7-13

// ---- hydrogen templates of structures read from files ----
// Base hydrogens: load the template's hydrogen rows (torsions included) and write the name of
// its j-th row into atom_name(last_atom + j).
void ADEPRO(Tables& t, int last_atom);
void GUAPRO(Tables& t, int last_atom);
void INOPRO(Tables& t, int last_atom);
void AMPPRO(Tables& t, int last_atom);
void DAAPRO(Tables& t, int last_atom);
void DAGPRO(Tables& t, int last_atom);
void THYPRO(Tables& t, int last_atom);
void CYTPRO(Tables& t, int last_atom);
void URAPRO(Tables& t, int last_atom);
void CYMPRO(Tables& t, int last_atom);
void CYHPRO(Tables& t, int last_atom);
void CBRPRO(Tables& t, int last_atom);

// The base hydrogen template of a residue name, with the ZMatrix rows of its hydrogens
// (first_row..last_row, in the order they are inserted behind the residue).
struct HydrogenTemplate {
    const char* residue_name;  // "ADE " ...
    void (*load)(Tables&, int last_atom);
    int first_row;
    int last_row;
};

// The template of the residue name, or nullptr when the name has none ("ZEB ", "ZOH ", "ZBS "...).
const HydrogenTemplate* find_hydrogen_template(const Name4& residue_name);

// Sugar hydrogens, rows 9-15 with their names; no torsions.
void BBPROD(ZMatrix& z);
void BBPROR(ZMatrix& z);

}  // namespace nb
