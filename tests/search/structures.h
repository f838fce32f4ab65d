// Test helpers of the model assembly: a duplex deck built in-process up to its backbone input,
// solutions written straight into the SolutionTable, and the ranking and structure loop run on
// them; the model files read back by gemmi.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "labels/label_state.h"
#include "search/backbone_input.h"
#include "search/search_state.h"
#include "search/stages.h"
#include "setup/run_control.h"
#include "setup/stages.h"
#include "support/gemmi_model.h"
#include "support/run_folder.h"
#include "toolkit/tables.h"

namespace asmtest {

// A deck that builds B-form levels of rise 3.38 and twist 36 from the given sequences (two
// strands, automatic pairing, one data set) and asks for a backbone search with `structures`.
// Levels may be given their own rise and twist.
struct Step {
    double rise, twist;
};
inline std::vector<std::string> duplex_deck(const std::vector<std::string>& sequences, int structures,
                                            int label_count = 0, const std::vector<Step>& steps = {}) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%2d 0 1 1 2 0", static_cast<int>(sequences.size()));
    std::vector<std::string> d = {"assembly test deck", buf};
    for (const auto& s : sequences) d.push_back(s);
    std::snprintf(buf, sizeof buf, "%4d   1   0", static_cast<int>(sequences[0].size()));
    d.push_back(buf);
    for (std::size_t l = 0; l < sequences[0].size(); ++l) {
        d.push_back("level");
        const Step step = l < steps.size() ? steps[l] : Step{3.38, 36.0};
        std::snprintf(buf, sizeof buf, "%7.2f%7.2f   0.00   0.00   0.00   0.00 1 0", step.rise, step.twist);
        d.push_back(buf);
        d.push_back("   0.00   0.00   0.00   0.00   0.00   0.00");
        d.push_back("   0.00   0.00   0.00   0.00   0.00   0.00");
    }
    std::snprintf(buf, sizeof buf, "bdn%4d 100 100 500   3", structures);
    d.push_back(buf);
    std::snprintf(buf, sizeof buf, " 10 10 0.10 10.0 0.10 10.0  0 0 0 0%2d 0", label_count);
    d.push_back(buf);
    return d;
}

// A molecule set up and its backbone input read, ready for solutions.
struct Structures {
    nbtest::TempFolder dir;
    std::unique_ptr<nb::Tables> tp = std::make_unique<nb::Tables>();
    std::unique_ptr<nb::setup::SetupState> setup = std::make_unique<nb::setup::SetupState>();
    std::unique_ptr<nb::search::SearchState> sp = std::make_unique<nb::search::SearchState>();
    std::unique_ptr<nb::labels::LabelState> lp = std::make_unique<nb::labels::LabelState>();
    nb::Tables& t = *tp;
    nb::search::SearchState& s = *sp;
    nb::RunFiles f;
    std::ostringstream console;

    explicit Structures(const std::vector<std::string>& deck) {
        dir.write("data.in", nbtest::text(deck));
        f.folder = dir.path();
        f.console = &console;
        nb::setup::start_run(t, f);
        nb::setup::begin_case(t, *setup);
        nb::setup::read_molecule_description(t, *setup, f);
        t.cases.data_set_index = 1;
        nb::setup::build_data_set(t, *setup, f);
        nb::setup::place_setup_labels(t, *setup, f);
        nb::search::read_backbone_input(t, s, f);
        t.cases.fixed_atom_count = t.atoms.atom_count;
        // Grid steps of a library of 18 degrees (gamma 20), offsets 0.
        auto& g = s.grid;
        for (int k = 7; k <= 11; ++k) g.torsion_step[k] = 18;
        g.torsion_step[12] = 20;
        g.chi_grid_size = 360 / g.torsion_step[5];
        g.v1_grid_size = 360 / g.torsion_step[6];
        g.sugar_grid_size = g.chi_grid_size * g.v1_grid_size;
        g.v2_grid_size = 360 / g.torsion_step[7];
    }

    int first_base(int strand) const {
        int b = 1;
        for (int k = 1; k < strand; ++k) b += t.strands.strand_base_count[k];
        return b;
    }
    int base_count() const {
        int n = 0;
        for (int k = 1; k <= t.strands.strand_count; ++k) n += t.strands.strand_base_count[k];
        return n;
    }
    bool is_first(int b) const {
        for (int k = 1; k <= t.strands.strand_count; ++k)
            if (b == first_base(k)) return true;
        return false;
    }

