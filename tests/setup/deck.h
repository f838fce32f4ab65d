// Helpers of the set-up tests: control decks composed field by field, and a molecule read and
// built in-process so that the tests can look at the model rows in full precision.
#pragma once
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "setup/run_control.h"
#include "setup/stages.h"
#include "support/run_folder.h"
#include "toolkit/run_files.h"
#include "toolkit/tables.h"

namespace settest {

// Reals of 7 columns with 2 decimals, written with their decimal point.
inline std::string f72(std::initializer_list<double> values) {
    std::string s;
    char buf[32];
    for (double v : values) {
        std::snprintf(buf, sizeof buf, "%7.2f", v);
        s += buf;
    }
    return s;
}

// Integers of `width` columns, right-aligned.
inline std::string ints(int width, std::initializer_list<int> values) {
    std::string s;
    char buf[32];
    for (int v : values) {
        std::snprintf(buf, sizeof buf, "%*d", width, v);
        s += buf;
    }
    return s;
}

// The records of one level of a single data set in the 7-column format.
struct Level {
    double rise = 0, twist = 0, shift_a = 0, shift_b = 0, rot_x = 0, rot_y = 0;
    int axis_mode = 1, axis_change = 0;
    // base_rot_y, base_rot_z, base_rot_x, base_shift_y, base_shift_z, base_shift_x
    std::vector<double> strand1 = std::vector<double>(6, 0.0), strand2 = std::vector<double>(6, 0.0);
};

inline std::string six(const std::vector<double>& v) {
    return f72({v[0], v[1], v[2], v[3], v[4], v[5]});
}

inline void add_level(std::vector<std::string>& deck, const Level& l) {
    deck.push_back("level");
    deck.push_back(f72({l.rise, l.twist, l.shift_a, l.shift_b, l.rot_x, l.rot_y}) +
                   ints(2, {l.axis_mode, l.axis_change}));
    deck.push_back(six(l.strand1));
    deck.push_back(six(l.strand2));
}

// A deck head: one header line and the run-control record.
inline std::vector<std::string> head(int strands, int axis_option, int backbone_mode, int pairing,
                                     int format = 0) {
    return {"set-up test deck", ints(2, {strands, 0, axis_option, backbone_mode, pairing, format})};
}

// A molecule read and data set 1 built in-process.
struct Built {
    std::unique_ptr<nb::Tables> t = std::make_unique<nb::Tables>();
    std::unique_ptr<nb::setup::SetupState> s = std::make_unique<nb::setup::SetupState>();
    nb::RunFiles f;

    explicit Built(const nbtest::TempFolder& folder, const std::vector<std::string>& deck) {
        folder.write("data.in", nbtest::text(deck));
        f.folder = folder.path();
        nb::setup::start_run(*t, f);
        nb::setup::begin_case(*t, *s);
        nb::setup::read_molecule_description(*t, *s, f);
        t->cases.data_set_index = 1;
        nb::setup::build_data_set(*t, *s, f);
    }

    // Model row of the atom `name` of the residue at sequence position p.
    int row(int p, const char* name) const {
        for (int i = t->residues.residue_first_atom[p]; i <= t->residues.residue_last_atom[p]; ++i)
            if (t->atoms.atom_name[i] == name) return i;
        return 0;
    }
    float distance(int i, int j) const {
        const nb::AtomTable& m = t->atoms;
        const float dx = m.atom_x[i] - m.atom_x[j], dy = m.atom_y[i] - m.atom_y[j],
                    dz = m.atom_z[i] - m.atom_z[j];
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
};

}  // namespace settest
