// Completion of input structures (build_mode 1), run through the whole program: a duplex with
// its backbone but no hydrogens gets the seven sugar hydrogens of every residue at their template
// geometry, DNA and RNA names, and one plain model file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "search/completion.h"
#include "structures.h"
#include "toolkit/fixedcol.h"

namespace {

using namespace asmtest;
using nb::Name4;

std::string col(const std::string& line, int first, int last) {
    return nb::fixedcol::text_at(line, first, last - first + 1);
}
std::string trim(std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A B-form duplex of the two sequences as the program builds and writes it (hydrogens, chain
// letters and TER records included).
std::string built_duplex(const std::vector<std::string>& seq) {
    Structures st(duplex_deck(seq, 1));
    st.standard(1);
    st.rank();
    st.loop();
    return st.dir.read("data001.pdb");
}

// The file without its hydrogen atoms.
std::string without_hydrogens(const std::string& pdb) {
    std::string out, line;
    std::stringstream in(pdb);
    while (std::getline(in, line)) {
        if (line.starts_with("ATOM") && trim(col(line, 13, 16))[0] == 'H') continue;
        out += line + "\n";
    }
    return out;
}

// The file with the residue names of columns 18-20 written as one right-aligned letter ("DG5"
// becomes "  G").
std::string one_letter_names(const std::string& pdb) {
    std::string out, line;
    std::stringstream in(pdb);
    while (std::getline(in, line)) {
        if (line.starts_with("ATOM")) line.replace(17, 3, std::string("  ") + line[18]);
        out += line + "\n";
    }
    return out;
}

// The file with an O2' on every C2', 1.42 A out along the bisector of C1'-C2'-C3'.
std::string as_rna(const std::string& pdb) {
    std::vector<std::string> lines;
    std::string line;
    std::stringstream in(pdb);
    while (std::getline(in, line)) lines.push_back(line);
    std::string out;
    auto xyz = [](const std::string& l) {
        return std::vector<double>{std::stod(col(l, 31, 38)), std::stod(col(l, 39, 46)), std::stod(col(l, 47, 54))};
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string l = lines[i];
        if (!l.starts_with("ATOM")) {
            out += l + "\n";
            continue;
        }
        out += l + "\n";
        if (col(l, 13, 16) != " C2'") continue;
        std::vector<double> c1, c3;
        for (const std::string& m : lines)
            if (m.starts_with("ATOM") && col(m, 23, 26) == col(l, 23, 26) && col(m, 22, 22) == col(l, 22, 22)) {
                if (col(m, 13, 16) == " C1'") c1 = xyz(m);
                if (col(m, 13, 16) == " C3'") c3 = xyz(m);
            }
        const std::vector<double> c2 = xyz(l);
        double d[3], n = 0;
        for (int k = 0; k < 3; ++k) {
            d[k] = 2 * c2[static_cast<std::size_t>(k)] - c1[static_cast<std::size_t>(k)] - c3[static_cast<std::size_t>(k)];
            n += d[k] * d[k];
        }
        n = std::sqrt(n);
        char buf[100];
        std::snprintf(buf, sizeof buf, "%8.3f%8.3f%8.3f", c2[0] + 1.42 * d[0] / n, c2[1] + 1.42 * d[1] / n,
                      c2[2] + 1.42 * d[2] / n);
        std::string o2 = l;
        o2.replace(12, 4, " O2'");
        o2.replace(30, 24, buf);
        out += o2 + "\n";
    }
    return out;
}

std::vector<std::string> completion_deck(int strands = 2) {
    return {"completion test deck", nb::fixedcol::format("6I2", {strands, 1, 0, 1, 0, 0}),
            "duplex.pdb                            1", "xyz   0   0   0   0   0",
            std::string(27, ' ') + " 0 0 0 0 0 1"};
}

struct Completed {
    nbtest::TempFolder dir;
    nbtest::RunResult run;
    explicit Completed(const std::string& structure) {
        dir.write("data.in", nbtest::text(completion_deck()));
        dir.write("duplex.pdb", structure);
        run = nbtest::run_program(dir.path());
    }
    std::vector<std::string> atoms() const {
        std::vector<std::string> a;
        for (const std::string& l : dir.lines("data001lig.pdb"))
            if (l.starts_with("ATOM")) a.push_back(l);
        return a;
    }
};

const std::vector<std::string> dna_hydrogens = {"1H5'", "2H5'", " H4'", " H1'", "1H2'", "2H2'", " H3'"};

// Per residue of the plain file: its rows in order.
std::vector<std::vector<std::string>> residues_of(const std::vector<std::string>& atoms) {
    std::vector<std::vector<std::string>> r;
    std::string number;
    for (const std::string& l : atoms) {
        if (col(l, 22, 26) != number) {
            r.emplace_back();
            number = col(l, 22, 26);
        }
        r.back().push_back(l);
    }
    return r;
}

double dist(const std::string& a, const std::string& b) {
    double s = 0;
    for (int c : {31, 39, 47}) {
        const double d = std::stod(col(a, c, c + 7)) - std::stod(col(b, c, c + 7));
        s += d * d;
    }
    return std::sqrt(s);
}

const std::string* find_atom(const std::vector<std::string>& residue, const std::string& name) {
    for (const std::string& l : residue)
        if (col(l, 13, 16) == name) return &l;
    return nullptr;
}

TEST(Completion, DuplexWithoutHydrogensGetsItsSugarHydrogensAtTheirTemplateGeometry) {
    const std::vector<std::string> seq = {"GCAT", "ATGC"};
    Completed c(one_letter_names(without_hydrogens(built_duplex(seq))));
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    const std::vector<std::string> atoms = c.atoms();
    const auto residues = residues_of(atoms);
    ASSERT_EQ(residues.size(), 8u);
    for (std::size_t k = 0; k < residues.size(); ++k) {
        const auto& r = residues[k];
        const char code = k < 4 ? seq[0][k] : seq[1][k - 4];
        const std::string name = std::string("D") + code + "  ";
        // Numbered 1 to 8 in the plain layout, every row named "DG  " ...
        for (const std::string& l : r) {
            EXPECT_EQ(std::stoi(col(l, 22, 26)), static_cast<int>(k) + 1);
            EXPECT_EQ(col(l, 18, 21), name) << l;
            EXPECT_EQ(col(l, 22, 22), " ");
        }
        // Sugar and phosphate rows, the seven hydrogens, then the base.
        std::size_t h = 0;
        while (h < r.size() && col(r[h], 13, 16) != "1H5'") ++h;
        ASSERT_LT(h + 7, r.size());
        for (std::size_t q = 0; q < 7; ++q) EXPECT_EQ(col(r[h + q], 13, 16), dna_hydrogens[q]) << k;
        for (std::size_t q = 0; q < r.size(); ++q) {
            const std::string a = col(r[q], 13, 16);
            const bool sugar_or_phosphate = a.find('\'') != std::string::npos || a == " P  " || a == " OA " || a == " OB ";
            EXPECT_EQ(sugar_or_phosphate, q < h + 7) << k << a;
        }
        // Bond lengths of the templates, and the two hydrogens of C5' and of C2' apart.
        const struct {
            const char *h, *on;
        } bonds[] = {{"1H5'", " C5'"}, {"2H5'", " C5'"}, {" H4'", " C4'"}, {" H1'", " C1'"},
                     {"1H2'", " C2'"}, {"2H2'", " C2'"}, {" H3'", " C3'"}};
        for (const auto& b : bonds) {
            const std::string* hy = find_atom(r, b.h);
            const std::string* heavy = find_atom(r, b.on);
            ASSERT_TRUE(hy && heavy) << k << b.h;
            EXPECT_NEAR(dist(*hy, *heavy), 1.09, 0.002) << k << b.h;
            // Every sugar hydrogen stands apart from the other heavy atoms of the sugar.
            for (const char* other : {" O5'", " C5'", " C4'", " O1'", " C1'", " C2'", " C3'", " O3'"})
                if (std::string(other) != b.on && find_atom(r, other)) {
                    EXPECT_GT(dist(*hy, *find_atom(r, other)), 1.7) << k << b.h << other;
                }
        }
        EXPECT_GT(dist(*find_atom(r, "1H5'"), *find_atom(r, "2H5'")), 1.6);
        EXPECT_GT(dist(*find_atom(r, "1H2'"), *find_atom(r, "2H2'")), 1.6);
        // The base hydrogens of the reader, at their template lengths.
        if (code == 'G' || code == 'A') EXPECT_NEAR(dist(*find_atom(r, " H8 "), *find_atom(r, " C8 ")), 1.08, 0.002);
        else EXPECT_NEAR(dist(*find_atom(r, " H6 "), *find_atom(r, code == 'T' ? " C6 " : " C6 ")), code == 'T' ? 1.09 : 1.08, 0.002);
    }
    // A 5'-terminal residue without its phosphorus is complete; nothing is reported missing.
    for (const std::string& l : c.dir.lines("data.add")) EXPECT_EQ(l.find("missing"), std::string::npos) << l;
}

TEST(Completion, RnaResiduesGetTheHydroxylHydrogenAndRibonucleotideNames) {
    Completed c(as_rna(one_letter_names(without_hydrogens(built_duplex({"GCAT", "AUGC"})))));
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    const auto residues = residues_of(c.atoms());
    ASSERT_EQ(residues.size(), 8u);
    const std::vector<std::string> want = {"RG  ", "RC  ", "RA  ", "", "RA  ", "RU  ", "RG  ", "RC  "};
    for (std::size_t k = 0; k < 8; ++k) {
        const auto& r = residues[k];
        const std::string* ho = find_atom(r, "2HO'");
        ASSERT_NE(ho, nullptr) << k;
        EXPECT_EQ(find_atom(r, "2H2'"), nullptr);
        EXPECT_NEAR(dist(*ho, *find_atom(r, " O2'")), 1.09, 0.002);
        EXPECT_NEAR(dist(*find_atom(r, "1H2'"), *find_atom(r, " C2'")), 1.09, 0.002);
        if (k == 3) {
            // A thymine in RNA keeps its names: "  T " on the sugar, "THY " on the base.
            EXPECT_EQ(col(*find_atom(r, " C1'"), 18, 21), "  T ");
            EXPECT_EQ(col(*find_atom(r, " N1 "), 18, 21), "THY ");
            continue;
        }
        for (const std::string& l : r) EXPECT_EQ(col(l, 18, 21), want[k]) << l;
    }
}

TEST(Completion, AFileWithHydrogensGetsNoneAdded) {
    const std::string built = built_duplex({"GCAT", "ATGC"});
    Completed c(built);
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    int atoms_in = 0;
    for (const std::string& l : c.dir.lines("duplex.pdb"))
        if (l.starts_with("ATOM")) ++atoms_in;
    const auto atoms = c.atoms();
    EXPECT_EQ(static_cast<int>(atoms.size()), atoms_in);
    for (const std::string& l : atoms) EXPECT_NE(col(l, 13, 16), "1H5'");
}

// The file with the atoms of residue 2 named `name` given the name `to` instead (an empty `to`
// drops them).
std::string renamed_in_residue_2(const std::string& pdb, const std::vector<std::string>& names, const std::string& to) {
    std::string out, line;
    std::stringstream in(pdb);
    while (std::getline(in, line)) {
        const bool hit = line.starts_with("ATOM") && std::stoi(col(line, 23, 26)) == 2 &&
                         std::find(names.begin(), names.end(), col(line, 13, 16)) != names.end();
        if (hit && to.empty()) continue;
        if (hit) line.replace(12, 4, to);
        out += line + "\n";
    }
    return out;
}

// Each sugar atom that the hydrogens are built on, missing in turn from residue 2: that residue
// gets no sugar hydrogens and the listing names it; the residues around it get theirs, and every
// hydrogen of the model sits at a bond's length from an atom of its own residue.
TEST(Completion, AResidueLackingASugarAtomGetsNoSugarHydrogensAndIsListed) {
    const std::string dna = without_hydrogens(built_duplex({"GCAT", "ATGC"}));
    const std::string rna = as_rna(one_letter_names(dna));
    struct Case {
        std::vector<std::string> names;  // the atom as the file may name it
        std::string to;                  // empty: dropped; else renamed to this
        bool rna;
        std::string listed;
    };
    const std::vector<Case> cases = {
        {{" O5'"}, "", false, " O5'"}, {{" C5'"}, "", false, " C5'"},
        {{" C4'"}, "", false, " C4'"}, {{" O1'", " O4'"}, "", false, " O4'"},
        {{" C1'"}, "", false, " C1'"}, {{" C2'"}, "", false, " C2'"},
        {{" C3'"}, "", false, " C3'"},
        // An RNA residue whose hydroxyl oxygen is named "O2' ": it is RNA, but has no " O2'".
        {{" O2'"}, "O2' ", true, " O2'"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.listed);
        Completed c(renamed_in_residue_2(k.rna ? rna : dna, k.names, k.to));
        ASSERT_EQ(c.run.status, 0) << c.run.err;
        const auto residues = residues_of(c.atoms());
        ASSERT_EQ(residues.size(), 8u);
        for (const char* h : {"1H5'", "2H5'", " H4'", " H1'", "1H2'", " H3'"}) {
            EXPECT_EQ(find_atom(residues[1], h), nullptr) << h;
            EXPECT_NE(find_atom(residues[0], h), nullptr) << h;
            EXPECT_NE(find_atom(residues[2], h), nullptr) << h;
        }
        for (const auto& r : residues)
            for (const std::string& h : r) {
                if (col(h, 13, 16).find('H') == std::string::npos) continue;
                double nearest = 1.0e9;
                for (const std::string& a : r)
                    if (col(a, 13, 16).find('H') == std::string::npos) nearest = std::min(nearest, dist(h, a));
                EXPECT_LT(nearest, 1.2) << h;
            }
        std::vector<std::string> listed;
        for (const std::string& l : c.dir.lines("data.add"))
            if (l.find("missing") != std::string::npos) listed.push_back(l);
        EXPECT_EQ(listed, std::vector<std::string>{"Residue   2 of duplex.pdb: no sugar hydrogens, atom " + k.listed +
                                                    " is missing"});
    }
}

TEST(Completion, EveryCaseCompletesItsOwnStructureIntoItsOwnFile) {
    nbtest::TempFolder dir;
    dir.write("data.in", nbtest::text({"three cases", " 0 1 0 1 0 0", "one.pdb                               3",
                                       "two.pdb", "three.pdb", "xyz   0   0   0   0   0",
                                       std::string(27, ' ') + " 0 0 0 0 0 1"}));
    const std::string dna = one_letter_names(without_hydrogens(built_duplex({"GCAT", "ATGC"})));
    dir.write("one.pdb", dna);
    dir.write("two.pdb", as_rna(dna));
    dir.write("three.pdb", dna);
    const nbtest::RunResult r = nbtest::run_program(dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"data001lig.pdb", "data002lig.pdb", "data003lig.pdb"}) {
        ASSERT_TRUE(dir.exists(name)) << name;
        int hydroxyl = 0, atoms = 0;
        for (const std::string& l : dir.lines(name)) {
            if (l.starts_with("ATOM")) ++atoms;
            if (col(l, 13, 16) == "2HO'") ++hydroxyl;
        }
        EXPECT_EQ(hydroxyl, std::string(name) == "data002lig.pdb" ? 8 : 0) << name;
        EXPECT_GT(atoms, 8 * 25) << name;
    }
}

TEST(Completion, ResidueNames) {
    const struct {
        const char *in, *dna, *rna;
    } cases[] = {{"CYT ", "DC  ", "RC  "}, {"  G ", "DG  ", "RG  "}, {"ADE ", "DA  ", "RA  "}, {"  T ", "DT  ", "  T "},
                 {"THY ", "DT  ", "THY "}, {"URA ", "URA ", "RU  "}, {"  U ", "  U ", "RU  "}, {"DA  ", "DA  ", "DA  "},
                 {"DA5 ", "DA5 ", "DA5 "}, {"ZEB ", "ZEB ", "ZEB "}};
    for (const auto& c : cases) {
        EXPECT_EQ(nb::search::completed_residue_name(Name4::from(c.in), false).str(), c.dna) << c.in;
        EXPECT_EQ(nb::search::completed_residue_name(Name4::from(c.in), true).str(), c.rna) << c.in;
    }
}

TEST(Completion, BuildingFromSequencesWritesTheBasesAloneToData001) {
    nbtest::TempFolder dir;
    std::vector<std::string> deck = duplex_deck({"GC", "GC"}, 1);
    deck[deck.size() - 1] = std::string(27, ' ') + " 0 0 0 0 0 1";
    deck[deck.size() - 2] = "xyz   0   0   0   0   0";
    dir.write("data.in", nbtest::text(deck));
    const nbtest::RunResult r = nbtest::run_program(dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> atoms;
    for (const std::string& l : dir.lines("data001.pdb"))
        if (l.starts_with("ATOM")) atoms.push_back(l);
    ASSERT_FALSE(atoms.empty());
    for (const std::string& l : atoms) {
        const int n = std::stoi(col(l, 22, 26));
        EXPECT_EQ(col(l, 18, 21), n == 2 || n == 4 ? "DC  " : "DG  ") << l;
    }
}

}  // namespace
