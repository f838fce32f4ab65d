// The strand and base loops of the search walk, the per-base reset and the result of the sugar
// step (its console line, the widening or the end of the run, the sugar solution file).
#include "search/walk.h"

#include <algorithm>
#include <array>
#include <string>

#include "search/gap_filling.h"
#include "search/library.h"
#include "search/presets.h"
#include "search/solution_files.h"
#include "search/solution_reading.h"
#include "search/stages.h"
#include "search/tolerances.h"
#include "toolkit/error.h"
#include "toolkit/fixedcol.h"
#include "toolkit/geometry.h"
#include "toolkit/templates.h"

namespace nb::search {

namespace {

using fixedcol::Layout;

// Decks the walk cannot search are refused before anything is written.
void check_design(Walk& k) {
    const StrandTable& st = k.t.strands;
    const std::string& deck = k.f.deck.name();
    // The strand count is tested before the loop, so strand_base_count is only read for strand
    // numbers within the searched capacity.
    if (st.strand_count > searched_strand_capacity)
        fatal("a backbone search handles at most " + std::to_string(searched_strand_capacity) + " strands, not " +
                  std::to_string(st.strand_count),
              deck);
    int total = 0;
    for (int s = 1; s <= st.strand_count; ++s) {
        const int n = st.strand_base_count[static_cast<std::size_t>(s)];
        // Whatever its backbone form, such a strand could never be assembled: it is refused
        // before its data set is searched, at the deck line that gives it.
        if (n < 2)
            fatal("strand " + std::to_string(s) + " has fewer than two bases: no backbone can be assembled", deck,
                  st.strand_deck_line[static_cast<std::size_t>(s)]);
        total += n;
    }
    // A total equal to the capacity still passes. The extra step after the last base can then
    // carry the number capacity + 1, which reset_base allows for.
    if (total > search_base_capacity) capacity_exceeded("SolutionTable bases", search_base_capacity, deck);
    if (k.t.residues.residue_count < total)
        fatal("the strands hold " + std::to_string(total) + " bases but the model only " +
                  std::to_string(k.t.residues.residue_count) + " residues",
              deck);
    // The walk appends one C1' row per base behind the model atoms, so that room must exist before
    // the first base is placed.
    if (k.t.atoms.atom_count + total > atom_capacity) capacity_exceeded("AtomTable rows", atom_capacity, deck);
}

}  // namespace

void size_walk_scratch(WalkState& w) {
    // A filled renumbered table marks the scratch as already sized. Later calls return here and
    // leave the old contents in place, so whatever must start clean is cleared elsewhere, as
    // run_walk does with frame_known.
    if (!w.renumbered.empty()) return;
    w.found_sugars.reserve(sugar_entry_capacity + 1);
    // Cells count from 1 to grid points x v2 values; the two extra entries leave room for index 0
    // and for one index past the last cell.
    w.cell_fill.assign(static_cast<std::size_t>(sugar_grid_capacity) * v2_grid_capacity + 2, 0);
    w.renumbered.assign(candidate_capacity + 1, 0);
    w.owner.assign(solution_capacity + 1, 0);
    w.slot.assign(solution_capacity + 1, 0);
    w.locked.assign(solution_capacity + 1, 0);
    w.best_score.assign(solution_capacity + 1, 0.0f);
    w.frame_known.assign(search_base_capacity + 1, 0);
    w.frame_rows.assign(search_base_capacity + 1, {});
    w.reach_rows.assign(sugar_grid_capacity + 1, {});
    w.reach_squared.assign(sugar_grid_capacity + 1, 0.0f);
    w.reach_along.assign(sugar_grid_capacity + 1, 0.0f);
    w.reach_on_m.assign(sugar_grid_capacity + 1, 0.0f);
    w.reach_on_n.assign(sugar_grid_capacity + 1, 0.0f);
    w.block_torsion_cos.assign(WalkState::reach_block, 0.0f);
    w.block_torsion_sin.assign(WalkState::reach_block, 0.0f);
    w.reach_mask.assign(static_cast<std::size_t>(sugar_grid_capacity + 1) * WalkState::reach_block + 8, 0);
    w.reach_pairs.assign(static_cast<std::size_t>(sugar_grid_capacity + 1) * WalkState::reach_block, 0);
}

namespace {

void reset_base(Walk& k, int b) {
    SearchState& s = k.s;
    // At the extra step b is one past the strand's last base and can lie beyond these tables.
    if (b <= search_base_capacity) {
        s.solutions.solution_previous(b, 1) = 0;
        s.bases.base_fixed[static_cast<std::size_t>(b)] = 0;
        s.bases.base_from_file[static_cast<std::size_t>(b)] = 0;
    }
    // Widening done for one base does not carry over to the next: each step begins again at stage
    // 1 with the starting clash distance.
    s.chirality_window_factor = 1;
    s.sugar_widening_stage = 1;
    s.backbone_widening_stage = 1;
    s.clash_distance = clash_distance_start;
    // The switch is set at the strand's first base only; this reset leaves it alone at later
    // steps, so a change made during the strand is kept.
    if (b == k.w.strand_first_base) k.w.sugar_widening_allowed = 1;
    SETERR(s.tolerances);
}

// The sugar search of base b-1 and its result; false when the run ends for want of sugars.
bool sugar_step(Walk& k, int b, SugarFileKind& kind) {
    SearchState& s = k.s;
    WalkState& w = k.w;
    const int first = w.strand_first_base, last = w.strand_last_base;
    static const Layout console_line("' sugar solutions:',I12,I12");
    static const Layout give_up("'Base',I4,':  Insufficient sugar solutions'");
    // The search repeats with wider tolerances until it finds enough sugars, widening is not
    // allowed, or ADJESG reports that no further widening is possible.
    while (true) {
        // For a strand of bases 1 to 5, b = 2 takes the first branch, 3 to 5 the second and 6 the
        // third. As each strand has at least two bases, first + 1 is never the extra step.
        if (b == first + 1) first_base_sugars(k, b);
        else if (b <= last) middle_base_sugars(k, b);
        else last_base_sugars(k, b);
        const int count = s.sugars.sugar_count;
        k.console(fixedcol::format(console_line, {b - 1, count}));
        // Up to the last base the deck's minimum counts, while at the extra step a single sugar is
        // enough. With a minimum of 10, nine sugars are too few at b <= last.
        const bool too_few = b <= last ? count < k.t.backbone_input.min_sugar_solutions : count == 0;
        // When widening is not allowed, even too small a result is accepted and the walk goes on
        // with it.
        if (w.sugar_widening_allowed != 1 || !too_few) break;
        int ok = 0;
        ADJESG(s.tolerances, ok, s.sugar_widening_stage, s.clash_distance, k.t.backbone_input.clash_floor_mode);
        if (ok != 1) {
            k.listing(fixedcol::format(give_up, {b - 1}));
            return false;
        }
    }
    // The kind is set only on success and follows the same three cases as the search above.
    kind = b == first + 1 ? SugarFileKind::FirstBase : b <= last ? SugarFileKind::MiddleBase : SugarFileKind::LastBase;
    return true;
}

}  // namespace

bool walk_step(Walk& k, int b) {
    SearchState& s = k.s;
    WalkState& w = k.w;
    Tables& t = k.t;
    const int first = w.strand_first_base, last = w.strand_last_base;
    w.search_base = b;
    reset_base(k, b);
    // The extra step has no base b and places no C1', so the clash index is built here instead;
    // the literal reference tests without it.
    if (b <= last) place_c1(k, b);
    else if (!w.literal_reference) build_clash_atom_index(w.clash_atoms, t);
    // The first step of a strand only prepares its base: sugars are searched for base b-1, which
    // does not exist yet.
    if (b == first) return true;

    SugarFileKind kind = SugarFileKind::HeaderOnly;
    const int f = b - 1;
    if (k.form(f) == 1 || k.form(f) == 4) {
        // A false result ends this pass but not the walk, hence the return of true.
        if (!standard_form_step(k, b)) return true;
        static const Layout console_line("' sugar solutions:',I12,I12");
        k.console(fixedcol::format(console_line, {f, s.sugars.sugar_count}));
        kind = f == last ? SugarFileKind::LastBase : SugarFileKind::HeaderOnly;
    } else if (!sugar_step(k, b, kind)) {
        return false;
    }
    write_sugar_solution_file(s.sugars, s.solutions, s.grid, s.tolerances, s.clash_distance, k.f.folder, kind, f,
                              t.cases.data_set_index, t.cases.data_set_count);

    // Base b-2 is committed only now, once the sugars of b-1 are known. When b-2 is fixed or lies
    // before the strand, the branch below checks whether b-1 itself is fixed.
    if (b >= first + 2 && !k.fixed(b - 2)) {
        if (commit_base(k, b)) {
            // A standard-form link continues no open tract.
            close_open_tracts(k);
            return true;
        }
    } else if (k.fixed(f)) {
        close_open_tracts(k);
        return true;
    }

    k.listing(sugar_solutions_line(f, s.sugars.sugar_count, s.tolerances, s.clash_distance));
    // A base of form 2 or 3 takes its solutions from the file the deck names: no link search,
    // no tract steps (the reading continues or opens the tracts its records repeat, and closes
    // the open tracts it does not continue).
    if (read_base_solutions(s, k.f, ReadingPosition{b, w.strand, first, last}, w.sugar_widening_allowed))
        return true;

    // The extra step skips the link search, because the last base has no following C1' to reach. A
    // failed search returns false, which ends the run early.
    if (b <= last && !link_search(k, b)) return false;
    if (b >= first + 2) {
        repeat_ownership(k, b);
        continue_tracts(k, b);
        if (b <= last) {
            open_tracts(k, b);
        } else {
            BLANG7(t.zmat);
            SETERR(s.tolerances);
            reduce_last_base(k, b);
        }
    }
    return true;
}

bool Walk::frame_whole(int k) {
    if (k < 1 || k > search_base_capacity) return false;
    const std::size_t kk = static_cast<std::size_t>(k);
    // The name search runs once per base and data set; the value 2 remembers a failure, so that an
    // incomplete base is not searched again here.
    if (w.frame_known[kk] == 0) {
        // Whether every frame atom is found: then the rows do not depend on the previous call.
        std::array<int, 4> rows{};
        bool purine = false;
        const bool whole = find_frame_atoms(t, k, rows, purine) && rows[1] != 0 && rows[2] != 0 && rows[3] != 0;
        w.frame_known[kk] = whole ? 1 : 2;
        w.frame_rows[kk] = rows;
    }
    return w.frame_known[kk] == 1;
}

void Walk::frame_into(ZMatrix& z, PresetState& presets, int k) {
    if (w.literal_reference || !frame_whole(k)) {
        GTBSAT(z, t, presets, k);
        return;
    }
    const std::array<int, 4>& rows = w.frame_rows[static_cast<std::size_t>(k)];
    for (std::size_t r = 1; r <= 3; ++r) {
        // The row numbers also go into the preset state, as GTBSAT would leave them, because the
        // frame of a base with a missing atom depends on the call before.
        presets.frame_rows[r] = rows[r];
        const std::size_t a = static_cast<std::size_t>(rows[r]);
        // Only row numbers are cached; the coordinates are read from the model at every call.
        z.zmat_xyz[r] = {t.atoms.atom_x[a], t.atoms.atom_y[a], t.atoms.atom_z[a]};
    }
}

void Walk::clash_bases(const ZMatrix& z, int first, int last, int skip_a, int skip_b, int light_a, int light_b,
                       int& flag) const {
    if (w.literal_reference) CLBASE(z, t, first, last, skip_a, skip_b, light_a, light_b, flag, s.clash_distance);
    else CLBASE(z, w.clash_atoms, t, first, last, skip_a, skip_b, light_a, light_b, flag, s.clash_distance);
}

void Walk::clash_molecule(const ZMatrix& z, int first, int last, int& flag) const {
    if (w.literal_reference) CLMOLS(z, t.extra, first, last, flag, s.clash_distance);
    else CLMOLS(z, w.clash_atoms, t.extra, first, last, flag, s.clash_distance);
}

void Walk::frame_and_c1(int k) {
    frame(k);
    MKC1A4(t.zmat, t.atoms, c1_row(k));
}

StageEnd run_walk(Tables& t, SearchState& s, RunFiles& f) {
    WalkState& w = s.walk;
    Walk k{t, s, f, w};
    check_design(k);
    size_walk_scratch(w);
    // The cached rows point into the atom table of one data set, so they must be forgotten before
    // the next, although the scratch itself is kept.
    std::fill(w.frame_known.begin(), w.frame_known.end(), 0);
    drop_entry_angles(w);

    // Taken before any C1' is appended, since c1_row counts from it: with 200 model atoms, the C1'
    // of base 3 is row 203.
    t.cases.fixed_atom_count = t.atoms.atom_count;
    BBDATA(t.zmat);
    t.zmat.zmat_torsion[4] = 180.0f;
    RepeatTractTable& rt = s.tracts;
    rt.tracts_before_strand = 0;
    rt.repeat_tract_count[1] = 0;

    static const Layout strand_line("'Strand',I2");
    int last = 0;
    for (int strand = 1; strand <= t.strands.strand_count; ++strand) {
        w.strand = strand;
        k.listing("");
        k.listing(fixedcol::format(strand_line, {strand}));
        // Tract numbers run on across strands, so a strand's count starts at the numbers that
        // earlier strands have used.
        rt.repeat_tract_count[static_cast<std::size_t>(strand)] = rt.tracts_before_strand;
        // Bases are numbered through all strands: strands of 5 and 4 bases cover 1 to 5 and 6 to
        // 9.
        w.strand_first_base = last + 1;
        w.strand_last_base = w.strand_first_base + t.strands.strand_base_count[static_cast<std::size_t>(strand)] - 1;
        last = w.strand_last_base;
        // The loop runs one step past the last base, which gives that base its sugars. For a first
        // strand of 5 bases this step is b = 6, a number the next strand's first base resets
        // again.
        for (int b = w.strand_first_base; b <= w.strand_last_base + 1; ++b)
            if (!walk_step(k, b)) return StageEnd::EarlyEnd;

        const int count = rt.repeat_tract_count[static_cast<std::size_t>(strand)];
        if (count > 0) list_tracts(k);

        // The gap filling and joining of the strand's counting tracts; it closes every tract of
        // the strand and moves the tract numbering on.
        fill_tract_gaps(t, s, f, GapStrand{strand, w.strand_first_base, w.strand_last_base, w.lowest_start_tract});
    }
    // The ranking waits until every strand has been walked and its gaps filled; an early end skips
    // it.
    rank_paths(t, s, f);
    return StageEnd::Continue;
}

}  // namespace nb::search
