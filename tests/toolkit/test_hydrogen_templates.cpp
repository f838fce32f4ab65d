// Hydrogens of structures read from files: each base template, given the heavy atoms of a built
// base, puts its hydrogens where the base's completion put them; the sugar templates' names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <ostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "toolkit/error.h"
#include "toolkit/geometry.h"
#include "toolkit/templates.h"

namespace {

using nb::Name4;

// One heavy atom and the coordinate row it must occupy before the template is applied.
struct HeavyRow {
    int row;
    const char* atom;
};

// The residue name is padded to four characters and selects the template, while the code selects
// the base that is built for comparison; both must mean the same residue. The order lists the
// hydrogens as they are inserted.
struct HydrogenCase {
    const char* residue;
    char code;
    std::vector<HeavyRow> heavy;  // the rows the reader fills, and nothing else
    std::vector<const char*> order;
};

// Row numbers belong to each template and do not carry over: N2 is row 13 for GUA but row 14 for
// 7DG. Gaps matter too, since a row left out here stays NaN in the test; GUA has no rows 7, 9 and
// 12, so its template must do without them.
const HydrogenCase hydrogen_cases[] = {
    {"ADE ", 'A', {{5, " C2 "}, {6, " N3 "}, {7, " C4 "}, {8, " C5 "}, {9, " C6 "}, {10, " N7 "}, {11, " C8 "}, {13, " N6 "}},
     {" H2 ", " H61", " H62", " H8 "}},
    {"GUA ", 'G', {{4, " N1 "}, {5, " C2 "}, {6, " N3 "}, {8, " C5 "}, {10, " N7 "}, {11, " C8 "}, {13, " N2 "}},
     {" H1 ", " H21", " H22", " H8 "}},
    {"INO ", 'I', {{4, " N1 "}, {5, " C2 "}, {6, " N3 "}, {7, " C4 "}, {8, " C5 "}, {10, " N7 "}, {11, " C8 "}},
     {" H2 ", " H1 ", " H8 "}},
    {"2AP ", 'p', {{5, " C2 "}, {6, " N3 "}, {7, " C4 "}, {8, " C5 "}, {9, " C6 "}, {10, " N7 "}, {11, " C8 "}, {13, " N2 "}},
     {" H21", " H22", " H6 ", " H8 "}},
    {"7DA ", 'a', {{5, " C2 "}, {6, " N3 "}, {7, " C4 "}, {8, " C5 "}, {9, " C6 "}, {10, " N7 "}, {11, " C8 "}, {12, " N9 "}, {13, " N6 "}},
     {" H2 ", " H61", " H62", " H7 ", " H8 "}},
    {"7DG ", 'g', {{4, " N1 "}, {5, " C2 "}, {6, " N3 "}, {8, " C5 "}, {10, " N7 "}, {11, " C8 "}, {12, " N9 "}, {14, " N2 "}},
     {" H21", " H22", " H1 ", " H7 ", " H8 "}},
    {"THY ", 'T', {{4, " N3 "}, {5, " C2 "}, {6, " N1 "}, {7, " C6 "}, {8, " C5 "}, {12, " C7 "}},
     {" H3 ", " H71", " H72", " H73", " H6 "}},
    {"CYT ", 'C', {{4, " N3 "}, {5, " C2 "}, {6, " N1 "}, {7, " C6 "}, {8, " C5 "}, {9, " C4 "}, {11, " N4 "}},
     {" H5 ", " H6 ", " H41", " H42"}},
    {"URA ", 'U', {{4, " N3 "}, {5, " C2 "}, {6, " N1 "}, {7, " C6 "}, {8, " C5 "}, {9, " C4 "}},
     {" H5 ", " H6 ", " H3 "}},
    {"5MC ", 'M', {{5, " C2 "}, {6, " N1 "}, {7, " C6 "}, {8, " C5 "}, {9, " C4 "}, {11, " N4 "}, {12, " C7 "}},
     {" H71", " H72", " H73", " H6 ", " H41", " H42"}},
    {"3HC ", 'H', {{4, " N3 "}, {5, " C2 "}, {6, " N1 "}, {7, " C6 "}, {8, " C5 "}, {9, " C4 "}, {11, " N4 "}},
     {" H5 ", " H6 ", " H41", " H42", " H3 "}},
    {"5BC ", 'B', {{5, " C2 "}, {6, " N1 "}, {7, " C6 "}, {8, " C5 "}, {9, " C4 "}, {11, " N4 "}},
     {" H6 ", " H41", " H42"}},
};

// Found by GoogleTest through argument-dependent lookup, so that a failure shows the residue name
// instead of the raw bytes of the struct.
void PrintTo(const HydrogenCase& c, std::ostream* os) { *os << '"' << c.residue << '"'; }

constexpr int first_atom = 1;
constexpr int last_atom = 60;  // the residue's last model row in the reader's model

struct Built {
    std::map<std::string, nb::Vec3> at;  // by atom name (the 7-deaza ring carbon is " N7 " here)
};

// Builds a complete base with its hydrogens and returns the points by name. The order is fixed:
// anchors in rows 1 to 3, then the ring, then the completion, and only then COORD, which turns the
// finished rows into points.
Built build_base(char code) {
    auto t = std::make_unique<nb::Tables>();
    const nb::BaseCode* b = nb::find_base_code(code);
    nb::SETCOO(*t, 1);
    if (b->purine)
        nb::PURBAS(*t, 1, first_atom);
    else
        nb::PYRBAS(*t, 1, first_atom);
    b->completion(*t, first_atom);
    nb::COORD(t->zmat, 4, t->atoms.atom_count);
    Built out;
    // Coordinate rows run three ahead of model rows because of the anchors: row 4 takes its name
    // from model row 1.
    for (int k = 4; k <= t->atoms.atom_count; ++k) out.at[t->atoms.atom_name[first_atom + k - 4].str()] = t->zmat.zmat_xyz[k];
    // Turn and shift the base off the axes so that no template row can lean on an anchor.
    for (auto& [name, p] : out.at) {
        // A turn of 0.7 radians about y followed by a shift is a rigid motion, so bond lengths and
        // angles stay as built.
        const float c = std::cos(0.7f), s = std::sin(0.7f);
        p = {c * p[0] - s * p[2] + 3.0f, p[1] - 1.5f, s * p[0] + c * p[2] + 0.25f};
    }
    return out;
}

float distance(const nb::Vec3& a, const nb::Vec3& b) {
    return nb::DISTIJ(a[0], b[0], a[1], b[1], a[2], b[2]);
}

class EveryResidue : public ::testing::TestWithParam<HydrogenCase> {};

TEST_P(EveryResidue, HydrogensLandWhereTheBuiltBaseHasThem) {
    const HydrogenCase& c = GetParam();
    const Built built = build_base(c.code);
    const nb::HydrogenTemplate* h = nb::find_hydrogen_template(Name4::from(c.residue));
    ASSERT_NE(h, nullptr);
    const int count = h->last_row - h->first_row + 1;
    // Fatal on a mismatch, because the loop below indexes the expected order by this count.
    ASSERT_EQ(count, static_cast<int>(c.order.size()));

    // Only the listed heavy rows hold atoms; every other row holds NaN, so a template that leans
    // on another row produces no hydrogen at all.
    auto t = std::make_unique<nb::Tables>();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The anchor rows 1 to 3 are wiped as well, and SETCOO is not called again, so a template
    // cannot use them unnoticed.
    for (int k = 0; k <= 30; ++k) t->zmat.zmat_xyz[k] = {nan, nan, nan};
    // The checked lookup throws if the table names an atom the built base does not have, rather
    // than adding a point at zero.
    for (const HeavyRow& r : c.heavy) t->zmat.zmat_xyz[r.row] = built.at.at(r.atom);
    // The template must be loaded first: it supplies the names and the rows that COORD then turns
    // into points.
    h->load(*t, last_atom);
    nb::COORD(t->zmat, h->first_row, h->last_row);

    // Names must fill exactly the rows after last_atom. For ADE with four hydrogens these are 61
    // to 64, so 60 and 65 stay empty.
    EXPECT_EQ(t->atoms.atom_name[last_atom], Name4{});
    EXPECT_EQ(t->atoms.atom_name[last_atom + count + 1], Name4{});
    std::set<std::string> completion_hydrogens;
    for (const auto& [name, p] : built.at)
        if (name[1] == 'H') completion_hydrogens.insert(name);
    std::set<std::string> template_hydrogens;
    // Counting from 1, hydrogen j has its name in model row last_atom + j and its point in
    // coordinate row first_row + j - 1.
    for (int j = 1; j <= count; ++j) {
        const std::string name = t->atoms.atom_name[last_atom + j].str();
        EXPECT_EQ(name, c.order[j - 1]) << "inserted row " << j;
        template_hydrogens.insert(name);
        const nb::Vec3& p = t->zmat.zmat_xyz[h->first_row + j - 1];
        ASSERT_FALSE(std::isnan(p[0])) << name << " leans on a row the reader does not fill";
        // These three hydrogens have another bond length in the template than in the completion;
        // DeliberateDifferences pins both lengths.
        const bool deliberate = (c.code == 'U' && (name == " H5 " || name == " H6 ")) ||
                                (c.code == 'H' && name == " H3 ");
        const float d = distance(p, built.at.at(name));
        // The smallest intended difference is 0.01 (1.08 against 1.09), so 0.005 detects it, while
        // 0.002 elsewhere leaves room only for rounding.
        if (deliberate)
            EXPECT_GT(d, 0.005f) << name << " should differ from the built base";
        else
            EXPECT_LT(d, 0.002f) << name;
    }
    // Finds hydrogens the template leaves out, which the loop cannot notice because it visits only
    // the inserted ones.
    EXPECT_EQ(template_hydrogens, completion_hydrogens);
}

INSTANTIATE_TEST_SUITE_P(Residues, EveryResidue, ::testing::ValuesIn(hydrogen_cases),
                         [](const auto& info) {
                             // GoogleTest allows no blanks in test names, so the padding is
                             // removed: "ADE " becomes RADE.
                             std::string n = info.param.residue;
                             n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
                             return "R" + n;
                         });

// The hydrogen's distance to its heavy atom in the reader's completion.
float template_bond(char code, const char* residue, const char* hydrogen, const char* heavy) {
    const Built built = build_base(code);
    auto t = std::make_unique<nb::Tables>();
    // Heavy rows are chosen by code but the template by residue name, so callers must pass a pair
    // from the same table entry.
    for (const HydrogenCase& c : hydrogen_cases)
        if (c.code == code)
            for (const HeavyRow& r : c.heavy) t->zmat.zmat_xyz[r.row] = built.at.at(r.atom);
    const nb::HydrogenTemplate* h = nb::find_hydrogen_template(Name4::from(residue));
    h->load(*t, last_atom);
    nb::COORD(t->zmat, h->first_row, h->last_row);
    for (int j = 1; j <= h->last_row - h->first_row + 1; ++j)
        if (t->atoms.atom_name[last_atom + j] == hydrogen) {
            const nb::Vec3& p = t->zmat.zmat_xyz[h->first_row + j - 1];
            return distance(p, built.at.at(heavy));
        }
    // A fatal assertion cannot be used in a function that returns a value. The 0 returned here
    // also fails the caller's comparison.
    ADD_FAILURE() << hydrogen << " not inserted";
    return 0.0f;
}

TEST(DeliberateDifferences, UracilAndProtonatedCytosine) {
    const Built u = build_base('U');
    // For uracil the two lengths trade places: H5 is 1.09 in the built base and 1.08 from the
    // template, H6 the other way round.
    EXPECT_NEAR(distance(u.at.at(" H5 "), u.at.at(" C5 ")), 1.09f, 1e-4f);
    EXPECT_NEAR(template_bond('U', "URA ", " H5 ", " C5 "), 1.08f, 1e-4f);
    EXPECT_NEAR(distance(u.at.at(" H6 "), u.at.at(" C6 ")), 1.08f, 1e-4f);
    EXPECT_NEAR(template_bond('U', "URA ", " H6 ", " C6 "), 1.09f, 1e-4f);
    const Built h = build_base('H');
    // The protonated N3 differs more, 1.08 built against 1.01 from the template.
    EXPECT_NEAR(distance(h.at.at(" H3 "), h.at.at(" N3 ")), 1.08f, 1e-4f);
    EXPECT_NEAR(template_bond('H', "3HC ", " H3 ", " N3 "), 1.01f, 1e-4f);
}

// A residue without a template yields a null pointer, not an error, so the result has to be tested
// before use. Blank and empty names behave the same way.
TEST(BaseHydrogenTemplates, NoneForTheSyntheticPyrimidines) {
    for (const char* name : {"ZEB ", "ZOH ", "ZBS ", "    "}) EXPECT_EQ(nb::find_hydrogen_template(Name4::from(name)), nullptr) << name;
    EXPECT_EQ(nb::find_hydrogen_template(Name4{}), nullptr);
}

TEST(BaseHydrogenTemplates, InsertedRowsBeyondTheModelEndTheRun) {
    auto t = std::make_unique<nb::Tables>();
    // CYMPRO needs six rows after the one it is given: from atom_capacity - 6 the last is
    // atom_capacity itself, from atom_capacity - 5 it would be one too far.
    EXPECT_THROW(nb::CYMPRO(*t, nb::atom_capacity - 5), nb::FatalError);
    EXPECT_NO_THROW(nb::CYMPRO(*t, nb::atom_capacity - 6));
}

TEST(SugarHydrogenTemplates, NamesAndReferencesWithoutTorsions) {
    for (bool ribose : {false, true}) {
        SCOPED_TRACE(ribose ? "BBPROR" : "BBPROD");
        auto t = std::make_unique<nb::Tables>();
        // Each torsion gets its own marker, 501 to 520, so a template that writes or moves any of
        // them is caught.
        for (int k = 1; k <= 20; ++k) t->zmat.zmat_torsion[k] = 500.0f + static_cast<float>(k);
        ribose ? nb::BBPROR(t->zmat) : nb::BBPROD(t->zmat);
        for (int k = 1; k <= 20; ++k) EXPECT_EQ(t->zmat.zmat_torsion[k], 500.0f + static_cast<float>(k)) << k;
        // Unlike the base templates, these put their names in the coordinate table and leave the
        // model's names alone.
        for (int i = 1; i <= 30; ++i) EXPECT_EQ(t->atoms.atom_name[i], Name4{}) << "model row " << i;
        // Empty names in rows 8 and 16 show that the template fills rows 9 to 15 and nothing on
        // either side.
        EXPECT_EQ(t->zmat.zmat_atom_name[8], Name4{});
        EXPECT_EQ(t->zmat.zmat_atom_name[16], Name4{});
        EXPECT_EQ(t->zmat.zmat_atom_name[9], "1H5'");
        EXPECT_EQ(t->zmat.zmat_atom_name[13], "1H2'");
        EXPECT_EQ(t->zmat.zmat_atom_name[15], " H3'");
        for (int k = 9; k <= 15; ++k) EXPECT_EQ(t->zmat.zmat_bond_length[k], 1.09f) << k;
        // Only row 14 depends on the sugar. In ribose it is the hydroxyl hydrogen, bonded to row 8
        // with its angle taken to row 6; otherwise it is a second hydrogen bonded directly to row
        // 6.
        if (ribose) {
            EXPECT_EQ(t->zmat.zmat_atom_name[14], "2HO'");
            EXPECT_EQ(t->zmat.zmat_bond_ref[14], 8);
            EXPECT_EQ(t->zmat.zmat_angle_ref[14], 6);
            EXPECT_EQ(t->zmat.zmat_bond_angle[14], 107.0f);
        } else {
            EXPECT_EQ(t->zmat.zmat_atom_name[14], "2H2'");
            EXPECT_EQ(t->zmat.zmat_bond_ref[14], 6);
            EXPECT_EQ(t->zmat.zmat_bond_angle[14], 113.0f);
        }
    }
}

}  // namespace
