/*
 * Turns wall outlines into a grid of free distances and floods that grid outward from a goal,
 * giving the price of the way there from wherever the flood arrives. Walls are merged into the
 * nodes for good, while doors stay as separate shapes measured exactly, so they can change without
 * refilling the grid. A map is reset first, then given its walls and doors, and only then solved
 * over. The solved costs are a snapshot: a wall or door changed later shows in the map's distances
 * at once, but in the costs only after another solve.
 */
#include "content/autopilot/course_map.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace content::autopilot {
namespace {

float cross(glm::vec2 a, glm::vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// The nearest point is the projection of p on the line, held between the ends. A zero-length edge
// takes t = 0 and measures to a, which avoids dividing by zero.
float segment_distance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + t * ab));
}

} // namespace

// The size comes from the nearest edge and the sign from the side of the edges p lies on. All on
// one side means inside, so either winding works, but the outline must be convex. In the unit
// square, (0.5, 0.25) is 0.25 from the bottom edge and gives -0.25. Fewer than three points
// enclose nothing and count as far away.
float signed_distance(const outline& o, glm::vec2 p) {
    if (o.circle) return glm::length(p - o.points[0]) - o.radius;
    if (o.count < 3) return course_map::reach;
    float nearest = 1e30f;
    bool all_left = true, all_right = true;
    for (int k = 0; k < o.count; ++k) {
        const glm::vec2 a = o.points[static_cast<std::size_t>(k)];
        const glm::vec2 b = o.points[static_cast<std::size_t>((k + 1) % o.count)];
        nearest = std::min(nearest, segment_distance(p, a, b));
        const float c = cross(b - a, p - a);
        if (c < 0) all_left = false;
        if (c > 0) all_right = false;
    }
    return all_left || all_right ? -nearest : nearest;
}

course_map::course_map() : d_(static_cast<std::size_t>(cols) * max_rows, reach) {}

void course_map::reset(float y_min, float height) {
    y_min_ = y_min;
    // One more row than cells, so the top row lies at or above the height: 12.34 gives 124 cells
    // and 125 rows. Interpolation needs at least two rows.
    rows_ = std::clamp(static_cast<int>(std::ceil(height / cell)) + 1, 2, max_rows);
    std::fill(d_.begin(), d_.begin() + static_cast<std::ptrdiff_t>(cols) * rows_, reach);
    door_count_ = 0;
}

// Each node keeps the least distance seen, so the order of adding doesn't matter and overlapping
// walls merge.
void course_map::add(const outline& o) {
    if (rows_ == 0) return;
    glm::vec2 lo{1e30f}, hi{-1e30f};
    if (o.circle) {
        lo = o.points[0] - glm::vec2(o.radius);
        hi = o.points[0] + glm::vec2(o.radius);
    } else {
        for (int k = 0; k < o.count; ++k) {
            lo = glm::min(lo, o.points[static_cast<std::size_t>(k)]);
            hi = glm::max(hi, o.points[static_cast<std::size_t>(k)]);
        }
    }
    // Nodes farther than reach from the outline's box could not be lowered by it, since they start
    // at reach, so the loops leave them out.
    lo -= glm::vec2(reach);
    hi += glm::vec2(reach);
    const int i0 = std::max(0, static_cast<int>(std::floor((lo.x - x_min) / cell)));
    const int i1 = std::min(cols - 1, static_cast<int>(std::ceil((hi.x - x_min) / cell)));
    const int j0 = std::max(0, static_cast<int>(std::floor((lo.y - y_min_) / cell)));
    const int j1 = std::min(rows_ - 1, static_cast<int>(std::ceil((hi.y - y_min_) / cell)));
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            float& here = d_[static_cast<std::size_t>(j) * cols + static_cast<std::size_t>(i)];
            here = std::min(here, signed_distance(o, node(i, j)));
        }
}

