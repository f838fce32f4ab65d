// Spin labels of a structure: the label records of the deck (or the first case's slots), the
// modified atoms of each label's residue, the anchors, the placement of labels of mode 0 or less
// and the hand-over of the others to the conformer scan. A label's modified atoms are in force
// while it is treated and put back after it; all of them are applied at the end.
#include <string>

#include "labels/conformer_scan.h"
#include "labels/label_stages.h"
#include "toolkit/error.h"
#include "toolkit/fixedcol.h"
#include "toolkit/geometry.h"
#include "toolkit/label_library.h"

namespace nb::labels {

namespace {

// Serves both to read a deck record and to echo it to the listing, so the echo keeps the deck's
// columns. It yields ten values: v[0] name, v[1] residue, v[2] mode, v[3] scale, v[4] to v[6]
// steps, v[7] to v[9] start torsions.
const fixedcol::Layout spin_label_layout("A20,I4,I2,F5.2,3I3,3F7.1");

// The library name of a record: trailing blanks dropped; it must name a file of the working
// folder.
std::string residue_text(int residue) { return "residue " + std::to_string(residue); }

// The last row of the residue with that name, 0 when there is none.
int residue_row_named(const AtomTable& m, int residue, const Name4& name) {
    int found = 0;
    // The search runs on after a match, so a later row of the same name wins; 0 can mean none
    // because rows count from 1.
    for (int i = 1; i <= m.atom_count; ++i)
        if (m.atom_residue_number[i] == residue && m.atom_name[i] == name) found = i;
    return found;
}

// Callers index the atom table with the result unchecked, so a missing name goes to fatal here,
// together with the library's name and current line.
int required_row(const AtomTable& m, int residue, const Name4& name, std::string_view role,
                 const InputText& library) {
    const int row = residue_row_named(m, residue, name);
    if (row == 0)
        fatal(std::string(role) + " '" + name.printable() + "' not found in " + residue_text(residue),
              library.name(), library.line_number());
    return row;
}

void set_zmat_xyz(ZMatrix& z, int row, const AtomTable& m, int i) {
    z.zmat_xyz[static_cast<std::size_t>(row)] = {m.atom_x[i], m.atom_y[i], m.atom_z[i]};
}

// One modified-atom record: the target of the label's residue takes a new position, built on
// its references, and a new name.
void modify_atom(Tables& t, LabelState& s, InputText& library, int residue) {
    // One record is read per call, so treat_label calls this once per modified atom before it
    // reads the label's own atoms from the same file.
    const ModifiedAtomRecord rec = read_modified_atom(library);
    AtomTable& m = t.atoms;
    ZMatrix& z = t.zmat;
    const int r1 = required_row(m, residue, rec.modified_reference_name[1], "modified-atom reference", library);
    const int r2 = required_row(m, residue, rec.modified_reference_name[2], "modified-atom reference", library);
    const int r3 = required_row(m, residue, rec.modified_reference_name[3], "modified-atom reference", library);
    const int target = required_row(m, residue, rec.modified_target_name, "modified-atom target", library);

    // The references go in reversed: reference 3 in row 1, reference 2 in row 2, reference 1 in
    // row 3, the target in row 4. The record's bond, angle and torsion references are row numbers
    // in this frame, so another order would build the atom on other neighbours.
    set_zmat_xyz(z, 1, m, r3);
    set_zmat_xyz(z, 2, m, r2);
    set_zmat_xyz(z, 3, m, r1);
    set_zmat_xyz(z, 4, m, target);
    z.zmat_bond_ref[4] = rec.bond_ref;
    z.zmat_angle_ref[4] = rec.angle_ref;
    z.zmat_torsion_ref[4] = rec.torsion_ref;
    z.zmat_bond_length[4] = rec.bond_length;
    z.zmat_bond_angle[4] = rec.bond_angle;
    z.zmat_torsion[4] = rec.torsion;
    // A flag of 1 replaces the record's value by the one measured on the atoms as they stand now,
    // earlier changes by this label included. With flags 1, 0, 0 the present distance to reference
    // 1 is used, while angle and torsion come from the record.
    if (rec.modified_measure_flag[1] == 1)
        z.zmat_bond_length[4] = DISTIJ(m.atom_x[target], m.atom_x[r1], m.atom_y[target], m.atom_y[r1],
                                       m.atom_z[target], m.atom_z[r1]);
    if (rec.modified_measure_flag[2] == 1)
        z.zmat_bond_angle[4] = ANGLE(m.atom_x[target], m.atom_y[target], m.atom_z[target], m.atom_x[r1],
                                     m.atom_y[r1], m.atom_z[r1], m.atom_x[r2], m.atom_y[r2], m.atom_z[r2]);
    if (rec.modified_measure_flag[3] == 1)
        z.zmat_torsion[4] = CONFOR(m.atom_x[target], m.atom_y[target], m.atom_z[target], m.atom_x[r1],
                                   m.atom_y[r1], m.atom_z[r1], m.atom_x[r2], m.atom_y[r2], m.atom_z[r2],
                                   m.atom_x[r3], m.atom_y[r3], m.atom_z[r3]);
    // Builds row 4 alone; rows 1 to 3 are the given frame.
    COORD(z, 4, 4);

    ModifiedAtomSave& save = s.saves;
    // Tested before the atom is touched and before the count goes up, so entry numbers stay within
    // 1 to modified_atom_capacity.
    if (save.modified_atom_count >= modified_atom_capacity)
        capacity_exceeded("modified atoms per structure", modified_atom_capacity, library.name(),
                          library.line_number());
    const std::size_t e = static_cast<std::size_t>(++save.modified_atom_count);
    // The old position and name must be stored before they are overwritten below; put_back has no
    // other source for them.
    save.modified_row[e] = target;
    save.modified_x[e] = m.atom_x[target];
    save.modified_y[e] = m.atom_y[target];
    save.modified_z[e] = m.atom_z[target];
    save.modified_saved_name[e] = m.atom_name[target];
    const auto& p = z.zmat_xyz[4];
    m.atom_x[target] = p[0];
    m.atom_y[target] = p[1];
    m.atom_z[target] = p[2];
    // Further records of this label and its anchors look the atom up under this new name.
    m.atom_name[target] = rec.modified_new_name;
}

// The entries of one label go back to the atoms as they were, from its last entry to its first,
// so an atom the label changed twice gets its original back; the entries keep the changes.
void put_back(AtomTable& m, ModifiedAtomSave& save, int first_entry) {
    // Example: x goes from 1.0 to 2.0 (entry 1 keeps 1.0), then to 3.0 (entry 2 keeps 2.0). Going
    // backwards, entry 2 gives the atom 2.0 and takes 3.0, then entry 1 gives it 1.0 and takes
    // 2.0. The atom has its original back, and the entries can replay 2.0 and 3.0 in order.
    for (int e = save.modified_atom_count; e >= first_entry; --e) {
        const std::size_t k = static_cast<std::size_t>(e);
        const int i = save.modified_row[k];
        std::swap(m.atom_x[i], save.modified_x[k]);
        std::swap(m.atom_y[i], save.modified_y[k]);
        std::swap(m.atom_z[i], save.modified_z[k]);
        std::swap(m.atom_name[i], save.modified_saved_name[k]);
    }
}

void place_label(Tables& t, LabelState& s, const LabelLibraryRecord& lib, const InputText& library) {
    const int n = lib.label_atom_count;
    // By now treat_label has set the anchors in rows 4 to 6, so the label's rows can be built on
    // them.
    COORD(t.zmat, label_first_row, n + label_first_row - 1);
    ExtraAtomList& e = t.extra;
    // Tested for the whole label at once, so a label is not appended in part.
    if (e.extra_atom_count + n > atom_capacity)
        capacity_exceeded("ExtraAtomList rows", atom_capacity, library.name(), library.line_number());
    // Spin labels are numbered on from the set-up labels: with 2 set-up labels the first spin
    // label gets residue number 3, shared by all its atoms.
    const int residue = t.cases.setup_label_count + s.label_counter;
    for (int k = 1; k <= n; ++k) {
        const auto& p = t.zmat.zmat_xyz[static_cast<std::size_t>(k + label_first_row - 1)];
        const std::size_t j = static_cast<std::size_t>(++e.extra_atom_count);
        e.extra_x[j] = p[0];
        e.extra_y[j] = p[1];
        e.extra_z[j] = p[2];
        e.extra_atom_name[j] = lib.label_atom_name[static_cast<std::size_t>(k)];
        e.extra_residue_name[j] = lib.label_residue_name;
        e.extra_residue_number[j] = residue;
    }
}

void treat_label(Tables& t, LabelState& s, RunFiles& f, int j, LabelLibraryRecord& lib) {
    SpinLabelRecord& rec = s.record;
    const std::size_t slot = static_cast<std::size_t>(j);
    // The line number stays 0 when the label comes from a slot, since no deck line is read then.
    Where record{f.deck.name(), 0};
    if (t.cases.case_index <= 1) {
        const auto v = fixedcol::read(f.deck, spin_label_layout, 10, RunFiles::deck_what);
        record = f.deck.where();
        rec.label_library_name = FixedText<20>::from(v[0].as_text());
        rec.label_residue = v[1].as_int();
        rec.label_mode = v[2].as_int();
        rec.label_vdw_scale = v[3].as_real();
        // For k = 1 this takes v[4] and v[7], for k = 3 it takes v[6] and v[9].
        for (int k = 1; k <= 3; ++k) {
            rec.label_steps[static_cast<std::size_t>(k)] = v[3 + k].as_int();
            rec.label_start_torsion[static_cast<std::size_t>(k)] = v[6 + k].as_real();
        }
        // Later cases do not read the deck for their labels; they find name, residue and mode
        // under the same slot.
        s.stored_label_name[slot] = rec.label_library_name;
        s.stored_label_residue[slot] = rec.label_residue;
        s.stored_label_mode[slot] = rec.label_mode;
    } else {
        rec.label_library_name = s.stored_label_name[slot];
        rec.label_residue = s.stored_label_residue[slot];
        rec.label_mode = s.stored_label_mode[slot];
    }
    f.listing.write_line(fixedcol::format(
        spin_label_layout, {rec.label_library_name.printable(), rec.label_residue, rec.label_mode,
                            rec.label_vdw_scale, rec.label_steps[1], rec.label_steps[2], rec.label_steps[3],
                            rec.label_start_torsion[1], rec.label_start_torsion[2], rec.label_start_torsion[3]}));

    InputText library = open_label_library(f.folder, rec.label_library_name.view(), record);
    read_label_header(library, lib);
    // Marks where this label's entries begin, so that put_back leaves those of earlier labels
    // alone: with 2 entries already saved, this one starts at 3. A label without modified atoms
    // leaves it past the count, and put_back does nothing.
    const int first_entry = s.saves.modified_atom_count + 1;
    for (int k = 1; k <= lib.label_modified_count; ++k) modify_atom(t, s, library, rec.label_residue);
    read_spin_label_atoms(library, lib, t.zmat);

    // The anchors as the label's own modified atoms left the residue.
    AtomTable& m = t.atoms;
    std::array<int, 4> anchor{};
    for (int k = 1; k <= 3; ++k)
        anchor[static_cast<std::size_t>(k)] =
            required_row(m, rec.label_residue, lib.label_anchor_name[static_cast<std::size_t>(k)], "anchor atom", library);
    // Reversed like the references in modify_atom: anchor 1 goes last, into row 6. This must
    // follow the modified atoms, which use row 4 as working space.
    set_zmat_xyz(t.zmat, 4, m, anchor[3]);
    set_zmat_xyz(t.zmat, 5, m, anchor[2]);
    set_zmat_xyz(t.zmat, 6, m, anchor[1]);

    if (rec.label_mode <= 0) place_label(t, s, lib, library);
    else scan_label(t, s, f, lib, anchor[1], library.name(), record);

    library.close();
    // Comes after the placement or scan, which need the modified residue, and before the next
    // label, which must start from the unmodified atoms.
    put_back(m, s.saves, first_entry);
}

}  // namespace

void attach_spin_labels(Tables& t, LabelState& s, RunFiles& f) {
    // Reset even when there are no labels, because the closing loop runs over this count and would
    // otherwise replay the entries of the structure before.
    s.saves.modified_atom_count = 0;
    s.scanned_label_count = 0;
    const int label_count = t.backbone_input.label_count;
    if (label_count > 0) {
        // The label number indexes the stored slots, so it is bounded before the first record is
        // read.
        if (label_count > spin_label_capacity)
            capacity_exceeded("spin-label records per structure", spin_label_capacity, f.deck.name());
        f.listing.write_line("");
        if (t.run.input_structure_mode > 0)
            f.listing.write_line(fixedcol::text_field(t.cases.pdb_file_name.printable(), 35));
        s.label_counter = 0;
        for (int j = 1; j <= label_count; ++j) {
            s.label_counter = j == 1 ? 1 : s.label_counter + 1;
            treat_label(t, s, f, j, s.library);
        }
    }
    AtomTable& m = t.atoms;
    const ModifiedAtomSave& save = s.saves;
    // After put_back the entries hold the changed values, so copying them puts the changes in
    // force again. Going forwards lets the last change to a row win: if labels 1 and 2 both move
    // an atom, label 2's position stays.
    for (int e = 1; e <= save.modified_atom_count; ++e) {
        const std::size_t k = static_cast<std::size_t>(e);
        const int i = save.modified_row[k];
        m.atom_x[i] = save.modified_x[k];
        m.atom_y[i] = save.modified_y[k];
        m.atom_z[i] = save.modified_z[k];
        m.atom_name[i] = save.modified_saved_name[k];
    }
}

}  // namespace nb::labels
