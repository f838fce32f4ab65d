/*
 * Builds the model base by base, through the levels in rising order and through the strand columns
 * within each level. A base starts as a template in the ZMatrix, becomes Cartesian through COORD,
 * and is then turned about z, turned by its base parameters and moved by the level values.
 * SetupState carries work values, cumulative twist and rise, and the last pair column from one
 * call to the next, so the order of levels and columns affects the result.
 */
#include "setup/stacking.h"

#include <cmath>
#include <string>

#include "setup/frames.h"
#include "setup/levels.h"
#include "setup/triplex.h"
#include "toolkit/error.h"
#include "toolkit/geometry.h"
#include "toolkit/templates.h"

namespace nb::setup {

namespace {

// The z-turn of a purine or pyrimidine in strand column 1 or 2.
float z_turn_of(bool purine, int column) {
    // Negative for a purine in column 1 and a pyrimidine in column 2, positive for the other two
    // pairings.
    const bool negative = purine == (column == 1);
    return negative ? -base_z_turn : base_z_turn;
}

void place_own_axis(AtomTable& m, SetupState& s, int first, int last) {
    // A continuous axis that starts at a later level counts from zero again.
    s.cumulative_twist = 0.0f;
    s.cumulative_rise = 0.0f;
    ROTATZ(m, first, last, s.twist);
    TRANXY(m, first, last, s.column_shift_x, s.column_shift_y, s.twist);
    TRANXY(m, first, last, s.shift_a, s.shift_b, s.twist);
    // Taking the twist back lets rot_y and rot_x act on the base after its shifts but before its
    // final twist.
    ROTATZ(m, first, last, -s.twist);
    ROTATY(m, first, last, s.rot_y);
    ROTATX(m, first, last, s.rot_x);
    ROTATZ(m, first, last, s.twist);
    TRANSZ(m, first, last, s.column_shift_z);
    TRANSZ(m, first, last, s.rise);
}

// Only the level's first column with a base advances the cumulative values.
void place_continuous_axis(AtomTable& m, SetupState& s, int first, int last) {
    // Here the tilts come before the shifts, so unlike on an own axis the shifts are not tilted.
    ROTATY(m, first, last, s.rot_y);
    ROTATX(m, first, last, s.rot_x);
    s.cumulative_twist += s.twist;
    ROTATZ(m, first, last, s.cumulative_twist);
    TRANXY(m, first, last, s.column_shift_x, s.column_shift_y, s.cumulative_twist);
    TRANXY(m, first, last, s.shift_a, s.shift_b, s.cumulative_twist);
    // Zeroing the work value keeps the level's other columns from adding it again: from 72 with a
    // twist of 36, the first base goes to 108 and the second adds 0 and also lands at 108. The
    // rise below works the same way.
    s.twist = 0.0f;
    TRANSZ(m, first, last, s.column_shift_z);
    s.cumulative_rise += s.rise;
    TRANSZ(m, first, last, s.cumulative_rise);
    s.rise = 0.0f;
}

}  // namespace

// Turns rows first to last about y, then z, then x; the order matters because such turns do not
// commute. For a strand other than 1 or 2 no parameter is read, and all three turns use the angle
// left by the previous call, which is the base_rot_x of the last strand 1 or 2 base.
void ROTBAS(AtomTable& m, SetupState& s, int first, int last, int strand, int level) {
    if (last < first) return;
    const bool from_tables = strand == 1 || strand == 2;
    const auto angle = [&](int base_parameter) {
        if (from_tables)
            s.rotbas_angle = s.levels.at(level, param::of_strand(base_parameter, strand)) * base_turn_deg_to_rad;
        return s.rotbas_angle;
    };
    float a = angle(param::base_rot_y);
    float c = std::cos(a), sn = std::sin(a);
    for (int i = first; i <= last; ++i) {
        // Both old coordinates are copied first because each new one needs both. At 90 degrees, x
        // = 1 moves to z = 1.
        const float x = m.atom_x[i], z = m.atom_z[i];
        m.atom_x[i] = x * c - z * sn;
        m.atom_z[i] = x * sn + z * c;
    }
    a = angle(param::base_rot_z);
    c = std::cos(a);
    sn = std::sin(a);
    for (int i = first; i <= last; ++i) {
        const float x = m.atom_x[i], y = m.atom_y[i];
        m.atom_y[i] = y * c - x * sn;
        m.atom_x[i] = y * sn + x * c;
    }
    a = angle(param::base_rot_x);
    c = std::cos(a);
    sn = std::sin(a);
    for (int i = first; i <= last; ++i) {
        const float y = m.atom_y[i], z = m.atom_z[i];
        m.atom_z[i] = z * c - y * sn;
        m.atom_y[i] = z * sn + y * c;
    }
}

// Places the base of one level and column. Returns false for a column without a base, before
// anything in s is changed.
bool column_step(Tables& t, SetupState& s, RunFiles& f, int level, int column) {
    SETCOO(t, 1);
    const StrandTable& st = t.strands;
    const int r = st.strand_sequence_position[level][column];
    if (r == 0) return false;
    const BaseCode* base = find_base_code(st.sequence_codes[static_cast<std::size_t>(r)]);
    if (base == nullptr)
        fatal("no base code at sequence position " + std::to_string(r) + " (level " +
                  std::to_string(level) + ")",
              f.deck.name(), s.level_table_line[level][column]);
    const int ring = base->purine ? 0 : 1;

    // The strand whose base parameters and z-turn the base takes: its own for columns 1 and 2;
    // a third-strand base those of its partner, a fourth-strand base those of the pair column
    // from which its ring template keeps its first torsion, so that the base moves rigidly with
    // the base it was placed on.
    int source = column;
    float z_rotation = 0.0f;
    if (column == 1 || column == 2) {
        z_rotation = z_turn_of(base->purine, column);
    } else if (column == 3) {
        source = s.levels.triplex_partner[level];
        const int partner_position = st.strand_sequence_position[level][source];
        const BaseCode* partner = find_base_code(st.sequence_codes[static_cast<std::size_t>(partner_position)]);
        // The partner's kind and column decide the turn: a pyrimidine placed on a purine of column
        // 1 gets the negative turn. A partner without a base code counts as a pyrimidine.
        z_rotation = z_turn_of(partner != nullptr && partner->purine, source);
    } else {
        // This column may come from a lower level, since the entry stays until the same ring is
        // built again in column 1 or 2.
        source = s.last_pair_column[ring];
        if (source == 0)
            fatal(std::string("the ") + (base->purine ? "purine" : "pyrimidine") + " in strand column " +
                      std::to_string(column) + " at level " + std::to_string(level) + " follows no " +
                      (base->purine ? "purine" : "pyrimidine") + " in strand column 1 or 2 to be placed with",
                  f.deck.name(), s.level_table_line[level][column]);
        z_rotation = z_turn_of(base->purine, source);
    }
    const LevelParameters& p = s.levels;
    // source has to be 1 or 2 here: base_shift_x is 12 for strand 1 and 18, the last parameter,
    // for strand 2.
    s.column_shift_x = p.at(level, param::of_strand(param::base_shift_x, source));
    s.column_shift_y = p.at(level, param::of_strand(param::base_shift_y, source));
    s.column_shift_z = p.at(level, param::of_strand(param::base_shift_z, source));

    AtomTable& m = t.atoms;
    const int first = t.residues.residue_first_atom[r];
    const int last = t.residues.residue_last_atom[r];

    if (base->purine) PURBAS(t, column, first);
    else PYRBAS(t, column, first);
    if (column == 1 || column == 2) s.last_pair_column[ring] = column;
    if (base->code == 'a' || base->code == 'g') m.atom_name[first + 6] = Name4::from(" C7 ");
    base->completion(t, first);
    // Stored before TRPLET and read back from s afterwards, so a turn changed there would take
    // effect.
    s.z_rotation = z_rotation;
    m.atom_residue_name[first] = Name4::from(base->residue_name);

    if (column == 3) TRPLET(t, s, level);
    COORD(t.zmat, 4, m.atom_count);

    const float ct = std::cos(s.z_rotation), stn = std::sin(s.z_rotation);
    for (int row = first; row <= last; ++row) {
        // ZMatrix row 4 belongs to the base's first atom: with first = 21, model row 25 reads row
        // 8.
        const auto& xyz = t.zmat.zmat_xyz[static_cast<std::size_t>(row - first + 4)];
        m.atom_residue_name[row] = m.atom_residue_name[first];
        const float x = xyz[0], y = xyz[1];
        m.atom_x[row] = x * ct + y * stn;
        m.atom_y[row] = y * ct - x * stn;
        m.atom_z[row] = xyz[2];
    }

    // Passing source instead of column gives a third- or fourth-strand base the same turns as the
    // base it follows.
    ROTBAS(m, s, first, last, source, level);

    const int mode = s.levels.axis_mode[level];
    if (mode == 0) place_own_axis(m, s, first, last);
    else if (mode == 1) place_continuous_axis(m, s, first, last);

    const int option = t.run.axis_option;
    if (option == 1) {
        // After a continuous placement s.twist and s.rise are zero, so the cumulative values are
        // saved; restore_saved can then bring back the level's full position.
        SAVPAR(s, level, s.cumulative_twist, s.cumulative_rise, s.shift_a, s.shift_b, s.rot_x, s.rot_y);
    } else if (option == 0 || option == 2) {
        frame_step(t, s, f, level, column, first, last);
    }
    return true;
}

void build_levels(Tables& t, SetupState& s, RunFiles& f) {
    for (int level = 1; level <= s.level_count; ++level) {
        level_head(t, s, f, level);
        // Rising column order lets a base in column 3 or 4 follow pair columns already handled at
        // this level. The result is ignored because an empty column is simply passed over.
        for (int c = 1; c <= s.strand_column_count; ++c) column_step(t, s, f, level, c);
    }
}

}  // namespace nb::setup
