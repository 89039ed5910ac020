#pragma once

// Conversions between a transform's rotation and a Box2D angle (radians,
// counter-clockwise about z). Internal to the physics layer.

#include "engine/core/transform.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace engine::plane {

// The angle about z, the same as the transform's Euler z (which is applied
// first, so for a rotation about z alone it is exactly that rotation).
inline float angle_of(quat q) {
    return std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
}

// Into (-pi, pi], so a body's own unwrapped angle can move by the short way.
inline float wrap_pi(float a) {
    constexpr float two_pi = 6.28318530718f;
    return a - two_pi * std::round(a / two_pi);
}

// Sets the world rotation's Euler z, keeping any tilt about x and y.
inline void set_angle(transform& t, float radians) {
    const quat q = t.rotation();
    if (std::abs(q.x) < 1e-6f && std::abs(q.y) < 1e-6f) {
        t.set_rotation(glm::angleAxis(radians, vec3{0.0f, 0.0f, 1.0f}));
        return;
    }
    vec3 e = transform::euler_from_quat(q);
    e.z = glm::degrees(radians);
    t.set_euler_angles(e);
}

} // namespace engine::plane
