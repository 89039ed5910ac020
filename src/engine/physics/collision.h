#pragma once

#include "engine/core/ref.h"
#include "engine/core/transform.h"

#include <array>

namespace engine {

class collider;
class rigid_body;

// A contact that began in the last physics step, as one side sees it. It is
// delivered after the step, so the handler may destroy or deactivate anything.
struct collision {
    static constexpr int max_points = 2; // Box2D's manifold size

    ref<engine::collider> collider; // this side's collider
    ref<engine::collider> other;    // the collider touched
    ref<rigid_body> body;           // this side's body, none for a static collider
    ref<rigid_body> other_body;
    std::array<vec3, max_points> points{}; // world, z = 0
    int point_count = 0;                   // 0 for a trigger
    vec3 normal{0.0f};                     // from the other collider towards this one
    // This side's velocity minus the other's at the contact, taken before the
    // step resolved it: a ball landing on the floor sees (0, -impact speed, 0).
    vec3 relative_velocity{0.0f};
    bool is_trigger = false; // one of the two is a trigger: an overlap, no contact points

    vec3 point(int index = 0) const { return points[static_cast<std::size_t>(index)]; }
};

} // namespace engine
