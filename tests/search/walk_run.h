// Helpers of the search walk tests: a duplex deck with a backbone search, a coarse generated
// library, and a run of the set-up and the search in-process, so that a test can look at the
// search tables after the run and compare the fast walk with the literal reference.
#pragma once
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "labels/label_state.h"
#include "search/backbone_input.h"
#include "search/library.h"
#include "search/link_reach.h"
#include "search/search_state.h"
#include "search/stages.h"
#include "setup/run_control.h"
#include "setup/stages.h"
#include "support/run_folder.h"
#include "toolkit/error.h"
#include "toolkit/run_files.h"
#include "toolkit/tables.h"

namespace walktest {

// A deck from two sequences of B-form levels (rise 3.38, twist 36), the two backbone input lines
// and the form lines (one per strand).
inline std::vector<std::string> duplex_deck(const std::string& s1, const std::string& s2, const std::string& block1,
                                            const std::string& block2, const std::vector<std::string>& forms,
                                            double twist = 36.0) {
    std::vector<std::string> d = {"Walk test duplex", " 2 0 1 1 2 0", s1, s2};
    char buf[96];
    std::snprintf(buf, sizeof buf, "%4d   1   0", static_cast<int>(s1.size()));
    d.push_back(buf);
    for (std::size_t level = 0; level < s1.size(); ++level) {
        d.push_back("level");
        std::snprintf(buf, sizeof buf, "%7.2f%7.2f   0.00   0.00   0.00   0.00 1 0", 3.38, twist);
        d.push_back(buf);
        d.push_back("   0.00   0.00   0.00   0.00   0.00   0.00");
        d.push_back("   0.00   0.00   0.00   0.00   0.00   0.00");
    }
    d.push_back(block1);
    d.push_back(block2);
    for (const std::string& f : forms) d.push_back(f);
    return d;
}

// The deck with set-up labels: the label records (each with its placement record in anchor modes
// 0 and 1) after the level records, their count in the size record.
inline std::vector<std::string> with_setup_labels(std::vector<std::string> deck, int levels,
                                                  const std::vector<std::string>& records, int count) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%4d   1%4d", levels, count);
    deck[4] = buf;
    deck.insert(deck.begin() + 5 + 4 * levels, records.begin(), records.end());
    return deck;
}

// A nitroxide label library: ten atoms on the C5, C4 and N3 of a pyrimidine.
inline const char* const nitroxide_library =
    " 10 NIT  0       C5  C4  N3 \n"
    "  1 C3    3   2   1   1.480 120.500 180.000\n"
    "  2 C4    4   3   2   1.330 124.000  60.000\n"
    "  3 C2    4   5   3   1.510 112.000 180.000\n"
    "  4 C5    5   4   6   1.510 112.000   0.000\n"
    "  5 N1    6   4   5   1.480 101.744   0.000\n"
    "  6 O1    8   6   4   1.270 123.744 180.000\n"
    "  7 C6    6   8   7   1.530 111.359-118.733\n"
    "  8 C7    6   8   7   1.530 111.359 118.733\n"
    "  9 C8    7   8   6   1.530 111.359 118.733\n"
    " 10 C9    7   8   6   1.530 111.359-118.733\n";

// A library with one step for v2 and eps to gamma, offsets 0.
inline void coarse_library(const std::filesystem::path& folder, int step, const std::string& name = "tstlib") {
    nb::search::LibraryGridSpec spec;
    for (int k = 7; k <= 12; ++k) spec.torsion_step[static_cast<std::size_t>(k)] = step;
    nb::search::write_library(spec, folder, name);
}

// The set-up and the search of data set 1 (and on request its structure loop), in-process.
struct WalkRun {
    nbtest::TempFolder dir;
    std::unique_ptr<nb::Tables> tp = std::make_unique<nb::Tables>();
    std::unique_ptr<nb::setup::SetupState> sp = std::make_unique<nb::setup::SetupState>();
    std::unique_ptr<nb::search::SearchState> qp = std::make_unique<nb::search::SearchState>();
    std::unique_ptr<nb::labels::LabelState> lp = std::make_unique<nb::labels::LabelState>();
    nb::Tables& t = *tp;
    nb::search::SearchState& s = *qp;
    nb::RunFiles f;
    std::ostringstream console;
    // "early end" (too few solutions), "no end" or the condition of the fatal diagnostic.
    std::string end;
    // After a search that does not end the run, also the structure loop (the models).
    bool models = false;

    WalkRun(const std::vector<std::string>& deck, int library_step) {
        dir.write("data.in", nbtest::text(deck));
        coarse_library(dir.path(), library_step);
    }

    void run(bool literal = false) {
        f.folder = dir.path();
        f.console = &console;
        s.walk.literal_reference = literal;
        // The literal reference also tests every library entry of every cell in the gap search.
        s.gap_filling.exhaustive_gap_search = literal;
        try {
            nb::setup::start_run(t, f);
            nb::setup::begin_case(t, *sp);
            // A deck of sequences, or one input structure (its bases read with the case).
            const bool building = t.run.input_structure_mode == 0;
            if (building) nb::setup::read_molecule_description(t, *sp, f);
            else nb::setup::read_input_structure_case(t, *sp, f);
            t.cases.data_set_index = 1;
            if (building) nb::setup::build_data_set(t, *sp, f);
            nb::setup::place_setup_labels(t, *sp, f);
            end = nb::search::run_search(t, s, f) == nb::search::StageEnd::EarlyEnd ? "early end" : "no end";
            if (models && end == "no end") nb::run_structure_loop(t, s, *lp, f);
        } catch (const nb::FatalError& e) {
            end = e.condition();
        }
        f.listing.close();
    }

    // The set-up of a deck of sequences, its backbone input and form lines, the library and its
    // reach index: what the walk needs before its first step, for tests that run the steps by hand.
    void prepare_steps() {
        f.folder = dir.path();
        f.console = &console;
        nb::setup::start_run(t, f);
        nb::setup::begin_case(t, *sp);
        nb::setup::read_molecule_description(t, *sp, f);
        t.cases.data_set_index = 1;
        t.cases.data_set_count = 1;
        nb::setup::build_data_set(t, *sp, f);
        nb::setup::place_setup_labels(t, *sp, f);
        nb::search::read_backbone_input(t, s, f);
        nb::search::read_backbone_forms(t, s, f);
        nb::search::load_library(s.grid, s.library, dir.path(), "tstlib", console);
        nb::search::build_link_reach_index(s.reach_index, s.library);
    }

    std::vector<std::string> listing() const { return dir.lines("data.add"); }
    // Every file of the folder but the inputs, with its contents.
    std::map<std::string, std::string> outputs() const {
        std::map<std::string, std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            if (name == "data.in" || name == "tstlib" || name == "mol.in") continue;
            out[name] = dir.read(name);
        }
        return out;
    }
    bool ends_with(const std::string& stage) const { return end.find(stage) != std::string::npos; }
};

// The listing from the line that begins with `from` (or the whole listing).
inline std::vector<std::string> listing_from(const std::vector<std::string>& l, const std::string& from) {
    auto it = std::find_if(l.begin(), l.end(), [&](const std::string& x) { return x.rfind(from, 0) == 0; });
    return std::vector<std::string>(it, l.end());
}

}  // namespace walktest
