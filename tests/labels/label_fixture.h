// Helpers of the spin-label tests: a model of a few hand-placed residues, label libraries and
// spin-label records written from their column layouts, and the label stage run in-process
// on them with the deck reader placed on a deck of just the spin-label records.
#pragma once
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "labels/label_stages.h"
#include "labels/label_state.h"
#include "support/run_folder.h"
#include "support/workers.h"
#include "toolkit/run_files.h"
#include "toolkit/tables.h"
#include "toolkit/textfile.h"

namespace labtest {

using nbtest::Workers;

using P3 = std::array<double, 3>;

// ---- library and deck records, by column ----

// Header: count 1-3, residue name 5-8, modified count 9-10, anchors 17-28.
inline std::string header(int atoms, const char* residue, int modified, const char* a1, const char* a2,
                          const char* a3) {
    char b[64];
    std::snprintf(b, sizeof b, "%3d %-4.4s%2d      %-4.4s%-4.4s%-4.4s", atoms, residue, modified, a1, a2, a3);
    return b;
}

// Modified atom: new name 4-7, references 8-19, values 20-43, target 44-47, reference names
// 48-59, measure flags 60-65.
inline std::string modified(const char* new_name, int rb, int ra, int rt, double bond, double angle, double torsion,
                            const char* target, const char* r1, const char* r2, const char* r3, int fb, int fa,
                            int ft) {
    char b[96];
    std::snprintf(b, sizeof b, "   %-4.4s%4d%4d%4d%8.3f%8.3f%8.3f%-4.4s%-4.4s%-4.4s%-4.4s%2d%2d%2d", new_name, rb, ra, rt,
                  bond, angle, torsion, target, r1, r2, r3, fb, fa, ft);
    return b;
}

// Label atom: name 4-7, references 8-19, bond, angle, torsion 20-43.
inline std::string atom(const char* name, int rb, int ra, int rt, double bond, double angle, double torsion) {
    char b[64];
    std::snprintf(b, sizeof b, "   %-4.4s%4d%4d%4d%8.3f%8.3f%8.3f", name, rb, ra, rt, bond, angle, torsion);
    return b;
}

// Spin-label record: library 1-20, residue 21-24, mode 25-26, scale 27-31, steps 32-40, start
// torsions 41-61.
inline std::string record(const char* library, int residue, int mode, double scale, int s1, int s2, int s3,
                          double t1 = 0, double t2 = 0, double t3 = 0) {
    char b[96];
    std::snprintf(b, sizeof b, "%-20.20s%4d%2d%5.2f%3d%3d%3d%7.1f%7.1f%7.1f", library, residue, mode, scale, s1, s2, s3,
                  t1, t2, t3);
    return b;
}

// The 13 atoms of the test label: a chain C1-C2-C3-C4-N1-O1 on anchor 1 with the methyls C5,
// C6 on N1, hydrogens on C3 and C4, and the two hydrogens H12, H13 on C1 that follow torsion 2.
inline std::vector<std::string> label_atoms() {
    return {
        atom(" C1 ", 3, 2, 1, 1.50, 110.0, 180.0),  atom(" C2 ", 4, 3, 2, 1.53, 110.0, 60.0),
        atom(" C3 ", 5, 4, 3, 1.53, 110.0, 180.0),  atom(" C4 ", 6, 5, 4, 1.53, 110.0, 180.0),
        atom(" N1 ", 7, 6, 5, 1.47, 110.0, 180.0),  atom(" O1 ", 8, 7, 6, 1.27, 120.0, 180.0),
        atom(" C5 ", 8, 7, 6, 1.53, 110.0, 60.0),   atom(" C6 ", 8, 7, 6, 1.53, 110.0, -60.0),
        atom(" H1 ", 6, 5, 4, 1.09, 109.5, 60.0),   atom(" H2 ", 6, 5, 4, 1.09, 109.5, -60.0),
        atom(" H3 ", 7, 6, 5, 1.09, 109.5, 60.0),   atom(" H12", 4, 3, 2, 1.09, 109.5, 0.0),
        atom(" H13", 4, 3, 2, 1.09, 109.5, 0.0),
    };
}

// Library "nox.lib": the 13 atoms on C7, C5 and HB of the labelled residue, where HB is the
// residue's H71 renamed to HA (in place) and then moved and renamed to HB.
inline std::string nox_library() {
    std::vector<std::string> l = {header(13, "NOX", 2, " C7 ", " C5 ", " HB "),
                                  modified(" HA ", 3, 2, 1, 0, 0, 0, " H71", " C7 ", " C5 ", " C4 ", 1, 1, 1),
                                  modified(" HB ", 3, 2, 1, 1.2, 109.5, 90.0, " HA ", " C7 ", " C5 ", " C4 ", 0, 0, 0)};
    for (const auto& a : label_atoms()) l.push_back(a);
    return nbtest::text(l);
}

// Library "cap.lib": one atom on C7, C5, H71 that moves H71 again and renames it HC.
inline std::string cap_library() {
    return nbtest::text({header(1, "CAP", 1, " C7 ", " C5 ", " C4 "),
                         modified(" HC ", 3, 2, 1, 1.05, 100.0, 180.0, " H71", " C7 ", " C5 ", " C4 ", 0, 0, 0),
                         atom(" X1 ", 3, 2, 1, 1.0, 120.0, 0.0)});
}

// ---- geometry in double precision ----
inline P3 sub(const P3& a, const P3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline double dot(const P3& a, const P3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline P3 cross(const P3& a, const P3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline P3 unit(const P3& a) {
    const double l = std::sqrt(dot(a, a));
    return {a[0] / l, a[1] / l, a[2] / l};
}
inline double dist(const P3& a, const P3& b) { return std::sqrt(dot(sub(a, b), sub(a, b))); }
inline double angle(const P3& a, const P3& b, const P3& c) {
    const P3 u = sub(a, b), v = sub(c, b);
    return std::acos(dot(u, v) / std::sqrt(dot(u, u) * dot(v, v))) * 180.0 / M_PI;
}
inline double torsion(const P3& p0, const P3& p1, const P3& p2, const P3& p3) {
    const P3 b0 = sub(p0, p1), b1 = unit(sub(p2, p1)), b2 = sub(p3, p2);
    const double k0 = dot(b0, b1), k2 = dot(b2, b1);
    const P3 v{b0[0] - k0 * b1[0], b0[1] - k0 * b1[1], b0[2] - k0 * b1[2]};
    const P3 w{b2[0] - k2 * b1[0], b2[1] - k2 * b1[1], b2[2] - k2 * b1[2]};
    return std::atan2(dot(cross(b1, v), w), dot(v, w)) * 180.0 / M_PI;
}
// The point at bond r from b, angle theta (i, b, a) and torsion phi (t, a, b, i).
inline P3 place(const P3& b, const P3& a, const P3& t, double r, double theta, double phi) {
    const double k = M_PI / 180.0;
    const P3 u1 = unit(sub(a, t)), u2 = unit(sub(b, a));
    const P3 n = unit(cross(u1, u2)), m = cross(n, u2);
    const double ct = std::cos(theta * k), st = std::sin(theta * k);
    P3 out{};
    for (int q = 0; q < 3; ++q)
        out[q] = b[q] + r * (-ct * u2[q] + st * std::cos(phi * k) * m[q] + st * std::sin(phi * k) * n[q]);
    return out;
}
// Difference of two angles in degrees, folded into -180..180.
inline double angle_diff(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
}

// ---- the stage in-process ----
struct LabelRun {
    nbtest::TempFolder folder;
    std::unique_ptr<nb::Tables> t = std::make_unique<nb::Tables>();
    std::unique_ptr<nb::labels::LabelState> s = std::make_unique<nb::labels::LabelState>();
    nb::RunFiles f;

    LabelRun() {
        f.folder = folder.path();
        f.listing = nb::OutputText::create(folder.path(), "data.add");
        folder.write("nox.lib", nox_library());
        folder.write("cap.lib", cap_library());
    }

    // The labelled residue 1: C4, C5, C7 and its methyl hydrogen H71.
    void add_labelled_residue(int residue = 1) {
        add(" C4 ", residue, {0.0, 0.0, 0.0}, "THY ");
        add(" C5 ", residue, {1.4, 0.0, 0.0}, "THY ");
        add(" C7 ", residue, {2.15, -1.3, 0.0}, "THY ");
        add(" H71", residue, {3.2, -1.1, 0.0}, "THY ");
    }
    int add(const char* name, int residue, const P3& p, const char* residue_name = "ADE ") {
        nb::AtomTable& m = t->atoms;
        const int i = ++m.atom_count;
        m.atom_name[i] = nb::Name4::from(name);
        m.atom_residue_name[i] = nb::Name4::from(residue_name);
        m.atom_residue_number[i] = residue;
        m.atom_x[i] = static_cast<float>(p[0]);
        m.atom_y[i] = static_cast<float>(p[1]);
        m.atom_z[i] = static_cast<float>(p[2]);
        return i;
    }
    P3 row(int i) const { return {t->atoms.atom_x[i], t->atoms.atom_y[i], t->atoms.atom_z[i]}; }
    P3 extra(int j) const { return {t->extra.extra_x[j], t->extra.extra_y[j], t->extra.extra_z[j]}; }
    int model_row(const char* name) const {
        for (int i = 1; i <= t->atoms.atom_count; ++i)
            if (t->atoms.atom_name[i] == name) return i;
        return 0;
    }

    // Places the deck reader on a deck of these records (the structure's spin-label records).
    void deck(const std::vector<std::string>& records) {
        folder.write("data.in" + std::to_string(++decks), nbtest::text(records));
        f.deck = nb::InputText(folder.path(), "data.in" + std::to_string(decks));
    }
    void labels(int count) { t->backbone_input.label_count = count; }

    // One structure: attachment and scan, then the distances.
    void structure() {
        nb::labels::attach_spin_labels(*t, *s, f);
        nb::labels::report_distances(*t, *s, f);
    }
    std::vector<std::string> listing() {
        f.listing.flush();
        return folder.lines("data.add");
    }
    int decks = 0;
};

}  // namespace labtest

namespace labtest {

// What a structure's label stage leaves: its listing, the extra atoms and the model.
struct Outcome {
    std::vector<std::string> listing;
    std::vector<std::array<float, 3>> extra;
    std::vector<std::string> extra_names;
    std::vector<int> extra_numbers;
    std::vector<std::array<float, 3>> model;
    float scale = 0;
};

inline Outcome outcome_of(LabelRun& r) {
    Outcome o;
    o.listing = r.listing();
    const nb::ExtraAtomList& e = r.t->extra;
    for (int j = 1; j <= e.extra_atom_count; ++j) {
        o.extra.push_back({e.extra_x[j], e.extra_y[j], e.extra_z[j]});
        o.extra_names.push_back(e.extra_atom_name[j].str());
        o.extra_numbers.push_back(e.extra_residue_number[j]);
    }
    const nb::AtomTable& m = r.t->atoms;
    for (int i = 1; i <= m.atom_count; ++i) o.model.push_back({m.atom_x[i], m.atom_y[i], m.atom_z[i]});
    o.scale = r.s->record.label_vdw_scale;
    return o;
}

// Runs `prepare` (model, libraries, deck) and the structures with the literal and with the
// indexed clash tests; both must leave the same listing, extra atoms (bit for bit) and model.
// The literal run is handed back, with its LabelRun for a closer look.
template <typename Prepare>
Outcome both_scans(Prepare prepare, std::unique_ptr<LabelRun>* keep = nullptr) {
    Outcome out[2];
    std::unique_ptr<LabelRun> runs[2];
    const nb::labels::ScanMethod methods[2] = {nb::labels::ScanMethod::Literal, nb::labels::ScanMethod::Indexed};
    for (int k = 0; k < 2; ++k) {
        runs[k] = std::make_unique<LabelRun>();
        runs[k]->s->scan_method = methods[k];
        prepare(*runs[k]);
        out[k] = outcome_of(*runs[k]);
    }
    EXPECT_EQ(out[0].listing, out[1].listing);
    EXPECT_EQ(out[0].extra, out[1].extra);
    EXPECT_EQ(out[0].extra_names, out[1].extra_names);
    EXPECT_EQ(out[0].extra_numbers, out[1].extra_numbers);
    EXPECT_EQ(out[0].model, out[1].model);
    if (keep) *keep = std::move(runs[0]);
    return out[0];
}

// The listing lines of the scan (those that begin with the label number in columns 1-5).
inline std::vector<std::string> scan_lines(const std::vector<std::string>& listing) {
    std::vector<std::string> out;
    for (const auto& l : listing)
        if (l.size() > 31 && l.substr(0, 4) == "    " && l[4] >= '1' && l[4] <= '4') out.push_back(l);
    return out;
}

// Label atom `name` of accepted conformer k (1, 2, ...) among the extra atoms, 13 per conformer.
inline P3 conformer_atom(const Outcome& o, int k, const char* name, int first_extra = 0) {
    for (int a = 0; a < 13; ++a) {
        const std::size_t j = static_cast<std::size_t>(first_extra + (k - 1) * 13 + a);
        if (o.extra_names[j] == name) return {o.extra[j][0], o.extra[j][1], o.extra[j][2]};
    }
    return {0, 0, 0};
}

}  // namespace labtest