void course_map::add_door(const outline& o) {
    if (door_count_ >= max_doors) return;
    const auto k = static_cast<std::size_t>(door_count_++);
    doors_[k] = o;
    if (o.circle) {
        door_centres_[k] = o.points[0];
        door_radii_[k] = o.radius;
        return;
    }
    glm::vec2 centre{0.0f};
    for (int n = 0; n < o.count; ++n)
        centre += o.points[static_cast<std::size_t>(n)];
    if (o.count > 0) centre /= static_cast<float>(o.count);
    float radius = 0;
    for (int n = 0; n < o.count; ++n)
        radius = std::max(radius, glm::length(o.points[static_cast<std::size_t>(n)] - centre));
    door_centres_[k] = centre;
    // A hair wider, so rounding never lets the circle cut off a near door.
    door_radii_[k] = radius * 1.0001f + 1e-4f;
}

glm::vec2 course_map::outward(glm::vec2 p) const {
    constexpr float h = 0.05f;
    // Central differences, doors included. The division by 2h is left out because only the
    // direction survives normalizing. In open space all four samples equal reach and the slope is
    // zero.
    const glm::vec2 slope{distance(p + glm::vec2(h, 0.0f)) - distance(p - glm::vec2(h, 0.0f)),
                          distance(p + glm::vec2(0.0f, h)) - distance(p - glm::vec2(0.0f, h))};
    const float len = glm::length(slope);
    return len > 1e-6f ? slope / len : glm::vec2(0.0f, 1.0f);
}

float course_map::node_distance(int i, int j) const {
    // Off the grid counts as touching a wall, so a cargo node that falls outside fails its
    // clearance.
    if (i < 0 || i >= cols || j < 0 || j >= rows_) return 0;
    return d_[static_cast<std::size_t>(j) * cols + static_cast<std::size_t>(i)];
}

nav_field::nav_field()
    : cost_(static_cast<std::size_t>(course_map::cols) * course_map::max_rows, unreachable) {
    heap_.reserve(static_cast<std::size_t>(course_map::cols) * course_map::max_rows * 2);
}

