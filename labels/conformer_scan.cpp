// The grid loop of the conformer scan, its fits and listing lines, and the literal clash tests.
#include "labels/conformer_scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "toolkit/fixedcol.h"
#include "toolkit/geometry.h"
#include "toolkit/parallel.h"

namespace nb::labels {

// Compares bit patterns, not values, so 0.0 and -0.0 count as different and a NaN equals an
// identical NaN. The merge keeps a guessed chunk only on this match, so a kept chunk started from
// exactly the bits that a single thread would have handed it.
bool ScanCarry::operator==(const ScanCarry& o) const {
    return std::bit_cast<std::uint32_t>(vdw.first_radius) == std::bit_cast<std::uint32_t>(o.vdw.first_radius) &&
           std::bit_cast<std::uint32_t>(vdw.second_radius) == std::bit_cast<std::uint32_t>(o.vdw.second_radius) &&
           std::bit_cast<std::uint32_t>(scale) == std::bit_cast<std::uint32_t>(o.scale);
}

namespace {

// All four layouts open with the label number, the grid index and the three torsions, so their
// listing lines share the same columns.
const fixedcol::Layout conformer_fit_layout("I5,I5,3F7.1,' conformer fit'");
const fixedcol::Layout hydrophobic_fit_layout("I5,I5,3F7.1,' hydrophobic contact fit',F4.1");
const fixedcol::Layout clash_layout("I5,I5,3F7.1,' clash'");
const fixedcol::Layout modified_fit_layout("I5,I5,3F7.1,' modified fit',I4,' conformers'");

// ZMatrix rows of the three scanned torsions and of the two that follow torsion 2.
constexpr std::size_t torsion_row_1 = 7, torsion_row_2 = 8, torsion_row_3 = 9;
// These two rows are rewritten whenever torsion 2 changes, at 120 degrees to either side of it.
constexpr std::size_t follower_minus = 18, follower_plus = 19;
constexpr int refine_offsets = 5;  // -2 to 2 per torsion
// Coordinate triples set aside per trial in trial_xyz. A label with more atoms than this would
// write into the next trial's slice.
constexpr std::size_t trial_stride = 501;

float lowered(float v) { return v > 180.01f ? v - 360.0f : v; }

// Takes k from 1 to 3. Only the torsion rows change; the coordinates stay those of the previous
// geometry until COORD runs.
void set_torsion(ZMatrix& z, int k, float value) {
    z.zmat_torsion[torsion_row_1 + static_cast<std::size_t>(k - 1)] = value;
    if (k == 2) {
        z.zmat_torsion[follower_minus] = value - 120.0f;
        z.zmat_torsion[follower_plus] = value + 120.0f;
    }
}

// The last label atom of that name, 0 when there is none.
int label_atom_named(const LabelLibraryRecord& lib, std::string_view name) {
    int found = 0;
    // The comparison is on the whole name, blanks included, which is why callers pass padded names
    // such as ' N1 '.
    const Name4 n = Name4::from(name);
    for (int a = 1; a <= lib.label_atom_count; ++a)
        if (lib.label_atom_name[static_cast<std::size_t>(a)] == n) found = a;
    return found;
}

// Label atoms count from 1. The result refers into the ZMatrix, so the next COORD on the same
// matrix changes what it shows.
const std::array<float, 3>& label_xyz(const ZMatrix& z, int a) {
    return z.zmat_xyz[static_cast<std::size_t>(a + label_first_row - 1)];
}

// Fixed for the whole scan of one label once scan_label has filled it. Entry 0 of steps and
// grid_step is unused, so torsion k is entry k. The size of a step count gives the number of grid
// values, and a negative sign lets the modified fit vary that torsion.
struct ScanSettings {
    int label = 0;  // L
    int mode = 0;
    std::array<int, 4> steps{};
    std::array<float, 4> grid_step{};
    // With no negative step count, each trial of the modified fit would only repeat the clashing
    // grid geometry, so the clash is then final and the fit is not tried.
    bool any_negative = false;
    int n1 = 0, o1 = 0, c3 = 0, c4 = 0;
};

// The centre of the label's contact with a methyl group: halfway between N1 and the midpoint of
// C3 and C4.
std::array<float, 3> contact_centre(const ZMatrix& z, const ScanSettings& g) {
    const auto& p3 = label_xyz(z, g.c3);
    const auto& p4 = label_xyz(z, g.c4);
    const auto& pn = label_xyz(z, g.n1);
    // With x of 2 for C3, 4 for C4 and 5 for N1, the midpoint is 3 and the centre (3 + 5) / 2 = 4.
    return {((p4[0] + p3[0]) / 2.0f + pn[0]) / 2.0f, ((p4[1] + p3[1]) / 2.0f + pn[1]) / 2.0f,
            ((p4[2] + p3[2]) / 2.0f + pn[2]) / 2.0f};
}

// The modified fit of a clashing conformer; true when some trial was clean. Leaves the averaged
// coordinates in the label rows and the grid torsions in rows 7, 8, 9, 18, 19.
bool modified_fit(ZMatrix& z, const AtomTable& m, const ScanWork& index, FitWork& w, VdwRadii& vdw, float& scale,
                  bool indexed, const ScanLabel& l, const ScanSettings& g, int& trial_count,
                  std::array<float, 4>& saved) {
    const int n = l.atom_count;
    const int last_row = n + label_first_row - 1;

    trial_count = 0;
    for (int a = 1; a <= n; ++a) w.refine_sum_xyz[static_cast<std::size_t>(a)] = {0.0f, 0.0f, 0.0f};
    // Read back from the rows, so these are the grid angles after lowering. Every trial offsets
    // from them rather than from the previous trial, so offsets do not add up.
    for (int k = 1; k <= 3; ++k) saved[static_cast<std::size_t>(k)] = z.zmat_torsion[torsion_row_1 + static_cast<std::size_t>(k - 1)];
    // Kept trials hold only for one set of grid torsions, so results of the previous grid point
    // have to be dropped here.
    if (indexed)
        for (auto& tr : w.trials) tr.done = false;

    // 125 trials in a fixed order. The order matters, because each trial starts with the radii the
    // one before left behind and because the float sums depend on the order of addition.
    for (int o1 = -2; o1 <= 2; ++o1)
        for (int o2 = -2; o2 <= 2; ++o2)
            for (int o3 = -2; o3 <= 2; ++o3) {
                const int o[4] = {0, o1, o2, o3};
                int clash = 0;
                const std::array<float, 3>* xyz = nullptr;  // the trial's label atoms, from label atom 1
                // One offset unit is a tenth of the grid step: with -36 steps the grid step is 10
                // degrees and the trials lie at -2, -1, 0, 1 and 2 degrees from the grid angle.
                // The sum is not lowered, so 180 + 2 goes in as 182.
                auto place = [&] {
                    for (int k = 1; k <= 3; ++k)
                        if (g.steps[static_cast<std::size_t>(k)] < 0)
                            set_torsion(z, k, saved[static_cast<std::size_t>(k)] +
                                                  static_cast<float>(o[k]) * g.grid_step[static_cast<std::size_t>(k)] / 10.0f);
                    COORD(z, label_first_row, last_row);
                };
                if (!indexed) {
                    place();
                    clash = literal_trial_clash(m, z, l, vdw, scale);
                    // Points straight into the label rows, which hold this trial only until the
                    // next place(). The sums below are taken before that.
                    xyz = &z.zmat_xyz[label_first_row];
                } else {
                    // A torsion with a step count that is not negative keeps its grid value, so
                    // the same geometry comes again; with the same radii coming in it gives the
                    // same outcome.
                    int key = 0;
                    // The offsets become a three-digit number in base 5. Offsets -2, 0, 1 with all
                    // three torsions free give digits 0, 2, 3 and key 0 * 25 + 2 * 5 + 3 = 13. A
                    // fixed torsion always gives digit 2, so its five offsets share one key.
                    for (int k = 1; k <= 3; ++k)
                        key = key * refine_offsets + (g.steps[static_cast<std::size_t>(k)] < 0 ? o[k] + 2 : 2);
                    FitWork::Trial& tr = w.trials[static_cast<std::size_t>(key)];
                    std::array<float, 3>* kept = &w.trial_xyz[static_cast<std::size_t>(key) * trial_stride];
                    // The same geometry can still end differently when other radii come in, since
                    // a letter outside the table takes the kept radius. Such a trial is run again
                    // and replaces the entry.
                    if (tr.done && tr.in.first_radius == vdw.first_radius &&
                        tr.in.second_radius == vdw.second_radius) {
                        clash = tr.clash;
                        // A reused trial must still hand on the radii it would have left, or the
                        // next trial would start from a different state than in the literal scan.
                        vdw = tr.out;
                    } else {
                        // Has to be taken before the clash test, which changes vdw in place.
                        tr.in = vdw;
                        place();
                        clash = indexed_trial_clash(index, m, z, l, vdw, scale);
                        tr.out = vdw;
                        tr.clash = clash;
                        tr.done = true;
                        // Coordinates are kept for clean trials only, as the sums read nothing
                        // else. After a clash the slice may hold old values.
                        if (clash == 0)
                            for (int a = 1; a <= n; ++a) kept[a - 1] = label_xyz(z, a);
                    }
                    xyz = kept;
                }
                // Repeats of one geometry count each time. If only torsion 1 is free and three of
                // its five offsets are clean whatever the radii, trial_count becomes 3 * 25 = 75,
                // not 3.
                if (clash == 0) {
                    ++trial_count;
                    for (int a = 1; a <= n; ++a) {
                        const auto& p = xyz[a - 1];
                        auto& sum = w.refine_sum_xyz[static_cast<std::size_t>(a)];
                        sum[0] += p[0];
                        sum[1] += p[1];
                        sum[2] += p[2];
                    }
                }
            }

    // No clean trial means no division by zero below, and the label rows are then left at a trial
    // geometry that the callers do not accept.
    const bool clean = trial_count >= 1;
    if (clean) {
        const float count = static_cast<float>(trial_count);
        for (int a = 1; a <= n; ++a) {
            const auto& sum = w.refine_sum_xyz[static_cast<std::size_t>(a)];
            // The mean is taken over Cartesian positions and written over the label rows, so it
            // matches no single set of torsions. A COORD before the caller has read the rows would
            // wipe it out.
            z.zmat_xyz[static_cast<std::size_t>(a + label_first_row - 1)] = {sum[0] / count, sum[1] / count,
                                                                             sum[2] / count};
        }
    }
    // The literal loop sets torsions 1 and 2 only in its outer loops, so without this the last
    // trial's offsets would stay in the grid points that follow. The coordinates are deliberately
    // not rebuilt.
    for (int k = 1; k <= 3; ++k) set_torsion(z, k, saved[static_cast<std::size_t>(k)]);
    return clean;
}

// The conformer with label atoms xyz[0] to xyz[n - 1] becomes extra atoms and a result slot.
void accept_conformer(Tables& t, LabelState& s, const ScanLabel& l, const ScanSettings& g, int c, int weight,
                      const std::array<float, 3>* xyz, const std::string& library_name, const Where& record) {
    ExtraAtomList& e = t.extra;
    const LabelLibraryRecord& lib = *l.lib;
    const int n = l.atom_count;
    // Tests the room for the whole conformer before any counter or row changes. Rows count from 1,
    // so the last usable one is atom_capacity itself.
    if (e.extra_atom_count + n > atom_capacity)
        capacity_exceeded("ExtraAtomList rows", atom_capacity, record.file, record.line, library_name);
    s.label_counter += 1;
    // Each accepted conformer gets its own residue number, which all its atoms share.
    const int residue = t.cases.setup_label_count + s.label_counter;
    for (int a = 1; a <= n; ++a) {
        const auto& p = xyz[a - 1];
        const std::size_t j = static_cast<std::size_t>(++e.extra_atom_count);
        e.extra_x[j] = p[0];
        e.extra_y[j] = p[1];
        e.extra_z[j] = p[2];
        e.extra_atom_name[j] = lib.label_atom_name[static_cast<std::size_t>(a)];
        e.extra_residue_name[j] = lib.label_residue_name;
        e.extra_residue_number[j] = residue;
    }
    ConformerResult& r = s.conformers;
    // The slot goes by grid index c, not by order of acceptance, so rejected grid points leave
    // gaps.
    const std::size_t at = ConformerResult::at(g.label, c);
    const auto& nx = xyz[g.n1 - 1];
    const auto& ox = xyz[g.o1 - 1];
    r.nitroxide_n_xyz[at] = nx;
    r.nitroxide_o_xyz[at] = ox;
    r.nitroxide_mid_xyz[at] = {(nx[0] + ox[0]) / 2.0f, (nx[1] + ox[1]) / 2.0f, (nx[2] + ox[2]) / 2.0f};
    // The sign tells the kinds apart: 1 for a conformer taken at its grid geometry, minus the
    // number of clean trials for a modified fit.
    r.conformer_fit_weight[at] = weight;
    // Both scans call this in grid order, so the list stays ascending in c.
    s.accepted_conformers[static_cast<std::size_t>(g.label)].push_back(c);
}

// ---- the indexed scan on worker threads ----

// Grid points per chunk, and chunks per wave and worker: a wave's results are held until its
// merge, so its size bounds the memory of the scan.
constexpr int chunk_points = 64;
// With 4 workers a wave has 32 chunks, or up to 2048 grid points.
constexpr int chunks_per_worker = 8;

// What every grid point of one label's indexed scan reads.
struct GridContext {
    // Shared by all workers through const references. What a grid point changes (rows, trials,
    // carry, results) is passed to run_grid_point separately and belongs to one worker or chunk.
    const AtomTable& m;
    const ScanWork& index;
    const ScanLabel& l;
    const ScanSettings& g;
    const SpinLabelRecord& rec;
    int n_2 = 0, n_3 = 0;
};

// Grid point c (from 1) of the literal loop in a worker's rows: the same tests in the same order,
// with the kept radii and scale the grid point before handed on in `carry`. The listing lines and
// the acceptance are left to the merge; the label atoms of an accepted conformer go to xyz.
void run_grid_point(const GridContext& x, ZMatrix& z, FitWork& fit, ScanCarry& carry, int c, GridPointResult& r,
                    std::vector<float>& hydrophobic, std::array<float, 3>* xyz) {
    const ScanSettings& g = x.g;
    const int q = c - 1;
    // Undoes the nesting of the literal loops, where torsion 3 runs fastest. With n_2 = 4 and n_3
    // = 3, c = 18 gives q = 17, so i3 = 2, i2 = 5 % 4 = 1 and i1 = 5 / 4 = 1.
    const int i3 = q % x.n_3, i2 = (q / x.n_3) % x.n_2, i1 = q / x.n_3 / x.n_2;
    // All three torsions are set for every point, since a worker's rows may come from a distant
    // chunk or from the previous wave.
    set_torsion(z, 1, lowered(static_cast<float>(i1) * g.grid_step[1] + x.rec.label_start_torsion[1]));
    set_torsion(z, 2, lowered(static_cast<float>(i2) * g.grid_step[2] + x.rec.label_start_torsion[2]));
    set_torsion(z, 3, lowered(static_cast<float>(i3) * g.grid_step[3] + x.rec.label_start_torsion[3]));
    const int n = x.l.atom_count;
    COORD(z, label_first_row, n + label_first_row - 1);

    const ClashResult cr = indexed_clash_test(x.index, x.m, z, x.l, carry.vdw, carry.scale);
    int clash_flag = cr.label_clash_flag;
    // Kept next to the final clash_flag because a hydrophobic contact can clear the flag later,
    // and the merge writes the plain fit line only when the first test was already clean.
    r.first_clash_flag = clash_flag;
    r.t1 = z.zmat_torsion[torsion_row_1];
    r.t2 = z.zmat_torsion[torsion_row_2];
    r.t3 = z.zmat_torsion[torsion_row_3];
    // An index rather than a pointer, as the distances of all points of the chunk share one vector
    // that may move when it grows.
    r.hydrophobic_first = static_cast<int>(hydrophobic.size());
    if (cr.label_severe_clash_count == 0 && g.mode == 2 && clash_flag == 1 && g.c3 != 0 && g.c4 != 0) {
        const auto [cx, cy, cz] = contact_centre(z, g);
        for (int i : x.index.methyl_rows) {
            const float d = DISTIJ(x.m.atom_x[i], cx, x.m.atom_y[i], cy, x.m.atom_z[i], cz);
            // The range is 3 to 7 with a small margin at both ends. One methyl atom in range
            // clears the clash, but the loop goes on because each of them gets its own listing
            // line.
            if (d > 2.999f && d < 7.001f) {
                hydrophobic.push_back(d);
                clash_flag = 0;
            }
        }
    }
    r.hydrophobic_count = static_cast<int>(hydrophobic.size()) - r.hydrophobic_first;
    r.clash_flag = clash_flag;
    r.refine_clash = 0;
    r.trial_count = 0;
    r.saved = {};
    if (clash_flag == 1) {
        if (!g.any_negative) r.refine_clash = 1;
        else
            r.refine_clash =
                modified_fit(z, x.m, x.index, fit, carry.vdw, carry.scale, true, x.l, g, r.trial_count, r.saved) ? 0 : 1;
    }
    // After a successful modified fit the rows hold the averaged coordinates, otherwise the grid
    // geometry. A rejected point leaves its slice stale, and the merge does not read it.
    if (clash_flag == 0 || r.refine_clash == 0)
        for (int a = 1; a <= n; ++a) xyz[a - 1] = label_xyz(z, a);
}


// The grid of the indexed scan. The grid points are independent but for the kept radii and the
// scale that one hands to the next, so they run in chunks on the workers of toolkit/parallel.h,
// a wave of chunks at a time. The first chunk of a wave starts from the carry of the wave before;
// a later chunk guesses its carry by running the grid point before it from the wave's carry
// (a grid point whose rows and label atoms all have letters of the table hands on the same carry
// whatever it got), and when the merge finds the guess wrong it runs the chunk again from the
// right carry. The merge writes the lines and accepts the conformers in grid order, so the
// listing, the extra atoms, the results, the radii and the label rows come out as one thread
// gives them.
void indexed_grid(Tables& t, LabelState& s, RunFiles& f, const ScanLabel& l, const ScanSettings& g,
                  const std::string& library_name, const Where& record) {
    SpinLabelRecord& rec = s.record;
    ScanWork& w = s.work;
    ZMatrix& z = t.zmat;
    const int n = l.atom_count;
    const int last_row = n + label_first_row - 1;
    const int n_1 = std::abs(g.steps[1]), n_2 = std::abs(g.steps[2]), n_3 = std::abs(g.steps[3]);
    const int points = n_1 * n_2 * n_3;
    const GridContext x{t.atoms, w, l, g, rec, n_2, n_3};

    const int threads = worker_count();
    const int wave_chunks = chunks_per_worker * threads;
    while (static_cast<int>(w.workers.size()) < threads) w.workers.push_back(std::make_unique<ScanWorker>());
    // Every worker needs this label's rows, anchors included, before it can build coordinates. The
    // worker objects are kept from label to label, so their rows would otherwise be those of an
    // earlier label.
    for (int k = 0; k < threads; ++k)
        copy_zmatrix_rows(z, w.workers[static_cast<std::size_t>(k)]->z, 0, static_cast<std::size_t>(last_row));
    if (static_cast<int>(w.chunks.size()) < wave_chunks) w.chunks.resize(static_cast<std::size_t>(wave_chunks));
    // A grid point adds at most one distance per methyl row, so 10 methyl rows need at most 650
    // entries. With that reserved, the vectors do not grow while the workers run.
    const std::size_t hydrophobic_room = w.methyl_rows.size() * static_cast<std::size_t>(chunk_points + 1);
    for (ScanChunk& ch : w.chunks) {
        // Buffers only grow and are reused by later labels. Slices are laid out with the current
        // n, so a larger buffer does no harm.
        if (ch.points.size() < static_cast<std::size_t>(chunk_points)) ch.points.resize(static_cast<std::size_t>(chunk_points));
        if (ch.label_xyz.size() < static_cast<std::size_t>(chunk_points * n)) ch.label_xyz.resize(static_cast<std::size_t>(chunk_points * n));
        if (ch.last_xyz.size() < static_cast<std::size_t>(n)) ch.last_xyz.resize(static_cast<std::size_t>(n));
        ch.hydrophobic_distance.reserve(hydrophobic_room);
    }

    // The state after the last merged chunk, which is what a single thread would hold at that grid
    // point.
    ScanCarry running{s.vdw, rec.label_vdw_scale};
    const auto run_chunk = [&](ScanChunk& ch, ScanWorker& wk, ScanCarry carry) {
        ch.in = carry;
        ch.points_done = 0;
        ch.hydrophobic_distance.clear();
        for (int k = 0; k < ch.point_count; ++k) {
            run_grid_point(x, wk.z, wk.fit, carry, ch.first_point + k, ch.points[static_cast<std::size_t>(k)],
                           ch.hydrophobic_distance, &ch.label_xyz[static_cast<std::size_t>(k * n)]);
            // Raised only after a point is finished, so the merge uses no half-written result if a
            // grid point throws.
            ch.points_done = k + 1;
        }
        ch.out = carry;
        // Taken whether or not the last point was accepted, because the literal loop also leaves a
        // rejected geometry in the label rows.
        for (int a = 1; a <= n; ++a) ch.last_xyz[static_cast<std::size_t>(a - 1)] = label_xyz(wk.z, a);
    };

    ConformerResult& results = s.conformers;
    ChunkFaults faults;
    const int chunk_count = chunk_total(points, chunk_points);
    for (int wave_first = 0; wave_first < chunk_count; wave_first += wave_chunks) {
        const int in_wave = std::min(wave_chunks, chunk_count - wave_first);
        // A copy, since the merge moves running on while later chunks of the wave still need the
        // value from the wave's start.
        const ScanCarry wave_carry = running;
        run_in_chunk_order(
            in_wave, threads, faults,
            [&](int k, int worker) {
                ScanChunk& ch = w.chunks[static_cast<std::size_t>(k)];
                ScanWorker& wk = *w.workers[static_cast<std::size_t>(worker)];
                const int c = wave_first + k;
                ch.first_point = chunk_begin(c, chunk_points) + 1;
                ch.point_count = chunk_end(c, points, chunk_points) - chunk_begin(c, chunk_points);
                // The first chunk follows directly on the merged state and needs no guess. With
                // one thread the later ones do not guess either, which relies on each chunk being
                // merged before the next one starts.
                ch.guessed = k > 0 && threads > 1;
                ScanCarry carry = ch.guessed ? wave_carry : running;
                if (ch.guessed) {
                    GridPointResult scratch;
                    ch.hydrophobic_distance.clear();
                    // Run only for its effect on carry. The scratch result is dropped, and the
                    // distances and coordinates it leaves are cleared or overwritten by run_chunk.
                    // The point before exists, as a guessed chunk is never the first of the grid.
                    run_grid_point(x, wk.z, wk.fit, carry, ch.first_point - 1, scratch, ch.hydrophobic_distance,
                                   &ch.label_xyz[0]);
                }
                run_chunk(ch, wk, carry);
            },
            [&](int k) {
                ScanChunk& ch = w.chunks[static_cast<std::size_t>(k)];
                // The rerun replaces every result of the chunk before a line is written. Keeping a
                // chunk with a wrong carry could change contact distances for letters outside the
                // radius table.
                if (ch.guessed && !(ch.in == running)) run_chunk(ch, *w.workers[0], running);
                for (int q = 0; q < ch.points_done; ++q) {
                    const GridPointResult& r = ch.points[static_cast<std::size_t>(q)];
                    const int c = ch.first_point + q;
                    const std::size_t at = ConformerResult::at(g.label, c);
                    // Cleared first, so a rejected grid point shows weight 0 and zero positions
                    // instead of older contents. accept_conformer fills the slot afterwards.
                    results.conformer_fit_weight[at] = 0;
                    results.nitroxide_mid_xyz[at] = {0.0f, 0.0f, 0.0f};
                    results.nitroxide_o_xyz[at] = {0.0f, 0.0f, 0.0f};
                    results.nitroxide_n_xyz[at] = {0.0f, 0.0f, 0.0f};
                    if (r.first_clash_flag == 0)
                        f.listing.write_line(fixedcol::format(conformer_fit_layout, {g.label, c, r.t1, r.t2, r.t3}));
                    for (int h = 0; h < r.hydrophobic_count; ++h)
                        f.listing.write_line(fixedcol::format(
                            hydrophobic_fit_layout,
                            {g.label, c, r.t1, r.t2, r.t3,
                             ch.hydrophobic_distance[static_cast<std::size_t>(r.hydrophobic_first + h)]}));
                    if (r.clash_flag == 1) {
                        if (r.refine_clash == 1)
                            f.listing.write_line(fixedcol::format(clash_layout, {g.label, c, r.t1, r.t2, r.t3}));
                        else
                            f.listing.write_line(fixedcol::format(
                                modified_fit_layout, {g.label, c, r.saved[1], r.saved[2], r.saved[3], r.trial_count}));
                    }
                    const std::array<float, 3>* xyz = &ch.label_xyz[static_cast<std::size_t>(q * n)];
                    if (r.clash_flag == 0) accept_conformer(t, s, l, g, c, 1, xyz, library_name, record);
                    else if (r.refine_clash == 0)
                        accept_conformer(t, s, l, g, c, -r.trial_count, xyz, library_name, record);
                }
                // Must follow the use of this chunk, because the next chunk's guess is checked
                // against it.
                running = ch.out;
                // last_xyz is filled only at the end of run_chunk, so a chunk that stopped early
                // must not be copied into the label rows.
                if (ch.points_done == ch.point_count && ch.point_count > 0)
                    for (int a = 1; a <= n; ++a) z.zmat_xyz[static_cast<std::size_t>(a + label_first_row - 1)] =
                        ch.last_xyz[static_cast<std::size_t>(a - 1)];
            });
    }
    // Written back once all waves are done, so that the next label starts from the radii and scale
    // this one ended with.
    s.vdw = running.vdw;
    rec.label_vdw_scale = running.scale;
    // The grid torsions as the literal loops leave them, also where a loop runs without points.
    for (int i1 = 0; i1 < n_1; ++i1) {
        set_torsion(z, 1, lowered(static_cast<float>(i1) * g.grid_step[1] + rec.label_start_torsion[1]));
        for (int i2 = 0; i2 < n_2; ++i2) {
            set_torsion(z, 2, lowered(static_cast<float>(i2) * g.grid_step[2] + rec.label_start_torsion[2]));
            for (int i3 = 0; i3 < n_3; ++i3)
                set_torsion(z, 3, lowered(static_cast<float>(i3) * g.grid_step[3] + rec.label_start_torsion[3]));
        }
    }
}

}  // namespace

ClashResult literal_clash_test(const AtomTable& m, const ZMatrix& z, const ScanLabel& l, VdwRadii& vdw,
                               float& scale) {
    ClashResult r;
    int far_residue_mark = 0;
    const LabelLibraryRecord& lib = *l.lib;
    for (int i = 1; i <= m.atom_count; ++i) {
        if (i == l.anchor_row) continue;
        // Once a tested row of a residue has any label atom more than 20 away, the rows that
        // follow with the same residue number are passed over. If the first row of residue 12 has
        // one label atom at 21, its other rows are skipped, even for closer label atoms. Skipped
        // rows do not touch the kept radii either.
        if (m.atom_residue_number[i] == far_residue_mark) continue;
        far_residue_mark = 0;
        for (int a = 1; a <= l.atom_count; ++a) {
            const auto& p = label_xyz(z, a);
            const float d = DISTIJ(m.atom_x[i], p[0], m.atom_y[i], p[1], m.atom_z[i], p[2]);
            // Called for distant pairs too, because each call may change the radii that a later
            // unknown letter falls back on. The element letter is the second character of the atom
            // name.
            const float contact = VDWRAD(vdw, m.atom_name[i][1], lib.label_atom_name[static_cast<std::size_t>(a)][1], scale);
            if (d < contact) r.label_clash_flag = 1;
            // For C against O at scale 0.75 the contact distance is (1.7 + 1.49) * 0.75, about
            // 2.39, so a pair counts as severe below about 1.20. One severe pair rules out the
            // hydrophobic fit.
            if (d < 0.5f * contact) ++r.label_severe_clash_count;
            if (d > 20.0f) far_residue_mark = m.atom_residue_number[i];
        }
    }
    return r;
}

int literal_trial_clash(const AtomTable& m, const ZMatrix& z, const ScanLabel& l, VdwRadii& vdw, float& scale) {
    int refine_clash = 0;
    const LabelLibraryRecord& lib = *l.lib;
    // The flag is looked at between rows only. The row with the first contact is still run against
    // all label atoms, which settles the radii handed to the next trial.
    for (int i = 1; i <= m.atom_count && refine_clash == 0; ++i)
        for (int a = 1; a <= l.atom_count; ++a) {
            // Comes before the anchor check, so the anchor row updates the kept radii here
            // although its contacts do not count. literal_clash_test skips that row altogether.
            const float contact = VDWRAD(vdw, m.atom_name[i][1], lib.label_atom_name[static_cast<std::size_t>(a)][1], scale);
            const auto& p = label_xyz(z, a);
            const float d = DISTIJ(m.atom_x[i], p[0], m.atom_y[i], p[1], m.atom_z[i], p[2]);
            if (d < contact && i != l.anchor_row) refine_clash = 1;
        }
    return refine_clash;
}

void scan_label(Tables& t, LabelState& s, RunFiles& f, const LabelLibraryRecord& lib, int anchor_row,
                const std::string& library_name, const Where& record) {
    SpinLabelRecord& rec = s.record;
    ScanSettings g;
    g.mode = rec.label_mode;
    g.steps = rec.label_steps;
    if (s.scanned_label_count >= scanned_label_capacity)
        capacity_exceeded("scanned spin labels per structure", scanned_label_capacity, record.file, record.line);
    // The cast on the first factor makes both multiplications 64-bit. Steps of 2000 each give
    // 8000000000, which a 32-bit product could not hold. The absolute value drops the signs that
    // mark free torsions.
    const std::int64_t points = std::llabs(static_cast<std::int64_t>(g.steps[1]) * g.steps[2] * g.steps[3]);
    if (points > conformer_capacity)
        capacity_exceeded("conformers per scanned label", conformer_capacity, record.file, record.line);
    g.n1 = label_atom_named(lib, " N1 ");
    g.o1 = label_atom_named(lib, " O1 ");
    // Both atoms are required because accept_conformer reads xyz[n1 - 1] and xyz[o1 - 1], and a 0
    // would index before the first atom. C3 and C4 may be missing, which only turns off the
    // hydrophobic fit.
    if (g.n1 == 0 || g.o1 == 0)
        fatal("scanned spin label has no ' N1 ' or no ' O1 ' atom for its nitroxide (" + source_text(library_name) + ")",
              record.file, record.line);
    g.c3 = label_atom_named(lib, " C3 ");
    g.c4 = label_atom_named(lib, " C4 ");

    g.label = ++s.scanned_label_count;
    s.scanned_label_residue[static_cast<std::size_t>(g.label)] = rec.label_residue;
    s.scanned_grid_count[static_cast<std::size_t>(g.label)] = static_cast<int>(points);
    s.accepted_conformers[static_cast<std::size_t>(g.label)].clear();
    // accept_conformer raises the counter before using it, so the first accepted conformer takes
    // the number that was current on entry. A counter of 3 drops to 2, then the conformers get 3,
    // 4 and so on. If none is accepted it stays one lower.
    s.label_counter -= 1;
    int conformer_index = 0;
    for (int k = 1; k <= 3; ++k) {
        const int steps = std::abs(g.steps[static_cast<std::size_t>(k)]);
        // A count of 0 keeps grid_step at 0 and avoids the division; its loop then has no points.
        // A count of -36 gives a step of 10 and sets any_negative.
        if (steps != 0) g.grid_step[static_cast<std::size_t>(k)] = 360.0f / static_cast<float>(steps);
        g.any_negative = g.any_negative || g.steps[static_cast<std::size_t>(k)] < 0;
    }

    AtomTable& m = t.atoms;
    ZMatrix& z = t.zmat;
    ScanLabel l;
    l.lib = &lib;
    l.atom_count = lib.label_atom_count;
    l.anchor_row = anchor_row;
    if (s.scan_method == ScanMethod::Indexed) {
        // Has to come before indexed_grid, which takes the methyl rows and the index from s.work
        // as they are.
        prepare_scan_index(s.work, m, l);
        indexed_grid(t, s, f, l, g, library_name, record);
        return;
    }
    const int last_row = l.atom_count + label_first_row - 1;
    // A reference, so the 0.75 that VDWRAD puts in for a scale below 0.0001 stays in the label's
    // record.
    float& scale = rec.label_vdw_scale;
    ConformerResult& results = s.conformers;

    const int n_1 = std::abs(g.steps[1]), n_2 = std::abs(g.steps[2]), n_3 = std::abs(g.steps[3]);
    for (int i1 = 0; i1 < n_1; ++i1) {
        set_torsion(z, 1, lowered(static_cast<float>(i1) * g.grid_step[1] + rec.label_start_torsion[1]));
        for (int i2 = 0; i2 < n_2; ++i2) {
            set_torsion(z, 2, lowered(static_cast<float>(i2) * g.grid_step[2] + rec.label_start_torsion[2]));
            for (int i3 = 0; i3 < n_3; ++i3) {
                set_torsion(z, 3, lowered(static_cast<float>(i3) * g.grid_step[3] + rec.label_start_torsion[3]));
                // Counts every grid point, fitting or not, and so gives the same numbers that
                // run_grid_point decodes.
                const int c = ++conformer_index;
                const std::size_t at = ConformerResult::at(g.label, c);
                results.conformer_fit_weight[at] = 0;
                results.nitroxide_mid_xyz[at] = {0.0f, 0.0f, 0.0f};
                results.nitroxide_o_xyz[at] = {0.0f, 0.0f, 0.0f};
                results.nitroxide_n_xyz[at] = {0.0f, 0.0f, 0.0f};
                // Runs once per grid point, after all three torsions are in place, because the
                // clash test reads coordinates and not angles.
                COORD(z, label_first_row, last_row);

                const ClashResult cr = literal_clash_test(m, z, l, s.vdw, scale);
                int clash_flag = cr.label_clash_flag;
                const float t1 = z.zmat_torsion[torsion_row_1], t2 = z.zmat_torsion[torsion_row_2],
                            t3 = z.zmat_torsion[torsion_row_3];
                if (clash_flag == 0) f.listing.write_line(fixedcol::format(conformer_fit_layout, {g.label, c, t1, t2, t3}));

                // A label without C3 or C4 has no contact centre and goes on without this fit.
                if (cr.label_severe_clash_count == 0 && g.mode == 2 && clash_flag == 1 && g.c3 != 0 && g.c4 != 0) {
                    const auto [cx, cy, cz] = contact_centre(z, g);
                    for (int i = 1; i <= m.atom_count; ++i)
                        if (m.atom_name[i] == " C5M" || m.atom_name[i] == " C7 ") {
                            const float d = DISTIJ(m.atom_x[i], cx, m.atom_y[i], cy, m.atom_z[i], cz);
                            if (d > 2.999f && d < 7.001f) {
                                f.listing.write_line(fixedcol::format(hydrophobic_fit_layout, {g.label, c, t1, t2, t3, d}));
                                // The enclosing condition was tested before this loop, so clearing
                                // the flag here does not stop the remaining methyl atoms from
                                // being listed.
                                clash_flag = 0;
                            }
                        }
                }

                int refine_clash = 0;
                int trial_count = 0;
                std::array<float, 4> saved{};
                if (clash_flag == 1) {
                    if (!g.any_negative) refine_clash = 1;
                    else
                        refine_clash = modified_fit(z, m, s.work, s.work.fit, s.vdw, scale, false, l, g, trial_count, saved)
                                           ? 0
                                           : 1;
                    if (refine_clash == 1)
                        f.listing.write_line(fixedcol::format(clash_layout, {g.label, c, t1, t2, t3}));
                    else
                        f.listing.write_line(fixedcol::format(
                            modified_fit_layout, {g.label, c, saved[1], saved[2], saved[3], trial_count}));
                }
                // The rows now hold the grid geometry or the average from modified_fit, and they
                // are copied out before the next COORD overwrites them.
                const std::array<float, 3>* xyz = &z.zmat_xyz[label_first_row];
                if (clash_flag == 0) accept_conformer(t, s, l, g, c, 1, xyz, library_name, record);
                else if (refine_clash == 0) accept_conformer(t, s, l, g, c, -trial_count, xyz, library_name, record);
            }
        }
    }
}

}  // namespace nb::labels
