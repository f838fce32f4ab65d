// The backbone stages the driver calls.
#pragma once
#include "search/search_state.h"
#include "toolkit/run_files.h"
#include "toolkit/tables.h"

namespace nb::search {

enum class StageEnd { Continue, EarlyEnd };

// backbone_mode 1, per data set: backbone input, library, the search of every strand, the
// connection file and the ranking of complete paths.
StageEnd run_search(Tables& t, SearchState& s, RunFiles& f);

// After the last strand of a search: the connection file of the data set, the ranking of every
// strand's complete paths into the PathTable and the strand totals, also to the listing.
void rank_paths(Tables& t, SearchState& s, RunFiles& f);

}  // namespace nb::search