void nav_field::solve(const course_map& map, const goal_zone& zone, float y_lo, float y_hi, const costs& c) {
    map_ = &map;
    goal_ = zone.center();
    y_min_ = map.y_min();
    rows_ = map.rows();
    solved_ = true;
    constexpr int cols = course_map::cols;
    std::fill(cost_.begin(), cost_.begin() + static_cast<std::ptrdiff_t>(cols) * rows_, unreachable);
    const int j_lo = std::max(0, static_cast<int>(std::floor((y_lo - y_min_) / course_map::cell)));
    const int j_hi = std::min(rows_ - 1, static_cast<int>(std::ceil((y_hi - y_min_) / course_map::cell)));
    // The cargo's node, rounded to the grid.
    const int cargo_di = static_cast<int>(std::lround(c.cargo_offset.x / course_map::cell));
    // With an offset of (0, -0.5) the cargo's node is five rows below the boat's. The offset stays
    // fixed over the whole field, whatever the boat's lean.
    const int cargo_dj = static_cast<int>(std::lround(c.cargo_offset.y / course_map::cell));
    // Also hands back the hull's clearance, which prices the crowding below. The slack on the
    // border absorbs rounding in the node positions.
    auto free_at = [&](int i, int j, float& clear) {
        if (std::abs(map.node(i, j).x) > c.border + 1e-3f) return false;
        clear = std::min(map.node_distance(i, j), map.door_distance(map.node(i, j)));
        if (clear < c.clearance) return false;
        if (c.cargo_clearance <= 0) return true;
        const int ci = i + cargo_di, cj = j + cargo_dj;
        const float cargo = std::min(map.node_distance(ci, cj), map.door_distance(map.node(ci, cj)));
        return cargo >= c.cargo_clearance;
    };
    auto greater = [](const entry& a, const entry& b) { return a.cost > b.cost; };
    heap_.clear();
    int nearest = -1;
    float nearest_d = 1e30f;
    for (int j = j_lo; j <= j_hi; ++j)
        for (int i = 0; i < cols; ++i) {
            float clear = 0;
            if (!free_at(i, j, clear)) continue;
            const int index = j * cols + i;
            if (zone.contains(map.node(i, j))) {
                cost_[static_cast<std::size_t>(index)] = 0;
                heap_.push_back({0, index});
            }
            const float d = glm::length(map.node(i, j) - goal_);
            if (d < nearest_d) {
                nearest_d = d;
                nearest = index;
            }
        }
    // No free node lies in the zone, so the search starts from the free node nearest its centre.
    // With no free node at all the heap stays empty and the whole field stays unreachable.
    if (heap_.empty() && nearest >= 0) {
        cost_[static_cast<std::size_t>(nearest)] = 0;
        heap_.push_back({0, nearest});
    }
    std::make_heap(heap_.begin(), heap_.end(), greater);
    constexpr float diagonal = 1.41421356f;
    while (!heap_.empty()) {
        std::pop_heap(heap_.begin(), heap_.end(), greater);
        const entry e = heap_.back();
        heap_.pop_back();
        // A node is pushed again whenever its cost drops, and the older entries stay in the heap.
        // They are recognized here by costing more than the node's present value.
        if (e.cost > cost_[static_cast<std::size_t>(e.index)]) continue;
        const int bi = e.index % cols, bj = e.index / cols;
        for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di) {
                if (!di && !dj) continue;
                const int ai = bi + di, aj = bj + dj;
                if (ai < 0 || ai >= cols || aj < j_lo || aj > j_hi) continue;
                float clear = 0;
                if (!free_at(ai, aj, clear)) continue;
                // The move runs from the neighbour a to the settled node b.
                const float len = (di && dj ? diagonal : 1.0f) * course_map::cell;
                // The search runs backward from the goal, so a neighbour below (dj < 0) means the
                // boat climbs from a to b. By default, a straight climb from a node with 0.6 clear
                // costs 0.1 * (1 + 3 * 0.4) = 0.22. Diagonals pay the vertical rate over their
                // longer length.
                const float vertical = dj < 0 ? c.up : dj > 0 ? c.down : c.side;
                const float crowd = c.crowding * std::max(0.0f, c.comfort - clear);
                const float next = e.cost + len * (vertical + crowd);
                float& known = cost_[static_cast<std::size_t>(aj * cols + ai)];
                if (next < known) {
                    known = next;
                    heap_.push_back({next, aj * cols + ai});
                    std::push_heap(heap_.begin(), heap_.end(), greater);
                }
            }
    }
}

float nav_field::cost(glm::vec2 p) const {
    if (!solved_ || !map_) return off_field;
    constexpr int cols = course_map::cols;
    // Held just short of the last column, so the node to the right used below is still in the same
    // row.
    const float fx =
        std::clamp((p.x - course_map::x_min) / course_map::cell, 0.0f, static_cast<float>(cols - 1) - 1e-3f);
    const float fy = (p.y - y_min_) / course_map::cell;
    const float far = off_field + 3.0f * glm::length(p - goal_);
    // Written as a negation so that a NaN height is turned away too. The upper bound keeps the row
    // above inside the grid.
    if (!(fy >= 0) || fy >= static_cast<float>(rows_ - 1)) return far;
    const int i = static_cast<int>(fx), j = static_cast<int>(fy);
    const float tx = fx - static_cast<float>(i), ty = fy - static_cast<float>(j);
    const std::size_t base = static_cast<std::size_t>(j) * cols + static_cast<std::size_t>(i);
    const float c00 = cost_[base], c10 = cost_[base + 1], c01 = cost_[base + cols],
                c11 = cost_[base + cols + 1];
    // Blending is done only when all four corners were reached, as a single unreachable value
    // would swamp the result.
    if (c00 < unreachable && c10 < unreachable && c01 < unreachable && c11 < unreachable) {
        const float a = c00 + (c10 - c00) * tx;
        const float b = c01 + (c11 - c01) * tx;
        return a + (b - a) * ty;
    }
    // At the edge of the free nodes the cheapest reached corner stands in, plus a small surcharge:
    // a corner at 5 gives 5.3.
    const float best = std::min(std::min(c00, c10), std::min(c01, c11));
    return best < unreachable ? best + 0.3f : far;
}

} // namespace content::autopilot
