/*
 * Builds the grid as a counting sort of points into cells. A first pass finds the bounding box of
 * the finite points, from which the cell edge and grid dimensions follow; a second counts the
 * points per cell, running sums turn the counts into first slots, and a last pass copies points
 * and ids into place. Queries rely on the resulting cell_start_, points_ and ids_ agreeing.
 */
#include "toolkit/neighbour_grid.h"

#include <string>

#include "toolkit/error.h"

namespace nb {

namespace {

bool finite(const NeighbourGrid::Point& p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

}  // namespace

void NeighbourGrid::build(const Point* points, const int* ids, std::size_t count, float cell_size) {
    // The negated comparison also rejects a cell size that is not a number.
    if (!(cell_size > 0.0f) || !std::isfinite(cell_size))
        fatal("neighbour grid cell size " + std::to_string(cell_size) + " is not a positive length");
    // Cleared before the early return below, so that a rebuild without finite points leaves an
    // empty grid and not the old one.
    cell_start_.clear();
    points_.clear();
    ids_.clear();
    dims_ = {0, 0, 0};

    Point lo{0, 0, 0}, hi{0, 0, 0};
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!finite(points[i])) continue;
        for (std::size_t k = 0; k < 3; ++k) {
            lo[k] = kept == 0 ? points[i][k] : std::min(lo[k], points[i][k]);
            hi[k] = kept == 0 ? points[i][k] : std::max(hi[k], points[i][k]);
        }
        ++kept;
    }
    if (kept == 0) return;

    // At most about two cells per point (and a small floor): a widely spread set gets larger
    // cells instead of a huge, nearly empty table.
    const double cell_limit = std::max(4096.0, 2.0 * static_cast<double>(kept));
    float cell = cell_size;
    while (true) {
        double cells = 1.0;
        for (std::size_t k = 0; k < 3; ++k)
            cells *= std::floor(static_cast<double>(hi[k] - lo[k]) / static_cast<double>(cell)) + 1.0;
        if (cells <= cell_limit) break;
        // Each step roughly halves the cell count of a grid wide in all three directions, as 1.25
        // cubed is about 1.95.
        cell *= 1.25f;
    }
    cell_ = cell;
    inverse_ = 1.0f / cell;
    origin_ = lo;
    float extent = 0.0f;
    for (std::size_t k = 0; k < 3; ++k) {
        dims_[k] = static_cast<int>(std::floor((hi[k] - lo[k]) * inverse_)) + 1;
        extent = std::max({extent, std::fabs(lo[k]), std::fabs(hi[k])});
    }
    // Rounding of the cell assignment may put a point a hair outside its cell's box.
    pad_ = 1.0e-5f * (extent + cell);

    const std::size_t cells = static_cast<std::size_t>(dims_[0]) * static_cast<std::size_t>(dims_[1]) *
                              static_cast<std::size_t>(dims_[2]);
    // Compares as float before the cast, so a coordinate rounded past the last cell still gets a
    // valid index.
    auto clamp_index = [&](float x, std::size_t k) {
        const float c = std::floor((x - origin_[k]) * inverse_);
        return c <= 0.0f ? 0 : c >= static_cast<float>(dims_[k] - 1) ? dims_[k] - 1 : static_cast<int>(c);
    };
    // -1 marks the points left out, which the copying pass skips.
    std::vector<int> cell_of(count, -1);
    cell_start_.assign(cells + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        if (!finite(points[i])) continue;
        const std::size_t c =
            (static_cast<std::size_t>(clamp_index(points[i][2], 2)) * static_cast<std::size_t>(dims_[1]) +
             static_cast<std::size_t>(clamp_index(points[i][1], 1))) *
                static_cast<std::size_t>(dims_[0]) +
            static_cast<std::size_t>(clamp_index(points[i][0], 0));
        cell_of[i] = static_cast<int>(c);
        // Counting one place further on lets the sums give first slots: counts 2, 0, 3 become 0,
        // 2, 2, 5.
        ++cell_start_[c + 1];
    }
    for (std::size_t c = 0; c < cells; ++c) cell_start_[c + 1] += cell_start_[c];
    points_.resize(kept);
    ids_.resize(kept);
    // A working copy, since the slots advance while cell_start_ must keep the first ones.
    std::vector<int> next(cell_start_.begin(), cell_start_.end() - 1);
    for (std::size_t i = 0; i < count; ++i) {
        if (cell_of[i] < 0) continue;
        const std::size_t slot = static_cast<std::size_t>(next[static_cast<std::size_t>(cell_of[i])]++);
        points_[slot] = points[i];
        ids_[slot] = ids[i];
    }
}

}  // namespace nb
