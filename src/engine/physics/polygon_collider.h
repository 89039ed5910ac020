#pragma once

#include "engine/physics/collider.h"

#include <initializer_list>
#include <span>

namespace engine {

// A convex outline of 3 to 8 points (Box2D's limit), in either winding, around
// the offset. Concave, self-crossing, degenerate or longer outlines are refused
// with an error line and the previous outline is kept.
class polygon_collider : public component_of<polygon_collider, collider> {
public:
    polygon_collider();

    std::span<const vec2> points() const { return {points_.data(), static_cast<std::size_t>(count_)}; }
    bool set_points(std::span<const vec2> outline);
    bool set_points(std::initializer_list<vec2> outline) {
        return set_points(std::span<const vec2>(outline.begin(), outline.size()));
    }

    // Why an outline cannot be used, or nullptr when it can.
    static const char* check_outline(std::span<const vec2> outline);

protected:
    bool make_shape(const placement& where, shape_data& out) const override;

private:
    std::array<vec2, max_points> points_{};
    int count_ = 0;
};

} // namespace engine
