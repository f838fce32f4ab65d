/*
 * Turns the finished atom table into a model file and then makes the table ready for the next
 * structure. The extra atoms are put for a moment into the rows right behind the model, where the
 * set-up bases may be waiting, so those bases first move to a separate copy. The atom count is
 * raised for the writing and lowered again after it. Only when the file is closed do the bases
 * overwrite the front rows of the model. Output names therefore have to be given before the
 * writing, and the next assembly can start only after it.
 */
#include "labels/structure_output.h"

#include <algorithm>

#include "labels/stages.h"
#include "toolkit/error.h"
#include "toolkit/pdb_write.h"

namespace nb::labels {

// One element more than the capacity, because rows count from 1 and element 0 stays unused.
SetupBaseCopy::SetupBaseCopy()
    : x(atom_capacity + 1), y(atom_capacity + 1), z(atom_capacity + 1), name(atom_capacity + 1),
      residue(atom_capacity + 1) {}

void give_output_names(Tables& t) {
    // In other modes the names and numbers are left as they are.
    if (t.pdb_mode == 0) CNVAM6(t.atoms, t.strands);
}

void write_structure(Tables& t, LabelState& s, OutputText& model_file, bool setup_bases_behind) {
    AtomTable& m = t.atoms;
    const ExtraAtomList& e = t.extra;
    const int n = m.atom_count;
    const int fixed = setup_bases_behind ? t.cases.fixed_atom_count : 0;
    const bool labelled = t.cases.setup_label_count > 0 || t.backbone_input.label_count > 0;
    const int extra = labelled ? e.extra_atom_count : 0;
    // The bases and the extra atoms use the same rows behind the model, so the larger of the two
    // counts, not their sum: with 900 model rows, 200 bases rows and 50 extra atoms, 1100 rows are
    // needed.
    if (static_cast<long>(n) + std::max(fixed, extra) > atom_capacity)
        capacity_exceeded("AtomTable rows of a model with its extra atoms", atom_capacity, model_file.name());

    // The extra atoms take the rows of the copy of the set-up bases, which waits meanwhile.
    SetupBaseCopy& c = s.setup_bases;
    // With no extra atoms nothing overwrites the bases, and they are later taken straight from
    // behind the model.
    const bool moved = extra > 0 && fixed > 0;
    if (moved) {
        for (int i = 1; i <= fixed; ++i) {
            const auto from = static_cast<std::size_t>(n + i), to = static_cast<std::size_t>(i);
            c.x[to] = m.atom_x[from];
            c.y[to] = m.atom_y[from];
            c.z[to] = m.atom_z[from];
            c.name[to] = m.atom_name[from];
            c.residue[to] = m.atom_residue_name[from];
        }
    }
    for (int i = 1; i <= extra; ++i) {
        const auto from = static_cast<std::size_t>(i), to = static_cast<std::size_t>(n + i);
        m.atom_x[to] = e.extra_x[from];
        m.atom_y[to] = e.extra_y[from];
        m.atom_z[to] = e.extra_z[from];
        m.atom_name[to] = e.extra_atom_name[from];
        m.atom_residue_name[to] = e.extra_residue_name[from];
        m.atom_residue_number[to] = e.extra_residue_number[from];
    }
    // WRTPDB gets the table with the extra atoms counted in; the count goes back to the model's
    // own right after.
    m.atom_count = n + extra;
    WRTPDB(m, t.strands, t.pdb_mode, model_file);
    model_file.close();  // whole: a fatal error later in the run leaves it in place
    m.atom_count = n;

    if (!setup_bases_behind) return;
    // This destroys the front of the model, so it has to follow the writing.
    for (int i = 1; i <= fixed; ++i) {
        const auto to = static_cast<std::size_t>(i);
        if (moved) {
            m.atom_x[to] = c.x[to];
            m.atom_y[to] = c.y[to];
            m.atom_z[to] = c.z[to];
            m.atom_name[to] = c.name[to];
            m.atom_residue_name[to] = c.residue[to];
        } else {
            const auto from = static_cast<std::size_t>(n + i);
            m.atom_x[to] = m.atom_x[from];
            m.atom_y[to] = m.atom_y[from];
            m.atom_z[to] = m.atom_z[from];
            m.atom_name[to] = m.atom_name[from];
            m.atom_residue_name[to] = m.atom_residue_name[from];
        }
    }
    // The bases' residue numbers are their sequence positions again.
    int positions = 0;
    for (int s2 = 1; s2 <= t.strands.strand_count; ++s2) positions += t.strands.strand_base_count[static_cast<std::size_t>(s2)];
    for (int p = 1; p <= positions && p <= residue_capacity; ++p)
        for (int i = t.residues.residue_first_atom[static_cast<std::size_t>(p)];
             i <= t.residues.residue_last_atom[static_cast<std::size_t>(p)]; ++i)
            m.atom_residue_number[static_cast<std::size_t>(i)] = p;
}

void end_structure_loop(OutputText& model_file) {
    // write_structure closes the file itself, so this acts only on one still open.
    if (model_file.is_open()) model_file.close();
}

}  // namespace nb::labels
