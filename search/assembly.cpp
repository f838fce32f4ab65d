/*
 * Builds the atoms of one structure from the kept search paths, one call of assemble_structure per
 * structure. For each strand it takes the next path rank and goes along the bases: the ZMatrix is
 * filled and converted, and its rows are appended to the atom table, whose atom_count is the
 * shared write position. Clashes and torsions go to the listing on the way. After the last strand
 * the rows are sorted into nucleotides. Each call expects the set-up bases in rows 1 to
 * fixed_atom_count and leaves them behind the model, so they must be brought back before the next
 * call. The model file is opened here but left for a later stage to write.
 */
#include "search/assembly.h"

#include <cmath>
#include <string>

#include "search/library.h"
#include "search/presets.h"
#include "search/stages.h"
#include "toolkit/error.h"
#include "toolkit/fixedcol.h"
#include "toolkit/geometry.h"
#include "toolkit/templates.h"

namespace nb::search {

namespace {

const fixedcol::Layout structure_layout = "'Structure ',I3";
const fixedcol::Layout strand_layout = "'Strand ',I2,'    Solution ',I3,'    Score ',F8.2";
const fixedcol::Layout heading_layout = "4X,'(chi) (v1)  (v2)  (eps)  zeta alpha beta (gam)'";
const fixedcol::Layout base_row_layout = "I3,8F6.1,3X,F7.2,I5";
// The 39 blanks stand for the six missing torsions of 6 columns and the 3 blanks of the full row
// (36 + 3), so score and solution number stay in their columns.
const fixedcol::Layout last_row_layout = "I3,2F6.1,39X,F7.2,I5";
const fixedcol::Layout clash_layout = "'Strand ',I2,'    Solution ',I3,'  Clash in Backbone',2X,2I5";

constexpr float backbone_clash_distance = 2.0f;

// These names are compared whole, blanks included. The groups decide where route_block puts a row;
// the phosphorus name tells reorder_model where a phosphate begins.
const Name4 group_sg1 = Name4::from("SG1 ");
const Name4 group_sg2 = Name4::from("SG2 ");
const Name4 group_pom = Name4::from("POM ");
const Name4 group_hb = Name4::from("HB  ");
const Name4 group_he = Name4::from("HE  ");
const Name4 phosphorus = Name4::from(" P  ");

// Text of blanks alone gives an empty string.
std::string trimmed(const std::string& s) {
    const std::size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// Called before the rows are written, so an overfull table is reported before anything lands
// beyond its end.
void check_rows(long last_row) {
    if (last_row > atom_capacity) capacity_exceeded("AtomTable rows", atom_capacity);
}

// The residue number is not copied; reorder_model sets it for each row it places.
void copy_row(AtomTable& m, int from, int to) {
    const auto f = static_cast<std::size_t>(from), t = static_cast<std::size_t>(to);
    m.atom_x[t] = m.atom_x[f];
    m.atom_y[t] = m.atom_y[f];
    m.atom_z[t] = m.atom_z[f];
    m.atom_name[t] = m.atom_name[f];
    m.atom_residue_name[t] = m.atom_residue_name[f];
}

void put_zmat_row(AtomTable& m, const ZMatrix& z, int t, int row, const Name4& residue) {
    const auto r = static_cast<std::size_t>(row), k = static_cast<std::size_t>(t);
    m.atom_x[r] = z.zmat_xyz[k][0];
    m.atom_y[r] = z.zmat_xyz[k][1];
    m.atom_z[r] = z.zmat_xyz[k][2];
    m.atom_name[r] = z.zmat_atom_name[k];
    m.atom_residue_name[r] = residue;
}

// Routes ZMatrix rows 4..L of base b's link into the block of model rows behind atom_count:
// the current sugar's rows from the front, the next sugar's from the back, the phosphate group
// between them, the terminal hydrogens at the block's ends.
void route_block(Tables& t, int b, bool first_base, bool last_base, int L) {
    AtomTable& m = t.atoms;
    const ZMatrix& z = t.zmat;
    const int a0 = m.atom_count;
    check_rows(static_cast<long>(a0) + L - 3);
    // The name comes from the base's first atom among the set-up bases, so the front rows of the
    // table must still hold them.
    const auto name_of = [&](int base) {
        return m.atom_residue_name[static_cast<std::size_t>(t.residues.residue_first_atom[static_cast<std::size_t>(base)])];
    };
    // Both marks start one step outside their range because they move before use. For a middle
    // base with a0 = 100 and L = 21, the first SG1 row goes to 101 and the first SG2 row to 118.
    // At a strand end the outermost row is kept free for the terminal hydrogen.
    int front = first_base ? a0 + 1 : a0;
    int back = a0 + L - 2 - (last_base ? 1 : 0);
    Name4 current;
    for (int row = 4; row <= L; ++row) {
        // Raised for each row, also for those placed later or not at all, so the block ends at a0
        // + L - 3 whatever its groups are.
        ++m.atom_count;
        const Name4& group = z.zmat_group[static_cast<std::size_t>(row)];
        int target = 0;
        if (group == group_hb) {
            target = a0 + 1;
        } else if (group == group_sg1) {
            target = ++front;
            current = name_of(b);
        } else if (group == group_sg2) {
            // Filled from the back, so these rows end up in the reverse of their ZMatrix order.
            target = --back;
            current = name_of(b + 1);
        } else if (group == group_he) {
            target = a0 + L - 3;
        } else {
            continue;  // the phosphate group, placed below; a row without a group is not routed
        }
        // A terminal hydrogen carries its group as residue name; reorder_model recognises the
        // closing one by that first letter.
        put_zmat_row(m, z, row, target, group[0] == 'H' ? group : current);
    }
    // A second pass is needed because the phosphate starts right behind the current sugar, whose
    // length is known only when the first pass is done.
    int next = front;
    for (int row = 4; row <= L; ++row)
        if (z.zmat_group[static_cast<std::size_t>(row)] == group_pom) put_zmat_row(m, z, row, ++next, group_pom);
}

float torsion_of(const Vec3& p, const Vec3& q, const Vec3& r, const Vec3& s) {
    return CONFOR(p[0], p[1], p[2], q[0], q[1], q[2], r[0], r[1], r[2], s[0], s[1], s[2]);
}

// Builds the link of base b for solution j into the model and lists its torsions.
void build_link(Tables& t, SearchState& s, RunFiles& f, int strand, int r, int b, int first, int last, int s0) {
    ZMatrix& z = t.zmat;
    const int j = s.paths.path_solution(strand, b, r);
    // Forms 1 and 4 use a fixed torsion set; the others are decoded from the grid, the candidates
    // and solution j. The last base has no link to a next one, so it gets no call of GT712T.
    const int form = s.bases.base_backbone_form[static_cast<std::size_t>(b)];
    if (form == 1) {
        GTBDNA(z);
    } else if (form == 4) {
        GTADNA(z);
    } else {
        GT56TA(z, s.grid, s.candidates, s.solutions, b, j);
        if (b != last) GT712T(z, s.grid, s.candidates, s.solutions, b, j);
    }
    auto& row = s.torsions.torsion_table[static_cast<std::size_t>(b)];
    // Taken before the end groups and coordinates are worked out, so the table keeps the torsions
    // as chosen. For the last base only rows 5 and 6 are listed.
    for (std::size_t k = 5; k <= 12; ++k) row[k] = z.zmat_torsion[k];
    row[0] = s.solutions.solution_score(b, j);
    s.torsions.torsion_table_solution[static_cast<std::size_t>(b)] = j;

    GTBSAT(z, t, s.presets, b);
    if (b == first) {
        BBINTR(z);
        BBDATA(z);
    }
    z.zmat_torsion[4] = 180.0f;
    ADDHYD(z);
    GTANG4(z, t.strands, s.bases, b);
    int L = 0;
    if (b != last) {
        COORD(z, 4, 21);
        L = 21;
    }
    if (b == first) {
        // Rows 22 and 23 must have coordinates first, because the torsion handed to T24T26 is
        // measured on them; only then can rows 24 to 29 be built. Rows 4 and 6 are ready too,
        // since a first base is never the last: strands of fewer than two bases are refused.
        BB5END(z);
        T22T23(z);
        COORD(z, 22, 23);
        T24T26(z, torsion_of(z.zmat_xyz[6], z.zmat_xyz[23], z.zmat_xyz[22], z.zmat_xyz[4]));
        COORD(z, 24, 29);
        L = 29;
    }
    // Runs while the coordinates of the next-to-last base are still in the ZMatrix; the last base
    // then measures its end torsion with a point from the same presets.
    if (b == last - 1) COOMOV(z, s.presets, 11, 11, 1, -7, 2);
    if (b == last) {
        BB3END(z);
        // Built in two steps, because the torsion for the remaining rows is measured on rows 4 to
        // 6.
        COORD(z, 4, 6);
        BB3TOR(z, torsion_of(s.presets.coord_save[4], z.zmat_xyz[6], z.zmat_xyz[5], z.zmat_xyz[4]));
        COORD(z, 7, 12);
        L = 12;
    }
    const int a0 = t.atoms.atom_count;
    route_block(t, b, b == first, b == last, L);
    // Starts at the third base, as the previous block is left out of the test. There a0 is s0 + 26
    // + 18, so the rows tested are the 26 of the first block.
    if (b > first + 1) report_backbone_clashes(t.atoms, f.listing, s.assembly_work, strand, r, s0, a0);
}

void list_torsions(const SearchState& s, RunFiles& f, int strand, int r, int first, int last) {
    f.listing.write_line(fixedcol::format(strand_layout, {strand, r, s.paths.path_score(strand, r)}));
    f.listing.write_line(fixedcol::format(heading_layout, {}));
    for (int b = first; b <= last; ++b) {
        const auto& w = s.torsions.torsion_table[static_cast<std::size_t>(b)];
        const int j = s.torsions.torsion_table_solution[static_cast<std::size_t>(b)];
        if (b < last)
            f.listing.write_line(fixedcol::format(base_row_layout, {b, w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12], w[0], j}));
        else
            f.listing.write_line(fixedcol::format(last_row_layout, {b, w[5], w[6], w[0], j}));
    }
}

void open_model_file(Tables& t, RunFiles& f, OutputText& model_file, const FixedText<14>& name) {
    // A file still open from before is closed first, so only one model file is open at a time. The
    // name is kept with its padding, which is dropped just for the file itself.
    if (model_file.is_open()) model_file.close();
    t.cases.model_file_name = name;
    // Removed again unless the structure is written to its end and the file closed.
    model_file = OutputText::create(f.folder, trimmed(name.str()), Unfinished::Remove);
}

// Every nucleotide's base and sugar rows together, the phosphate group after it, the terminal
// hydrogens at the strand's ends; residue numbers over all strands from 1. The set-up bases
// stay behind the model.
void reorder_model(Tables& t) {
    AtomTable& m = t.atoms;
    const int fixed = t.cases.fixed_atom_count;
    const int n = m.atom_count;
    check_rows(static_cast<long>(n) + fixed);
    // The bases are copied away first, since the sorted model is written from row 1 over them.
    for (int i = 1; i <= fixed; ++i) copy_row(m, i, n + i);
    int out = 0, cursor = 0, residue = 0;
    // Writing from the front never overtakes the reading: a link row is read from fixed + cursor,
    // while out counts the same link rows plus at most the fixed base rows placed so far.
    const auto put = [&](int from) {
        ++out;
        copy_row(m, from, out);
        m.atom_residue_number[static_cast<std::size_t>(out)] = residue;
    };
    int last = 0;
    for (int strand = 1; strand <= t.strands.strand_count; ++strand) {
        const int first = last + 1;
        last = first + t.strands.strand_base_count[static_cast<std::size_t>(strand)] - 1;
        for (int b = first; b <= last; ++b) {
            if (b == first) {
                ++residue;
                // The strand's opening hydrogen, the first row of its first block, becomes a
                // residue of its own.
                put(fixed + ++cursor);
            }
            ++residue;
            for (int i = t.residues.residue_first_atom[static_cast<std::size_t>(b)];
                 i <= t.residues.residue_last_atom[static_cast<std::size_t>(b)]; ++i)
                put(n + i);
            // The cut follows nucleotides, not blocks, as a block also holds part of the next
            // sugar. The totals agree: three bases give blocks of 26 + 18 + 9 = 53 rows, read here
            // as 1 + 18 + 18 + 16 = 53.
            const int link_rows = b == last ? 16 : 18;
            for (int q = 0; q < link_rows; ++q) {
                const int from = fixed + ++cursor;
                // A new number starts at each phosphorus and at the closing hydrogen, so the
                // phosphorus has to be the first row of its group. A strand of three bases then
                // takes 7 numbers: two ends, three nucleotides and two phosphates.
                if (m.atom_name[static_cast<std::size_t>(from)] == phosphorus) ++residue;
                if (m.atom_residue_name[static_cast<std::size_t>(from)][0] == 'H') ++residue;
                put(from);
            }
        }
    }
}

}  // namespace

// Sized once for the largest table, so the test of a block needs no new memory.
AssemblyWork::AssemblyWork() : near_rows(atom_capacity + 1) {}

void report_backbone_clashes(const AtomTable& m, OutputText& listing, AssemblyWork& work, int strand, int r, int s0,
                             int a0) {
    // The 18 rows just before the new block belong to the link it is joined to, where short
    // distances are normal. Nothing is tested when no rows remain before them in this strand.
    const int last_old = a0 - middle_block_rows;
    if (m.atom_count <= a0 || last_old <= s0) return;
    // The box of the new block: an earlier row farther than the clash distance from it along one
    // axis is farther from every row of the block, and is passed over.
    float lo[3], hi[3];
    for (int k = 0; k < 3; ++k) lo[k] = hi[k] = 0.0f;
    for (int i = a0 + 1; i <= m.atom_count; ++i) {
        const auto iu = static_cast<std::size_t>(i);
        const float p[3] = {m.atom_x[iu], m.atom_y[iu], m.atom_z[iu]};
        for (int k = 0; k < 3; ++k) {
            // The first row of the block sets both limits, so the zeros they start with have no
            // effect.
            if (i == a0 + 1 || p[k] < lo[k]) lo[k] = p[k];
            if (i == a0 + 1 || p[k] > hi[k]) hi[k] = p[k];
        }
    }
    int near = 0;
    for (int j = s0 + 1; j <= last_old; ++j) {
        const auto ju = static_cast<std::size_t>(j);
        const float p[3] = {m.atom_x[ju], m.atom_y[ju], m.atom_z[ju]};
        bool apart = false;
        for (int k = 0; k < 3; ++k)
            if (lo[k] - p[k] > backbone_clash_distance || p[k] - hi[k] > backbone_clash_distance) apart = true;
        if (!apart) work.near_rows[static_cast<std::size_t>(++near)] = j;
    }
    for (int i = a0 + 1; i <= m.atom_count; ++i) {
        const auto iu = static_cast<std::size_t>(i);
        const float xi = m.atom_x[iu], yi = m.atom_y[iu], zi = m.atom_z[iu];
        for (int q = 1; q <= near; ++q) {
            const int j = work.near_rows[static_cast<std::size_t>(q)];
            const auto ju = static_cast<std::size_t>(j);
            // A distance of exactly 2.0 is no clash. A clash is only listed; the model is built on
            // regardless.
            if (DISTIJ(xi, m.atom_x[ju], yi, m.atom_y[ju], zi, m.atom_z[ju]) < backbone_clash_distance)
                listing.write_line(fixedcol::format(clash_layout, {strand, r, i, j}));
        }
    }
}

FixedText<14> built_model_file_name(const CaseControl& c, int k) {
    // The code has three digits, hence the limit of 999. Both forms fill the 14 characters: 4 + 3
    // + 4 and three blanks, or 4 + 3 + 3 + 4.
    if (k < 1 || k > 999) capacity_exceeded("structures with a numbered model file", 999);
    if (c.data_set_count == 1) return FixedText<14>::from("data" + three_digit_code(k) + ".pdb   ");
    if (c.data_set_index < 1 || c.data_set_index > 999) capacity_exceeded("data sets with a numbered model file", 999);
    return FixedText<14>::from("data" + three_digit_code(c.data_set_index) + three_digit_code(k) + ".pdb");
}

FixedText<14> completed_model_file_name(const CaseControl& c) {
    // Case 0 is answered before the range test, which would refuse it.
    if (c.case_index == 0) return FixedText<14>::from("data001.pdb");
    if (c.case_index < 1 || c.case_index > 999) capacity_exceeded("cases with a numbered model file", 999);
    return FixedText<14>::from("data" + three_digit_code(c.case_index) + "lig.pdb");
}

void begin_structure_loop(Tables& t, RunFiles& f, OutputText& model_file) {
    f.listing.write_line("");
    // This mode gives a single structure, so its file is opened once here; otherwise
    // assemble_structure opens one for each structure.
    if (t.backbone_input.build_mode == 1) {
        t.backbone_input.max_structures = 1;
        open_model_file(t, f, model_file, completed_model_file_name(t.cases));
    }
}

// Structures count from 1, so k equal to min_saved_paths is still built.
bool structure_skipped(const SearchState& s, int k) { return k > s.paths.min_saved_paths; }

void assemble_structure(Tables& t, SearchState& s, RunFiles& f, OutputText& model_file) {
    const int k = t.cases.structure_index;
    const int strands = t.strands.strand_count;
    if (strands > searched_strand_capacity)
        capacity_exceeded("strands of a backbone search", searched_strand_capacity, f.deck.name());
    for (int strand = 1; strand <= strands; ++strand)
        if (t.strands.strand_base_count[static_cast<std::size_t>(strand)] < 2)
            fatal("strand " + std::to_string(strand) + " has fewer than two bases: no backbone can be assembled",
                  f.deck.name(), t.strands.strand_deck_line[static_cast<std::size_t>(strand)]);
    // Drops the rows of the structure before and keeps just the set-up bases; the links are
    // appended behind them.
    t.atoms.atom_count = t.cases.fixed_atom_count;
    int last = 0;
    for (int strand = 1; strand <= strands; ++strand) {
        const int first = last + 1;
        last = first + t.strands.strand_base_count[static_cast<std::size_t>(strand)] - 1;
        // Marks the start of this strand's links, so the clash test does not reach into other
        // strands.
        const int s0 = t.atoms.atom_count;
        // Goes up by one at each call and is tested before it selects a path, so a call repeated
        // for the same structure would take the next rank.
        const int r = ++s.paths.path_rank_used[static_cast<std::size_t>(strand)];
        if (r > path_rank_capacity) capacity_exceeded("kept paths of a strand", path_rank_capacity);
        for (int b = first; b <= last; ++b) build_link(t, s, f, strand, r, b, first, last, s0);
        // Done once per structure, after the first strand's links are built; clash lines of that
        // strand therefore stand above the structure line.
        if (strand == 1) {
            f.listing.write_line(fixedcol::format(structure_layout, {k}));
            open_model_file(t, f, model_file, built_model_file_name(t.cases, k));
        }
        list_torsions(s, f, strand, r, first, last);
    }
    // Waits for the last strand, because residue numbers run over all strands and the sorting
    // overwrites the bases that the links are built on.
    reorder_model(t);
}

}  // namespace nb::search
