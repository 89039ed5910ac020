/*
 * Stores a convex outline in the collider's own space and turns it into placed shape data on
 * request. An outline reaches the stored points only after check_outline has passed it, and the
 * constructor starts from a valid square, so make_shape can place the points without testing them
 * again. An accepted change ends in shape_changed(); a refused one leaves points and count
 * untouched.
 */
#include "engine/physics/polygon_collider.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"

#include <cmath>

namespace engine {
namespace {

float cross(vec2 a, vec2 b) {
    return a.x * b.y - a.y * b.x;
}

} // namespace

// A unit square until the designer gives an outline.
polygon_collider::polygon_collider() {
    points_[0] = {-0.5f, -0.5f};
    points_[1] = {0.5f, -0.5f};
    points_[2] = {0.5f, 0.5f};
    points_[3] = {-0.5f, 0.5f};
    count_ = 4;
}

const char* polygon_collider::check_outline(std::span<const vec2> outline) {
    const std::size_t n = outline.size();
    if (n < 3) return "fewer than 3 points";
    if (n > static_cast<std::size_t>(max_points)) return "more than 8 points (Box2D's polygon limit)";
    float extent = 0;
    for (vec2 p : outline) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return "a point is not a finite number";
        extent = std::max(extent, std::max(std::abs(p.x), std::abs(p.y)));
    }
    // Twice the signed area by the shoelace sum: positive for counter-clockwise outlines, negative
    // for clockwise. The default unit square gives 4 x 0.5 = 2.
    float area2 = 0;
    for (std::size_t i = 0; i < n; ++i)
        area2 += cross(outline[i], outline[(i + 1) % n]);
    const float scale = std::max(extent, 1e-6f);
    // The limit grows with the square of the extent, so small and large outlines are judged alike:
    // at an extent of 10, area2 must exceed 0.0001.
    if (std::abs(area2) <= 1e-6f * scale * scale) return "the outline has no area";
    // Convex and simple: every other point lies strictly on the inner side of
    // every edge. This also refuses stars, whose turns all agree.
    const float side = area2 > 0 ? 1.0f : -1.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const vec2 a = outline[i];
        const vec2 edge = outline[(i + 1) % n] - a;
        const float len = std::sqrt(edge.x * edge.x + edge.y * edge.y);
        // Has to come before the inner loop, which divides by len.
        if (len <= 1e-6f * scale) return "two neighbouring points coincide";
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i || j == (i + 1) % n) continue;
            // Distance of the point from the edge's line, on the inner side.
            if (side * cross(edge, outline[j] - a) / len <= 1e-6f * scale)
                return "the outline is not convex (or has three points in a line)";
        }
    }
    return nullptr;
}

bool polygon_collider::set_points(std::span<const vec2> outline) {
    if (const char* why = check_outline(outline)) {
        log_error("physics: polygon outline of ", outline.size(), " points refused on '", object().name(),
                  "': ", why, "; the previous outline is kept");
        return false;
    }
    count_ = static_cast<int>(outline.size());
    for (std::size_t i = 0; i < outline.size(); ++i)
        points_[i] = outline[i];
    shape_changed();
    return true;
}

bool polygon_collider::make_shape(const placement& where, shape_data& out) const {
    out.circle = false;
    out.count = count_;
    for (int i = 0; i < count_; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The offset is added before the placement, so it goes through the same transform as the
        // points.
        out.points[k] = where.apply(offset() + points_[k]);
    }
    return true;
}

} // namespace engine
