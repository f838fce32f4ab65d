#include "setup/stages.h"
#include "toolkit/error.h"

namespace nb::setup {

void place_setup_labels(Tables& t, SetupState&, RunFiles& f) {
    t.atoms.atom_count = t.cases.fixed_atom_count;
    t.extra.extra_atom_count = 0;
    if (t.cases.setup_label_count > 0)
        stage_not_built("set-up labels", f.deck.name(), f.deck.line_number() + 1);
}

}  // namespace nb::setup
