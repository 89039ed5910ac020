#pragma once

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace game {

// Most motions of the boat, the claw and the markers close a share of the gap
// each tick: a share of rate·dt, never more than the whole gap.
inline float ease_factor(float rate, float dt) {
    return std::clamp(rate * dt, 0.0f, 1.0f);
}

inline float ease(float a, float b, float rate, float dt) {
    return a + (b - a) * ease_factor(rate, dt);
}

inline glm::vec3 ease(glm::vec3 a, glm::vec3 b, float rate, float dt) {
    return a + (b - a) * ease_factor(rate, dt);
}

// A normalised linear blend by t (clamped to 0..1), the short way round.
inline glm::quat blend(glm::quat a, glm::quat b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    if (glm::dot(a, b) < 0.0f) b = -b;
    const glm::quat q = a * (1.0f - t) + b * t;
    const float len = glm::length(q);
    return len > 0.0f ? q / len : b;
}

inline glm::quat ease(glm::quat a, glm::quat b, float rate, float dt) {
    return blend(a, b, ease_factor(rate, dt));
}

} // namespace game
