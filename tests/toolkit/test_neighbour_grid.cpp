// The neighbour grid against a scan of every point: the same entries, each once, cells in z, y, x
// order and the entries of a cell in input order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "toolkit/error.h"
#include "toolkit/neighbour_grid.h"

namespace {

using nb::NeighbourGrid;
using Point = NeighbourGrid::Point;

// Random points with the grid built over them, plus the plain scan that serves as the reference
// answer.
struct Cloud {
    std::vector<Point> points;
    std::vector<int> ids;
    NeighbourGrid grid;

    // n points uniform in a cube of edge `size` about `centre`, entry numbers from 10 in steps of 3.
    Cloud(int n, float size, Point centre, float cell, unsigned seed) {
        // The seed is fixed by the caller, so repeated runs query the same cloud.
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(-0.5f * size, 0.5f * size);
        for (int k = 0; k < n; ++k) {
            points.push_back({centre[0] + u(rng), centre[1] + u(rng), centre[2] + u(rng)});
            // Entry numbers 10, 13, 16 differ from the indices 0, 1, 2, so a grid that reported
            // positions instead of entry numbers would fail.
            ids.push_back(10 + 3 * k);
        }
        grid.build(points.data(), ids.data(), points.size(), cell);
    }
    // Compares squared distances and counts both limits as inside. An inner radius of zero or less
    // sets no lower limit.
    std::vector<int> scan(const Point& c, float inner, float outer) const {
        std::vector<int> hits;
        for (std::size_t k = 0; k < points.size(); ++k) {
            const float dx = points[k][0] - c[0], dy = points[k][1] - c[1], dz = points[k][2] - c[2];
            const float d2 = dx * dx + dy * dy + dz * dz;
            if (d2 <= outer * outer && d2 >= (inner > 0 ? inner * inner : 0.0f)) hits.push_back(ids[k]);
        }
        return hits;
    }
    // An inner radius of zero or less goes to the ball search, any other to the shell search, so
    // one case table covers both.
    std::vector<int> query(const Point& c, float inner, float outer) const {
        std::vector<int> hits;
        if (inner <= 0.0f)
            grid.for_each_within(c, outer, [&](int id, const Point&) { hits.push_back(id); });
        else
            grid.for_each_in_shell(c, inner, outer, [&](int id, const Point&) { hits.push_back(id); });
        return hits;
    }
};

// The grid reports hits cell by cell. The scan's numbers already rise with the index, so sorting
// the grid's hits is enough to compare them.
std::vector<int> sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(NeighbourGrid, BallsAndShellsFindExactlyThePointsOfAFullScan) {
    struct Case { float size, cell; Point centre; float inner, outer; };
    // The cube of edge 10 ends at x = 5, 25 from a centre at x = 30: radius 2 finds nothing,
    // radius 26 reaches in.
    const Case cases[] = {
        {10.0f, 0.5f, {0, 0, 0}, 0.0f, 1.5f},
        {10.0f, 0.4f, {1, -2, 3}, 1.1f, 1.9f},
        {10.0f, 2.0f, {4.9f, 4.9f, 4.9f}, 0.0f, 3.0f},      // a corner: the ball leaves the grid
        {10.0f, 0.3f, {30, 0, 0}, 0.0f, 2.0f},              // outside the grid, nothing in reach
        {10.0f, 0.5f, {30, 0, 0}, 0.0f, 26.0f},             // outside, reaching in
        {10.0f, 0.5f, {0, 0, 0}, 2.0f, 100.0f},             // every point but the middle ones
        {4.0f, 0.25f, {900.0f, -700.0f, 1200.0f}, 0.5f, 1.0f},  // far from the origin
    };
    for (const Case& c : cases) {
        // Just the far case has a centre beyond 800 and gets its cloud there. The other clouds
        // stay at the origin, so their query centres may lie at a corner or outside.
        const Point middle = c.centre[0] > 800.0f ? c.centre : Point{0, 0, 0};
        Cloud cloud(4000, c.size, middle, c.cell, 7);
        for (int q = 0; q < 20; ++q) {
            // Shifts the centre a little for each query: q = 7 moves it by 0.37, -0.42 and 0.91.
            const Point at{c.centre[0] + 0.37f * static_cast<float>(q % 3), c.centre[1] - 0.21f * static_cast<float>(q % 5),
                           c.centre[2] + 0.13f * static_cast<float>(q)};
            const std::vector<int> got = cloud.query(at, c.inner, c.outer);
            EXPECT_EQ(sorted(got), cloud.scan(at, c.inner, c.outer)) << "cell " << c.cell << " query " << q;
        }
    }
}

TEST(NeighbourGrid, EntriesOfOneCellComeInInputOrderAndAPointOnTheSphereIsIn) {
    const std::vector<Point> pts = {{0, 0, 0}, {0.1f, 0, 0}, {3, 0, 0}, {0, 0.1f, 0}, {0, 0, 2}};
    const std::vector<int> ids = {5, 1, 9, 3, 7};
    NeighbourGrid g;
    g.build(pts.data(), ids.data(), pts.size(), 1.0f);
    std::vector<int> hits;
    g.for_each_within({0, 0, 0}, 2.0f, [&](int id, const Point&) { hits.push_back(id); });
    // One cell holds 5, 1, 3 in that order; (0, 0, 2) lies exactly at the radius, in a later cell.
    EXPECT_EQ(hits, (std::vector<int>{5, 1, 3, 7}));
}

TEST(NeighbourGrid, PointsOrQueriesThatAreNotFiniteReachNothingAndSpreadPointsGetLargerCells) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Point> pts = {{0, 0, 0}, {nan, 0, 0}, {inf, 1, 1}, {1.0e6f, -1.0e6f, 1.0e6f}, {1, 1, 1}};
    const std::vector<int> ids = {1, 2, 3, 4, 5};
    NeighbourGrid g;
    g.build(pts.data(), ids.data(), pts.size(), 0.5f);
    // The points with a NaN or an infinite coordinate are dropped, which leaves three of five.
    EXPECT_EQ(g.entry_count(), 3u);
    // Cells of 0.5 across a span of a million would need two million per axis, so build has to
    // enlarge them to stay within the limit.
    EXPECT_LE(g.cell_count(), 4096u);
    auto hits = [&](Point c, float r) {
        std::vector<int> h;
        g.for_each_within(c, r, [&](int id, const Point&) { h.push_back(id); });
        return sorted(h);
    };
    EXPECT_EQ(hits({0, 0, 0}, 2.0f), (std::vector<int>{1, 5}));
    // A radius of zero still finds a point exactly at the centre.
    EXPECT_EQ(hits({1.0e6f, -1.0e6f, 1.0e6f}, 0.0f), (std::vector<int>{4}));
    // An infinite radius returns the stored entries and not the dropped ones, 2 and 3.
    EXPECT_EQ(hits({0, 0, 0}, inf), (std::vector<int>{1, 4, 5}));
    EXPECT_TRUE(hits({nan, 0, 0}, 2.0f).empty());
    EXPECT_TRUE(hits({0, 0, 0}, nan).empty());
    // Squared, -1 would become 1 and reach the point at the origin, so the sign of the radius has
    // to count.
    EXPECT_TRUE(hits({0, 0, 0}, -1.0f).empty());
    // A cell size of zero is refused with a FatalError.
    EXPECT_THROW(g.build(pts.data(), ids.data(), pts.size(), 0.0f), nb::FatalError);
}

}  // namespace
