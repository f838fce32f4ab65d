// Model assembly: the order and numbering of the reordered model, the link blocks, the clash
// report, the torsion table, the structure loop's files; the written models read back by gemmi.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "search/assembly.h"
#include "structures.h"
#include "toolkit/error.h"
#include "toolkit/fixedcol.h"

namespace {

using namespace asmtest;
using nb::Name4;

std::string col(const std::string& line, int first, int last) {
    return nb::fixedcol::text_at(line, first, last - first + 1);
}

// The rows of the model from row `from` on as (residue number, residue name, atom name), one
// string per row, up to `count` rows.
std::vector<std::string> rows(const nb::AtomTable& m, int from, int count) {
    std::vector<std::string> r;
    for (int i = from; i < from + count; ++i)
        r.push_back(std::to_string(m.atom_residue_number[i]) + " " + m.atom_residue_name[i].printable() + " " +
                    m.atom_name[i].printable());
    return r;
}

// Sugar atoms as the reordered model holds them after the base atoms of a nucleotide.
const std::vector<const char*> first_sugar = {" C1'", " C2'", " C3'", " O3'", " H1'", "H2'1", "H2'2", " H3'",
                                              " O1'", " C4'", " C5'", " O5'", " H4'", "H5'1", "H5'2"};
const std::vector<const char*> later_sugar = {" H4'", "H5'2", "H5'1", " O1'", " C4'", " C5'", " O5'", " C1'",
                                              " C2'", " C3'", " O3'", " H1'", "H2'1", "H2'2", " H3'"};

// The expected rows of one strand: hydrogen, nucleotides with phosphates between, hydrogen.
std::vector<std::string> strand_rows(const nb::Tables& t, int first, int last, int number) {
    std::vector<std::string> r;
    r.push_back(std::to_string(number) + " HB    H  ");
    for (int b = first; b <= last; ++b) {
        ++number;
        const int f = t.residues.residue_first_atom[b];
        const std::string name = t.atoms.atom_residue_name[f].printable();
        for (int i = f; i <= t.residues.residue_last_atom[b]; ++i)
            r.push_back(std::to_string(number) + " " + name + " " + t.atoms.atom_name[i].printable());
        for (const char* a : b == first ? first_sugar : later_sugar)
            r.push_back(std::to_string(number) + " " + name + " " + a);
        if (b < last) {
            ++number;
            for (const char* a : {" P  ", " OA ", " OB "}) r.push_back(std::to_string(number) + " POM  " + a);
        }
    }
    r.push_back(std::to_string(number + 1) + " HE    H  ");
    return r;
}

TEST(Assembly, DuplexOfThreeAndThreeIsReorderedAndNumberedOverBothStrands) {
    Structures st(duplex_deck({"GCA", "TGC"}, 1));
    st.standard(1);
    st.rank();
    // The set-up rows as placed, for the copy behind the model.
    const int fixed = st.t.cases.fixed_atom_count;
    std::vector<float> x(st.t.atoms.atom_x.begin() + 1, st.t.atoms.atom_x.begin() + 1 + fixed);
    std::vector<std::string> names = rows(st.t.atoms, 1, fixed);
    // The expected layout, from the set-up rows.
    std::vector<std::string> want = strand_rows(st.t, 1, 3, 1);
    const std::vector<std::string> second = strand_rows(st.t, 4, 6, 8);
    want.insert(want.end(), second.begin(), second.end());

    nb::OutputText model;
    nb::search::begin_structure_loop(st.t, st.f, model);
    st.t.cases.structure_index = 1;
    nb::search::assemble_structure(st.t, st.s, st.f, model);
    const nb::AtomTable& m = st.t.atoms;
    EXPECT_EQ(m.atom_count, fixed + 2 * (26 + 18 + 9));
    EXPECT_EQ(rows(m, 1, m.atom_count), want);
    EXPECT_EQ(m.atom_residue_number[m.atom_count], 14);
    // The set-up bases wait behind the model.
    for (int i = 1; i <= fixed; ++i) {
        ASSERT_EQ(m.atom_x[m.atom_count + i], x[i - 1]) << i;
        ASSERT_EQ(m.atom_name[m.atom_count + i].printable(), names[i - 1].substr(names[i - 1].size() - 4));
    }
    EXPECT_TRUE(model.is_open());
    EXPECT_EQ(st.t.cases.model_file_name.str(), "data001.pdb   ");
    EXPECT_EQ(st.s.paths.path_rank_used[1], 1);
    EXPECT_EQ(st.s.paths.path_rank_used[2], 1);
}

TEST(Assembly, TwoBaseStrandsGiveAFirstAndALastBlockAndNoClashReport) {
    Structures st(duplex_deck({"GC", "GC"}, 1));
    st.standard(1);
    st.rank();
    std::vector<std::string> want = strand_rows(st.t, 1, 2, 1);
    const std::vector<std::string> second = strand_rows(st.t, 3, 4, 6);
    want.insert(want.end(), second.begin(), second.end());
    nb::OutputText model;
    nb::search::begin_structure_loop(st.t, st.f, model);
    st.t.cases.structure_index = 1;
    nb::search::assemble_structure(st.t, st.s, st.f, model);
    const int fixed = st.t.cases.fixed_atom_count;
    EXPECT_EQ(st.t.atoms.atom_count, fixed + 2 * (26 + 9));
    EXPECT_EQ(rows(st.t.atoms, 1, st.t.atoms.atom_count), want);
    for (const std::string& l : st.listing()) EXPECT_EQ(l.find("Clash"), std::string::npos) << l;
}

TEST(Assembly, ClashReportComparesANewBlockWithTheStrandsBlocksBeforeItsNeighbour) {
    auto mp = std::make_unique<nb::AtomTable>();
    nb::AtomTable& m = *mp;
    // Strand 1: blocks of 26, 18 and 18 rows; strand 2 behind it. All atoms 10 A apart.
    m.atom_count = 26 + 18 + 18 + 26 + 18 + 18;
    for (int i = 1; i <= m.atom_count; ++i) m.atom_x[i] = 10.0f * static_cast<float>(i);
    const int a0 = 26 + 18;
    m.atom_x[50] = m.atom_x[5];  // the third block near the first: 1.9 A
    m.atom_y[50] = 1.9f;
    m.atom_x[51] = m.atom_x[30];  // the third block near its neighbour
    m.atom_y[51] = 1.0f;
    m.atom_x[62 + 50] = m.atom_x[6];  // strand 2's third block near strand 1
    m.atom_y[62 + 50] = 1.0f;
    nbtest::TempFolder dir;
    {
        nb::OutputText listing = nb::OutputText::create(dir.path(), "listing");
        nb::search::AssemblyWork work;
        const int saved = m.atom_count;
        m.atom_count = 62;
        nb::search::report_backbone_clashes(m, listing, work, 1, 2, 0, a0);
        m.atom_count = saved;
        nb::search::report_backbone_clashes(m, listing, work, 2, 2, 62, 62 + a0);
    }
    const std::vector<std::string> l = dir.lines("listing");
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(col(l[0], 1, 9), "Strand  1");
    EXPECT_EQ(col(l[0], 10, 25), "    Solution   2");
    EXPECT_EQ(col(l[0], 26, 46), "  Clash in Backbone  ");
    EXPECT_EQ(col(l[0], 47, 51), "   50");
    EXPECT_EQ(col(l[0], 52, 56), "    5");
    EXPECT_EQ(l[0].size(), 56u);
}

TEST(Assembly, ClashReportListsEveryCloseNonNeighbourPairOfAnyModel) {
    auto mp = std::make_unique<nb::AtomTable>();
    nb::AtomTable& m = *mp;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-6.0f, 6.0f);
    nbtest::TempFolder dir;
    std::vector<std::string> want;
    {
        nb::OutputText listing = nb::OutputText::create(dir.path(), "listing");
        nb::search::AssemblyWork work;
        // A strand of a first block and seven middle blocks, atoms scattered in a small box.
        m.atom_count = 26;
        for (int i = 1; i <= 26 + 7 * 18; ++i) {
            m.atom_x[i] = coord(rng);
            m.atom_y[i] = coord(rng);
            m.atom_z[i] = 0.25f * coord(rng);
        }
        for (int block = 1; block <= 7; ++block) {
            const int a0 = m.atom_count;
            m.atom_count += 18;
            if (block < 2) continue;
            nb::search::report_backbone_clashes(m, listing, work, 1, 4, 0, a0);
            for (int i = a0 + 1; i <= m.atom_count; ++i)
                for (int j = 1; j <= a0 - 18; ++j) {
                    const float dx = m.atom_x[i] - m.atom_x[j], dy = m.atom_y[i] - m.atom_y[j],
                                dz = m.atom_z[i] - m.atom_z[j];
                    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 2.0f)
                        want.push_back(nb::fixedcol::format("'Strand ',I2,'    Solution ',I3,'  Clash in Backbone',2X,2I5",
                                                            {1, 4, i, j}));
                }
        }
    }
    EXPECT_GT(want.size(), 50u);
    EXPECT_EQ(dir.lines("listing"), want);
}

