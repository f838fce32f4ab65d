// What the backbone search keeps between its routines and from one data set to the next.
#pragma once
#include "search/gap_state.h"
#include "search/library.h"
#include "search/presets.h"
#include "search/records.h"
#include "search/solution_edits.h"
#include "search/solution_reading.h"
#include "search/tolerances.h"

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
    // The reading of solution files of earlier runs, and the files the bases were read from.
    SolutionReadingState solution_reading;
    // The solution files edited last, as written.
    SolutionEditCache solution_edit_cache;

    // Clash distance of the base being searched (2.0 at the start of every base, lowered by the
    // widening), and the result of the clash tests of the trial in hand.
    float clash_distance = clash_distance_start;
    int clash_flag = 0;
    // Widening stages of the sugar and the link search of the base in hand (1 or 2).
    int sugar_widening_stage = 1;
    int backbone_widening_stage = 1;
    // Width factor of the chirality windows, normally 1.
    int chirality_window_factor = 1;

    // The walk of the gap filling and tract joining of the strand in hand.
    GapFillingState gap_filling;
};

}  // namespace nb::search
