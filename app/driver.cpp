/*
 * Drives a whole run, from allocating its state to choosing the exit status. Control passes from
 * run_nucbuild to run_stages, which loops over cases and their data sets, and from there to
 * run_structure_loop once a search has ended normally. The stages exchange their data through the
 * shared Tables, whose case, data-set and structure indices are set here before the stages that
 * follow are called. Errors travel up as exceptions and become one diagnostic line and status 1 in
 * run_nucbuild.
 */
#include "app/driver.h"

#include <exception>
#include <memory>
#include <new>
#include <string>

#include "labels/label_stages.h"
#include "labels/label_state.h"
#include "labels/stages.h"
#include "search/stages.h"
#include "setup/run_control.h"
#include "setup/stages.h"
#include "toolkit/console.h"
#include "toolkit/error.h"
#include "toolkit/run_files.h"
#include "toolkit/tables.h"

namespace nb {

void run_structure_loop(Tables& t, search::SearchState& s, labels::LabelState& l, RunFiles& f) {
    OutputText model_file;
    search::begin_structure_loop(t, f, model_file);
    const int build_mode = t.backbone_input.build_mode;
    const int passes = t.backbone_input.max_structures;  // the count when the loop starts
    // The counter lives in the shared tables, so the stages called below can see which structure
    // is current. With a count of 0 the body is skipped, but the model file still gets its begin
    // and end calls.
    for (t.cases.structure_index = 1; t.cases.structure_index <= passes; ++t.cases.structure_index) {
        const int k = t.cases.structure_index;
        if (build_mode == 1) search::complete_input_structure(t, f);
        else if (build_mode == 0 && !search::structure_skipped(s, k)) search::assemble_structure(t, s, f, model_file);
        else continue;  // nothing is built, named, labelled or written for this structure
        labels::give_output_names(t);
        labels::attach_spin_labels(t, l, f);
        labels::report_distances(t, l, f);
        labels::write_structure(t, l, model_file, build_mode == 0);
    }
    labels::end_structure_loop(model_file);
}

namespace {

// Everything a run holds, allocated once.
struct Run {
    Tables tables;
    setup::SetupState setup;
    search::SearchState search;
    labels::LabelState labels;
    RunFiles files;
};

void run_stages(Run& r) {
    Tables& t = r.tables;
    RunFiles& f = r.files;
    setup::start_run(t, f);
    // Taken once, after start_run, so one input mode holds for every case of the run.
    const bool building = t.run.input_structure_mode == 0;
    while (true) {
        setup::begin_case(t, r.setup);
        if (building) setup::read_molecule_description(t, r.setup, f);
        else setup::read_input_structure_case(t, r.setup, f);

        const int data_sets = t.cases.data_set_count;
        for (int d = 1; d <= data_sets; ++d) {
            t.cases.data_set_index = d;
            if (building) setup::build_data_set(t, r.setup, f);
            setup::place_setup_labels(t, r.setup, f);
            // A backbone_mode other than 0 or 1 ends the data set after its set-up labels.
            if (t.run.backbone_mode == 0) {
                setup::write_setup_model(t, f);
            } else if (t.run.backbone_mode == 1) {
                // An early end drops the remaining data sets and cases too, yet returns normally:
                // the caller still closes the files and can report status 0.
                if (search::run_search(t, r.search, f) == search::StageEnd::EarlyEnd) return;
                run_structure_loop(t, r.search, r.labels, f);
            }
        }
        ++t.cases.case_index;
        // Tested after the case, so one case runs even when case_count is 0.
        if (t.cases.case_index > t.cases.case_count) break;
    }
}

}  // namespace

int run_nucbuild(const std::filesystem::path& folder, std::ostream& console, std::ostream& err) {
    std::unique_ptr<Run> run;
    // Does nothing while the tables are unallocated. A FatalError from closing is dropped because
    // the handlers have already printed the diagnostic that matters.
    auto close_listing = [&run] {
        if (!run) return;
        try {
            run->files.listing.close();
        } catch (const FatalError&) {
        }
    };
    try {
        try {
            run = std::make_unique<Run>();
        } catch (const std::bad_alloc&) {
            // Has to leave by an exception, since run is still null and is dereferenced next.
            memory_ran_out("the tables of the run");
        }
        run->files.folder = folder;
        run->files.console = &console;
        run_stages(*run);
        // Closed without close_listing, so that a FatalError here reaches the handler and gives
        // status 1.
        run->files.listing.close();
        run->files.deck.close();
        // Lost progress lines cost the run nothing else, but the run is not a success.
        const std::string console_fault = console_failure(console);
        if (!console_fault.empty()) {
            // The error object only formats the line and is not thrown; both files are already
            // closed.
            err << diagnostic_line(FatalError(console_fault, console_name)) << '\n';
            err.flush();
            return 1;
        }
        return 0;
    } catch (const FatalError& e) {
        err << diagnostic_line(e) << '\n';
        err.flush();
        close_listing();
        return 1;
    } catch (const std::bad_alloc&) {
        // Memory that ran out where no caller names what it was building.
        err << "nucbuild: error: memory ran out\n";
        err.flush();
        close_listing();
        return 1;
    } catch (const std::exception& e) {
        // A fault of the program itself, not of its input: still one line and status 1, with
        // the listing kept.
        err << "nucbuild: error: internal error: " << e.what() << '\n';
        err.flush();
        close_listing();
        return 1;
    }
}

}  // namespace nb