TEST(Assembly, ModelFileNames) {
    nb::CaseControl c;
    c.data_set_count = 1;
    EXPECT_EQ(nb::search::built_model_file_name(c, 3).str(), "data003.pdb   ");
    c.data_set_count = 9;
    c.data_set_index = 7;
    EXPECT_EQ(nb::search::built_model_file_name(c, 2).str(), "data007002.pdb");
    c.case_index = 0;
    EXPECT_EQ(nb::search::completed_model_file_name(c).str(), "data001.pdb   ");
    c.case_index = 12;
    EXPECT_EQ(nb::search::completed_model_file_name(c).str(), "data012lig.pdb");
    EXPECT_THROW(nb::search::built_model_file_name(c, 1000), nb::FatalError);
}

// A duplex of 3 + 3 searched bases with three solutions per base, solution j continuing
// solution j of the base before: three complete paths per strand, ranked by j.
void three_paths(Structures& st) {
    for (int strand = 1; strand <= 2; ++strand) {
        const int first = st.first_base(strand);
        for (int b = first; b < first + 3; ++b)
            for (int j = 1; j <= 3; ++j)
                st.searched(b, j, b == first ? 0 : j, 0.5f * static_cast<float>(j) + 0.01f * static_cast<float>(b),
                            st.point(33 - j + 1, 15 + (b % 2)), 6, st.entry(2, 15, 17, 12, 14 - j + 1));
    }
}

