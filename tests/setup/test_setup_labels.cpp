// Set-up labels end to end: decks built here (and the bundled example) run in a fresh folder;
// the labels are read back from the set-up model and compared with their library geometry and
// with rigid motions composed independently in double precision.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "setup/stages.h"
#include "support/rigid_motion.h"
#include "support/run_folder.h"
#include "toolkit/fixedcol.h"
#include "toolkit/textfile.h"

namespace {

namespace fc = nb::fixedcol;
using namespace nbtest;

// ---- geometry in double precision ----
P3 sub(const P3& a, const P3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const P3& a, const P3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
P3 cross(const P3& a, const P3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
P3 unit(const P3& a) {
    const double l = std::sqrt(dot(a, a));
    return {a[0] / l, a[1] / l, a[2] / l};
}
double dist(const P3& a, const P3& b) { return std::sqrt(dot(sub(a, b), sub(a, b))); }
double angle(const P3& a, const P3& b, const P3& c) {
    const P3 u = sub(a, b), v = sub(c, b);
    return std::acos(dot(u, v) / std::sqrt(dot(u, u) * dot(v, v))) * 180.0 / M_PI;
}
double torsion(const P3& p1, const P3& p2, const P3& p3, const P3& p4) {
    const P3 b1 = sub(p2, p1), b2 = sub(p3, p2), b3 = sub(p4, p3);
    const P3 n1 = cross(b1, b2), n2 = cross(b2, b3), m = cross(n1, unit(b2));
    return std::atan2(dot(m, n2), dot(n1, n2)) * 180.0 / M_PI;
}
// The point at bond r from b, angle theta (i, b, a) and torsion phi (i, b, a, t).
P3 place(const P3& b, const P3& a, const P3& t, double r, double theta, double phi) {
    const P3 u1 = unit(sub(a, t)), u2 = unit(sub(b, a));
    const P3 n = unit(cross(u1, u2)), m = cross(n, u2);
    const double ct = std::cos(rad(theta)), st = std::sin(rad(theta));
    P3 out{};
    for (int k = 0; k < 3; ++k)
        out[k] = b[k] + r * (-ct * u2[k] + st * std::cos(rad(phi)) * m[k] + st * std::sin(rad(phi)) * n[k]);
    return out;
}

struct Six {
    double rise = 0, twist = 0, shift_a = 0, shift_b = 0, rot_x = 0, rot_y = 0;
};
// ---- the label library of the example ----
struct LibraryAtom {
    std::string name;
    int refs[3];
    double bond, bond_angle, torsion_value;
};
struct Library {
    std::vector<LibraryAtom> atoms;
    std::array<std::string, 4> anchors;
};

std::string example_file(const std::string& name) {
    std::ifstream in(std::string(NB_SOURCE_DIR) + "/examples/labels/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

Library parse_library(const std::string& text) {
    const auto lines = split_lines(text);
    Library lib;
    const nb::Where w{};
    const int n = fc::int_at(lines.at(0), 1, 3, w);
    const int modified = fc::int_at(lines.at(0), 9, 2, w);
    for (int k = 1; k <= 3; ++k) lib.anchors[k] = fc::text_at(lines.at(0), 17 + 4 * (k - 1), 4);
    for (int k = 1; k <= n; ++k) {
        const std::string& l = lines.at(static_cast<std::size_t>(modified + k));
        lib.atoms.push_back({fc::text_at(l, 4, 4),
                             {fc::int_at(l, 8, 4, w), fc::int_at(l, 12, 4, w), fc::int_at(l, 16, 4, w)},
                             fc::real_at(l, 20, 8, 3, w), fc::real_at(l, 28, 8, 3, w), fc::real_at(l, 36, 8, 3, w)});
    }
    return lib;
}

// The label built on three anchor rows (rows 4, 5, 6 of the label layout).
std::vector<P3> build_label(const Library& lib, const P3& row4, const P3& row5, const P3& row6) {
    std::vector<P3> rows(7 + lib.atoms.size());
    rows[4] = row4, rows[5] = row5, rows[6] = row6;
    for (std::size_t k = 0; k < lib.atoms.size(); ++k) {
        const LibraryAtom& a = lib.atoms[k];
        rows[7 + k] = place(rows[static_cast<std::size_t>(a.refs[0] + 3)], rows[static_cast<std::size_t>(a.refs[1] + 3)],
                            rows[static_cast<std::size_t>(a.refs[2] + 3)], a.bond, a.bond_angle, a.torsion_value);
    }
    return {rows.begin() + 7, rows.end()};
}

// The label on the reference points.
std::vector<P3> reference_label(const Library& lib) { return build_label(lib, {0, 0, 0}, {-1, 0, 0}, {-1, 1, 0}); }

// ---- the set-up model read back ----
struct ModelAtom {
    std::string name, residue;
    char chain;
    int number;
    P3 xyz;
};

std::vector<ModelAtom> read_model(const nbtest::TempFolder& folder, const std::string& file) {
    std::vector<ModelAtom> out;
    const nb::Where w{file, 0};
    for (const std::string& l : folder.lines(file)) {
        if (l.rfind("ATOM", 0) != 0) continue;
        out.push_back({fc::text_at(l, 13, 4), fc::text_at(l, 18, 3), l.at(21), fc::int_at(l, 23, 4, w),
                       {fc::real_at(l, 31, 8, 3, w), fc::real_at(l, 39, 8, 3, w), fc::real_at(l, 47, 8, 3, w)}});
    }
    return out;
}

std::vector<P3> label_atoms(const std::vector<ModelAtom>& model, int number) {
    std::vector<P3> out;
    for (const ModelAtom& a : model)
        if (a.residue == "NIT" && a.number == number) out.push_back(a.xyz);
    return out;
}

const ModelAtom* find_atom(const std::vector<ModelAtom>& model, char chain, int number, const std::string& name) {
    for (const ModelAtom& a : model)
        if (a.chain == chain && a.number == number && a.name == name && a.residue != "NIT") return &a;
    return nullptr;
}

double worst_deviation(const std::vector<P3>& got, const std::vector<P3>& want) {
    EXPECT_FALSE(got.empty());
    EXPECT_EQ(got.size(), want.size());
    double worst = 0;
    for (std::size_t k = 0; k < std::min(got.size(), want.size()); ++k) worst = std::max(worst, dist(got[k], want[k]));
    return worst;
}

// The written coordinates have three decimals.
constexpr double tolerance = 0.002;

// ---- decks ----
struct DeckLevel {
    Six p;
    int mode = 1;
};

std::string six(const Six& p) {
    return fc::format(fc::Layout("6F7.2"), {p.rise, p.twist, p.shift_a, p.shift_b, p.rot_x, p.rot_y});
}

std::string label_record(const std::string& library, int level, int mode) {
    return fc::format(fc::Layout("A20,I4,I2"), {library, level, mode});
}

// Strands GCAT and ATGC paired automatically; set-up model only.
// With level table lines, pairing option 0 reads them instead.
std::string deck(int axis_option, const std::vector<DeckLevel>& levels, int label_count,
                 const std::vector<std::string>& label_lines, const std::vector<std::string>& level_table = {}) {
    std::vector<std::string> l;
    l.push_back("Set-up label deck");
    l.push_back(fc::format(fc::Layout("6I2"), {2, 0, axis_option, 0, level_table.empty() ? 2 : 0, 0}));
    l.push_back("GCAT");
    l.push_back("ATGC");
    l.push_back(fc::format(fc::Layout("3I4"), {static_cast<int>(levels.size()), 1, label_count}));
    for (const std::string& t : level_table) l.push_back(t);
    for (const DeckLevel& d : levels) {
        l.push_back("level");
        l.push_back(six(d.p) + fc::format(fc::Layout("2I2"), {d.mode, 0}));
        l.push_back(six({}));
        l.push_back(six({}));
    }
    for (const std::string& s : label_lines) l.push_back(s);
    return nbtest::text(l);
}

struct DeckRun {
    nbtest::TempFolder folder;
    nbtest::RunResult result;
    std::vector<ModelAtom> model;
    DeckRun(const std::string& deck_text, const std::string& library_text = example_file("nitroxide.lib")) {
        folder.write("data.in", deck_text);
        folder.write("nitroxide.lib", library_text);
        result = nbtest::run_program(folder.path());
        if (result.status == 0) model = read_model(folder, "data.pdb");
    }
};

// The example deck: every level rise 3.38 and twist 36 on a continuous axis; label 1 on the
// frame of level 2 with the z-turn (a cytosine in strand column 1), label 2 on level 3 without
// it, label 3 on atoms C5, C4, N3 of residue 2.
TEST(SetupLabels, ExampleDeckPlacesTheLibraryGeometryInEveryAnchorMode) {
    const Library lib = parse_library(example_file("nitroxide.lib"));
    const std::vector<P3> reference = reference_label(lib);
    const std::string example = example_file("data.in");
    for (int axis_option : {1, 0, 2}) {
        SCOPED_TRACE(axis_option);
        std::string text = example;
        // Axis option in columns 5-6 of the run-control line (line 2).
        const std::size_t line2 = text.find('\n') + 1;
        text.replace(line2 + 4, 2, fc::format(fc::Layout("I2"), {axis_option}));
        DeckRun run(text);
        ASSERT_EQ(run.result.status, 0) << run.result.err;

        // Bonds between label atoms, as the library gives them.
        for (int label = 1; label <= 3; ++label) {
            const std::vector<P3> got = label_atoms(run.model, label);
            ASSERT_EQ(got.size(), lib.atoms.size()) << label;
            for (std::size_t k = 0; k < lib.atoms.size(); ++k) {
                const int b = lib.atoms[k].refs[0];
                if (b >= 4) {
                    EXPECT_NEAR(dist(got[k], got[static_cast<std::size_t>(b - 4)]), lib.atoms[k].bond, tolerance)
                        << label << " " << lib.atoms[k].name;
                }
            }
        }

        // Label 1: the frame of level 2 (cumulative twist 72, rise 6.76) moved by shift_a 9,
        // then the z-turn of a pyrimidine in strand column 1, a right-handed turn by -8.66 degrees.
        const Motion m1 = seq({frame_motion(Six{0, 0, 9.0, 0, 0, 0}), rotz(72), transz(6.76), rotz(-8.66)});
        std::vector<P3> want1;
        for (const P3& q : reference) want1.push_back(carry(m1, q));
        EXPECT_LT(worst_deviation(label_atoms(run.model, 1), want1), tolerance);

        // Label 2: the frame of level 3 moved by its placement values; no z-turn.
        const Motion m2 = seq({frame_motion(Six{1.0, 10.0, 9.0, -1.5, 20.0, -15.0}), rotz(108), transz(10.14)});
        std::vector<P3> want2;
        for (const P3& q : reference) want2.push_back(carry(m2, q));
        EXPECT_LT(worst_deviation(label_atoms(run.model, 2), want2), tolerance);

        // Label 3: on C5, C4, N3 of residue 2 (the cytosine of chain A).
        const ModelAtom* c5 = find_atom(run.model, 'A', 2, " C5 ");
        const ModelAtom* c4 = find_atom(run.model, 'A', 2, " C4 ");
        const ModelAtom* n3 = find_atom(run.model, 'A', 2, " N3 ");
        ASSERT_TRUE(c5 && c4 && n3);
        const std::vector<P3> got3 = label_atoms(run.model, 3);
        EXPECT_NEAR(dist(got3[0], c5->xyz), lib.atoms[0].bond, tolerance);
        EXPECT_NEAR(angle(got3[0], c5->xyz, c4->xyz), lib.atoms[0].bond_angle, 0.2);
        EXPECT_NEAR(std::fabs(torsion(got3[0], c5->xyz, c4->xyz, n3->xyz)), 180.0, 0.2);
        EXPECT_LT(worst_deviation(got3, build_label(lib, n3->xyz, c4->xyz, c5->xyz)), tolerance);

        // Listing: four lines per label on a level frame, one on named atoms, after the levels.
        const auto lines = run.folder.lines("data.add");
        ASSERT_GE(lines.size(), 9u);
        const std::vector<std::string> tail(lines.end() - 9, lines.end());
        EXPECT_EQ(tail[0], "nitroxide.lib          2 0");
        EXPECT_EQ(tail[1], "   0.00   0.00   9.00   0.00   0.00   0.00");
        // The saved values of level 2, twice; with frame tracking on a continuous axis they
        // are the cumulative ones too, and on own axes the level's own.
        const std::string saved2 = axis_option == 0 ? "   3.38  36.00   0.00   0.00   0.00   0.00"
                                                    : "   6.76  72.00   0.00   0.00   0.00   0.00";
        EXPECT_EQ(tail[2], saved2);
        EXPECT_EQ(tail[3], saved2);
        EXPECT_EQ(tail[4], "nitroxide.lib          3 1");
        EXPECT_EQ(tail[5], "   1.00  10.00   9.00  -1.50  20.00 -15.00");
        EXPECT_EQ(tail[8], "nitroxide.lib          2 2");
    }
}

// Own axes with shifts and turns: the label frame is the level's frame chain, the level's
// base motion in the bases' order, then the placement values.
TEST(SetupLabels, LabelFrameOnOwnAxesFollowsTheBaseOrderOfItsLevel) {
    const Six l1{3.3, 34.0, 0.4, -0.3, 4.0, -6.0}, l2{3.1, 30.0, -0.6, 0.2, -3.0, 5.0}, l3{3.5, 38.0, 0.2, 0.5, 6.0, 2.0};
    const Six placement{0.8, -12.0, 7.5, 1.0, -10.0, 25.0};
    const std::vector<DeckLevel> levels{{l1, 0}, {l2, 0}, {l3, 0}, {l1, 0}};
    const Library lib = parse_library(example_file("nitroxide.lib"));
    for (int axis_option : {0, 2}) {
        SCOPED_TRACE(axis_option);
        DeckRun run(deck(axis_option, levels, 2,
                     {label_record("nitroxide.lib", 3, 1), six(placement), label_record("nitroxide.lib", 3, 0),
                      six(placement)}));
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        const Motion base = seq({own_base_motion(l3), frame_motion(l2), frame_motion(l1)});
        const Motion m = after(base, frame_motion(placement));
        std::vector<P3> want1, want2;
        for (const P3& q : reference_label(lib)) {
            want1.push_back(carry(m, q));
            want2.push_back(carry(after(rotz(8.66), m), q));  // level 3 holds an adenine: +8.66
        }
        EXPECT_LT(worst_deviation(label_atoms(run.model, 1), want1), tolerance);
        EXPECT_LT(worst_deviation(label_atoms(run.model, 2), want2), tolerance);
    }
}

// A library carrying modified-atom records: the set-up step skips them.
TEST(SetupLabels, ModifiedAtomRecordsAreSkipped) {
    const std::string plain = example_file("nitroxide.lib");
    auto lines = split_lines(plain);
    lines[0].replace(8, 2, " 1");
    lines.insert(lines.begin() + 1, "  1 C7    3   2   1   1.500 109.500 -60.000 H5  C5  C4  N3  1 1 1");
    const std::string deck_text = deck(1, {{{3.38, 36.0}, 1}, {{3.38, 36.0}, 1}, {{3.38, 36.0}, 1}, {{3.38, 36.0}, 1}}, 1,
                                       {label_record("nitroxide.lib", 2, 2)});
    DeckRun with(deck_text, nbtest::text(lines)), without(deck_text, plain);
    ASSERT_EQ(with.result.status, 0) << with.result.err;
    ASSERT_EQ(without.result.status, 0) << without.result.err;
    EXPECT_LT(worst_deviation(label_atoms(with.model, 1), label_atoms(without.model, 1)), 1e-9);
}

TEST(SetupLabels, RefusesLabelsOutsideTheDesign) {
    const std::vector<DeckLevel> levels{{{3.38, 36.0}, 1}, {{3.38, 36.0}, 1}, {{3.38, 36.0}, 1}, {{3.38, 36.0}, 1}};
    const std::string zero = six({});
    struct Case {
        const char* what;
        std::vector<std::string> labels;
        std::string library;
        std::string condition;
    };
    std::string with_frame_reference = example_file("nitroxide.lib");
    with_frame_reference.replace(with_frame_reference.find("\n") + 1 + 15, 4, "   0");  // atom 1 torsion ref 0
    const Case cases[] = {
        {"anchor mode 3", {label_record("nitroxide.lib", 2, 3)}, "", "set-up anchor mode 3 outside 0 to 2"},
        {"anchor mode -1", {label_record("nitroxide.lib", 2, -1), zero}, "", "set-up anchor mode -1 outside 0 to 2"},
        {"level 0", {label_record("nitroxide.lib", 0, 1), zero}, "", "set-up label level 0 outside levels 1 to 4"},
        {"level 5", {label_record("nitroxide.lib", 5, 0), zero}, "", "set-up label level 5 outside levels 1 to 4"},
        {"residue 9", {label_record("nitroxide.lib", 9, 2)}, "", "set-up label residue 9 outside residues 1 to 8"},
        {"anchor not in residue", {label_record("nitroxide.lib", 1, 2)}, "",
         "anchor atom ' C9 ' not found in residue 1 (nitroxide.lib:1): data.in:22\n"},
        {"no library", {label_record("absent.lib", 2, 1), zero}, "",
         "cannot open label library \"absent.lib\" (No such file or directory): data.in:22\n"},
        {"frame row on named atoms", {label_record("nitroxide.lib", 2, 2)}, with_frame_reference,
         "a label on named atoms refers to a frame row"},
        {"deck ends before the placement", {label_record("nitroxide.lib", 2, 1)}, "", "control deck ends early"},
        {"z-turn without a strand column 1 base", {label_record("nitroxide.lib", 4, 0), zero}, "",
         "set-up label level 4 has no base in strand column 1"},
        {"level without a base", {label_record("nitroxide.lib", 5, 1), zero}, "", "set-up label level 5 holds no base"},
        {"axis option 3", {label_record("nitroxide.lib", 2, 1), zero}, "",
         "a set-up label on a level frame needs axis option 0, 1 or 2"},
    };
    // Five levels: level 4 has a base in strand column 2 only, level 5 none.
    const std::vector<DeckLevel> five{levels[0], levels[1], levels[2], levels[3], levels[3]};
    const std::vector<std::string> table{"  1  2  3  0  0", "  8  7  6  5  0"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string library = c.library.empty() ? example_file("nitroxide.lib") : c.library;
        // Residue 1 is a guanine; name an anchor it does not have.
        if (std::string(c.what) == "anchor not in residue") library.replace(16, 4, " C9 ");
        const bool sparse = std::string(c.what) == "z-turn without a strand column 1 base" ||
                            std::string(c.what) == "level without a base";
        const int axis_option = std::string(c.what) == "axis option 3" ? 3 : 1;
        DeckRun run(sparse ? deck(1, five, 1, c.labels, table) : deck(axis_option, levels, 1, c.labels), library);
        EXPECT_EQ(run.result.status, 1);
        EXPECT_NE(run.result.err.find(c.condition), std::string::npos) << run.result.err;
    }
}

// A label on named atoms in model rows 4 to 6 (C4, C5, C6 of the first residue) after a label
// on a level frame, which used those rows as scratch: the anchors are the atoms as the set-up
// placed them, and the bases of the model are those of a run without labels.
TEST(SetupLabels, NamedAtomsInTheScratchRowsAreTakenFromTheModel) {
    std::string text = example_file("nitroxide.lib");
    text.replace(16, 12, " C5  C4  C6 ");
    const Library lib = parse_library(text);
    const std::vector<DeckLevel> levels{{{3.38, 36.0}, 1}, {{3.38, 36.0}, 1}, {{3.38, 36.0}, 1}, {{3.38, 36.0}, 1}};
    DeckRun labelled(deck(1, levels, 2,
                          {label_record("nitroxide.lib", 2, 1), six({1.0, 10.0, 9.0, -1.5, 20.0, -15.0}),
                           label_record("nitroxide.lib", 1, 2)}),
                     text),
        plain(deck(1, levels, 0, {}), text);
    ASSERT_EQ(labelled.result.status, 0) << labelled.result.err;
    ASSERT_EQ(plain.result.status, 0) << plain.result.err;
    std::vector<P3> bases, plain_bases;
    for (const ModelAtom& a : labelled.model)
        if (a.residue != "NIT") bases.push_back(a.xyz);
    for (const ModelAtom& a : plain.model) plain_bases.push_back(a.xyz);
    EXPECT_LT(worst_deviation(bases, plain_bases), 1e-9);

    const ModelAtom* c4 = find_atom(labelled.model, 'A', 1, " C4 ");
    const ModelAtom* c5 = find_atom(labelled.model, 'A', 1, " C5 ");
    const ModelAtom* c6 = find_atom(labelled.model, 'A', 1, " C6 ");
    ASSERT_TRUE(c4 && c5 && c6);
    // Built from anchors written with three decimals: the rounding grows along the label.
    EXPECT_LT(worst_deviation(label_atoms(labelled.model, 2), build_label(lib, c6->xyz, c4->xyz, c5->xyz)), 0.01);
}

// On hand-filled tables: the anchors are searched among the rows of the residue up to the
// bases' last row only, and an anchor name that occurs twice in the residue takes the later row.
TEST(SetupLabels, AnchorSearchTakesTheLaterRowOfTheResidue) {
    nbtest::TempFolder folder;
    folder.write("data.in", nbtest::text({label_record("nitroxide.lib", 1, 2)}));
    folder.write("nitroxide.lib", example_file("nitroxide.lib"));
    const Library lib = parse_library(example_file("nitroxide.lib"));
    auto t = std::make_unique<nb::Tables>();
    auto s = std::make_unique<nb::setup::SetupState>();
    nb::RunFiles f;
    f.folder = folder.path();
    f.deck = nb::InputText(folder.path(), "data.in");
    f.listing = nb::OutputText::create(folder.path(), "data.add");
    // Rows 1 to 10 the bases (residue 1 in rows 1 to 8, residue 2 in 9 and 10), rows 11 and 12
    // left behind by a later step.
    struct Row {
        const char* name;
        int residue;
        P3 xyz;
    };
    const Row rows[] = {{" N1 ", 1, {0.0, 0.0, 0.0}},  {" C5 ", 1, {1.4, 0.0, 0.0}},  {" C4 ", 1, {2.1, 1.2, 0.0}},
                        {" N3 ", 1, {3.5, 1.2, 0.3}},  {" C6 ", 1, {0.7, -1.2, 0.1}}, {" C2 ", 1, {2.8, -1.1, 0.2}},
                        {" O2 ", 1, {4.0, -1.0, 0.4}}, {" C5 ", 1, {0.5, 2.0, 0.6}},  {" C5 ", 2, {5.0, 3.0, 1.0}},
                        {" C4 ", 2, {6.0, 3.5, 1.2}},  {" C5 ", 1, {-3.0, 4.0, 2.0}}, {" N3 ", 1, {-4.0, 5.0, 1.0}}};
    nb::AtomTable& m = t->atoms;
    for (int i = 1; i <= 12; ++i) {
        const Row& r = rows[i - 1];
        m.atom_name[i] = nb::Name4::from(r.name);
        m.atom_residue_number[i] = r.residue;
        m.atom_x[i] = static_cast<float>(r.xyz[0]);
        m.atom_y[i] = static_cast<float>(r.xyz[1]);
        m.atom_z[i] = static_cast<float>(r.xyz[2]);
    }
    m.atom_count = 12;
    t->cases.fixed_atom_count = 10;
    t->cases.setup_label_count = 1;
    t->residues.residue_count = 2;
    nb::setup::place_setup_labels(*t, *s, f);
    f.listing.close();

    EXPECT_EQ(m.atom_count, 10);
    ASSERT_EQ(t->extra.extra_atom_count, static_cast<int>(lib.atoms.size()));
    std::vector<P3> got;
    for (int j = 1; j <= t->extra.extra_atom_count; ++j) {
        got.push_back({t->extra.extra_x[j], t->extra.extra_y[j], t->extra.extra_z[j]});
        EXPECT_EQ(t->extra.extra_residue_number[j], 1);
        EXPECT_TRUE(t->extra.extra_residue_name[j] == "NIT ");
    }
    // Anchors 3, 2, 1 are N3 (row 4), C4 (row 3) and the later C5 of residue 1 (row 8).
    EXPECT_LT(worst_deviation(got, build_label(lib, rows[3].xyz, rows[2].xyz, rows[7].xyz)), 1e-3);
    for (int i = 1; i <= 12; ++i) {
        EXPECT_FLOAT_EQ(m.atom_x[i], static_cast<float>(rows[i - 1].xyz[0])) << i;
        EXPECT_FLOAT_EQ(m.atom_z[i], static_cast<float>(rows[i - 1].xyz[2])) << i;
    }
    EXPECT_EQ(folder.lines("data.add"), std::vector<std::string>{"nitroxide.lib          1 2"});
}

// A series reads the set-up labels again in every data set; each model carries its own.
TEST(SetupLabels, EveryDataSetOfASeriesPlacesItsOwnLabels) {
    std::ifstream in(std::string(NB_SOURCE_DIR) + "/examples/series/data.in", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    auto lines = split_lines(ss.str());
    ASSERT_GT(lines.size(), 5u);
    lines[1] = fc::format(fc::Layout("6I2"), {2, 0, 0, 0, 2, 0});  // own axes, frames tracked
    lines[4].replace(8, 4, "   1");                                 // one set-up label
    const Six placement{0.5, 0.0, 8.0, 0.0, 0.0, 0.0};
    for (int d = 1; d <= 3; ++d) {
        lines.push_back(label_record("nitroxide.lib", 4, 1));
        lines.push_back(six(placement));
    }
    nbtest::TempFolder folder;
    folder.write("data.in", nbtest::text(lines));
    folder.write("nitroxide.lib", example_file("nitroxide.lib"));
    const nbtest::RunResult r = nbtest::run_program(folder.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const Library lib = parse_library(example_file("nitroxide.lib"));
    const double twists[] = {0, 30.0, 33.0, 36.0};
    for (int d = 1; d <= 3; ++d) {
        SCOPED_TRACE(d);
        const auto model = read_model(folder, "data00" + std::to_string(d) + ".pdb");
        const Motion m = seq({frame_motion(placement), rotz(4 * twists[d]), transz(4 * 3.38)});
        std::vector<P3> want;
        for (const P3& q : reference_label(lib)) want.push_back(carry(m, q));
        EXPECT_LT(worst_deviation(label_atoms(model, 1), want), tolerance);
        EXPECT_TRUE(label_atoms(model, 2).empty());
    }
}

}  // namespace
