/*
 * Places the bases of each level on the helix-axis frame that the levels below have left, and
 * works out the frame for the next level. The frame points are moved by the level's parameters in
 * model rows 4 to 6, then they and the base are written as bonds, angles and torsions against the
 * reference points and rebuilt on the chosen frame. At a level's last column with a base, its
 * frame and values are stored, any axis change is applied and the frames in SetupState are handed
 * on. Levels must therefore come in ascending order, and the columns of a level as well.
 */
#include "setup/frames.h"

#include <string>

#include "toolkit/error.h"
#include "toolkit/fixedcol.h"
#include "toolkit/geometry.h"

namespace nb::setup {

namespace {

// Model rows 4 to 6 hold the frame points while a frame is worked out.
constexpr int frame_first_row = 4;
constexpr int frame_last_row = 6;
// The rows CHLD7C saves; a base holding any of them must stand at level 1.
constexpr int saved_rows = 7;

Vec3 model_point(const AtomTable& m, int i) { return {m.atom_x[i], m.atom_y[i], m.atom_z[i]}; }

// DISTIJ takes its coordinates axis by axis, whereas ANGLE and CONFOR below take them point by
// point.
float distance(const Vec3& a, const Vec3& b) { return DISTIJ(a[0], b[0], a[1], b[1], a[2], b[2]); }

float angle(const Vec3& a, const Vec3& b, const Vec3& c) {
    return ANGLE(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]);
}

float torsion(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
    return CONFOR(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], d[0], d[1], d[2]);
}

void set_row(ZMatrix& z, int row, int bond_ref, int angle_ref, int torsion_ref, float bond, float bond_angle,
             float torsion_value) {
    // The bond runs to bond_ref, the angle stands at bond_ref and the torsion turns about the line
    // from bond_ref to angle_ref. Only the internal values change here; the coordinates of the row
    // follow when COORD is run.
    const std::size_t r = static_cast<std::size_t>(row);
    z.zmat_bond_ref[r] = bond_ref;
    z.zmat_angle_ref[r] = angle_ref;
    z.zmat_torsion_ref[r] = torsion_ref;
    z.zmat_bond_length[r] = bond;
    z.zmat_bond_angle[r] = bond_angle;
    z.zmat_torsion[r] = torsion_value;
}

Frame model_frame(const AtomTable& m) {
    Frame fr{};
    // Frame points 1 to 3 come from model rows 4 to 6, so this must run while those rows hold the
    // frame and not the saved atoms.
    for (int k = 1; k <= 3; ++k) fr[k] = model_point(m, k + 3);
    return fr;
}

Frame reference_frame(const Tables& t) {
    Frame fr{};
    for (int k = 1; k <= 3; ++k) fr[k] = t.reference_points[k];
    return fr;
}

bool has_base(const Tables& t, int level, int column) {
    // Sequence position 0 marks an empty column.
    return t.strands.strand_sequence_position[level][column] != 0;
}

// The level's last strand column with a base is the one after which columns up to 4 are empty.
bool last_column_with_base(const Tables& t, int level, int column) {
    // With bases in columns 1 and 3, column 1 is not the last and column 3 is. The given column
    // itself is not tested.
    for (int c = column + 1; c <= strand_column_capacity; ++c)
        if (has_base(t, level, c)) return false;
    return true;
}

// Level-end steps 2 and 3: a continuous-axis level stores its cumulative twist and rise.
void store_level_parameters(SetupState& s, int level) {
    // The replaced twist and rise stay in the state, so an axis change on the level itself adds to
    // the cumulative values: a cumulative twist of 108.0 and a delta of 5.0 give 113.0.
    if (s.levels.axis_mode[level] == 1) {
        s.twist = s.cumulative_twist;
        s.rise = s.cumulative_rise;
    }
    SAVPAR(s, level, s.twist, s.rise, s.shift_a, s.shift_b, s.rot_x, s.rot_y);
}

void write_axis_change_lines(Tables& t, SetupState& s, RunFiles& f, int level, int reference) {
    const LevelParameters& p = s.levels;
    const auto& origin = t.zmat.zmat_xyz[4];
    const auto& normal = t.zmat.zmat_xyz[7];
    // A negative reference skips both heading lines and writes the delta line alone.
    if (reference == 0) {
        f.listing.write_line(fixedcol::format(fixedcol::Layout("' axis change',32X,'new axis',1X,3F7.1"),
                                              {origin[0], origin[1], origin[2]}));
    } else if (reference > 0) {
        f.listing.write_line(
            fixedcol::format(fixedcol::Layout("' axis change based on unit',I4,15X,'new axis',1X,3F7.1"),
                             {reference, origin[0], origin[1], origin[2]}));
    }
    f.listing.write_line(fixedcol::format(
        fixedcol::Layout("6F7.2,4X,'vector',1X,3F7.1"),
        {p.axis_delta_rise[level], p.axis_delta_twist[level], p.axis_delta_shift_a[level],
         p.axis_delta_shift_b[level], p.axis_delta_rot_x[level], p.axis_delta_rot_y[level], normal[0],
         normal[1], normal[2]}));
}