TEST(Assembly, FiveStructuresAskedWithThreeKeptPathsWriteThreeFiles) {
    Structures st(duplex_deck({"GCA", "TGC"}, 5));
    three_paths(st);
    st.rank();
    st.loop();
    EXPECT_TRUE(st.dir.exists("data001.pdb"));
    EXPECT_TRUE(st.dir.exists("data002.pdb"));
    EXPECT_TRUE(st.dir.exists("data003.pdb"));
    EXPECT_FALSE(st.dir.exists("data004.pdb"));
    EXPECT_EQ(st.t.cases.model_file_name.str(), "data003.pdb   ");
    int structures = 0;
    for (const std::string& l : st.listing())
        if (l.starts_with("Structure ")) ++structures;
    EXPECT_EQ(structures, 3);
    // Every file complete: 2 x (26 + 18 + 9) backbone rows behind the bases, and two TER.
    for (const char* name : {"data001.pdb", "data002.pdb", "data003.pdb"}) {
        int atoms = 0, ters = 0;
        for (const std::string& l : st.dir.lines(name)) {
            if (l.starts_with("ATOM")) ++atoms;
            if (l == "TER") ++ters;
        }
        EXPECT_EQ(atoms, st.t.cases.fixed_atom_count + 2 * 53) << name;
        EXPECT_EQ(ters, 2) << name;
    }
    // After the loop the set-up bases are back, numbered by sequence position.
    for (int b = 1; b <= 6; ++b)
        for (int i = st.t.residues.residue_first_atom[b]; i <= st.t.residues.residue_last_atom[b]; ++i)
            ASSERT_EQ(st.t.atoms.atom_residue_number[i], b);
}

