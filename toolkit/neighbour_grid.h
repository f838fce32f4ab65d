// A spatial index for fixed-radius neighbour queries over a fixed set of points: cell-linked
// lists on a uniform grid of cubic cells, built once from plain arrays of points and entry
// numbers. The entries of a cell are stored together, in the order of the input arrays, with a
// copy of their points, so that a query walks a few contiguous runs. A query hands every entry in
// reach to a visitor and allocates nothing.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace nb {

class NeighbourGrid {
public:
    using Point = std::array<float, 3>;

    // Builds the grid over points[k] with entry numbers ids[k], k = 0 to count - 1, in cells of
    // edge `cell_size` (widened when the points would spread over too many cells). Points that
    // are not finite are left out: no query reaches them.
    void build(const Point* points, const int* ids, std::size_t count, float cell_size);

    // fn(id, point) for every entry whose point lies at most `radius` from `centre`; the cells in
    // z, y, x order and the entries of a cell in input order. A centre that is not finite or a
    // radius that is negative or not a number reaches nothing.
    template <typename Fn>
    void for_each_within(const Point& centre, float radius, Fn&& fn) const {
        visit(centre, 0.0f, radius, fn);
    }
    // The same for the entries at least `inner` and at most `outer` from `centre`; cells that lie
    // wholly inside the inner sphere are passed over.
    template <typename Fn>
    void for_each_in_shell(const Point& centre, float inner, float outer, Fn&& fn) const {
        visit(centre, inner, outer, fn);
    }

    std::size_t entry_count() const { return ids_.size(); }
    float cell_size() const { return cell_; }
    std::size_t cell_count() const { return cell_start_.empty() ? 0 : cell_start_.size() - 1; }
    // Bytes held by the grid's arrays.
    std::size_t memory_bytes() const {
        return cell_start_.capacity() * sizeof(int) + points_.capacity() * sizeof(Point) + ids_.capacity() * sizeof(int);
    }

private:
    // First cell index of a coordinate range start, last of a range end, clamped to the grid;
    // one cell more on each side absorbs the rounding of the cell assignment.
    int first_cell(float x, int k) const {
        const float c = std::floor((x - origin_[k]) * inverse_) - 1.0f;
        return c <= 0.0f ? 0 : c >= static_cast<float>(dims_[k] - 1) ? dims_[k] - 1 : static_cast<int>(c);
    }
    int last_cell(float x, int k) const {
        const float c = std::floor((x - origin_[k]) * inverse_) + 1.0f;
        return c <= 0.0f ? 0 : c >= static_cast<float>(dims_[k] - 1) ? dims_[k] - 1 : static_cast<int>(c);
    }
    // Nearest and farthest squared distance along axis k from x to cell i, the cell widened by
    // the rounding pad.
    void axis_bounds(float x, int k, int i, float& near2, float& far2) const {
        const float lo = origin_[k] + static_cast<float>(i) * cell_ - pad_;
        const float hi = origin_[k] + static_cast<float>(i + 1) * cell_ + pad_;
        const float n = x < lo ? lo - x : x > hi ? x - hi : 0.0f;
        const float f = std::max(x - lo, hi - x);
        near2 = n * n;
        far2 = f * f;
    }

    template <typename Fn>
    void visit(const Point& c, float inner, float outer, Fn& fn) const {
        if (ids_.empty() || !(outer >= 0.0f)) return;
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(c[static_cast<std::size_t>(k)])) return;
        const float outer2 = outer * outer;
        const float inner2 = inner > 0.0f ? inner * inner : 0.0f;
        int lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            const float x = c[static_cast<std::size_t>(k)];
            lo[k] = first_cell(x - outer, k);
            hi[k] = last_cell(x + outer, k);
        }
        for (int iz = lo[2]; iz <= hi[2]; ++iz) {
            float nz, fz;
            axis_bounds(c[2], 2, iz, nz, fz);
            if (nz > outer2) continue;
            for (int iy = lo[1]; iy <= hi[1]; ++iy) {
                float ny, fy;
                axis_bounds(c[1], 1, iy, ny, fy);
                const float nyz = nz + ny;
                if (nyz > outer2) continue;
                const float fyz = fz + fy;
                const std::size_t row = (static_cast<std::size_t>(iz) * static_cast<std::size_t>(dims_[1]) +
                                         static_cast<std::size_t>(iy)) * static_cast<std::size_t>(dims_[0]);
                for (int ix = lo[0]; ix <= hi[0]; ++ix) {
                    float nx, fx;
                    axis_bounds(c[0], 0, ix, nx, fx);
                    if (nyz + nx > outer2 || fyz + fx < inner2) continue;
                    const std::size_t cell = row + static_cast<std::size_t>(ix);
                    const int end = cell_start_[cell + 1];
                    for (int j = cell_start_[cell]; j < end; ++j) {
                        const Point& p = points_[static_cast<std::size_t>(j)];
                        const float dx = p[0] - c[0], dy = p[1] - c[1], dz = p[2] - c[2];
                        const float d2 = dx * dx + dy * dy + dz * dz;
                        if (d2 <= outer2 && d2 >= inner2) fn(ids_[static_cast<std::size_t>(j)], p);
                    }
                }
            }
        }
    }

    Point origin_{};
    float cell_ = 1.0f, inverse_ = 1.0f, pad_ = 0.0f;
    std::array<int, 3> dims_{};
    std::vector<int> cell_start_;  // per cell its first slot; one more slot at the end
    std::vector<Point> points_;    // the points in cell order
    std::vector<int> ids_;         // their entry numbers
};

}  // namespace nb
