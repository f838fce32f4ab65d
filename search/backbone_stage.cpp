#include <new>

#include "search/backbone_input.h"
#include "search/library.h"
#include "search/stages.h"
#include "search/walk.h"
#include "toolkit/error.h"
#include "toolkit/extra_molecule.h"

namespace nb::search {

StageEnd run_search(Tables& t, SearchState& s, RunFiles& f) {
    BackboneInput& bi = t.backbone_input;
    const bool first_case = t.cases.case_index <= 1;
    if (first_case && t.cases.data_set_index == 1) read_backbone_input(t, s, f);
    if (!bi.read) fatal("backbone input block was not read in the first data set", f.deck.name());
    if (first_case) echo_backbone_input(t, f);

    if (bi.build_mode == 1) return StageEnd::Continue;  // the input structure keeps its backbone

    if (bi.molecule_clash == 1) GETMOL(t.extra, f.folder);
    // Set-up labels make the backbone keep clear of the extra molecule from the next data set on.
    if (t.cases.setup_label_count > 0) bi.molecule_clash = 1;

    read_backbone_forms(t, s, f);

    const std::string name = library_file_name(bi.library_code, f.deck.name(), 0);
    try {
        load_library(s.grid, s.library, f.folder, name, *f.console, s.library_named_at);
    } catch (const std::bad_alloc&) {
        memory_ran_out("the conformer library", name);
    }
    try {
        build_link_reach_index(s.reach_index, s.library);
    } catch (const std::bad_alloc&) {
        memory_ran_out("the reach index of the conformer library", name);
    }

    try {
        return run_walk(t, s, f);
    } catch (const std::bad_alloc&) {
        // The trial and candidate lists of the link and gap searches grow with the search.
        memory_ran_out("the trial lists of the backbone search");
    }
}

}  // namespace nb::search