TEST(Assembly, ListingOfAStructureClashLinesBeforeTheTablesAndTheStandardFormRow) {
    // Levels 2 and 3 stacked on level 1 without rise or twist: the backbone of base 3 runs
    // through that of base 1.
    Structures st(duplex_deck({"GCAT", "ATGC"}, 1, 0, {{3.38, 36.0}, {0.0, 0.0}, {0.0, 0.0}}));
    st.standard(1);
    // A searched third base, all its torsions 0.
    st.searched(3, 1, 1, 7.25f, st.point(1, 1), 1, st.entry(0, 0, 0, 0, 0));
    st.rank();
    st.loop();
    const std::vector<std::string> l = st.listing();
    std::size_t k = 0;
    while (k < l.size() && !l[k].starts_with("Strand  1 total")) ++k;
    ASSERT_LT(k, l.size());
    // The empty line of the loop head, then strand 1's clash lines, then "Structure   1".
    std::size_t structure = k;
    while (structure < l.size() && !l[structure].starts_with("Structure ")) ++structure;
    ASSERT_LT(structure, l.size());
    int clashes = 0;
    for (std::size_t i = k; i < structure; ++i)
        if (l[i].find("Clash in Backbone") != std::string::npos) {
            ++clashes;
            EXPECT_EQ(col(l[i], 1, 25), "Strand  1    Solution   1");
        }
    EXPECT_GT(clashes, 0);
    EXPECT_EQ(l[structure], "Structure   1");
    EXPECT_EQ(l[structure + 1], "Strand  1    Solution   1    Score     7.25");
    EXPECT_EQ(l[structure + 2], "    (chi) (v1)  (v2)  (eps)  zeta alpha beta (gam)");
    EXPECT_EQ(l[structure + 3], "  1 322.5 144.5  84.4  41.6 264.9 313.2 214.0 279.1      0.00    1");
    EXPECT_EQ(l[structure + 5], "  3   0.0   0.0   0.0   0.0   0.0   0.0   0.0   0.0      7.25    1");
    EXPECT_EQ(l[structure + 6], "  4 322.5 144.5" + std::string(39, ' ') + "   0.00    1");
    // Strand 2's clash lines come before its own table.
    std::size_t k2 = structure + 7;
    while (k2 < l.size() && l[k2].find("Clash in Backbone") != std::string::npos) {
        EXPECT_EQ(col(l[k2], 1, 25), "Strand  2    Solution   1");
        ++k2;
    }
    EXPECT_GT(k2, structure + 7);
    ASSERT_LT(k2, l.size());
    EXPECT_EQ(l[k2], "Strand  2    Solution   1    Score     0.00");
}

TEST(Assembly, SingleBaseStrandsCannotBeAssembled) {
    Structures st(duplex_deck({"GCA", "TGC"}, 1));
    st.standard(1);
    st.rank();
    st.t.strands.strand_base_count[1] = 1;
    st.t.strands.strand_base_count[2] = 5;
    nb::OutputText model;
    st.t.cases.structure_index = 1;
    EXPECT_THROW(nb::search::assemble_structure(st.t, st.s, st.f, model), nb::FatalError);
}

// ---- the written model, read back by gemmi ----

struct Bond {
    const char *a, *b;
    double length;
    int next;  // 1: atom b belongs to the next nucleotide
};

// Bonds the link templates build, by the atom names of the written model.
const std::vector<Bond> template_bonds = {
    {"C1'", "C2'", 1.525, 0}, {"C2'", "C3'", 1.525, 0}, {"C3'", "O3'", 1.42, 0}, {"O3'", "P", 1.60, 1},
    {"P", "O5'", 1.60, 0},    {"O5'", "C5'", 1.44, 0},  {"C5'", "C4'", 1.515, 0}, {"C4'", "O1'", 1.42, 0},
    {"P", "OA", 1.48, 0},     {"P", "OB", 1.48, 0},     {"C1'", "H1'", 1.09, 0},  {"C2'", "H2'1", 1.09, 0},
    {"C2'", "H2'2", 1.09, 0}, {"C3'", "H3'", 1.09, 0},  {"C5'", "H5'1", 1.09, 0}, {"C5'", "H5'2", 1.09, 0},
    {"C4'", "H4'", 1.09, 0},
};