// The axis change at `level`: the new frame is the one that the reference level (the level
// itself when the reference is 0 or less) would have left with its six values larger by the
// deltas; ZMatrix rows 4 to 6 receive it and row 7 the point one Angstrom along its normal.
void axis_change(Tables& t, SetupState& s, RunFiles& f, int level) {
    LevelParameters& p = s.levels;
    FrameState& fr = s.frames;
    const int reference = p.axis_reference_level[level];
    if (reference > 0) {
        // The range is tested first, so a reference beyond the capacity never indexes the frame
        // table.
        if (reference > level_capacity || fr.level_frame_data_set[reference] != t.cases.data_set_index)
            fatal("axis change at level " + std::to_string(level) + " refers to level " +
                      std::to_string(reference) + ", not built in this data set",
                  f.deck.name(), p.axis_reference_line[level]);
        // Frame and saved values must come from the same level, since the deltas extend the
        // reference's own step. Without a reference, rows 1 to 3 still hold the frame this level
        // was built on.
        put_zmat_frame(t.zmat, 1, fr.level_frame[reference]);
        restore_saved(s, reference);
    }
    SETCOO(t, 3);
    s.rise = s.rise + p.axis_delta_rise[level];
    s.twist = s.twist + p.axis_delta_twist[level];
    s.shift_a = s.shift_a + p.axis_delta_shift_a[level];
    s.shift_b = s.shift_b + p.axis_delta_shift_b[level];
    s.rot_x = s.rot_x + p.axis_delta_rot_x[level];
    s.rot_y = s.rot_y + p.axis_delta_rot_y[level];
    AtomTable& m = t.atoms;
    // The order matches the own-axis move in frame_step: y, x, twist, shifts, rise. The full sums
    // are applied whatever the axis mode.
    ROTATY(m, frame_first_row, frame_last_row, s.rot_y);
    ROTATX(m, frame_first_row, frame_last_row, s.rot_x);
    ROTATZ(m, frame_first_row, frame_last_row, s.twist);
    TRANXY(m, frame_first_row, frame_last_row, s.shift_a, s.shift_b, s.twist);
    TRANSZ(m, frame_first_row, frame_last_row, s.rise);
    // The moved points are measured against the reference points, then COORD rebuilds them on
    // whichever frame rows 1 to 3 hold.
    frame_point_internals(t);
    COORD(t.zmat, frame_first_row, frame_last_row);
    // A right angle at row 4 towards row 5 and a torsion of 90 degrees from row 6 make row 7 stand
    // perpendicular to the plane of the three frame points.
    set_row(t.zmat, 7, 4, 5, 6, 1.0f, 90.0f, 90.0f);
    COORD(t.zmat, 7, 7);
    write_axis_change_lines(t, s, f, level, reference);
}

// The level end of a level of 2 and up, at its last column with a base.
void end_level(Tables& t, SetupState& s, RunFiles& f, int level) {
    LevelParameters& p = s.levels;
    FrameState& fr = s.frames;
    // The frame is kept before axis_change can overwrite rows 1 to 3 with that of a reference
    // level.
    fr.level_frame[level] = zmat_frame(t.zmat, 1);
    fr.level_frame_data_set[level] = t.cases.data_set_index;
    // Saved ahead of the axis change, so the stored values of this level do not contain the
    // deltas.
    store_level_parameters(s, level);
    const bool change = p.axis_change_flag[level] == 1;
    if (change) axis_change(t, s, f, level);
    // Rows 4 to 6 hold either the level's own moved frame or the one the axis change has just put
    // there.
    fr.current_frame = zmat_frame(t.zmat, frame_first_row);
    // Within a continuous run without a change the previous frame stays where the run began,
    // because the cumulative values count from there.
    if (change || p.axis_mode[level] == 0) fr.previous_frame = fr.current_frame;
    if (change) {
        // The new frame already contains the turn and rise so far; keeping the sums would apply
        // them twice.
        s.cumulative_twist = 0.0f;
        s.cumulative_rise = 0.0f;
    }
}

// Level 1 builds on the reference points and re-expresses nothing.
void first_level_step(Tables& t, SetupState& s, int column) {
    FrameState& fr = s.frames;
    const int mode = s.levels.axis_mode[1];
    // An own-axis level hands on its moved frame points. A continuous one hands on the unmoved
    // reference points, from which its cumulative twist and rise are counted.
    if (mode == 0) fr.current_frame = model_frame(t.atoms);
    else if (mode == 1) fr.current_frame = reference_frame(t);
    if (mode == 0 || mode == 1) fr.previous_frame = fr.current_frame;
    fr.level_frame[1] = reference_frame(t);
    fr.level_frame_data_set[1] = t.cases.data_set_index;
    if (last_column_with_base(t, 1, column)) store_level_parameters(s, 1);
}

}  // namespace

