// Indexed clash tests of the conformer scan. The model rows of the label in hand are grouped
// into runs of consecutive rows with one residue number, each with a bounding sphere; the
// label of a grid point or trial gets a bounding sphere of its own. Where the two spheres show
// that no row of a run, or no label atom for one row, can change the outcome (no contact
// possible, and every label atom surely beyond, or surely within, the 20 A far-residue bound),
// the row is passed over with only the effect the literal test has on VDWRAD's kept radii and on
// the far-residue mark; every other row takes the literal's exact test.
#include <algorithm>
#include <cmath>

#include "labels/conformer_scan.h"

namespace nb::labels {

namespace {

constexpr float far_distance = 20.0f;

struct Sphere {
    float x = 0, y = 0, z = 0, radius = 0;
};

Sphere label_sphere(const ZMatrix& z, int n) {
    Sphere s;
    for (int a = 1; a <= n; ++a) {
        const auto& p = z.zmat_xyz[static_cast<std::size_t>(a + label_first_row - 1)];
        s.x += p[0];
        s.y += p[1];
        s.z += p[2];
    }
    const float count = static_cast<float>(n);
    s.x /= count;
    s.y /= count;
    s.z /= count;
    for (int a = 1; a <= n; ++a) {
        const auto& p = z.zmat_xyz[static_cast<std::size_t>(a + label_first_row - 1)];
        s.radius = std::max(s.radius, scan_distance(p[0], s.x, p[1], s.y, p[2], s.z));
    }
    return s;
}

// The largest contact distance any pair can have at this scale.
float largest_contact(float scale) {
    const float used = scale < 0.0001f ? 0.75f : scale;
    return (vdw_largest_radius + vdw_largest_radius) * used;
}

}  // namespace

void prepare_scan_index(ScanWork& w, const AtomTable& m, const ScanLabel& l) {
    const int count = m.atom_count;
    w.runs.clear();
    w.methyl_rows.clear();
    float last_known = -1.0f;
    float largest = 0.0f;
    for (int i = 1; i <= count; ++i) {
        const float r = vdw_letter_radius(m.atom_name[i][1]);
        w.row_radius[static_cast<std::size_t>(i)] = r;
        if (r >= 0.0f) last_known = r;
        w.row_fixed_first[static_cast<std::size_t>(i)] = last_known;
        if (m.atom_name[i] == " C5M" || m.atom_name[i] == " C7 ") w.methyl_rows.push_back(i);
        largest = std::max({largest, std::fabs(m.atom_x[i]), std::fabs(m.atom_y[i]), std::fabs(m.atom_z[i])});
        if (w.runs.empty() || m.atom_residue_number[i] != w.runs.back().residue) {
            ScanWork::Run run;
            run.first = i;
            run.residue = m.atom_residue_number[i];
            w.runs.push_back(run);
        }
        w.runs.back().last = i;
    }
    for (ScanWork::Run& run : w.runs) {
        float sx = 0, sy = 0, sz = 0;
        for (int i = run.first; i <= run.last; ++i) {
            sx += m.atom_x[i];
            sy += m.atom_y[i];
            sz += m.atom_z[i];
        }
        const float n = static_cast<float>(run.last - run.first + 1);
        run.cx = sx / n;
        run.cy = sy / n;
        run.cz = sz / n;
        run.radius = 0.0f;
        for (int i = run.first; i <= run.last; ++i)
            run.radius = std::max(run.radius, scan_distance(m.atom_x[i], run.cx, m.atom_y[i], run.cy, m.atom_z[i], run.cz));
        run.has_anchor = l.anchor_row >= run.first && l.anchor_row <= run.last;
    }
    w.label_last_radius = -1.0f;
    for (int a = 1; a <= l.atom_count; ++a) {
        const float r = vdw_letter_radius(l.lib->label_atom_name[static_cast<std::size_t>(a)][1]);
        w.label_radius[static_cast<std::size_t>(a)] = r;
        if (r >= 0.0f) w.label_last_radius = r;
    }
    // Single-precision distances of points this far out are good to far better than this; the
    // label lies within a few tens of Angstrom of the model.
    w.margin = 0.05f + 1.0e-5f * (largest + 100.0f);
}

ClashResult indexed_clash_test(const ScanWork& w, const AtomTable& m, const ZMatrix& z, const ScanLabel& l,
                               VdwRadii& vdw, float& scale) {
    ClashResult result;
    const int n = l.atom_count;
    const Sphere ls = label_sphere(z, n);
    const float contact_bound = largest_contact(scale);
    const float reach = std::max(far_distance, contact_bound);
    const float spread = ls.radius + w.margin;
    // A row passed over still makes its VDWRAD calls: its own letter, then every label atom's.
    auto pass_over = [&](int i) {
        if (scale < 0.0001f) scale = 0.75f;
        const float r = w.row_radius[static_cast<std::size_t>(i)];
        if (r >= 0.0f) vdw.first_radius = r;
        if (w.label_last_radius >= 0.0f) vdw.second_radius = w.label_last_radius;
    };
    int far_residue_mark = 0;
    for (const ScanWork::Run& run : w.runs) {
        if (run.residue == far_residue_mark) continue;  // every row of the run is skipped
        const float to_run = scan_distance(run.cx, ls.x, run.cy, ls.y, run.cz, ls.z);
        if (!run.has_anchor && to_run - run.radius - spread > reach) {
            // No contact anywhere in the run, and its first row sets the mark that skips the rest.
            pass_over(run.first);
            far_residue_mark = run.residue;
            continue;
        }
        for (int i = run.first; i <= run.last; ++i) {
            if (i == l.anchor_row) continue;
            if (m.atom_residue_number[i] == far_residue_mark) break;
            far_residue_mark = 0;
            const float xi = m.atom_x[i], yi = m.atom_y[i], zi = m.atom_z[i];
            const float to_row = scan_distance(xi, ls.x, yi, ls.y, zi, ls.z);
            const float nearest = to_row - spread, farthest = to_row + spread;
            if (nearest >= contact_bound && (nearest > far_distance || farthest <= far_distance)) {
                pass_over(i);
                if (nearest > far_distance) far_residue_mark = m.atom_residue_number[i];
                continue;
            }
            if (scale < 0.0001f) scale = 0.75f;
            const float r1 = w.row_radius[static_cast<std::size_t>(i)];
            if (r1 >= 0.0f) vdw.first_radius = r1;
            for (int a = 1; a <= n; ++a) {
                const float r2 = w.label_radius[static_cast<std::size_t>(a)];
                if (r2 >= 0.0f) vdw.second_radius = r2;
                const float contact = (vdw.first_radius + vdw.second_radius) * scale;
                const auto& p = z.zmat_xyz[static_cast<std::size_t>(a + label_first_row - 1)];
                const float d = scan_distance(xi, p[0], yi, p[1], zi, p[2]);
                if (d < contact) result.label_clash_flag = 1;
                if (d < 0.5f * contact) ++result.label_severe_clash_count;
                if (d > far_distance) far_residue_mark = m.atom_residue_number[i];
            }
        }
    }
    return result;
}

int indexed_trial_clash(const ScanWork& w, const AtomTable& m, const ZMatrix& z, const ScanLabel& l, VdwRadii& vdw,
                        float& scale) {
    const int count = m.atom_count;
    if (count < 1) return 0;  // no row, no call
    if (scale < 0.0001f) scale = 0.75f;
    const int n = l.atom_count;
    const Sphere ls = label_sphere(z, n);
    const float contact_bound = largest_contact(scale);
    const float spread = ls.radius + w.margin;
    // Every row is measured in the fit, so the radii a row sees are fixed by the rows before it:
    // the first radius by the last row with a known letter, the second by the label atoms before
    // it (on row 1 the kept value comes in first).
    const float in_first = vdw.first_radius, in_second = vdw.second_radius;
    const float steady_second = w.label_last_radius >= 0.0f ? w.label_last_radius : in_second;
    for (const ScanWork::Run& run : w.runs) {
        const float to_run = scan_distance(run.cx, ls.x, run.cy, ls.y, run.cz, ls.z);
        if (to_run - run.radius - spread >= contact_bound) continue;
        for (int i = run.first; i <= run.last; ++i) {
            if (i == l.anchor_row) continue;
            const float xi = m.atom_x[i], yi = m.atom_y[i], zi = m.atom_z[i];
            if (scan_distance(xi, ls.x, yi, ls.y, zi, ls.z) - spread >= contact_bound) continue;
            const float fixed = w.row_fixed_first[static_cast<std::size_t>(i)];
            const float r1 = fixed >= 0.0f ? fixed : in_first;
            float r2 = i == 1 ? in_second : steady_second;
            bool contact_found = false;
            for (int a = 1; a <= n && !contact_found; ++a) {
                const float known = w.label_radius[static_cast<std::size_t>(a)];
                if (known >= 0.0f) r2 = known;
                const float contact = (r1 + r2) * scale;
                const auto& p = z.zmat_xyz[static_cast<std::size_t>(a + label_first_row - 1)];
                contact_found = scan_distance(xi, p[0], yi, p[1], zi, p[2]) < contact;
            }
            if (contact_found) {
                vdw.first_radius = r1;
                vdw.second_radius = steady_second;
                return 1;
            }
        }
    }
    const float fixed = w.row_fixed_first[static_cast<std::size_t>(count)];
    vdw.first_radius = fixed >= 0.0f ? fixed : in_first;
    vdw.second_radius = steady_second;
    return 0;
}

}  // namespace nb::labels
