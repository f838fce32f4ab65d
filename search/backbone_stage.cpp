#include "search/stages.h"
#include "toolkit/error.h"

namespace nb::search {

StageEnd run_search(Tables&, SearchState&, RunFiles& f) {
    stage_not_built("backbone search", f.deck.name(), f.deck.line_number() + 1);
}

}  // namespace nb::search