    // Every base a standard-form link (1 B form, 4 A form) with its one solution.
    void standard(int form) {
        for (int b = 1; b <= base_count(); ++b) {
            s.bases.base_backbone_form[b] = form;
            s.solutions.solution_count[b] = 1;
            s.solutions.solution_previous(b, 1) = is_first(b) ? 0 : 1;
            s.solutions.solution_score(b, 1) = 0.0f;
            s.solutions.solution_sugar_point(b, 1) = -form;
            s.solutions.solution_v2_index(b, 1) = -form;
            s.solutions.solution_library_entry(b, 1) = -form;
        }
    }

    // Solution j of searched base b with the given grid keys.
    void searched(int b, int j, int previous, float score, int sugar_point, int v2_index, int entry) {
        s.bases.base_backbone_form[b] = 0;
        if (s.solutions.solution_count[b] < j) s.solutions.solution_count[b] = j;
        s.solutions.solution_previous(b, j) = previous;
        s.solutions.solution_score(b, j) = score;
        s.solutions.solution_sugar_point(b, j) = sugar_point;
        s.solutions.solution_v2_index(b, j) = v2_index;
        s.solutions.solution_library_entry(b, j) = entry;
    }

    // The library entry of the digits of eps to gamma (each from 0).
    int entry(int d8, int d9, int d10, int d11, int d12) const {
        const auto& g = s.grid;
        const int n9 = 360 / g.torsion_step[9], n10 = 360 / g.torsion_step[10], n11 = 360 / g.torsion_step[11],
                  n12 = 360 / g.torsion_step[12];
        return (((d8 * n9 + d9) * n10 + d10) * n11 + d11) * n12 + d12 + 1;
    }
    // The sugar grid point of chi and v1 indexes from 1.
    int point(int chi_index, int v1_index) const { return (chi_index - 1) * s.grid.v1_grid_size + v1_index; }

    void rank() { nb::search::rank_paths(t, s, f); }
    void loop() { nb::run_structure_loop(t, s, *lp, f); }
    std::vector<std::string> listing() {
        f.listing.flush();
        return dir.lines("data.add");
    }
};

using nbtest::gemmi_or_skip;
using nbtest::read_with_gemmi;
// One atom of a model file as gemmi reads it.
using Atom = nbtest::GemmiAtom;

// Atoms by chain, residue number and name (names without blanks, as gemmi gives them).
using AtomIndex = std::map<std::string, const Atom*>;
inline std::string key(const std::string& chain, int number, const std::string& name) {
    return chain + "/" + std::to_string(number) + "/" + name;
}
inline AtomIndex index_atoms(const std::vector<Atom>& atoms) {
    AtomIndex ix;
    for (const Atom& a : atoms) ix[key(a.chain, a.number, a.name)] = &a;
    return ix;
}

inline double distance(const Atom& a, const Atom& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Torsion a-b-c-d in degrees, -180 to 180.
inline double torsion(const Atom& a, const Atom& b, const Atom& c, const Atom& d) {
    const double b1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, b2[3] = {c.x - b.x, c.y - b.y, c.z - b.z},
                 b3[3] = {d.x - c.x, d.y - c.y, d.z - c.z};
    auto cross = [](const double* u, const double* v, double* w) {
        w[0] = u[1] * v[2] - u[2] * v[1];
        w[1] = u[2] * v[0] - u[0] * v[2];
        w[2] = u[0] * v[1] - u[1] * v[0];
    };
    double n1[3], n2[3], m[3];
    cross(b1, b2, n1);
    cross(b2, b3, n2);
    const double len = std::sqrt(b2[0] * b2[0] + b2[1] * b2[1] + b2[2] * b2[2]);
    cross(n1, n2, m);
    const double y = (m[0] * b2[0] + m[1] * b2[1] + m[2] * b2[2]) / len;
    const double x = n1[0] * n2[0] + n1[1] * n2[1] + n1[2] * n2[2];
    return std::atan2(y, x) * 180.0 / 3.14159265358979;
}

// Difference of two angles in degrees, folded into -180..180.
inline double angle_difference(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
}

}  // namespace asmtest
