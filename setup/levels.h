// Level parameters: the level records of one data set or of a series, the schedules of a
// series, and per data set the data-set line, the level head and the level's listing lines.
#pragma once
#include "setup/setup_state.h"
#include "toolkit/run_files.h"
#include "toolkit/tables.h"

namespace nb::setup {

// Reads the records of every level, right after the level table.
void read_level_records(Tables& t, SetupState& s, RunFiles& f);

// Reads and prepares the schedule of parameter k of series level i; k leaves increased by 1.
void INPDAT(SetupState& s, RunFiles& f, int level, int data_set_count, int& k);

// The schedule of parameter k of series level i at the data set into `scheduled_value`; k
// leaves increased by 1. The segment found is kept in the schedule.
void GNHLPR(SetupState& s, int data_set_index, int level, float& scheduled_value, int& k);

// Start of a data set: the data-set line and the cumulative values back to 0.
void begin_data_set(Tables& t, SetupState& s, RunFiles& f);

// Before the bases of a level are built: its axis settings and parameters for the data set,
// its four listing lines and the work values.
void level_head(Tables& t, SetupState& s, RunFiles& f, int level);

}  // namespace nb::setup
