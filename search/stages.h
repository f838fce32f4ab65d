// The backbone stages the driver calls.
#pragma once
#include "search/search_state.h"
#include "toolkit/run_files.h"
#include "toolkit/tables.h"
#include "toolkit/textfile.h"

namespace nb::search {

enum class StageEnd { Continue, EarlyEnd };

// backbone_mode 1, per data set: backbone input, library, the search of every strand, the
// connection file and the ranking of complete paths.
StageEnd run_search(Tables& t, SearchState& s, RunFiles& f);

// After the last strand of a search: the connection file of the data set, the ranking of every
// strand's complete paths into the PathTable and the strand totals, also to the listing.
void rank_paths(Tables& t, SearchState& s, RunFiles& f);

// ---- the structure loop of a data set ----
// Its head: an empty listing line; with build_mode 1 one structure, whose model file is created
// here.
void begin_structure_loop(Tables& t, RunFiles& f, OutputText& model_file);
// Structure k is beyond the fewest kept paths of any strand: nothing is built for it.
bool structure_skipped(const SearchState& s, int k);
// build_mode 0: assembles structure structure_index from the next rank of every strand, lists
// its clashes and torsions, creates its model file after strand 1 (closing the previous one) and
// reorders the model; the set-up bases stay behind the model rows.
void assemble_structure(Tables& t, SearchState& s, RunFiles& f, OutputText& model_file);
// build_mode 1: the input structure's sugar and phosphate atoms and its bases joined into one
// model, residue by residue, with computed sugar hydrogens when the file had none.
void complete_input_structure(Tables& t, RunFiles& f);

}  // namespace nb::search
