// The search walk of a data set: strand by strand and base by base, the sugar and backbone link
// solutions of every base, their solution files and the repeat tracts.
//
// One pass of the base loop, at step b of a strand (b from the strand's first base to one past
// its last): the reset of base b and its C1' row, the standard-form step, the sugar search of
// base b-1 and its sugar solution file (sugar_search.cpp); the commit of base b-2 (commit.cpp);
// the "Sugar solutions:" line and, for a base b-1 of form 2 or 3, the reading of the file the deck
// names for it, which ends the pass (solution_reading.cpp); the link search of base b-1 with its
// repeat candidates and the compaction (link_search.cpp); the continuation and opening of repeat
// tracts, and at the extra step the reduction of the last base (repeat_tracts.cpp). After a
// strand its tract list.
#pragma once
#include "search/stages.h"
#include "search/search_state.h"
#include "toolkit/run_files.h"
#include "toolkit/tables.h"

namespace nb::search {

// Runs the walk over every strand; EarlyEnd when a base finds too few solutions even at the
// widest tolerances (the run then ends with status 0).
StageEnd run_walk(Tables& t, SearchState& s, RunFiles& f);

// The C1' of base b as the search places it: the frame of b (GTBSAT), the glycosidic angle
// (GTANG4) and row 4 built on them, appended as model row fixed_atom_count + b (atom_count
// follows). The ZMatrix holds the link template with torsion 4 at 180.0, as the search sets it up.
void place_c1_row(Tables& t, SearchState& s, int b);
// The same on the frame already in rows 1 to 3.
void store_c1_row(Tables& t, SearchState& s, int b);

// ---- the steps of the base loop, for the walk's own files ----

// The scratch tables of the steps, sized once per run.
void size_walk_scratch(WalkState& w);

// What every step works on.
struct Walk {
    Tables& t;
    SearchState& s;
    RunFiles& f;
    WalkState& w;

    // The model row of the C1' that the walk placed for base k.
    int c1_row(int k) const { return t.cases.fixed_atom_count + k; }
    int form(int k) const { return s.bases.base_backbone_form[static_cast<std::size_t>(k)]; }
    bool fixed(int k) const { return s.bases.base_fixed[static_cast<std::size_t>(k)] == 1; }
    int& solution_count(int k) { return s.solutions.solution_count[static_cast<std::size_t>(k)]; }
    // Rows 1 to 3 take the frame of base k (GTBSAT); a base whose frame atoms are all found
    // keeps their rows, so later frames are copied without the search by name.
    void frame(int k) { frame_into(t.zmat, s.presets, k); }
    // The same into the given ZMatrix and preset state (a worker's copies). Before worker threads
    // call it, frame_whole(k) must have been asked on the calling thread.
    void frame_into(ZMatrix& z, PresetState& presets, int k);
    // True when every frame atom of base k is found, so that its frame is the same whatever
    // the call before.
    bool frame_whole(int k);
    // Frame and C1' of base k in rows 1 to 4.
    void frame_and_c1(int k);
    // CLBASE and CLMOLS of the walk: over the clash index of the step, or plain in the literal
    // reference.
    void clash_bases(const ZMatrix& z, int first, int last, int skip_a, int skip_b, int light_a, int light_b,
                     int& flag) const;
    void clash_molecule(const ZMatrix& z, int first, int last, int& flag) const;
    void listing(const std::string& line) { f.listing.write_line(line); }
    void console(const std::string& line) { *f.console << line << '\n'; }
};

// One pass of the base loop at step b of the strand in hand; false when the run ends early.
bool walk_step(Walk& k, int b);

// Sugar step (sugar_search.cpp).
void place_c1(Walk& k, int b);
// The standard-form step of base b-1; true when the step goes on with the result step.
bool standard_form_step(Walk& k, int b);
void first_base_sugars(Walk& k, int b);
void middle_base_sugars(Walk& k, int b);
// The middle-base sugars in the order found, into the SugarList ordered by cell (sugar grid
// point, then v2 index), those of one cell in the order found; the same list as an ordered
// insert of each sugar as it is found.
void order_found_sugars(SugarList& sl, const TorsionGrid& g, WalkState& w);
void last_base_sugars(Walk& k, int b);
// The link of base b-2 for its candidate k (or its standard set) in rows 5 to 12.
void link_torsions_of_candidate(Walk& k, int base, int candidate);
// The same into the given ZMatrix.
void link_torsions_into(Walk& k, ZMatrix& z, int base, int candidate);
// Workers enough for `threads`, each holding the link rows of `z` (below LinkWorker::rows), the
// walk's preset state and its tolerance record.
void start_link_workers(WalkState& w, const SearchState& s, const ZMatrix& z, int threads);

// Commit of base b-2 (commit.cpp); true when the iteration ends there (base b-1 standard).
bool commit_base(Walk& k, int b);

// Link search of base b-1 (link_search.cpp); false when it gives up.
bool link_search(Walk& k, int b);
void try_link_trial(Walk& k, int b, int entry, int position);
void reach_trial(Walk& k, int b, int entry, int point);
// The sugar of cell (p, v) whose solution of b-2 a new candidate with key (p, v, e) continues;
// a repeat candidate is listed as such.
int choose_predecessor(Walk& k, int b, int p, int v, int e);
void keep_reach_rows(Walk& k, int b, int v, int points);
void scan_reaching_trials(Walk& k, int b, int points, int entries);
// The cosine and sine of every library entry's angle at C3', for the reach view of the scan.
void keep_entry_angles(Walk& k);
// Frees those tables (a new library needs them built again).
void drop_entry_angles(WalkState& w);
int FNDNRP(Walk& k, int b, int m, int p, int v, int e);
int CHKTRS(Walk& k, int b, int m);
void repeat_ownership(Walk& k, int b);

// Repeat tracts (repeat_tracts.cpp).
void continue_tracts(Walk& k, int b);
void open_tracts(Walk& k, int b);
void reduce_last_base(Walk& k, int b);
void list_tracts(Walk& k);
void close_open_tracts(Walk& k);

// Tract records beyond capacity end the run.
void check_tract_number(int t);
void check_repeat_candidates(int base, int n);
void check_solution_number(int base, int n);

}  // namespace nb::search
