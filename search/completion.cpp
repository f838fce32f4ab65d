/*
 * Rebuilds the atom table of an input structure residue by residue: first the sugar and phosphate
 * atoms of the input, then the computed sugar hydrogens, then the base atoms. The base atoms
 * already occupy the start of that table, so they are copied behind the space of the input atoms
 * before the rows from 1 on are rewritten. While the input atoms of a residue are copied, its
 * sugar atoms are also collected by template row. If none is missing, the Z-matrix shared through
 * Tables turns them into seven hydrogens.
 */
#include "search/completion.h"

#include <algorithm>
#include <array>
#include <string>

#include "search/stages.h"
#include "toolkit/error.h"
#include "toolkit/fixedcol.h"
#include "toolkit/geometry.h"
#include "toolkit/pdb_read.h"
#include "toolkit/templates.h"

namespace nb::search {

namespace {

// Sugar rows 1 to 8 of the hydrogen templates and the atom names that fill them.
constexpr int o5 = 1, c5 = 2, c4 = 3, o4 = 4, c1 = 5, c2 = 6, c3 = 7, o2 = 8;
constexpr int sugar_rows = 8;
constexpr int sugar_hydrogens = 7;

// Accepts both O1' and O4' for the ring oxygen. A result of 0 means that the atom is no sugar row,
// as with phosphate atoms.
int sugar_row(const Name4& name) {
    if (name == " O5'") return o5;
    if (name == " C5'") return c5;
    if (name == " C4'") return c4;
    if (name == " O1'" || name == " O4'") return o4;
    if (name == " C1'") return c1;
    if (name == " C2'") return c2;
    if (name == " C3'") return c3;
    if (name == " O2'") return o2;
    return 0;
}

const char* sugar_row_name(int row) {
    static constexpr const char* names[] = {"", " O5'", " C5'", " C4'", " O4'", " C1'", " C2'", " C3'", " O2'"};
    return names[row];
}

const fixedcol::Layout missing_layout = "'Residue',I4,' of ',A,': no sugar hydrogens, atom ',A4,' is missing'";

// Indexed by the row constants from 1, so element 0 stays unused. found tells a missing atom from
// one that lies at the origin.
struct Sugar {
    std::array<Vec3, sugar_rows + 1> xyz{};
    std::array<bool, sugar_rows + 1> found{};
};

float torsion(const Sugar& s, int a, int b, int c, int d) {
    const Vec3 &p = s.xyz[static_cast<std::size_t>(a)], &q = s.xyz[static_cast<std::size_t>(b)],
               &r = s.xyz[static_cast<std::size_t>(c)], &u = s.xyz[static_cast<std::size_t>(d)];
    return CONFOR(p[0], p[1], p[2], q[0], q[1], q[2], r[0], r[1], r[2], u[0], u[1], u[2]);
}

// Rows 9 to 15 of the ZMatrix take the seven hydrogens of the sugar.
void build_sugar_hydrogens(ZMatrix& z, const Sugar& s, bool rna) {
    auto& w = z.zmat_torsion;
    // The hydrogen torsions are offsets of 120 degrees from a heavy-atom torsion about the same
    // bond, which puts them in the free tetrahedral positions. If t_o5 is 50, rows 9 and 10 get
    // 170 and -70.
    const float t_o5 = torsion(s, o5, c5, c4, o4);
    w[9] = t_o5 + 120.0f;
    w[10] = t_o5 - 120.0f;
    w[11] = torsion(s, c5, c4, o4, c1) + 120.0f;
    w[12] = torsion(s, o4, c1, c2, c3) - 120.0f;
    const float t_c1 = torsion(s, c1, c2, c3, c4);
    // DNA has two hydrogens on C2', one on either side of the measured torsion. In RNA O2' takes
    // one of those places, so row 13 changes sign and row 14 gets a fixed 180.
    w[13] = rna ? t_c1 + 120.0f : t_c1 - 120.0f;
    w[14] = rna ? 180.0f : t_c1 + 120.0f;
    w[15] = torsion(s, c2, c3, c4, c5) - 120.0f;
    if (rna) BBPROR(z);
    else BBPROD(z);
    // COORD works out rows 9 to 15 from the atoms before them, so the real sugar has to be in rows
    // 1 to 8 first. For DNA row 8 just holds the initial value of the Sugar.
    for (int k = 1; k <= sugar_rows; ++k) z.zmat_xyz[static_cast<std::size_t>(k)] = s.xyz[static_cast<std::size_t>(k)];
    COORD(z, 9, 15);
}

void set_row(AtomTable& m, int row, float x, float y, float zc, const Name4& name, const Name4& residue, int number) {
    const auto r = static_cast<std::size_t>(row);
    m.atom_x[r] = x;
    m.atom_y[r] = y;
    m.atom_z[r] = zc;
    m.atom_name[r] = name;
    m.atom_residue_name[r] = residue;
    m.atom_residue_number[r] = number;
}

}  // namespace

Name4 completed_residue_name(const Name4& name, bool rna) {
    struct Rename {
        const char* long_name;
        const char* short_name;
        const char* dna;
        const char* rna;
    };
    // A null entry means that the base has no name in that kind of strand: "THY " in an RNA
    // residue matches its row but is returned unchanged.
    static constexpr Rename table[] = {{"CYT ", "  C ", "DC  ", "RC  "},
                                       {"GUA ", "  G ", "DG  ", "RG  "},
                                       {"ADE ", "  A ", "DA  ", "RA  "},
                                       {"THY ", "  T ", "DT  ", nullptr},
                                       {"URA ", "  U ", nullptr, "RU  "}};
    for (const Rename& r : table) {
        const char* to = rna ? r.rna : r.dna;
        if (to != nullptr && (name == r.long_name || name == r.short_name)) return Name4::from(to);
    }
    return name;
}

void complete_input_structure(Tables& t, RunFiles& f) {
    AtomTable& m = t.atoms;
    const InputBackboneList& in = t.input_backbone;
    const int fixed = t.cases.fixed_atom_count;
    const int inputs = in.input_atom_count;
    int residues = 0;
    for (int s = 1; s <= t.strands.strand_count; ++s) residues += t.strands.strand_base_count[static_cast<std::size_t>(s)];
    if (residues > residue_capacity) capacity_exceeded("ResidueTable residues", residue_capacity);
    const bool compute = t.run.input_structure_mode == 1;
    // Two demands share the table beyond inputs + fixed: the copy of the base atoms, and seven
    // hydrogens a residue in the finished model. The larger decides: with 200 inputs, 300 base
    // atoms and 10 residues it is max(300, 70), so 800 rows are needed.
    const long needed = static_cast<long>(inputs) + fixed +
                        std::max<long>(fixed, static_cast<long>(sugar_hydrogens) * std::max(residues, t.residues.residue_count));
    if (needed > atom_capacity) capacity_exceeded("AtomTable rows of the completed structure", atom_capacity);

    // Base atom j is read from row a + j from here on, since the output overwrites its old row.
    const int a = inputs + fixed;
    m.atom_count = a;
    for (int j = 1; j <= fixed; ++j) {
        const auto from = static_cast<std::size_t>(j), to = static_cast<std::size_t>(a + j);
        m.atom_x[to] = m.atom_x[from];
        m.atom_y[to] = m.atom_y[from];
        m.atom_z[to] = m.atom_z[from];
        m.atom_name[to] = m.atom_name[from];
        m.atom_residue_name[to] = m.atom_residue_name[from];
    }
    int row = 0, counter = 0;
    for (int k = 1; k <= residues; ++k) {
        // The capacity test guards the flag lookup; residues beyond it are treated as DNA.
        const bool rna = k <= ribose_flag_capacity && t.residues.residue_is_rna[static_cast<std::size_t>(k)] == 1;
        Sugar sugar;
        for (int i = 1; i <= inputs; ++i) {
            const auto iu = static_cast<std::size_t>(i);
            if (in.input_residue_number[iu] != k) continue;
            ++row;
            set_row(m, row, in.input_x[iu], in.input_y[iu], in.input_z[iu], in.input_atom_name[iu],
                    completed_residue_name(in.input_residue_name[iu], rna), k);
            const int r = sugar_row(in.input_atom_name[iu]);
            // An O2' in a DNA residue is still copied to the model but kept out of the sugar.
            if (compute && r != 0 && (r != o2 || rna)) {
                sugar.xyz[static_cast<std::size_t>(r)] = {in.input_x[iu], in.input_y[iu], in.input_z[iu]};
                sugar.found[static_cast<std::size_t>(r)] = true;
            }
        }
        if (compute) {
            int missing = 0;
            // Stops at the first missing row, so the message names one atom. DNA needs rows 1 to
            // 7, RNA also row 8.
            for (int r = 1; r <= (rna ? o2 : c3) && missing == 0; ++r)
                if (!sugar.found[static_cast<std::size_t>(r)]) missing = r;
            if (missing != 0) {
                f.listing.write_line(fixedcol::format(
                    missing_layout, {k, structure_file_name(t.cases.pdb_file_name), sugar_row_name(missing)}));
            } else {
                build_sugar_hydrogens(t.zmat, sugar, rna);
                // The last row written is an input atom of this residue, and there is one because
                // the sugar is complete. The hydrogens take its already converted name.
                const Name4 residue = m.atom_residue_name[static_cast<std::size_t>(row)];
                const int number = m.atom_residue_number[static_cast<std::size_t>(row)];
                for (int h = 9; h <= 15; ++h) {
                    const Vec3& p = t.zmat.zmat_xyz[static_cast<std::size_t>(h)];
                    set_row(m, ++row, p[0], p[1], p[2], t.zmat.zmat_atom_name[static_cast<std::size_t>(h)], residue, number);
                }
            }
        }
        ++counter;
        for (int j = t.residues.residue_first_atom[static_cast<std::size_t>(k)];
             j <= t.residues.residue_last_atom[static_cast<std::size_t>(k)]; ++j) {
            const auto c = static_cast<std::size_t>(a + j);
            set_row(m, ++row, m.atom_x[c], m.atom_y[c], m.atom_z[c], m.atom_name[c],
                    completed_residue_name(m.atom_residue_name[c], rna), counter);
        }
    }
    // Replaces the provisional count, which did not include the hydrogens.
    m.atom_count = row;
}

}  // namespace nb::search