// The first nucleotide of a strand builds its own 5' part on C1' and C3'; its C4'-O1' closes.
const std::vector<Bond> first_bonds = [] {
    std::vector<Bond> b;
    for (const Bond& x : template_bonds)
        if (std::string(x.a) != "C4'" || std::string(x.b) != "O1'") b.push_back(x);
    b.push_back({"C1'", "O1'", 1.42, 0});
    b.push_back({"C3'", "C4'", 1.525, 0});
    return b;
}();

struct Model {
    std::vector<Atom> atoms;
    AtomIndex ix;
    const Atom* at(const std::string& chain, int n, const std::string& name) const {
        auto it = ix.find(key(chain, n, name));
        return it == ix.end() ? nullptr : it->second;
    }
};

TEST(Assembly, WrittenDuplexReadBackByGemmi) {
    if (!gemmi_or_skip()) GTEST_SKIP() << "gemmi not installed for /usr/bin/python3";
    const std::vector<std::string> seq = {"GCATGACTAGCT", "AGCTAGTCATGC"};
    Structures st(duplex_deck(seq, 3));
    three_paths(st);  // bases 1-3 and 13-15 searched; the others standard B form
    for (int b = 1; b <= 24; ++b)
        if ((b > 3 && b < 13) || b > 15) {
            st.s.bases.base_backbone_form[b] = 1;
            st.s.solutions.solution_count[b] = 1;
            st.s.solutions.solution_previous(b, 1) = b == 4 || b == 16 ? 2 : 1;
            st.s.solutions.solution_score(b, 1) = 0.0f;
        }
    st.rank();
    st.loop();
    const std::vector<std::string> listing = st.listing();
    ASSERT_TRUE(st.dir.exists("data001.pdb"));
    Model md{read_with_gemmi(st.dir, "data001.pdb"), {}};
    md.ix = index_atoms(md.atoms);

    // Chains, residue names and numbers, terminal hydrogens.
    std::set<std::string> residues;
    for (const Atom& a : md.atoms) residues.insert(a.chain + std::to_string(a.number) + a.residue);
    std::set<std::string> want;
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 12; ++k) {
            const char chain = s == 0 ? 'A' : 'B';
            const int number = 12 * s + k + 1;
            want.insert(std::string(1, chain) + std::to_string(number) + "D" + seq[s][k] +
                        (k == 0 ? "5" : k == 11 ? "3" : ""));
        }
    EXPECT_EQ(residues, want);
    for (int n : {1, 13}) EXPECT_NE(md.at(n == 1 ? "A" : "B", n, "H5T"), nullptr);
    for (int n : {12, 24}) EXPECT_NE(md.at(n == 12 ? "A" : "B", n, "H3T"), nullptr);
    // The phosphate stands with the nucleotide that follows it.
    EXPECT_EQ(md.at("A", 1, "P"), nullptr);
    EXPECT_NE(md.at("A", 2, "P"), nullptr);
    EXPECT_NE(md.at("B", 24, "OB"), nullptr);

    // Template bonds within 0.005 A; the terminal hydroxyls at 0.96.
    int checked = 0;
    for (int n = 1; n <= 24; ++n) {
        const std::string c = n <= 12 ? "A" : "B";
        const bool last = n == 12 || n == 24;
        const bool first = n == 1 || n == 13;
        for (const Bond& bd : first ? first_bonds : template_bonds) {
            const Atom* a = md.at(c, n, bd.a);
            const Atom* b = md.at(c, n + bd.next, bd.b);
            if (bd.next && last) continue;
            if (std::string(bd.a) == "P" && (n == 1 || n == 13)) continue;
            ASSERT_NE(a, nullptr) << n << bd.a;
            ASSERT_NE(b, nullptr) << n << bd.b;
            EXPECT_NEAR(distance(*a, *b), bd.length, 0.005) << c << n << " " << bd.a << "-" << bd.b;
            ++checked;
        }
    }
    EXPECT_NEAR(distance(*md.at("A", 1, "H5T"), *md.at("A", 1, "O5'")), 0.96, 0.005);
    EXPECT_NEAR(distance(*md.at("B", 24, "H3T"), *md.at("B", 24, "O3'")), 0.96, 0.005);
    EXPECT_GT(checked, 24 * 15);

    // The torsion table of the listing, measured on the model over the link's atoms.
    std::map<int, std::vector<double>> table;
    std::size_t from = 0;
    while (from < listing.size() && listing[from] != "Structure   1") ++from;
    for (std::size_t i = from; i < listing.size(); ++i) {
        const std::string& l = listing[i];
        if (l.size() != 66) continue;
        const int b = std::stoi(col(l, 1, 3));
        std::vector<double> v;
        for (int k = 0; k < 8; ++k) {
            const std::string field = col(l, 4 + 6 * k, 9 + 6 * k);
            if (field.find_first_not_of(' ') == std::string::npos) break;
            v.push_back(std::stod(field));
        }
        table[b] = v;
    }
    ASSERT_EQ(table.size(), 24u);
    const double b_form[8] = {322.5, 144.5, 84.4, 41.6, 264.9, 313.2, 214.0, 279.1};
    for (int n = 1; n <= 24; ++n) {
        const std::string c = n <= 12 ? "A" : "B";
        const char code = n <= 12 ? seq[0][static_cast<std::size_t>(n - 1)] : seq[1][static_cast<std::size_t>(n - 13)];
        const bool purine = code == 'A' || code == 'G';
        const Atom* glyco = md.at(c, n, purine ? "N9" : "N1");
        const Atom* ring = md.at(c, n, purine ? "C8" : "C6");
        ASSERT_NE(glyco, nullptr);
        ASSERT_NE(ring, nullptr);
        const Atom &c1 = *md.at(c, n, "C1'"), &c2 = *md.at(c, n, "C2'"), &c3 = *md.at(c, n, "C3'"),
                   &o3 = *md.at(c, n, "O3'");
        std::vector<double> measured = {torsion(c2, c1, *glyco, *ring), torsion(c3, c2, c1, *glyco)};
        const bool last = n == 12 || n == 24;
        if (!last) {
            const Atom &p = *md.at(c, n + 1, "P"), &o5 = *md.at(c, n + 1, "O5'"), &c5 = *md.at(c, n + 1, "C5'"),
                       &c4 = *md.at(c, n + 1, "C4'"), &o1 = *md.at(c, n + 1, "O1'");
            measured.push_back(torsion(o3, c3, c2, c1));
            measured.push_back(torsion(p, o3, c3, c2));
            measured.push_back(torsion(o5, p, o3, c3));
            measured.push_back(torsion(c5, o5, p, o3));
            measured.push_back(torsion(c4, c5, o5, p));
            measured.push_back(torsion(o1, c4, c5, o5));
        }
        const std::vector<double>& listed = table[n];
        ASSERT_EQ(listed.size(), measured.size()) << n;
        for (std::size_t k = 0; k < measured.size(); ++k) {
            EXPECT_NEAR(angle_difference(measured[k], listed[k]), 0.0, 0.5) << "base " << n << " torsion " << k;
            const bool standard = (n > 3 && n < 13) || n > 15;
            if (standard) {
                EXPECT_NEAR(listed[k], b_form[k], 0.05) << "base " << n << " torsion " << k;
            }
        }
    }

    // Every same-strand heavy-atom pair closer than 2.0 A that is not bonded or an angle apart
    // is a reported clash. The B-form part of the duplex has none, and none is listed for it.
    int close = 0;
    for (const Atom& a : md.atoms)
        for (const Atom& b : md.atoms) {
            if (a.serial >= b.serial || a.chain != b.chain || a.name[0] == 'H' || b.name[0] == 'H') continue;
            if (std::abs(a.number - b.number) < 2) continue;
            if (distance(a, b) < 2.0) ++close;
        }
    int reported = 0;
    for (const std::string& l : listing)
        if (l.find("Clash in Backbone") != std::string::npos) ++reported;
    EXPECT_EQ(close, 0);
    EXPECT_EQ(reported, 0);
}

}  // namespace
