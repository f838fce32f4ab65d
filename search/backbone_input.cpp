/*
 * Parses the backbone input block of the deck with fixed-column layouts, validates it and passes
 * the values the search needs to the search state. The values first land in t.backbone_input,
 * which the echo and the form reader use later, so the block has to be read before either of them
 * runs. Grid steps and start tolerances reach SearchState after every check has passed, and not at
 * all in build mode 1. The form reader then walks the strands in order and gives each base a form
 * digit under one numbering that runs through all strands.
 */
#include "search/backbone_input.h"

#include <string>
#include <vector>

#include "toolkit/error.h"
#include "toolkit/file_names.h"
#include "toolkit/fixedcol.h"
#include "search/library.h"

namespace nb::search {

namespace {

// The two lines of the backbone input block and the backbone form lines.
const fixedcol::Layout line1_layout("A3,5I4");
// Twelve values: two steps, four tolerances and, after one skipped column, six two-column
// switches. The read and the echo both depend on this order.
const fixedcol::Layout line2_layout("2I3,F5.2,F5.1,F5.2,F5.1,1X,6I2");
const fixedcol::Layout form_layout("80I1");

// The step has to split the full circle evenly: 30 gives 12 grid points, while 50 leaves a rest of
// 10 and is refused. Testing step <= 0 first also keeps a zero out of the modulo.
void check_grid_step(int step, const char* torsion, const InputText& deck) {
    if (step <= 0 || 360 % step != 0)
        fatal("grid step " + std::to_string(step) + " of " + torsion + " is not a positive divisor of 360", deck.name(),
              deck.line_number());
}

// Written as a negated comparison so that a NaN is refused along with zero and negative values.
void check_tolerance(float value, const char* what, const InputText& deck) {
    if (!(value > 0.0f))
        fatal(std::string("start tolerance of the ") + what + " is not above 0", deck.name(), deck.line_number());
}

}  // namespace

void read_backbone_input(Tables& t, SearchState& s, RunFiles& f) {
    BackboneInput& bi = t.backbone_input;
    InputText& deck = f.deck;

    auto v1 = fixedcol::read(deck, line1_layout, 6, RunFiles::deck_what);
    bi.library_code = FixedText<3>::from(v1[0].as_text());
    bi.max_structures = v1[1].as_int();
    bi.min_sugar_solutions = v1[2].as_int();
    bi.min_backbone_solutions = v1[3].as_int();
    bi.max_candidates = v1[4].as_int();
    bi.min_repeat_tract_length = v1[5].as_int();
    // The next read moves the deck on, so the number of this line is kept for the messages about
    // its values and for library_named_at.
    const int line1 = deck.line_number();
    s.library_named_at = {deck.name(), line1};

    auto v2 = fixedcol::read(deck, line2_layout, 12, RunFiles::deck_what);
    bi.chi_step = v2[0].as_int();
    bi.v1_step = v2[1].as_int();
    bi.sugar_bond_tolerance_start = v2[2].as_real();
    bi.sugar_angle_tolerance_start = v2[3].as_real();
    bi.backbone_bond_tolerance_start = v2[4].as_real();
    bi.backbone_angle_tolerance_start = v2[5].as_real();
    bi.clash_floor_mode = v2[6].as_int();
    bi.backbone_form_input = v2[7].as_int();
    bi.molecule_clash = v2[8].as_int();
    bi.skip_junction_13_check = v2[9].as_int();
    bi.label_count = v2[10].as_int();
    bi.build_mode = v2[11].as_int();
    bi.read = true;
    t.pdb_mode = bi.build_mode;

    // Build mode and structure count are checked ahead of the early return because they apply in
    // both modes.
    if (bi.build_mode != 0 && bi.build_mode != 1)
        fatal("build mode " + std::to_string(bi.build_mode) + " is neither 0 nor 1", deck.name(), deck.line_number());
    if (bi.max_structures < 0 || bi.max_structures > 999)
        fatal("structure count " + std::to_string(bi.max_structures) + " is outside 0 to 999", deck.name(), line1);
    if (bi.build_mode == 1) return;  // the completion of an input structure uses no search value

    // The library name stands on the first line of the block, so a bad one is reported with that
    // line although the second has been read by now.
    checked_input_name(f.folder, library_file_name(bi.library_code, deck.name(), line1), conformer_library_what,
                    {deck.name(), line1});
    if (bi.max_candidates < 1)
        fatal("candidate cap " + std::to_string(bi.max_candidates) + " is below 1", deck.name(), line1);
    check_grid_step(bi.chi_step, "chi", deck);
    check_grid_step(bi.v1_step, "v1", deck);
    // Both steps are known to be positive divisors here, so the divisions are exact. Steps of 30
    // and 10 make 12 * 36 = 432 points.
    if ((360 / bi.chi_step) * (360 / bi.v1_step) > sugar_grid_capacity)
        capacity_exceeded("TorsionGrid sugar grid points", sugar_grid_capacity, deck.name(), deck.line_number());
    check_tolerance(bi.sugar_bond_tolerance_start, "sugar bond", deck);
    check_tolerance(bi.sugar_angle_tolerance_start, "sugar angle", deck);
    check_tolerance(bi.backbone_bond_tolerance_start, "backbone bond", deck);
    check_tolerance(bi.backbone_angle_tolerance_start, "backbone angle", deck);
    if (bi.clash_floor_mode != 0 && bi.clash_floor_mode != 1)
        fatal("clash floor mode " + std::to_string(bi.clash_floor_mode) + " is neither 0 nor 1", deck.name(),
              deck.line_number());

    // Slots 5 and 6 of torsion_step belong to chi and v1.
    s.grid.torsion_step[5] = bi.chi_step;
    s.grid.torsion_step[6] = bi.v1_step;
    s.tolerances.sugar_bond_tolerance_start = bi.sugar_bond_tolerance_start;
    s.tolerances.sugar_angle_tolerance_start = bi.sugar_angle_tolerance_start;
    s.tolerances.backbone_bond_tolerance_start = bi.backbone_bond_tolerance_start;
    s.tolerances.backbone_angle_tolerance_start = bi.backbone_angle_tolerance_start;
}

// Formats the parsed values with the layouts that read them, so the listing shows how the deck was
// understood.
void echo_backbone_input(const Tables& t, RunFiles& f) {
    const BackboneInput& bi = t.backbone_input;
    f.listing.write_line("");
    f.listing.write_line("Backbone Input:");
    f.listing.write_line(fixedcol::format(line1_layout, {bi.library_code.printable(), bi.max_structures,
                                                           bi.min_sugar_solutions, bi.min_backbone_solutions,
                                                           bi.max_candidates, bi.min_repeat_tract_length}));
    f.listing.write_line(fixedcol::format(
        line2_layout, {bi.chi_step, bi.v1_step, bi.sugar_bond_tolerance_start, bi.sugar_angle_tolerance_start,
                         bi.backbone_bond_tolerance_start, bi.backbone_angle_tolerance_start, bi.clash_floor_mode,
                         bi.backbone_form_input, bi.molecule_clash, bi.skip_junction_13_check, bi.label_count,
                         bi.build_mode}));
}

void read_backbone_forms(Tables& t, SearchState& s, RunFiles& f) {
    const BackboneInput& bi = t.backbone_input;
    auto& form = s.bases.base_backbone_form;
    int last = 0;
    for (int strand = 1; strand <= t.strands.strand_count; ++strand) {
        const int count = t.strands.strand_base_count[static_cast<std::size_t>(strand)];
        // Bases are numbered from 1 across strands: strands of 10 and 12 bases take 1 to 10 and 11
        // to 22. An empty strand gets last = first - 1, so its loops do not run.
        const int first = last + 1;
        last = first + count - 1;
        // Has to come before the loops below, which write to form up to index last.
        if (last > search_base_capacity)
            capacity_exceeded("bases of one search", search_base_capacity, f.deck.name(), f.deck.line_number());
        if (bi.backbone_form_input == 1 && count > 0) {
            auto digits = fixedcol::read(f.deck, form_layout, count, RunFiles::deck_what);
            // After the read the deck stands at the last line of digits, and a line holds 80. For
            // 100 bases, (100 - 1) / 80 = 1 steps back to the first line, and a bad digit at k =
            // 85 is reported one line after it.
            const int first_line = f.deck.line_number() - (count - 1) / 80;
            for (int k = 0; k < count; ++k) {
                const int d = digits[static_cast<std::size_t>(k)].as_int();
                if (d < 0 || d > 4)
                    fatal("backbone form " + std::to_string(d) + " is none of 0 to 4", f.deck.name(), first_line + k / 80);
                form[static_cast<std::size_t>(first + k)] = d;
            }
        } else if (bi.backbone_form_input == 2) {
            for (int b = first; b <= last; ++b) form[static_cast<std::size_t>(b)] = 1;
        }
        // Built from the stored forms, not from the deck, so it also shows forms that were set to
        // 1 or left as they stood.
        std::vector<fixedcol::Value> shown;
        shown.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
        for (int b = first; b <= last; ++b) shown.emplace_back(form[static_cast<std::size_t>(b)]);
        f.listing.write_line("backbone summary");
        f.listing.write_line(fixedcol::format(form_layout, shown));
    }
    f.listing.write_line("");
}

}  // namespace nb::search
