// The tract gap filling of a strand: after the strand's base loop and tract list, every counting
// tract is connected with the bases around it.
//
// For each counting tract the walk visits the gap bases: in the initial case the one base before
// the tract's start, in the end case the bases from the tract's end to the strand's last base. At
// every gap base it either follows the solutions that already continue the tract (known
// solutions) or searches the base's sugar and its link to the next base from a list of
// predecessor links (search/gap_search.h). The predecessors from which the search found links
// become solutions of the base before ("(intcon)" in its file). Whenever a counting tract starts
// at the base after a gap base, the tract joining (search/tract_joining.h) tries to connect to
// it; it can send the walk back to a search of the same base, restart it from an anchor one base
// back, or ask for the base to be searched again with wider tolerances. A search that finds too
// few links widens the tolerances; when they are exhausted the tract is given up ("No Connection
// Between Tracts"). Finally the strand's tracts are closed.
#pragma once
#include "search/gap_state.h"
#include "search/search_state.h"
#include "toolkit/run_files.h"
#include "toolkit/tables.h"

namespace nb::search {

// The whole gap filling and joining of one strand: preparation, every counting tract, closing.
// Runs for every strand after its tract list, also when no tract of the strand counts.
void fill_tract_gaps(Tables& t, SearchState& s, RunFiles& f, const GapStrand& strand);

// The steps of fill_tract_gaps on their own.
// Read positions of the connection records and form-3 solution counts of the strand's bases;
// the joins among the strand's tracts cleared.
void prepare_strand_gaps(SearchState& s, const GapStrand& strand);
// The walks of tract t (a counting tract of the strand prepared last).
void walk_tract(Tables& t, SearchState& s, RunFiles& f, int tract);
// Every tract of the strand closed; the numbering moves on to the next strand.
void close_strand_tracts(SearchState& s, const GapStrand& strand);

}  // namespace nb::search
