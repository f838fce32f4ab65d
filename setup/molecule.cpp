#include "setup/stages.h"
#include "toolkit/error.h"

namespace nb::setup {

void begin_case(Tables& t, SetupState&) {
    t.residues.residue_first_atom[1] = 1;
    t.cases.fixed_atom_count = 0;
    t.residues.residue_count = 0;
    t.atoms.atom_count = 0;
}

void read_molecule_description(Tables&, SetupState&, RunFiles& f) {
    stage_not_built("molecule description from sequences", f.deck.name(), f.deck.line_number() + 1);
}

}  // namespace nb::setup
