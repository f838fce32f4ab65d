// The molecule of a run built from sequences: the sequence lines, the size record, the level
// table and, through the level records, the parameters of every level.
#include <string>

#include "setup/levels.h"
#include "setup/stages.h"
#include "toolkit/error.h"
#include "toolkit/fixedcol.h"
#include "toolkit/templates.h"

namespace nb::setup {

namespace {

constexpr int sequence_line_width = 76;
// Integer division drops a partial block: a capacity of 60 would allow 50 levels. Since
// read_level_table stores all 25 entries of a block even when fewer levels are in use, this limit
// keeps the last block inside the table.
constexpr int level_table_block = 25;
// The level table is read in whole blocks of 25 levels and holds 999 levels per column.
constexpr int level_table_level_limit = (level_capacity / level_table_block) * level_table_block;

// Reports the line read last, so a check must run before the next record is read or the message
// names the wrong line.
[[noreturn]] void deck_fatal(const std::string& condition, const RunFiles& f) {
    fatal(condition, f.deck.name(), f.deck.line_number());
}

// Sequence lines of every strand: codes, residues and their model rows.
void read_sequences(Tables& t, RunFiles& f) {
    StrandTable& st = t.strands;
    ResidueTable& res = t.residues;
    AtomTable& m = t.atoms;
    int& fixed = t.cases.fixed_atom_count;
    int q = 0;  // the running sequence position
    // While a line is scanned, q stays at the last position before that line and p is the position
    // of the current column; q moves on only at the end mark.
    for (int strand = 1; strand <= st.strand_count; ++strand) {
        st.strand_base_count[strand] = 0;
        st.strand_deck_line[strand] = 0;
        bool strand_goes_on = true;
        while (strand_goes_on) {
            const std::string& line = f.deck.require(RunFiles::deck_what);
            const std::string codes = fixedcol::text_at(line, 1, sequence_line_width);
            f.listing.write_line(fixedcol::format(fixedcol::Layout("A76"), {codes}));
            // The end mark and the columns after it are copied too. The next line starts at the
            // updated q + 1 and overwrites them.
            for (int col = 1; col <= sequence_line_width; ++col)
                st.sequence_codes[static_cast<std::size_t>(q + col)] = codes[static_cast<std::size_t>(col - 1)];
            bool end_mark = false;
            for (int col = 1; col <= sequence_line_width; ++col) {
                const char c = codes[static_cast<std::size_t>(col - 1)];
                const int p = q + col;
                // A blank ends the strand, while a star ends only the line. With q at 0 and a star
                // in column 5, the strand gains 5 - 0 - 1 = 4 bases, q becomes 4, and the first
                // code of the next line takes position 5.
                if (c == ' ' || c == '*') {
                    st.strand_base_count[strand] += p - q - 1;
                    q = p - 1;
                    end_mark = true;
                    strand_goes_on = c == '*';
                    break;
                }
                if (find_base_code(c) == nullptr) {
                    std::string condition = "character '";
                    condition += c;
                    condition += "' in column " + std::to_string(col) + " of the sequence of strand " +
                                 std::to_string(strand) + " is not a base code";
                    deck_fatal(condition, f);
                }
                if (p > residue_capacity)
                    capacity_exceeded("ResidueTable residues", residue_capacity, f.deck.name(),
                                      f.deck.line_number());
                if (st.strand_deck_line[strand] == 0) st.strand_deck_line[strand] = f.deck.line_number();
                // Position 1 has no predecessor; its first row is set by begin_case, which
                // therefore has to run first.
                if (p > 1) res.residue_first_atom[p] = res.residue_last_atom[p - 1] + 1;
                // The running total is the case's own atom count, passed by reference, and after
                // the call it is the last row of this residue. If the first two residues have 30
                // and 33 rows, they take rows 1 to 30 and 31 to 63.
                ATMTOT(st, p, 0, fixed);
                res.residue_last_atom[p] = fixed;
                for (int row = res.residue_first_atom[p]; row <= res.residue_last_atom[p]; ++row)
                    m.atom_residue_number[row] = p;
            }
            // One column is needed for the mark, so a line holds at most 75 codes.
            if (!end_mark)
                deck_fatal("sequence line of strand " + std::to_string(strand) +
                               " has a base code in every column up to 76 and no end mark",
                           f);
        }
        // A strand without bases still gets a deck line, that of its end mark, for later messages.
        if (st.strand_deck_line[strand] == 0) st.strand_deck_line[strand] = f.deck.line_number();
    }
    res.residue_count = q;
}

// Checks the entries of one level-table line for levels up to the level count.
void check_level_table_line(const Tables& t, const SetupState& s, const RunFiles& f, int first_level,
                            int column) {
    // The last block can reach past the level count; its surplus entries are stored but not
    // checked.
    for (int level = first_level; level < first_level + level_table_block && level <= s.level_count; ++level) {
        const int r = t.strands.strand_sequence_position[level][column];
        // Zero is accepted and means that the column has no base at this level.
        if (r < 0 || r > t.residues.residue_count)
            deck_fatal("level table: strand column " + std::to_string(column) + " of level " +
                           std::to_string(level) + " names sequence position " + std::to_string(r) +
                           ", outside 0 to " + std::to_string(t.residues.residue_count),
                       f);
        // The record a third-strand base needs is read only on the path for a single data set.
        if (column == 3 && r > 0 && t.cases.data_set_count != 1)
            deck_fatal("level table: a third-strand base at level " + std::to_string(level) +
                           " in a series of data sets",
                       f);
    }
}

void read_level_table(Tables& t, SetupState& s, RunFiles& f) {
    StrandTable& st = t.strands;
    const int levels = s.level_count;
    if (t.run.pairing_option == 2) {
        s.strand_column_count = 2;
        // The pairing below assumes that strand 2 fills positions levels + 1 to 2 * levels, which
        // holds only if both strands have exactly one base per level.
        if (st.strand_count != 2 || st.strand_base_count[1] != levels || st.strand_base_count[2] != levels)
            deck_fatal("automatic pairing needs two strands of " + std::to_string(levels) +
                           " bases each (the level count)",
                       f);
        // The second strand is counted backwards: with 10 levels, level 1 pairs positions 1 and
        // 20, and level 10 pairs 10 and 11. No table is read, so the entries carry the line of the
        // size record.
        for (int i = 1; i <= levels; ++i) {
            st.strand_sequence_position[i][1] = i;
            st.strand_sequence_position[i][2] = 2 * levels + 1 - i;
            s.level_table_line[i][1] = s.level_table_line[i][2] = f.deck.line_number();
        }
        return;
    }
    s.strand_column_count = t.run.pairing_option == 1 ? 4 : 2;
    if (levels > level_table_level_limit)
        deck_fatal("level count " + std::to_string(levels) + " is above " +
                       std::to_string(level_table_level_limit) + ", the most a level table can hold",
                   f);
    // Rounds up, so 26 levels take 2 blocks. A level count of 0 still takes one block from the
    // deck.
    const int blocks = levels <= level_table_block ? 1 : (levels + level_table_block - 1) / level_table_block;
    const fixedcol::Layout line_layout("25I3");
    for (int k = 1; k <= blocks; ++k) {
        const int first = level_table_block * k - (level_table_block - 1);
        // Each block has one record per strand column, so the deck gives levels 1 to 25 for every
        // column before it goes on to level 26.
        for (int c = 1; c <= s.strand_column_count; ++c) {
            auto v = fixedcol::read(f.deck, line_layout, level_table_block, RunFiles::deck_what);
            for (int n = 0; n < level_table_block; ++n) {
                st.strand_sequence_position[first + n][c] = v[static_cast<std::size_t>(n)].as_int();
                s.level_table_line[first + n][c] = f.deck.line_number();
            }
            check_level_table_line(t, s, f, first, c);
        }
    }
}

}  // namespace

// Sets the starting values that the residue and atom counting builds on; without the reset, a new
// case would continue the row numbers of the one before.
void begin_case(Tables& t, SetupState&) {
    t.residues.residue_first_atom[1] = 1;
    t.cases.fixed_atom_count = 0;
    t.residues.residue_count = 0;
    t.atoms.atom_count = 0;
}

// The order follows the deck and the checks: the level table is tested against the residue count
// from the sequences and the level count from the size record.
void read_molecule_description(Tables& t, SetupState& s, RunFiles& f) {
    read_sequences(t, f);

    auto size = fixedcol::read(f.deck, fixedcol::Layout("3I4"), 3, RunFiles::deck_what);
    s.level_count = size[0].as_int();
    t.cases.data_set_count = size[1].as_int();
    t.cases.setup_label_count = size[2].as_int();
    if (s.level_count < 0) deck_fatal("level count " + std::to_string(s.level_count) + " is negative", f);
    if (t.cases.setup_label_count < 0)
        deck_fatal("set-up label count " + std::to_string(t.cases.setup_label_count) + " is negative", f);
    if (s.level_count > level_capacity)
        capacity_exceeded("levels", level_capacity, f.deck.name(), f.deck.line_number());
    if (t.cases.data_set_count > data_set_capacity)
        capacity_exceeded("data sets", data_set_capacity, f.deck.name(), f.deck.line_number());
    // Any data set count other than 1 is treated as a series, 0 included, and then the smaller of
    // the two level limits applies.
    if (t.cases.data_set_count != 1 && s.level_count > series_level_capacity)
        capacity_exceeded("levels of a series", series_level_capacity, f.deck.name(), f.deck.line_number());

    read_level_table(t, s, f);
    read_level_records(t, s, f);
}

}  // namespace nb::setup
