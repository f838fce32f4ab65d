// The output of every structure: the model followed by all extra atoms of the data set in one
// file, and the set-up bases back in rows 1 to fixed_atom_count for the next structure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/structures.h"
#include "toolkit/error.h"
#include "toolkit/fixedcol.h"

namespace {

using namespace asmtest;

std::string col(const std::string& line, int first, int last) {
    return nb::fixedcol::text_at(line, first, last - first + 1);
}

// Three structures of a 3 + 3 duplex (three kept paths per strand).
void three_paths(Structures& st) {
    for (int strand = 1; strand <= 2; ++strand) {
        const int first = st.first_base(strand);
        for (int b = first; b < first + 3; ++b)
            for (int j = 1; j <= 3; ++j)
                st.searched(b, j, b == first ? 0 : j, static_cast<float>(j), st.point(34 - j, 15), 6,
                            st.entry(2, 15, 17, 12, 15 - j));
    }
}

// Extra atoms of residues numbered 1, 2, 3 as set-up labels leave them.
void add_extra_atoms(nb::Tables& t) {
    t.cases.setup_label_count = 1;
    nb::ExtraAtomList& e = t.extra;
    e.extra_atom_count = 4;
    const int numbers[] = {1, 2, 2, 3};
    for (int i = 1; i <= 4; ++i) {
        e.extra_x[i] = 50.0f + static_cast<float>(i);
        e.extra_atom_name[i] = nb::Name4::from(" N1 ");
        e.extra_residue_name[i] = nb::Name4::from("NIT ");
        e.extra_residue_number[i] = numbers[i - 1];
    }
    // The extra molecule behind them is never written.
    e.extra_list_end = 6;
    e.extra_atom_name[5] = e.extra_atom_name[6] = nb::Name4::from(" CA ");
}

TEST(StructureOutput, EveryFileHoldsTheModelThenTheExtraAtomsAndEveryStructureTheSameBases) {
    Structures st(duplex_deck({"GCA", "TGC"}, 3));
    three_paths(st);
    add_extra_atoms(st.t);
    st.rank();
    const int fixed = st.t.cases.fixed_atom_count;
    std::vector<float> setup_x(st.t.atoms.atom_x.begin() + 1, st.t.atoms.atom_x.begin() + 1 + fixed);
    st.loop();
    std::vector<std::string> bases_of_first;
    for (const char* name : {"data001.pdb", "data002.pdb", "data003.pdb"}) {
        const std::vector<std::string> l = st.dir.lines(name);
        std::vector<std::string> atoms;
        std::vector<std::string> after_last_strand;
        int ters = 0;
        for (const std::string& r : l) {
            if (r == "TER") {
                if (++ters > 2) after_last_strand.push_back(r);
            } else if (ters >= 2) {
                after_last_strand.push_back(r);
            }
            if (r.starts_with("ATOM")) atoms.push_back(r);
        }
        const int model = fixed + 2 * (26 + 18 + 9);
        ASSERT_EQ(static_cast<int>(atoms.size()), model + 4) << name;
        // Serial numbers are row numbers, across the boundary too.
        for (std::size_t i = 0; i < atoms.size(); ++i) EXPECT_EQ(std::stoi(col(atoms[i], 7, 11)), static_cast<int>(i) + 1);
        // The extra residues 1, 2, 3 after the duplex: TER after 1 and after 2; letters C, D, E.
        const std::vector<std::string> want = {"C", "TER", "D", "D", "TER", "E"};
        std::vector<std::string> got;
        for (const std::string& r : after_last_strand) got.push_back(r == "TER" ? r : col(r, 22, 22));
        EXPECT_EQ(got, want) << name;
        EXPECT_EQ(col(atoms[static_cast<std::size_t>(model)], 18, 21), "NIT ");
        EXPECT_EQ(col(atoms[static_cast<std::size_t>(model)], 31, 38), "  51.000");
        // The bases' coordinates are those of the set-up in every structure.
        std::vector<std::string> bases;
        for (const std::string& r : atoms)
            if (col(r, 13, 16).find_first_of("'PTO") == std::string::npos && col(r, 18, 19) == "DG")
                bases.push_back(col(r, 13, 54));
        if (bases_of_first.empty()) bases_of_first = bases;
        else EXPECT_EQ(bases, bases_of_first) << name;
    }
    EXPECT_FALSE(bases_of_first.empty());
    // After the loop: rows 1 to fixed_atom_count hold the set-up bases with their positions.
    for (int i = 1; i <= fixed; ++i) ASSERT_EQ(st.t.atoms.atom_x[i], setup_x[static_cast<std::size_t>(i - 1)]);
    for (int b = 1; b <= 6; ++b)
        for (int i = st.t.residues.residue_first_atom[b]; i <= st.t.residues.residue_last_atom[b]; ++i)
            ASSERT_EQ(st.t.atoms.atom_residue_number[i], b);
    EXPECT_EQ(st.t.atoms.atom_count, fixed + 2 * 53);
}

TEST(StructureOutput, WithoutLabelsTheFileHoldsTheModelAlone) {
    Structures st(duplex_deck({"GCA", "TGC"}, 1));
    st.standard(1);
    st.t.extra.extra_atom_count = 0;
    st.rank();
    st.loop();
    int atoms = 0;
    for (const std::string& r : st.dir.lines("data001.pdb"))
        if (r.starts_with("ATOM")) ++atoms;
    EXPECT_EQ(atoms, st.t.cases.fixed_atom_count + 2 * 53);
}

TEST(StructureOutput, ABuiltStructureReadsItsSpinLabelRecordsFromTheDeck) {
    // One spin label per structure and no record behind the backbone input: the label stage of
    // the first structure finds the deck at its end.
    Structures st(duplex_deck({"GCA", "TGC"}, 1, 1));
    st.standard(1);
    st.rank();
    try {
        st.loop();
        ADD_FAILURE() << "the structure loop ran through without its spin-label record";
    } catch (const nb::FatalError& e) {
        EXPECT_NE(e.condition().find("ends early"), std::string::npos) << e.condition();
    }
}

TEST(StructureOutput, NoStructureWhenAStrandHasNoCompletePath) {
    Structures st(duplex_deck({"GCA", "TGC"}, 2));
    st.standard(1);
    st.s.solutions.solution_previous(5, 1) = 2;  // names no solution of base 4
    st.rank();
    st.loop();
    EXPECT_FALSE(st.dir.exists("data001.pdb"));
    for (const std::string& l : st.listing()) EXPECT_FALSE(l.starts_with("Structure")) << l;
}

}  // namespace
