// What the backbone search keeps between its routines and from one data set to the next.
#pragma once
#include "search/assembly.h"
#include "search/gap_state.h"
#include "search/library.h"
#include "search/link_reach.h"
#include "search/paths.h"
#include "search/presets.h"
#include "search/records.h"
#include "search/solution_edits.h"
#include "search/solution_reading.h"
#include "search/tolerances.h"
#include "search/walk_state.h"

namespace nb::search {

struct SearchState {
    TorsionGrid grid;
    BackboneLibrary library;
    SolutionTable solutions;
    CandidateList candidates;
    SugarList sugars;
    BaseFields bases;
    RepeatTractTable tracts;
    RepconTable repcon;
    SearchTolerances tolerances;
    PresetState presets;
    // The walk over the strands and bases of a search.
    WalkState walk;
    // The reading of solution files of earlier runs, and the files the bases were read from.
    SolutionReadingState solution_reading;
    // The solution files edited last, as written.
    SolutionEditCache solution_edit_cache;
    // End atoms of the library entries, for the reach trials of the link search.
    LinkReachIndex reach_index;
    // The deck line of the library code, where a library that cannot be opened is reported.
    Where library_named_at;

    // Clash distance of the base being searched (2.0 at the start of every base, lowered by the
    // widening), and the result of the clash tests of the trial in hand.
    float clash_distance = clash_distance_start;
    int clash_flag = 0;
    // Widening stages of the sugar and the link search of the base in hand (1 or 2).
    int sugar_widening_stage = 1;
    int backbone_widening_stage = 1;
    // Width factor of the chirality windows, normally 1.
    int chirality_window_factor = 1;

    // The kept paths of every strand and the work values of their ranking.
    PathTable paths;
    PathRanking ranking;
    // The torsions of the structure being assembled.
    TorsionTable torsions;
    AssemblyWork assembly_work;
    // The walk of the gap filling and tract joining of the strand in hand.
    GapFillingState gap_filling;
};

}  // namespace nb::search
