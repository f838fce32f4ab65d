// The tract joining: connects a gap base k reached by the gap filling's walk to every counting
// tract that starts at base k+1, by making one solution of base k the previous solution of the
// tract's start solution.
//
// A connection comes, in this order, from the "(repcon)" records of a form-3 base, from the known
// solutions the walk followed to base k, or from a joining search over the candidates of base k
// (or over the anchor solution alone, for a direct join): among those whose link closes the
// target's sugar ring free of clashes, the one of lowest value. The joining search runs two
// passes, the second with chirality windows twice as wide, each widening the sugar tolerances
// until they are exhausted. Joins are counted per tract, the best join into a tract (the one
// from the base-k solution of lowest score) keeps the partner in base k's solution file, and a
// stop rule decides whether the walk goes on.
#pragma once
#include "search/search_state.h"
#include "toolkit/run_files.h"
#include "toolkit/tables.h"

namespace nb::search {

// What the joining offers at base k.
enum class JoinSource {
    anchor,      // the anchor solution alone (the gap base is the anchor base: a direct join)
    known,       // the known solutions of base k
    candidates,  // the gap search's candidates 1 to predecessor_count
    none,        // nothing: a base of standard form whose solution continues no known one
};

// How the joining hands back to the walk.
enum class JoinEnd {
    walk_on,              // go on (walk_stop as the stop rule set it)
    known_not_connected,  // build the predecessor list of base k and search it
    direct_failed,        // restart the walk from the shortened anchor, in indirect mode
    recalculate,          // search base k again with wider tolerances
};

// The joining at gap base k of the walk in s.gap_filling.
JoinEnd join_tracts(Tables& t, SearchState& s, RunFiles& f, int k, JoinSource source);

}  // namespace nb::search
