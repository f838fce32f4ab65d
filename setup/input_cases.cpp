// A case of a run on input structures: the structure list (first case), the sequence and
// strands of the case's file, the residue ranges and the base atoms.
#include <cstdlib>

#include "setup/stages.h"
#include "toolkit/error.h"
#include "toolkit/file_names.h"
#include "toolkit/fixedcol.h"
#include "toolkit/pdb_read.h"
#include "toolkit/templates.h"

namespace nb::setup {

namespace {

// The structure list record: the first file name and the case count; then, for a positive
// count, the names of the further structures; a negative count generates them.
// Every name, read or generated, is checked where the deck gives it: the structure file of a
// later case is opened only when that case runs.
void read_structure_list(Tables& t, SetupState& st, RunFiles& f) {
    CaseControl& c = t.cases;
    auto check = [&f](const FixedText<35>& name, const Where& where) {
        checked_input_name(f.folder, structure_file_name(name, where), structure_file_what, where);
    };
    const auto v = fixedcol::read(f.deck, fixedcol::Layout("A35,I4"), 2, RunFiles::deck_what);
    const Where list = f.deck.where();
    c.pdb_file_name = FixedText<35>::from(v[0].as_text());
    c.case_name[1] = c.pdb_file_name;
    check(c.pdb_file_name, list);
    st.case_name_line[1] = list;
    const int count = v[1].as_int();
    const int cases = std::abs(count);
    if (count > case_name_capacity)
        capacity_exceeded("input structures named in the deck", case_name_capacity, list.file, list.line);
    if (count > 0) {
        for (int k = 2; k <= count; ++k) {
            const auto name = fixedcol::read(f.deck, fixedcol::Layout("A35"), 1, RunFiles::deck_what);
            c.case_name[static_cast<std::size_t>(k)] = FixedText<35>::from(name[0].as_text());
            check(c.case_name[static_cast<std::size_t>(k)], f.deck.where());
            st.case_name_line[static_cast<std::size_t>(k)] = f.deck.where();
        }
    } else {
        for (int k = 2; k <= cases; ++k) {
            c.case_name[static_cast<std::size_t>(k)] = FixedText<35>::from("data" + three_digit_code(k) + ".pdb");
            check(c.case_name[static_cast<std::size_t>(k)], list);
            st.case_name_line[static_cast<std::size_t>(k)] = list;
        }
    }
    c.case_count = cases;
}

}  // namespace

void read_input_structure_case(Tables& t, SetupState& st, RunFiles& f) {
    CaseControl& c = t.cases;
    StrandTable& s = t.strands;
    ResidueTable& r = t.residues;
    if (c.case_index == 1) read_structure_list(t, st, f);
    else c.pdb_file_name = c.case_name[static_cast<std::size_t>(c.case_index)];

    const Where named_at = st.case_name_line[static_cast<std::size_t>(c.case_index)];
    GTSQPD(s, f.folder, c.pdb_file_name, t.run.input_structure_mode, named_at);
    // Every strand of the case comes from its structure file.
    for (int strand = 1; strand <= s.strand_count && strand <= strand_capacity; ++strand)
        s.strand_deck_line[static_cast<std::size_t>(strand)] = named_at.line;
    const int mode = t.run.input_structure_mode;

    // Residue ranges from the sequence; the strands' codes go to the listing in the first case.
    int q = 0;
    for (int strand = 1; strand <= s.strand_count; ++strand) {
        const int bases = s.strand_base_count[static_cast<std::size_t>(strand)];
        if (c.case_index == 1) {
            std::vector<fixedcol::Value> codes;
            for (int b = 1; b <= bases; ++b)
                codes.emplace_back(std::string(1, s.sequence_codes[static_cast<std::size_t>(q + b)]));
            f.listing.write_line(fixedcol::format(fixedcol::Layout("75A1"), codes));
        }
        for (int b = 1; b <= bases; ++b) {
            ++q;
            const auto p = static_cast<std::size_t>(q);
            ATMTOT(s, q, mode, c.fixed_atom_count);
            if (q > 1) r.residue_first_atom[p] = r.residue_last_atom[p - 1] + 1;
            r.residue_last_atom[p] = c.fixed_atom_count;
        }
    }
    r.residue_count = q;

    const fixedcol::Layout name_line("A35");
    f.listing.write_line(fixedcol::format(name_line, {c.pdb_file_name.printable()}));
    for (int k = 2; k <= c.case_count; ++k)
        f.listing.write_line(fixedcol::format(name_line, {c.case_name[static_cast<std::size_t>(k)].printable()}));

    GETPDB(t, f.folder, mode, c.fixed_atom_count, c.pdb_file_name, named_at);

    // Every base row carries its sequence position, the hydrogens inserted in mode 1 included;
    // rows of residues that belong to no strand carry none.
    int row = 1;
    for (int p = 1; p <= r.residue_count; ++p)
        for (; row <= r.residue_last_atom[static_cast<std::size_t>(p)]; ++row)
            t.atoms.atom_residue_number[static_cast<std::size_t>(row)] = p;
    for (; row <= c.fixed_atom_count; ++row) t.atoms.atom_residue_number[static_cast<std::size_t>(row)] = 0;

    c.data_set_count = 1;
}

}  // namespace nb::setup
