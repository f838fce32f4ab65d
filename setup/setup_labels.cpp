// Set-up labels: rigid groups from label libraries placed once per data set, on the frame of a
// level moved by six placement values of their own, or on three named atoms of a residue. Their
// atoms become the first rows of the extra atoms.
#include <array>
#include <cmath>
#include <string>

#include "setup/frames.h"
#include "setup/stages.h"
#include "toolkit/error.h"
#include "toolkit/fixedcol.h"
#include "toolkit/geometry.h"
#include "toolkit/label_library.h"

namespace nb::setup {

namespace {

constexpr float label_z_turn = 0.1511455f;  // radians, as the bases of strand column 1
constexpr int anchor_on_atoms = 2;

const fixedcol::Layout label_record_layout("A20,I4,I2");
const fixedcol::Layout six_values_layout("6F7.2");

// What one label works with; nothing of it outlives the label step.
struct SetupLabelWork {
    std::string label_library_name;  // the 20 columns as they stand
    int setup_label_level = 0;       // a level, or in anchor mode 2 a residue number
    int setup_anchor_mode = 0;
    int label_counter = 0;
    int label_residue = 0;
    std::array<int, 4> anchor_atom{};
    LabelLibraryRecord library;
};

bool is_purine(char code) {
    for (char c : {'a', 'g', 'p', 'I', 'A', 'G'})
        if (code == c) return true;
    return false;
}

bool is_pyrimidine(char code) {
    for (char c : {'S', 'o', 'O', 'Z', 'B', 'M', 'H', 'U', 'T', 'C'})
        if (code == c) return true;
    return false;
}

std::string level_text(int level) { return "set-up label level " + std::to_string(level); }

// A label on a level frame needs the frame and saved values of a built level, and in anchor
// mode 0 the base of strand column 1 for its z-turn.
void check_label_level(const Tables& t, const SetupState& s, const SetupLabelWork& w, const Where& where) {
    const int level = w.setup_label_level;
    if (t.run.axis_option < 0 || t.run.axis_option > 2)
        fatal("a set-up label on a level frame needs axis option 0, 1 or 2", where.file, where.line);
    if (level < 1 || level > s.level_count)
        fatal(level_text(level) + " outside levels 1 to " + std::to_string(s.level_count), where.file, where.line);
    bool any_base = false;
    for (int c = 1; c <= strand_column_capacity; ++c)
        any_base = any_base || t.strands.strand_sequence_position[level][c] != 0;
    if (!any_base) fatal(level_text(level) + " holds no base", where.file, where.line);
    if (w.setup_anchor_mode == 0) {
        const int position = t.strands.strand_sequence_position[level][1];
        if (position == 0)
            fatal(level_text(level) + " has no base in strand column 1 for the z-turn", where.file, where.line);
        const char code = t.strands.sequence_codes[static_cast<std::size_t>(position)];
        if (!is_purine(code) && !is_pyrimidine(code))
            fatal(level_text(level) + ": no z-turn for base code '" + std::string(1, code) + "'", where.file,
                  where.line);
    }
}

// Model rows 4 to 6 moved as a base of `level` with the current work values.
void move_as_base(Tables& t, const SetupState& s, int level) {
    AtomTable& m = t.atoms;
    const int mode = s.levels.axis_mode[level];
    if (mode == 1) {
        ROTATY(m, 4, 6, s.rot_y);
        ROTATX(m, 4, 6, s.rot_x);
        ROTATZ(m, 4, 6, s.twist);
        TRANXY(m, 4, 6, s.shift_a, s.shift_b, s.twist);
        TRANSZ(m, 4, 6, s.rise);
    } else if (mode == 0) {
        ROTATZ(m, 4, 6, s.twist);
        TRANXY(m, 4, 6, s.shift_a, s.shift_b, s.twist);
        ROTATZ(m, 4, 6, -s.twist);
        ROTATY(m, 4, 6, s.rot_y);
        ROTATX(m, 4, 6, s.rot_x);
        ROTATZ(m, 4, 6, s.twist);
        TRANSZ(m, 4, 6, s.rise);
    }
}

// The label frame of level L into ZMatrix rows 4 to 6: the level's frame moved by the
// placement values read from the deck; rows 1 to 3 keep the level's frame.
void build_label_frame(Tables& t, SetupState& s, RunFiles& f, int level) {
    const auto v = fixedcol::read(f.deck, six_values_layout, 6, RunFiles::deck_what);
    const float placement_rise = v[0].as_real(), placement_twist = v[1].as_real();
    const float placement_shift_a = v[2].as_real(), placement_shift_b = v[3].as_real();
    const float placement_rot_x = v[4].as_real(), placement_rot_y = v[5].as_real();
    f.listing.write_line(fixedcol::format(six_values_layout, {placement_rise, placement_twist, placement_shift_a,
                                                              placement_shift_b, placement_rot_x, placement_rot_y}));

    put_zmat_frame(t.zmat, 1, s.frames.level_frame[level]);
    const LevelParameters& p = s.levels;
    restore_saved(s, level);
    f.listing.write_line(fixedcol::format(six_values_layout,
                                          {p.saved_rise[level], p.saved_twist[level], p.saved_shift_a[level],
                                           p.saved_shift_b[level], p.saved_rot_x[level], p.saved_rot_y[level]}));
    f.listing.write_line(
        fixedcol::format(six_values_layout, {s.rise, s.twist, s.shift_a, s.shift_b, s.rot_x, s.rot_y}));

    SETCOO(t, 2);
    SETCOO(t, 3);
    move_as_base(t, s, level);
    AtomTable& m = t.atoms;
    if (t.run.axis_option == 1) {
        for (int i = 4; i <= 6; ++i) t.zmat.zmat_xyz[static_cast<std::size_t>(i)] = {m.atom_x[i], m.atom_y[i], m.atom_z[i]};
    } else {
        frame_point_internals(t);
        COORD(t.zmat, 4, 6);
    }

    SETCOO(t, 2);
    SETCOO(t, 3);
    ROTATY(m, 4, 6, placement_rot_y);
    ROTATX(m, 4, 6, placement_rot_x);
    ROTATZ(m, 4, 6, placement_twist);
    TRANXY(m, 4, 6, placement_shift_a, placement_shift_b, placement_twist);
    TRANSZ(m, 4, 6, placement_rise);
    frame_point_internals(t);
    put_zmat_frame(t.zmat, 1, zmat_frame(t.zmat, 4));
    COORD(t.zmat, 4, 6);
}

// Anchor mode 2: the three named atoms of the residue, from the model as the set-up left it.
// The anchor names come from the library's header, its first line; a missing anchor is reported
// at the deck record of the label, naming that library line.
void find_anchors(Tables& t, SetupLabelWork& w, const InputText& library, const Where& record) {
    const AtomTable& m = t.atoms;
    const LabelLibraryRecord& lib = w.library;
    w.label_residue = w.setup_label_level;
    w.anchor_atom = {0, 0, 0, 0};
    for (int i = 1; i <= m.atom_count; ++i) {
        if (m.atom_residue_number[i] != w.label_residue) continue;
        if (m.atom_name[i] == lib.label_anchor_name[3]) w.anchor_atom[3] = i;
        if (m.atom_name[i] == lib.label_anchor_name[2]) w.anchor_atom[2] = i;
        if (m.atom_name[i] == lib.label_anchor_name[1]) w.anchor_atom[1] = i;
    }
    for (int k = 1; k <= 3; ++k)
        if (w.anchor_atom[k] == 0)
            fatal("anchor atom '" + lib.label_anchor_name[k].printable() + "' not found in residue " +
                      std::to_string(w.label_residue) + " (" + source_text(library.name(), 1) + ")",
                  record.file, record.line);
    for (int k = 1; k <= 3; ++k) {
        const int a = w.anchor_atom[4 - k];
        t.zmat.zmat_xyz[static_cast<std::size_t>(3 + k)] = {m.atom_x[a], m.atom_y[a], m.atom_z[a]};
    }
}

void place_one_label(Tables& t, SetupState& s, RunFiles& f, SetupLabelWork& w) {
    const auto v = fixedcol::read(f.deck, label_record_layout, 3, RunFiles::deck_what);
    const Where record = f.deck.where();
    w.label_library_name = v[0].as_text();
    w.setup_label_level = v[1].as_int();
    w.setup_anchor_mode = v[2].as_int();
    f.listing.write_line(
        fixedcol::format(label_record_layout, {w.label_library_name, w.setup_label_level, w.setup_anchor_mode}));

    const int mode = w.setup_anchor_mode;
    if (mode < 0 || mode > anchor_on_atoms)
        fatal("set-up anchor mode " + std::to_string(mode) + " outside 0 to 2", record.file, record.line);
    if (mode < anchor_on_atoms) {
        check_label_level(t, s, w, record);
        build_label_frame(t, s, f, w.setup_label_level);
    } else if (w.setup_label_level < 1 || w.setup_label_level > t.residues.residue_count) {
        fatal("set-up label residue " + std::to_string(w.setup_label_level) + " outside residues 1 to " +
                  std::to_string(t.residues.residue_count),
              record.file, record.line);
    }

    InputText library = open_label_library(f.folder, w.label_library_name, record);
    LabelLibraryRecord& lib = w.library;
    read_label_header(library, lib);
    skip_modified_atoms(library, lib);
    read_label_atoms(library, lib, t.zmat);
    const int n = lib.label_atom_count;

    if (mode == anchor_on_atoms) {
        // Rows 1 to 3 hold no frame here: the label may refer to its anchors and its own atoms only.
        for (int k = 1; k <= n; ++k) {
            const std::size_t row = static_cast<std::size_t>(k + label_first_row - 1);
            for (int ref : {t.zmat.zmat_bond_ref[row], t.zmat.zmat_angle_ref[row], t.zmat.zmat_torsion_ref[row]})
                if (ref < 4)
                    fatal("a label on named atoms refers to a frame row (reference below 1)", library.name(),
                          1 + lib.label_modified_count + k);
        }
        // Model rows 1 to 7 back as the set-up left them: an earlier label of this data set may
        // have used rows 4 to 6 as scratch.
        CHLD7C(t, 2);
        find_anchors(t, w, library, record);
    }

    COORD(t.zmat, label_first_row, n + label_first_row - 1);

    if (mode == 0) {
        const int position = t.strands.strand_sequence_position[w.setup_label_level][1];
        const char code = t.strands.sequence_codes[static_cast<std::size_t>(position)];
        s.z_rotation = is_purine(code) ? -label_z_turn : label_z_turn;
    } else if (mode == 1) {
        s.z_rotation = 0.0f;
    }

    ExtraAtomList& e = t.extra;
    if (e.extra_atom_count + n > atom_capacity)
        capacity_exceeded("ExtraAtomList rows", atom_capacity, library.name(), library.line_number());
    const float ct = std::cos(s.z_rotation), st = std::sin(s.z_rotation);
    for (int k = 1; k <= n; ++k) {
        const auto& xyz = t.zmat.zmat_xyz[static_cast<std::size_t>(k + label_first_row - 1)];
        const int j = ++e.extra_atom_count;
        float x = xyz[0], y = xyz[1];
        if (mode < anchor_on_atoms) {
            // The fixed z-turn of the bases, about the model's z axis, on the final coordinates.
            const float x0 = x;
            x = x0 * ct + y * st;
            y = y * ct - x0 * st;
        }
        e.extra_x[j] = x;
        e.extra_y[j] = y;
        e.extra_z[j] = xyz[2];
        e.extra_atom_name[j] = lib.label_atom_name[static_cast<std::size_t>(k)];
        e.extra_residue_name[j] = lib.label_residue_name;
        e.extra_residue_number[j] = w.label_counter;
    }
    library.close();
}

}  // namespace

void place_setup_labels(Tables& t, SetupState& s, RunFiles& f) {
    t.atoms.atom_count = t.cases.fixed_atom_count;
    t.extra.extra_atom_count = 0;
    CHLD7C(t, 1);
    SetupLabelWork w;
    for (w.label_counter = 1; w.label_counter <= t.cases.setup_label_count; ++w.label_counter)
        place_one_label(t, s, f, w);
    CHLD7C(t, 2);
}

}  // namespace nb::setup
