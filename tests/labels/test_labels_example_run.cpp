// The labels example (examples/labels_scan) through the whole program: the conformer library made
// by the example's own prepare script, the backbone search, the complete model and the spin-label
// stage on it. The listing must hold each label's scan over its grid, the pair lines of the
// accepted conformers and their statistics; the model file, read back by gemmi, must carry the
// modified thymines and, after the model, every accepted conformer in the order of the listing,
// with the torsions of its grid point and the distances of its pair lines. The label stage is
// then replayed on the written model, literal against indexed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "labels/label_stages.h"
#include "support/gemmi_model.h"
#include "support/run_folder.h"
#include "toolkit/fixedcol.h"
#include "toolkit/tables.h"

namespace {

namespace fs = std::filesystem;

const fs::path example_dir = fs::path(NB_SOURCE_DIR) / "examples" / "labels_scan";

std::string example_file(const std::string& name) {
    std::ifstream in(example_dir / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

// A four-column atom name as gemmi gives it, without blanks.
std::string trimmed(const std::string& name) {
    const auto first = name.find_first_not_of(' '), last = name.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

int int_field(const std::string& line, int first, int width) { return nb::fixedcol::int_at(line, first, width, {}); }
double real_field(const std::string& line, int first, int width) { return std::stod(line.substr(first - 1, width)); }

using Atom = nbtest::GemmiAtom;
using nbtest::read_with_gemmi;

struct V {
    double x, y, z;
};
V pos(const Atom& a) { return {a.x, a.y, a.z}; }
V sub(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double dist(V a, V b) { return std::sqrt(dot(sub(a, b), sub(a, b))); }
V mid(V a, V b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}; }
// The torsion a-b-c-d in degrees, -180 to 180.
double torsion(V a, V b, V c, V d) {
    const V b1 = sub(b, a), b2 = sub(c, b), b3 = sub(d, c);
    const V n1 = cross(b1, b2), n2 = cross(b2, b3);
    const double len = std::sqrt(dot(b2, b2));
    return std::atan2(len * dot(b1, n2), dot(n1, n2)) * 180.0 / std::numbers::pi;
}
// The difference of two angles in degrees, folded into 0 to 180.
double angle_apart(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

// One grid line of the scan: label, conformer, torsions, kind.
struct GridLine {
    int label = 0, conformer = 0;
    double t1 = 0, t2 = 0, t3 = 0;
    bool accepted = false;
};

TEST(LabelsExampleRun, LabelsOnTheBuiltDuplexKeepConformersAndReportTheirDistances) {
    const bool gemmi = nbtest::have_gemmi();
    if (!gemmi && nbtest::in_ci()) ADD_FAILURE() << "gemmi (python3-gemmi for /usr/bin/python3) is required in CI";
    nbtest::TempFolder dir;
    for (const char* f : {"data.in", "nitroxide.lib"}) dir.write(f, example_file(f));
    const std::string prepare = "cd '" + dir.path().string() + "' && PATH='" NB_BINARY_DIR "':\"$PATH\" bash '" +
                                (example_dir / "prepare").string() + "' >/dev/null";
    ASSERT_EQ(std::system(prepare.c_str()), 0) << prepare;
    const nbtest::RunResult r = nbtest::run_program(dir.path());
    ASSERT_EQ(r.status, 0) << r.err;

    // The label records of the deck: the first structure's two.
    std::vector<std::string> records;
    for (const std::string& l : split(example_file("data.in")))
        if (l.rfind("nitroxide.lib", 0) == 0) records.push_back(l);
    ASSERT_GE(records.size(), 2u);
    records.resize(2);
    const int residue[3] = {0, int_field(records[0], 21, 4), int_field(records[1], 21, 4)};
    const std::vector<std::string> lib = split(example_file("nitroxide.lib"));
    const int label_atoms = int_field(lib.front(), 1, 3);
    const std::string anchor1 = nb::fixedcol::text_at(lib.front(), 17, 4);
    // The library's modified atom: the thymine atom it renames, its new name and bond length.
    const std::string new_name = nb::fixedcol::text_at(lib[1], 4, 4), target = nb::fixedcol::text_at(lib[1], 44, 4);
    const double new_bond = real_field(lib[1], 20, 8);

    // The scan of each label: one line per grid point, c = 1.. in grid order, right after the
    // echo of its record.
    const std::vector<std::string> l = dir.lines("data.add");
    std::vector<GridLine> grid[3];
    std::vector<int> accepted[3];
    for (int L = 1; L <= 2; ++L) {
        const std::string& rec = records[static_cast<std::size_t>(L - 1)];
        const auto echo = std::find(l.begin(), l.end(), rec);
        ASSERT_NE(echo, l.end()) << rec;
        const int s[3] = {int_field(rec, 32, 3), int_field(rec, 35, 3), int_field(rec, 38, 3)};
        const double start[3] = {real_field(rec, 41, 7), real_field(rec, 48, 7), real_field(rec, 55, 7)};
        for (int k = 0; k < 3; ++k) ASSERT_GT(s[k], 0) << "the example's steps are positive";
        const int points = s[0] * s[1] * s[2];
        for (int c = 1; c <= points; ++c) {
            ASSERT_LT(echo + c, l.end());
            const std::string& g = *(echo + c);
            GridLine gl{int_field(g, 1, 5), int_field(g, 6, 5), real_field(g, 11, 7), real_field(g, 18, 7),
                        real_field(g, 25, 7), ends_with(g, " conformer fit")};
            EXPECT_TRUE(gl.accepted || ends_with(g, " clash")) << g;
            EXPECT_EQ(gl.label, L) << g;
            EXPECT_EQ(gl.conformer, c) << g;
            const int i[3] = {(c - 1) / (s[1] * s[2]), (c - 1) / s[2] % s[1], (c - 1) % s[2]};
            const double t[3] = {gl.t1, gl.t2, gl.t3};
            for (int k = 0; k < 3; ++k) {
                double want = i[k] * 360.0 / s[k] + start[k];
                if (want > 180.01) want -= 360.0;
                EXPECT_NEAR(t[k], want, 0.05) << g;
            }
            grid[L].push_back(gl);
            if (gl.accepted) accepted[L].push_back(c);
        }
        EXPECT_FALSE(accepted[L].empty()) << "label " << L << " keeps no conformer";
    }
    EXPECT_EQ(std::find(l.begin(), l.end(), "no nitroxide - nitroxide distances"), l.end());

    // The distance heading, one pair line per pair of accepted conformers (label 1 outer), the
    // statistics.
    const auto heading = std::find(l.begin(), l.end(), "nitroxide - nitroxide distances(A)");
    ASSERT_NE(heading, l.end());
    EXPECT_EQ(*(heading - 1), "");
    ASSERT_LT(heading + 1, l.end());
    EXPECT_EQ(*(heading + 1), "  nox (base) -   nox (base)     N-N    O-O  mNO-mNO");
    const std::size_t pairs = accepted[1].size() * accepted[2].size();
    ASSERT_LE(heading + 2 + static_cast<long>(pairs) + 3, l.end());
    struct Pair {
        int c1, c2;
        double d[3];
    };
    std::vector<Pair> pair;
    for (std::size_t p = 0; p < pairs; ++p) {
        const std::string& g = *(heading + 2 + static_cast<long>(p));
        ASSERT_EQ(g.size(), 49u) << g;  // both weights 1: no tail
        EXPECT_EQ(g.substr(6, 2) + g.substr(11, 4) + g.substr(21, 2) + g.substr(26, 2), " () -  () ") << g;
        EXPECT_EQ(int_field(g, 1, 3), 1) << g;
        EXPECT_EQ(int_field(g, 16, 3), 2) << g;
        EXPECT_EQ(int_field(g, 9, 3), residue[1]) << g;
        EXPECT_EQ(int_field(g, 24, 3), residue[2]) << g;
        const Pair one{int_field(g, 4, 3), int_field(g, 19, 3), {real_field(g, 29, 7), real_field(g, 36, 7), real_field(g, 43, 7)}};
        EXPECT_EQ(one.c1, accepted[1][p / accepted[2].size()]) << g;
        EXPECT_EQ(one.c2, accepted[2][p % accepted[2].size()]) << g;
        pair.push_back(one);
    }
    const auto stats = heading + 2 + static_cast<long>(pairs);
    EXPECT_EQ(*stats, "");
    const std::string& avg = *(stats + 1);
    const std::string& sd = *(stats + 2);
    ASSERT_EQ(avg.substr(0, 28), "        average distance   =");
    ASSERT_EQ(sd.substr(0, 28), "        standard deviation =");
    EXPECT_EQ(sd.substr(49), "     (" + nb::fixedcol::format(nb::fixedcol::Layout("I7"), {static_cast<int>(pairs)}) + ")");
    // Average and deviation (divisor n) of the listed distances, to their rounding.
    for (int k = 0; k < 3; ++k) {
        double sum = 0, sq = 0;
        for (const Pair& p : pair) {
            sum += p.d[k];
            sq += p.d[k] * p.d[k];
        }
        const double n = static_cast<double>(pairs), mean = sum / n;
        EXPECT_NEAR(real_field(avg, 29 + 7 * k, 7), mean, 0.051) << avg;
        EXPECT_NEAR(real_field(sd, 29 + 7 * k, 7), std::sqrt(std::max(0.0, sq / n - mean * mean)), 0.1) << sd;
    }

    if (!gemmi) GTEST_SKIP() << "gemmi not installed for /usr/bin/python3";
    // The model file: both strands, then the conformers, label 1's then label 2's, residue
    // numbers 1, 2, ... in the order of the grid lines.
    ASSERT_TRUE(dir.exists("data001.pdb"));
    const std::vector<Atom> atoms = read_with_gemmi(dir, "data001.pdb");
    std::map<std::string, const Atom*> nucleotide;  // "number/name"
    std::map<int, std::map<std::string, const Atom*>> nox;
    std::vector<const Atom*> model;
    for (const Atom& a : atoms) {
        if (a.residue == "NOX") {
            EXPECT_EQ(nox[a.number].count(a.name), 0u) << "conformer " << a.number << " holds " << a.name << " twice";
            nox[a.number][a.name] = &a;
        } else {
            nucleotide[std::to_string(a.number) + "/" + a.name] = &a;
            model.push_back(&a);
        }
    }
    const std::size_t conformers = accepted[1].size() + accepted[2].size();
    ASSERT_EQ(nox.size(), conformers);
    EXPECT_EQ(nox.begin()->first, 1);
    EXPECT_EQ(nox.rbegin()->first, static_cast<int>(conformers));

    // The labelled thymines carry the modified atom in place of H72, one bond from C7; the other
    // thymines are as built.
    auto at = [&](int number, const std::string& name) -> const Atom* {
        const auto it = nucleotide.find(std::to_string(number) + "/" + name);
        return it == nucleotide.end() ? nullptr : it->second;
    };
    for (int L = 1; L <= 2; ++L) {
        const Atom* c = at(residue[L], trimmed(new_name));
        ASSERT_NE(c, nullptr) << residue[L];
        EXPECT_EQ(c->residue, "DT");
        EXPECT_EQ(at(residue[L], trimmed(target)), nullptr) << residue[L];
        EXPECT_NEAR(dist(pos(*c), pos(*at(residue[L], "C7"))), new_bond, 0.002);
    }
    int other_thymines = 0;
    for (const Atom* a : model)
        if (a->residue == "DT" && a->name == trimmed(target) && a->number != residue[1] && a->number != residue[2]) ++other_thymines;
    EXPECT_GT(other_thymines, 0);

    // Every conformer: all the library's atoms; bonds that no row of the library defines (the
    // ring closure, the tether to the thymine); the torsions of its grid point; no model atom
    // within the contact distance of the scan (element radii, scale of the record).
    const std::map<char, double> radius = {{'H', 1.0}, {'C', 1.7}, {'N', 1.625}, {'O', 1.49}, {'P', 1.871}};
    std::vector<V> n1, o1;
    int number = 0;
    for (int L = 1; L <= 2; ++L) {
        const double scale = real_field(records[static_cast<std::size_t>(L - 1)], 27, 5);
        const Atom* anchor = at(residue[L], trimmed(anchor1));
        ASSERT_NE(anchor, nullptr);
        for (int c : accepted[L]) {
            const auto& a = nox[++number];
            SCOPED_TRACE("label " + std::to_string(L) + " conformer " + std::to_string(c));
            ASSERT_EQ(static_cast<int>(a.size()), label_atoms);
            for (const char* name : {"N1", "O1", "C2", "C3", "C4", "CL"}) ASSERT_EQ(a.count(name), 1u) << name;
            EXPECT_NEAR(dist(pos(*a.at("N1")), pos(*a.at("O1"))), 1.27, 0.002);
            EXPECT_NEAR(dist(pos(*a.at("C2")), pos(*a.at("C3"))), 1.51, 0.01);
            EXPECT_NEAR(dist(pos(*a.at("CL")), pos(*anchor)), 1.53, 0.002);
            const GridLine& g = grid[L][static_cast<std::size_t>(c - 1)];
            const V c5 = pos(*at(residue[L], "C5")), c7 = pos(*at(residue[L], "C7"));
            EXPECT_LT(angle_apart(torsion(pos(*a.at("CL")), pos(*anchor), c7, c5), g.t1), 0.5);
            EXPECT_LT(angle_apart(torsion(pos(*a.at("C3")), pos(*a.at("CL")), pos(*anchor), c7), g.t2), 0.5);
            EXPECT_LT(angle_apart(torsion(pos(*a.at("C4")), pos(*a.at("C3")), pos(*a.at("CL")), pos(*anchor)), g.t3), 0.5);
            for (const auto& [name, label_atom] : a)
                for (const Atom* m : model) {
                    if (m == anchor) continue;
                    const double contact = (radius.at(m->name[0]) + radius.at(name[0])) * scale;
                    EXPECT_GE(dist(pos(*m), pos(*label_atom)) + 0.002, contact)
                        << name << " and " << m->number << " " << m->name;
                }
            n1.push_back(pos(*a.at("N1")));
            o1.push_back(pos(*a.at("O1")));
        }
    }
    // The pair lines give the distances of the file's conformers.
    for (std::size_t p = 0; p < pairs; ++p) {
        const std::size_t i = p / accepted[2].size(), j = accepted[1].size() + p % accepted[2].size();
        const double d[3] = {dist(n1[i], n1[j]), dist(o1[i], o1[j]), dist(mid(n1[i], o1[i]), mid(n1[j], o1[j]))};
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(pair[p].d[k], d[k], 0.052) << "pair " << p << " kind " << k;
    }

    // The label stage once more on the model as written, its label atoms put back: the literal
    // and the indexed clash tests give the same listing and the same conformers.
    std::string last_listing;
    std::vector<float> last_extra;
    for (nb::labels::ScanMethod method : {nb::labels::ScanMethod::Literal, nb::labels::ScanMethod::Indexed}) {
        auto t = std::make_unique<nb::Tables>();
        auto s = std::make_unique<nb::labels::LabelState>();
        s->scan_method = method;
        nb::AtomTable& m = t->atoms;
        for (const std::string& line : dir.lines("data001.pdb")) {
            if (line.rfind("ATOM", 0) != 0 || line.substr(17, 3) == "NOX") continue;
            const int i = ++m.atom_count;
            m.atom_x[i] = std::stof(line.substr(30, 8));
            m.atom_y[i] = std::stof(line.substr(38, 8));
            m.atom_z[i] = std::stof(line.substr(46, 8));
            m.atom_name[i] = nb::Name4::from(line.substr(12, 4));
            m.atom_residue_name[i] = nb::Name4::from(line.substr(17, 3));
            m.atom_residue_number[i] = std::stoi(line.substr(22, 4));
            const int n = m.atom_residue_number[i];
            if ((n == residue[1] || n == residue[2]) && line.substr(12, 4) == new_name) {
                // The built methyl hydrogen, on the bond the library lengthened.
                const Atom& c7 = *at(n, "C7");
                const float f = static_cast<float>(1.09 / new_bond);
                m.atom_x[i] = static_cast<float>(c7.x) + (m.atom_x[i] - static_cast<float>(c7.x)) * f;
                m.atom_y[i] = static_cast<float>(c7.y) + (m.atom_y[i] - static_cast<float>(c7.y)) * f;
                m.atom_z[i] = static_cast<float>(c7.z) + (m.atom_z[i] - static_cast<float>(c7.z)) * f;
                m.atom_name[i] = nb::Name4::from(target);
            }
        }
        ASSERT_EQ(m.atom_count, static_cast<int>(model.size()));
        t->backbone_input.label_count = 2;
        const std::string listing = method == nb::labels::ScanMethod::Literal ? "literal.add" : "indexed.add";
        dir.write("labels.in", nbtest::text(records));
        nb::RunFiles f;
        f.folder = dir.path();
        f.deck = nb::InputText(dir.path(), "labels.in");
        f.listing = nb::OutputText::create(dir.path(), listing);
        nb::labels::attach_spin_labels(*t, *s, f);
        nb::labels::report_distances(*t, *s, f);
        f.listing.close();
        EXPECT_GT(s->accepted_conformers[1].size(), 0u);
        EXPECT_GT(s->accepted_conformers[2].size(), 0u);
        std::vector<float> extra;
        for (int j = 1; j <= t->extra.extra_atom_count; ++j)
            for (float v : {t->extra.extra_x[j], t->extra.extra_y[j], t->extra.extra_z[j]}) extra.push_back(v);
        if (method == nb::labels::ScanMethod::Indexed) {
            EXPECT_EQ(dir.read(listing), last_listing);
            EXPECT_EQ(extra, last_extra);
        }
        last_listing = dir.read(listing);
        last_extra = extra;
    }
}

}  // namespace
