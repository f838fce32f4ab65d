// The backbone input block of the deck, its echo, and the backbone form digits of every base.
#pragma once
#include "search/search_state.h"
#include "toolkit/run_files.h"
#include "toolkit/tables.h"

namespace nb::search {

// Reads the two lines of the block, checks them and sets pdb_mode, the chi and v1 grid steps
// and the start tolerances.
void read_backbone_input(Tables& t, SearchState& s, RunFiles& f);

// Writes an empty line, "Backbone Input:" and the two lines of the block in their own layout.
void echo_backbone_input(const Tables& t, RunFiles& f);

// The backbone form of every base of every strand, by backbone_form_input (1: read from the
// deck, 2: all 1, otherwise as they stand), and the "backbone summary" of each strand.
void read_backbone_forms(Tables& t, SearchState& s, RunFiles& f);

}  // namespace nb::search
