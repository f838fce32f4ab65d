// Model assembly: the order and numbering of the reordered model, the link blocks, the clash
// report, the torsion table, the structure loop's files; the written models read back by gemmi.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <map>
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

// Checks a written duplex model against an independent reader: chains, residue names and
// numbers, terminal hydrogens, the phosphates, the template bonds, and the torsion table that
// the listing gives for structure k, measured over the link's atoms. `standard` names the bases
// of B form. Returns the listed torsions by base.
std::map<int, std::vector<double>> check_model(const Model& md, const std::vector<std::string>& listing, int k,
                                               const std::vector<std::string>& seq,
                                               const std::function<bool(int)>& standard) {
    const int n1 = static_cast<int>(seq[0].size()), n2 = static_cast<int>(seq[1].size()), total = n1 + n2;
    const auto chain_of = [&](int n) { return std::string(n <= n1 ? "A" : "B"); };
    const auto is_first = [&](int n) { return n == 1 || n == n1 + 1; };
    const auto is_last = [&](int n) { return n == n1 || n == total; };
    const auto code_of = [&](int n) { return n <= n1 ? seq[0][static_cast<std::size_t>(n - 1)] : seq[1][static_cast<std::size_t>(n - n1 - 1)]; };

    std::set<std::string> residues;
    for (const Atom& a : md.atoms) residues.insert(a.chain + std::to_string(a.number) + a.residue);
    std::set<std::string> want;
    for (int n = 1; n <= total; ++n)
        want.insert(chain_of(n) + std::to_string(n) + "D" + code_of(n) + (is_first(n) ? "5" : is_last(n) ? "3" : ""));
    EXPECT_EQ(residues, want);
    for (int n = 1; n <= total; ++n) {
        if (is_first(n)) {
            EXPECT_NE(md.at(chain_of(n), n, "H5T"), nullptr) << n;
            EXPECT_EQ(md.at(chain_of(n), n, "P"), nullptr) << n;
        } else {
            // The phosphate stands with the nucleotide that follows it.
            EXPECT_NE(md.at(chain_of(n), n, "P"), nullptr) << n;
            EXPECT_NE(md.at(chain_of(n), n, "OB"), nullptr) << n;
        }
        if (is_last(n)) {
            EXPECT_NE(md.at(chain_of(n), n, "H3T"), nullptr) << n;
        }
    }

    // Template bonds within 0.005 A; the terminal hydroxyls at 0.96.
    int checked = 0;
    for (int n = 1; n <= total; ++n) {
        const std::string c = chain_of(n);
        for (const Bond& bd : is_first(n) ? first_bonds : template_bonds) {
            if (bd.next && is_last(n)) continue;
            if (std::string(bd.a) == "P" && is_first(n)) continue;
            const Atom* a = md.at(c, n, bd.a);
            const Atom* b = md.at(c, n + bd.next, bd.b);
            if (!a || !b) {
                ADD_FAILURE() << c << n << " lacks " << bd.a << " or " << bd.b;
                continue;
            }
            EXPECT_NEAR(distance(*a, *b), bd.length, 0.005) << c << n << " " << bd.a << "-" << bd.b;
            ++checked;
        }
        if (is_first(n)) {
            EXPECT_NEAR(distance(*md.at(c, n, "H5T"), *md.at(c, n, "O5'")), 0.96, 0.005);
        }
        if (is_last(n)) {
            EXPECT_NEAR(distance(*md.at(c, n, "H3T"), *md.at(c, n, "O3'")), 0.96, 0.005);
        }
    }
    EXPECT_GT(checked, total * 15);

    // The torsion table of structure k in the listing.
    std::map<int, std::vector<double>> table;
    char head[16];
    std::snprintf(head, sizeof head, "Structure %3d", k);
    std::size_t from = 0;
    while (from < listing.size() && listing[from] != head) ++from;
    EXPECT_LT(from, listing.size()) << head;
    for (std::size_t i = from + 1; i < listing.size() && !listing[i].starts_with("Structure "); ++i) {
        const std::string& l = listing[i];
        if (l.size() != 66) continue;
        const int b = std::stoi(col(l, 1, 3));
        std::vector<double> v;
        for (int q = 0; q < 8; ++q) {
            const std::string field = col(l, 4 + 6 * q, 9 + 6 * q);
            if (field.find_first_not_of(' ') == std::string::npos) break;
            v.push_back(std::stod(field));
        }
        table[b] = v;
    }
    EXPECT_EQ(static_cast<int>(table.size()), total);
    const double b_form[8] = {322.5, 144.5, 84.4, 41.6, 264.9, 313.2, 214.0, 279.1};
    for (int n = 1; n <= total; ++n) {
        const std::string c = chain_of(n);
        const bool purine = std::string("AGIpag").find(code_of(n)) != std::string::npos;
        const Atom* glyco = md.at(c, n, purine ? "N9" : "N1");
        const Atom* ring = md.at(c, n, purine ? "C8" : "C6");
        if (!glyco || !ring) {
            ADD_FAILURE() << n;
            continue;
        }
        const Atom &c1 = *md.at(c, n, "C1'"), &c2 = *md.at(c, n, "C2'"), &c3 = *md.at(c, n, "C3'"),
                   &o3 = *md.at(c, n, "O3'");
        std::vector<double> measured = {torsion(c2, c1, *glyco, *ring), torsion(c3, c2, c1, *glyco)};
        if (!is_last(n)) {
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
        if (listed.size() != measured.size()) {
            ADD_FAILURE() << "base " << n << " lists " << listed.size() << " torsions";
            continue;
        }
        for (std::size_t q = 0; q < measured.size(); ++q) {
            EXPECT_NEAR(angle_difference(measured[q], listed[q]), 0.0, 0.5) << "base " << n << " torsion " << q;
            if (standard(n)) {
                EXPECT_NEAR(listed[q], b_form[q], 0.05) << "base " << n << " torsion " << q;
            }
        }
    }
    return table;
}

// Model rows of the assembly order, by the block layouts, as (residue number, atom name) of
// the written model: the next sugar's 5' part and the phosphate go with the next nucleotide.
struct BlockRow {
    int number = 0;
    std::string name;
    int block = 0;  // the link block, counted over the strands
};
std::vector<BlockRow> assembly_rows(int fixed, const std::vector<int>& strand_bases) {
    std::vector<BlockRow> rows(static_cast<std::size_t>(fixed) + 1);
    const std::vector<std::string> own = {"C1'", "C2'", "C3'", "O3'", "H1'", "H2'1", "H2'2", "H3'"};
    const std::vector<std::string> own5 = {"O1'", "C4'", "C5'", "O5'", "H4'", "H5'1", "H5'2"};
    const std::vector<std::string> next = {"P", "OA", "OB", "H4'", "H5'2", "H5'1", "O1'", "C4'", "C5'", "O5'"};
    int b = 0;
    for (int count : strand_bases)
        for (int k = 1; k <= count; ++k) {
            ++b;
            if (k == 1) rows.push_back({b, "H5T", b});
            for (const auto& a : own) rows.push_back({b, a, b});
            if (k == count) {
                rows.push_back({b, "H3T", b});
                continue;
            }
            if (k == 1)
                for (const auto& a : own5) rows.push_back({b, a, b});
            for (const auto& a : next) rows.push_back({b + 1, a, b});
        }
    return rows;
}

// The clash lines of structure k mapped to the model's atoms by the block layouts: every one a
// pair closer than 2.0 A, and every pair of backbone rows of the same strand in blocks two or
// more apart closer than 2.0 A among them. Strand 1 has n1 bases.
int check_clash_lines(const Model& md, const std::vector<std::string>& listing, int k, int n1) {
    int fixed = 0;
    for (const Atom& a : md.atoms)
        if (a.name.find('\'') == std::string::npos && a.name != "P" && a.name != "OA" && a.name != "OB" &&
            a.name != "H5T" && a.name != "H3T")
            ++fixed;
    int total = 0;
    for (const Atom& a : md.atoms) total = std::max(total, a.number);
    const auto rows = assembly_rows(fixed, {n1, total - n1});
    std::set<std::pair<int, int>> reported;
    for (const std::string& l : listing)
        if (l.find("Clash in Backbone") != std::string::npos && std::stoi(col(l, 23, 25)) == k)
            reported.insert({std::stoi(col(l, 47, 51)), std::stoi(col(l, 52, 56))});
    const auto atom_of = [&](std::size_t i) {
        return md.at(rows[i].number <= n1 ? "A" : "B", rows[i].number, rows[i].name);
    };
    for (const auto& [i, j] : reported) {
        EXPECT_LT(static_cast<std::size_t>(i), rows.size());
        if (static_cast<std::size_t>(i) >= rows.size()) return 0;
        EXPECT_LT(distance(*atom_of(static_cast<std::size_t>(i)), *atom_of(static_cast<std::size_t>(j))), 2.002);
    }
    for (std::size_t i = static_cast<std::size_t>(fixed) + 1; i < rows.size(); ++i)
        for (std::size_t j = static_cast<std::size_t>(fixed) + 1; j < i; ++j) {
            if ((rows[i].block <= n1) != (rows[j].block <= n1) || rows[i].block < rows[j].block + 2) continue;
            if (distance(*atom_of(i), *atom_of(j)) < 1.998) {
                EXPECT_TRUE(reported.count({static_cast<int>(i), static_cast<int>(j)})) << i << " " << j;
            }
        }
    return static_cast<int>(reported.size());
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
    // The clash lines name the rows of the pairs that are close in the written model.
    if (!gemmi_or_skip()) GTEST_SKIP() << "gemmi not installed for /usr/bin/python3";
    Model md{read_with_gemmi(st.dir, "data001.pdb"), {}};
    md.ix = index_atoms(md.atoms);
    EXPECT_EQ(check_clash_lines(md, l, 1, 4), clashes + static_cast<int>(k2 - structure - 7));
}

TEST(Assembly, WrittenDuplexReadBackByGemmi) {
    if (!gemmi_or_skip()) GTEST_SKIP() << "gemmi not installed for /usr/bin/python3";
    const std::vector<std::string> seq = {"GCATGACTAGCT", "AGCTAGTCATGC"};
    Structures st(duplex_deck(seq, 3));
    three_paths(st);  // bases 1-3 and 13-15 searched; the others standard B form
    const auto standard = [](int b) { return (b > 3 && b < 13) || b > 15; };
    for (int b = 1; b <= 24; ++b)
        if (standard(b)) {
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
    check_model(md, listing, 1, seq, standard);
    // The assembly order of the blocks matches the written model atom for atom.
    const auto rows = assembly_rows(st.t.cases.fixed_atom_count, {12, 12});
    EXPECT_EQ(static_cast<int>(rows.size()) - 1, static_cast<int>(md.atoms.size()));
    for (std::size_t i = static_cast<std::size_t>(st.t.cases.fixed_atom_count) + 1; i < rows.size(); ++i)
        EXPECT_NE(md.at(rows[i].number <= 12 ? "A" : "B", rows[i].number, rows[i].name), nullptr) << i;
    for (const std::string& l : listing) EXPECT_EQ(l.find("Clash in Backbone"), std::string::npos) << l;
}

// The search example end to end, once the search builds its solutions: every written model read
// back, its clash lines against the pairs of the model.
TEST(Assembly, SearchExampleBuildsCompleteModels) {
    if (!gemmi_or_skip()) GTEST_SKIP() << "gemmi not installed for /usr/bin/python3";
    nbtest::TempFolder dir;
    const std::filesystem::path example = std::filesystem::path(NB_SOURCE_DIR) / "examples" / "search";
    std::ifstream deck(example / "data.in");
    std::stringstream text;
    text << deck.rdbuf();
    dir.write("data.in", text.str());
    const std::string make = std::string("cd '") + dir.path().string() + "' && '" NB_BINARY_DIR "/make_library' bdnlib 18 18 18 18 18 20 >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const nbtest::RunResult r = nbtest::run_program(dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> listing = dir.lines("data.add");
    const std::vector<std::string> seq = {"GCATGACTAGCT", "AGCTAGTCATGC"};
    int files = 0;
    for (int k = 1; k <= 2; ++k) {
        const std::string name = "data00" + std::to_string(k) + ".pdb";
        if (!dir.exists(name)) break;
        ++files;
        Model md{read_with_gemmi(dir, name), {}};
        md.ix = index_atoms(md.atoms);
        check_model(md, listing, k, seq, [](int) { return false; });
        // Closure bonds of the sugars a link reaches.
        for (int n = 2; n <= 24; ++n) {
            if (n == 13) continue;
            const std::string c = n <= 12 ? "A" : "B";
            EXPECT_NEAR(distance(*md.at(c, n, "C1'"), *md.at(c, n, "O1'")), 1.42, 0.25) << n;
        }
        check_clash_lines(md, listing, k, 12);
    }
    EXPECT_GT(files, 0);
}

}  // namespace
