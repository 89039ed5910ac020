#pragma once

#include "game/core/ease.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace game {

// What the cat thrown out of a broken boat and the impact markers share: a
// tumble in their own frame, a lazy wobble, and a band around the view they are
// eased back into.

// Turns by spin·dt·2 degrees about the own up axis, then left, then forward.
inline glm::quat tumble(glm::quat r, glm::vec3 spin, float dt) {
    r = r * glm::angleAxis(glm::radians(spin.x * dt * 2.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    r = r * glm::angleAxis(glm::radians(spin.y * dt * 2.0f), glm::vec3(-1.0f, 0.0f, 0.0f));
    r = r * glm::angleAxis(glm::radians(spin.z * dt * 2.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    return glm::normalize(r);
}

// Eases x back inside ±x_border and y inside cam_y ± y_border, at rate 2.
inline glm::vec3 keep_in_band(glm::vec3 p, float x_border, float cam_y, float y_border, float dt) {
    if (p.x < -x_border) p.x = ease(p.x, -x_border, 2.0f, dt);
    if (p.x > x_border) p.x = ease(p.x, x_border, 2.0f, dt);
    if (p.y < cam_y - y_border) p.y = ease(p.y, cam_y - y_border, 2.0f, dt);
    if (p.y > cam_y + y_border) p.y = ease(p.y, cam_y + y_border, 2.0f, dt);
    return p;
}

} // namespace game
