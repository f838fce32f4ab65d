/*
 * Opens the deck and listing of a run, loads the run-control values into the tables and later
 * writes the set-up model. start_run has to come first, because it leaves f.deck open just behind
 * the run-control record for the readers that follow. write_setup_model takes only the folder from
 * f; it extends t.atoms from t.extra and hands the result to WRTPDB.
 */
#include "setup/run_control.h"

#include "toolkit/error.h"
#include "toolkit/fixedcol.h"
#include "toolkit/pdb_write.h"

namespace nb::setup {

void start_run(Tables& t, RunFiles& f) {
    f.deck = InputText(f.folder, deck_file_name);
    f.listing = OutputText::create(f.folder, listing_file_name);

    // Header lines: each is copied as 80 columns; "*" in column 76 announces another one.
    while (true) {
        const std::string& line = f.deck.require(RunFiles::deck_what);
        const std::string header = fixedcol::text_at(line, 1, 80);
        f.listing.write_line(header);
        // Index 75 is column 76. The test follows the write, so the last header line is listed
        // too.
        if (header[75] != '*') break;
    }

    const fixedcol::Layout run_control("6I2");
    auto v = fixedcol::read(f.deck, run_control, 6, RunFiles::deck_what);
    t.strands.strand_count = v[0].as_int();
    t.run.input_structure_mode = v[1].as_int();
    t.run.axis_option = v[2].as_int();
    t.run.backbone_mode = v[3].as_int();
    t.run.pairing_option = v[4].as_int();
    t.run.parameter_format = v[5].as_int();
    // The echo comes before the checks, so a rejected record is still written to the listing.
    f.listing.write_line(fixedcol::format(run_control, std::span<const fixedcol::Value>(v)));

    if (t.run.input_structure_mode < 0)
        fatal("input structure mode " + std::to_string(t.run.input_structure_mode) + " is negative",
              f.deck.name(), f.deck.line_number());
    // The strand count of the line serves a molecule built from sequences; an input structure
    // brings its own.
    if (t.run.input_structure_mode == 0) {
        if (t.strands.strand_count > strand_capacity)
            capacity_exceeded("StrandTable strands", strand_capacity, f.deck.name(), f.deck.line_number());
        if (t.strands.strand_count < 0)
            fatal("strand count " + std::to_string(t.strands.strand_count) + " is negative", f.deck.name(),
                  f.deck.line_number());
    }

    // Negative modes ended the run above, so this separates mode 0 from the positive ones.
    t.cases.case_index = t.run.input_structure_mode > 0 ? 1 : 0;
}

void write_setup_model(Tables& t, RunFiles& f) {
    AtomTable& m = t.atoms;
    const ExtraAtomList& e = t.extra;
    if (t.cases.setup_label_count > 0) {
        if (m.atom_count + e.extra_atom_count > atom_capacity)
            capacity_exceeded("AtomTable rows", atom_capacity);
        for (int j = 1; j <= e.extra_atom_count; ++j) {
            // Rows count from 1: with 40 atoms and 3 extra ones, rows 41 to 43 are filled. The
            // raised count stays, so a second call without a reset would append the atoms again.
            const int i = ++m.atom_count;
            m.atom_x[i] = e.extra_x[j];
            m.atom_y[i] = e.extra_y[j];
            m.atom_z[i] = e.extra_z[j];
            m.atom_name[i] = e.extra_atom_name[j];
            m.atom_residue_name[i] = e.extra_residue_name[j];
            m.atom_residue_number[i] = e.extra_residue_number[j];
        }
    }
    const std::string name = t.cases.data_set_count > 1
                                 ? "data" + three_digit_code(t.cases.data_set_index) + ".pdb"
                                 : std::string("data.pdb");
    t.cases.model_file_name = FixedText<14>::from(name);
    // A model the run cannot finish (a write that fails) does not stay behind.
    OutputText out = OutputText::create(f.folder, name, Unfinished::Remove);
    WRTPDB(m, t.strands, t.pdb_mode, out);
    out.close();
}

}  // namespace nb::setup
