// The grid loop of the conformer scan, its fits and listing lines, and the literal clash tests.
#include "labels/conformer_scan.h"

#include <cstdint>
#include <cstdlib>

#include "toolkit/fixedcol.h"
#include "toolkit/geometry.h"

namespace nb::labels {

namespace {

const fixedcol::Layout conformer_fit_layout("I5,I5,3F7.1,' conformer fit'");
const fixedcol::Layout hydrophobic_fit_layout("I5,I5,3F7.1,' hydrophobic contact fit',F4.1");
const fixedcol::Layout clash_layout("I5,I5,3F7.1,' clash'");
const fixedcol::Layout modified_fit_layout("I5,I5,3F7.1,' modified fit',I4,' conformers'");

// ZMatrix rows of the three scanned torsions and of the two that follow torsion 2.
constexpr std::size_t torsion_row_1 = 7, torsion_row_2 = 8, torsion_row_3 = 9;
constexpr std::size_t follower_minus = 18, follower_plus = 19;
constexpr int refine_offsets = 5;  // -2 to 2 per torsion
constexpr std::size_t trial_stride = 501;

float lowered(float v) { return v > 180.01f ? v - 360.0f : v; }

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
    const Name4 n = Name4::from(name);
    for (int a = 1; a <= lib.label_atom_count; ++a)
        if (lib.label_atom_name[static_cast<std::size_t>(a)] == n) found = a;
    return found;
}

const std::array<float, 3>& label_xyz(const ZMatrix& z, int a) {
    return z.zmat_xyz[static_cast<std::size_t>(a + label_first_row - 1)];
}

struct ScanSettings {
    int label = 0;  // L
    int mode = 0;
    std::array<int, 4> steps{};
    std::array<float, 4> grid_step{};
    bool any_negative = false;
    int n1 = 0, o1 = 0, c3 = 0, c4 = 0;
};

// The modified fit of a clashing conformer; true when some trial was clean. Leaves the averaged
// coordinates in the label rows and the grid torsions in rows 7, 8, 9, 18, 19.
bool modified_fit(Tables& t, LabelState& s, const ScanLabel& l, const ScanSettings& g, int& trial_count,
                  std::array<float, 4>& saved) {
    ZMatrix& z = t.zmat;
    const AtomTable& m = t.atoms;
    const int n = l.atom_count;
    const int last_row = n + label_first_row - 1;
    ScanWork& w = s.work;
    float& scale = s.record.label_vdw_scale;
    const bool indexed = s.scan_method == ScanMethod::Indexed;

    trial_count = 0;
    for (int a = 1; a <= n; ++a) w.refine_sum_xyz[static_cast<std::size_t>(a)] = {0.0f, 0.0f, 0.0f};
    for (int k = 1; k <= 3; ++k) saved[static_cast<std::size_t>(k)] = z.zmat_torsion[torsion_row_1 + static_cast<std::size_t>(k - 1)];
    if (indexed)
        for (auto& tr : w.trials) tr.done = false;

    for (int o1 = -2; o1 <= 2; ++o1)
        for (int o2 = -2; o2 <= 2; ++o2)
            for (int o3 = -2; o3 <= 2; ++o3) {
                const int o[4] = {0, o1, o2, o3};
                int clash = 0;
                const std::array<float, 3>* xyz = nullptr;  // the trial's label atoms, from label atom 1
                auto place = [&] {
                    for (int k = 1; k <= 3; ++k)
                        if (g.steps[static_cast<std::size_t>(k)] < 0)
                            set_torsion(z, k, saved[static_cast<std::size_t>(k)] +
                                                  static_cast<float>(o[k]) * g.grid_step[static_cast<std::size_t>(k)] / 10.0f);
                    COORD(z, label_first_row, last_row);
                };
                if (!indexed) {
                    place();
                    clash = literal_trial_clash(m, z, l, s.vdw, scale);
                    xyz = &z.zmat_xyz[label_first_row];
                } else {
                    // A torsion with a step count that is not negative keeps its grid value, so
                    // the same geometry comes again; with the same radii coming in it gives the
                    // same outcome.
                    int key = 0;
                    for (int k = 1; k <= 3; ++k)
                        key = key * refine_offsets + (g.steps[static_cast<std::size_t>(k)] < 0 ? o[k] + 2 : 2);
                    ScanWork::Trial& tr = w.trials[static_cast<std::size_t>(key)];
                    std::array<float, 3>* kept = &w.trial_xyz[static_cast<std::size_t>(key) * trial_stride];
                    if (tr.done && tr.in.first_radius == s.vdw.first_radius &&
                        tr.in.second_radius == s.vdw.second_radius) {
                        clash = tr.clash;
                        s.vdw = tr.out;
                    } else {
                        tr.in = s.vdw;
                        place();
                        clash = indexed_trial_clash(w, m, z, l, s.vdw, scale);
                        tr.out = s.vdw;
                        tr.clash = clash;
                        tr.done = true;
                        if (clash == 0)
                            for (int a = 1; a <= n; ++a) kept[a - 1] = label_xyz(z, a);
                    }
                    xyz = kept;
                }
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

    const bool clean = trial_count >= 1;
    if (clean) {
        const float count = static_cast<float>(trial_count);
        for (int a = 1; a <= n; ++a) {
            const auto& sum = w.refine_sum_xyz[static_cast<std::size_t>(a)];
            z.zmat_xyz[static_cast<std::size_t>(a + label_first_row - 1)] = {sum[0] / count, sum[1] / count,
                                                                             sum[2] / count};
        }
    }
    for (int k = 1; k <= 3; ++k) set_torsion(z, k, saved[static_cast<std::size_t>(k)]);
    return clean;
}

void accept_conformer(Tables& t, LabelState& s, const ScanLabel& l, const ScanSettings& g, int c, int weight,
                      const std::string& library_name, const Where& record) {
    ExtraAtomList& e = t.extra;
    const ZMatrix& z = t.zmat;
    const LabelLibraryRecord& lib = *l.lib;
    const int n = l.atom_count;
    if (e.extra_atom_count + n > atom_capacity)
        capacity_exceeded("ExtraAtomList rows", atom_capacity, record.file, record.line, library_name);
    s.label_counter += 1;
    const int residue = t.cases.setup_label_count + s.label_counter;
    for (int a = 1; a <= n; ++a) {
        const auto& p = label_xyz(z, a);
        const std::size_t j = static_cast<std::size_t>(++e.extra_atom_count);
        e.extra_x[j] = p[0];
        e.extra_y[j] = p[1];
        e.extra_z[j] = p[2];
        e.extra_atom_name[j] = lib.label_atom_name[static_cast<std::size_t>(a)];
        e.extra_residue_name[j] = lib.label_residue_name;
        e.extra_residue_number[j] = residue;
    }
    ConformerResult& r = s.conformers;
    const std::size_t at = ConformerResult::at(g.label, c);
    const auto& nx = label_xyz(z, g.n1);
    const auto& ox = label_xyz(z, g.o1);
    r.nitroxide_n_xyz[at] = nx;
    r.nitroxide_o_xyz[at] = ox;
    r.nitroxide_mid_xyz[at] = {(nx[0] + ox[0]) / 2.0f, (nx[1] + ox[1]) / 2.0f, (nx[2] + ox[2]) / 2.0f};
    r.conformer_fit_weight[at] = weight;
    s.accepted_conformers[static_cast<std::size_t>(g.label)].push_back(c);
}

}  // namespace

ClashResult literal_clash_test(const AtomTable& m, const ZMatrix& z, const ScanLabel& l, VdwRadii& vdw,
                               float& scale) {
    ClashResult r;
    int far_residue_mark = 0;
    const LabelLibraryRecord& lib = *l.lib;
    for (int i = 1; i <= m.atom_count; ++i) {
        if (i == l.anchor_row) continue;
        if (m.atom_residue_number[i] == far_residue_mark) continue;
        far_residue_mark = 0;
        for (int a = 1; a <= l.atom_count; ++a) {
            const auto& p = label_xyz(z, a);
            const float d = DISTIJ(m.atom_x[i], p[0], m.atom_y[i], p[1], m.atom_z[i], p[2]);
            const float contact = VDWRAD(vdw, m.atom_name[i][1], lib.label_atom_name[static_cast<std::size_t>(a)][1], scale);
            if (d < contact) r.label_clash_flag = 1;
            if (d < 0.5f * contact) ++r.label_severe_clash_count;
            if (d > 20.0f) far_residue_mark = m.atom_residue_number[i];
        }
    }
    return r;
}

int literal_trial_clash(const AtomTable& m, const ZMatrix& z, const ScanLabel& l, VdwRadii& vdw, float& scale) {
    int refine_clash = 0;
    const LabelLibraryRecord& lib = *l.lib;
    for (int i = 1; i <= m.atom_count && refine_clash == 0; ++i)
        for (int a = 1; a <= l.atom_count; ++a) {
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
    const std::int64_t points = std::llabs(static_cast<std::int64_t>(g.steps[1]) * g.steps[2] * g.steps[3]);
    if (points > conformer_capacity)
        capacity_exceeded("conformers per scanned label", conformer_capacity, record.file, record.line);
    g.n1 = label_atom_named(lib, " N1 ");
    g.o1 = label_atom_named(lib, " O1 ");
    if (g.n1 == 0 || g.o1 == 0)
        fatal("scanned spin label has no ' N1 ' or no ' O1 ' atom for its nitroxide (" + source_text(library_name) + ")",
              record.file, record.line);
    g.c3 = label_atom_named(lib, " C3 ");
    g.c4 = label_atom_named(lib, " C4 ");

    g.label = ++s.scanned_label_count;
    s.scanned_label_residue[static_cast<std::size_t>(g.label)] = rec.label_residue;
    s.scanned_grid_count[static_cast<std::size_t>(g.label)] = static_cast<int>(points);
    s.accepted_conformers[static_cast<std::size_t>(g.label)].clear();
    s.label_counter -= 1;
    int conformer_index = 0;
    for (int k = 1; k <= 3; ++k) {
        const int steps = std::abs(g.steps[static_cast<std::size_t>(k)]);
        if (steps != 0) g.grid_step[static_cast<std::size_t>(k)] = 360.0f / static_cast<float>(steps);
        g.any_negative = g.any_negative || g.steps[static_cast<std::size_t>(k)] < 0;
    }

    AtomTable& m = t.atoms;
    ZMatrix& z = t.zmat;
    ScanLabel l;
    l.lib = &lib;
    l.atom_count = lib.label_atom_count;
    l.anchor_row = anchor_row;
    const int last_row = l.atom_count + label_first_row - 1;
    const bool indexed = s.scan_method == ScanMethod::Indexed;
    if (indexed) prepare_scan_index(s.work, m, l);
    float& scale = rec.label_vdw_scale;
    ConformerResult& results = s.conformers;

    const int n_1 = std::abs(g.steps[1]), n_2 = std::abs(g.steps[2]), n_3 = std::abs(g.steps[3]);
    for (int i1 = 0; i1 < n_1; ++i1) {
        set_torsion(z, 1, lowered(static_cast<float>(i1) * g.grid_step[1] + rec.label_start_torsion[1]));
        for (int i2 = 0; i2 < n_2; ++i2) {
            set_torsion(z, 2, lowered(static_cast<float>(i2) * g.grid_step[2] + rec.label_start_torsion[2]));
            for (int i3 = 0; i3 < n_3; ++i3) {
                set_torsion(z, 3, lowered(static_cast<float>(i3) * g.grid_step[3] + rec.label_start_torsion[3]));
                const int c = ++conformer_index;
                const std::size_t at = ConformerResult::at(g.label, c);
                results.conformer_fit_weight[at] = 0;
                results.nitroxide_mid_xyz[at] = {0.0f, 0.0f, 0.0f};
                results.nitroxide_o_xyz[at] = {0.0f, 0.0f, 0.0f};
                results.nitroxide_n_xyz[at] = {0.0f, 0.0f, 0.0f};
                COORD(z, label_first_row, last_row);

                const ClashResult cr = indexed ? indexed_clash_test(s.work, m, z, l, s.vdw, scale)
                                               : literal_clash_test(m, z, l, s.vdw, scale);
                int clash_flag = cr.label_clash_flag;
                const float t1 = z.zmat_torsion[torsion_row_1], t2 = z.zmat_torsion[torsion_row_2],
                            t3 = z.zmat_torsion[torsion_row_3];
                if (clash_flag == 0) f.listing.write_line(fixedcol::format(conformer_fit_layout, {g.label, c, t1, t2, t3}));

                // A label without C3 or C4 has no contact centre and goes on without this fit.
                if (cr.label_severe_clash_count == 0 && g.mode == 2 && clash_flag == 1 && g.c3 != 0 && g.c4 != 0) {
                    const auto& p3 = label_xyz(z, g.c3);
                    const auto& p4 = label_xyz(z, g.c4);
                    const auto& pn = label_xyz(z, g.n1);
                    const float cx = ((p4[0] + p3[0]) / 2.0f + pn[0]) / 2.0f;
                    const float cy = ((p4[1] + p3[1]) / 2.0f + pn[1]) / 2.0f;
                    const float cz = ((p4[2] + p3[2]) / 2.0f + pn[2]) / 2.0f;
                    auto try_row = [&](int i) {
                        const float d = DISTIJ(m.atom_x[i], cx, m.atom_y[i], cy, m.atom_z[i], cz);
                        if (d > 2.999f && d < 7.001f) {
                            f.listing.write_line(fixedcol::format(hydrophobic_fit_layout, {g.label, c, t1, t2, t3, d}));
                            clash_flag = 0;
                        }
                    };
                    if (indexed) {
                        for (int i : s.work.methyl_rows) try_row(i);
                    } else {
                        for (int i = 1; i <= m.atom_count; ++i)
                            if (m.atom_name[i] == " C5M" || m.atom_name[i] == " C7 ") try_row(i);
                    }
                }

                int refine_clash = 0;
                int trial_count = 0;
                std::array<float, 4> saved{};
                if (clash_flag == 1) {
                    if (!g.any_negative) refine_clash = 1;
                    else refine_clash = modified_fit(t, s, l, g, trial_count, saved) ? 0 : 1;
                    if (refine_clash == 1)
                        f.listing.write_line(fixedcol::format(clash_layout, {g.label, c, t1, t2, t3}));
                    else
                        f.listing.write_line(fixedcol::format(
                            modified_fit_layout, {g.label, c, saved[1], saved[2], saved[3], trial_count}));
                }
                if (clash_flag == 0) accept_conformer(t, s, l, g, c, 1, library_name, record);
                else if (refine_clash == 0) accept_conformer(t, s, l, g, c, -trial_count, library_name, record);
            }
        }
    }
}

}  // namespace nb::labels