void frame_point_internals(Tables& t) {
    const AtomTable& m = t.atoms;
    const auto& P = t.reference_points;
    const Vec3 m4 = model_point(m, 4), m5 = model_point(m, 5), m6 = model_point(m, 6);
    set_row(t.zmat, 4, 3, 2, 1, distance(m4, P[3]), angle(m4, P[3], P[2]), torsion(m4, P[3], P[2], P[1]));
    // Rows 5 and 6 get fixed unit bonds, and row 6 a fixed right angle, so the model supplies only
    // the directions of these points.
    set_row(t.zmat, 5, 4, 3, 2, 1.0f, angle(m5, m4, P[3]), torsion(m5, m4, P[3], P[2]));
    set_row(t.zmat, 6, 5, 4, 3, 1.0f, 90.0f, torsion(m6, m5, m4, P[3]));
}

Frame zmat_frame(const ZMatrix& z, int first) {
    Frame fr{};
    for (int k = 1; k <= 3; ++k) fr[k] = z.zmat_xyz[static_cast<std::size_t>(first + k - 1)];
    return fr;
}

void put_zmat_frame(ZMatrix& z, int first, const Frame& frame) {
    for (int k = 1; k <= 3; ++k) z.zmat_xyz[static_cast<std::size_t>(first + k - 1)] = frame[k];
}

void frame_step(Tables& t, SetupState& s, RunFiles& f, int level, int column, int first, int last) {
    LevelParameters& p = s.levels;
    const int mode = p.axis_mode[level];
    if (mode != 0 && mode != 1)
        fatal("axis mode " + std::to_string(mode) + " at level " + std::to_string(level) +
                  " is neither 0 (own axis) nor 1 (continuous axis)",
              f.deck.name(), p.axis_mode_line[level]);
    // A residue starting in row 7 is refused and one starting in row 8 passes, as the frame points
    // need the low rows. Level 1 is exempt because its atoms are not rebuilt.
    if (level >= 2 && first <= saved_rows)
        fatal("the first residue must stand at level 1 when axis frames are tracked (residue at level " +
                  std::to_string(level) + ")",
              f.deck.name(), s.level_table_line[level][column]);

    // Saves the first model rows before the frame points take their place; the matching call with
    // 2 at the end puts them back.
    CHLD7C(t, 1);
    SETCOO(t, 2);
    SETCOO(t, 3);
    // The frame points turn about y and x first, unlike the bases; no base shift enters them.
    AtomTable& m = t.atoms;
    ROTATY(m, frame_first_row, frame_last_row, s.rot_y);
    ROTATX(m, frame_first_row, frame_last_row, s.rot_x);
    // An own-axis level moves by its own twist and rise from the frame below. A continuous level
    // moves by the cumulative ones from the start of its run, so two steps of 36.0 appear as one
    // turn of 72.0.
    if (mode == 0) {
        ROTATZ(m, frame_first_row, frame_last_row, s.twist);
        TRANXY(m, frame_first_row, frame_last_row, s.shift_a, s.shift_b, s.twist);
        TRANSZ(m, frame_first_row, frame_last_row, s.rise);
    } else {
        ROTATZ(m, frame_first_row, frame_last_row, s.cumulative_twist);
        TRANXY(m, frame_first_row, frame_last_row, s.shift_a, s.shift_b, s.cumulative_twist);
        TRANSZ(m, frame_first_row, frame_last_row, s.cumulative_rise);
    }

    if (level == 1) {
        first_level_step(t, s, column);
    } else {
        // The base and the frame points in internal coordinates on the reference points...
        frame_point_internals(t);
        const auto& P = t.reference_points;
        // Every atom is measured from the moved frame point in row 4, so the base follows rigidly
        // when the frame is rebuilt elsewhere.
        const Vec3 m4 = model_point(m, 4);
        for (int j = first; j <= last; ++j) {
            const Vec3 mj = model_point(m, j);
            set_row(t.zmat, j, 4, 3, 2, distance(mj, m4), angle(mj, m4, P[3]), torsion(mj, m4, P[3], P[2]));
        }
        // ...rebuilt on the frame this level stands on.
        const bool continuous_run =
            p.axis_change_flag[level - 1] == 0 && p.axis_mode[level] == 1 && p.axis_mode[level - 1] == 1;
        // This choice must match the twist and rise used above. The two frames differ only after a
        // continuous level without an axis change, where the previous one is still the start of
        // the run.
        put_zmat_frame(t.zmat, 1, continuous_run ? s.frames.previous_frame : s.frames.current_frame);
        // The frame points are rebuilt first, because the atoms of the base refer to row 4.
        COORD(t.zmat, frame_first_row, frame_last_row);
        COORD(t.zmat, first, last);
        for (int j = first; j <= last; ++j) {
            const auto& xyz = t.zmat.zmat_xyz[static_cast<std::size_t>(j)];
            m.atom_x[j] = xyz[0];
            m.atom_y[j] = xyz[1];
            m.atom_z[j] = xyz[2];
        }
        // The level ends only after its last base, since the other columns must still be built on
        // the same frame.
        if (last_column_with_base(t, level, column)) end_level(t, s, f, level);
    }
    CHLD7C(t, 2);
}

}  // namespace nb::setup
