#include "content/autopilot/boat_model.h"

#include <algorithm>
#include <cmath>

namespace content::autopilot {
namespace {

glm::vec2 normalized(glm::vec2 t) {
    const float len = std::sqrt(t.x * t.x + t.y * t.y);
    return len > 0 ? t / len : glm::vec2(1.0f, 0.0f);
}

// The lean turned by a small angle: Box2D's own step of the angle, at most
// 8 rad/s over a step, so a short series is exact to float precision.
glm::vec2 turned(glm::vec2 t, float radians) {
    const float h = 0.5f * radians, h2 = h * h;
    const float c = 1.0f - h2 * (0.5f - h2 / 24.0f), s = h * (1.0f - h2 / 6.0f);
    return normalized({t.x * c - t.y * s, t.y * c + t.x * s});
}

// The offset `local` of the boat's own frame, in the world.
glm::vec2 rotated(glm::vec2 t, glm::vec2 local) {
    const float c = t.x * t.x - t.y * t.y, s = 2.0f * t.x * t.y;
    return {c * local.x - s * local.y, s * local.x + c * local.y};
}

} // namespace

glm::vec2 turn_of(float radians) {
    return {std::cos(0.5f * radians), std::sin(0.5f * radians)};
}

float angle_of(glm::vec2 turn) {
    return 2.0f * std::atan2(turn.y, turn.x);
}

void push(boat_state& s, const boat_rules& r, float side) {
    const float k = r.control_side * side;
    const glm::vec2 target{r.push_target.x * k, r.push_target.y};
    s.v = s.v + r.push_blend * (target - s.v);
    s.spin = std::clamp(s.spin + r.push_blend * (-r.push_spin * k - s.spin), -r.max_spin, r.max_spin);
    s.gravity = true;
}

void step(boat_state& s, const boat_rules& r) {
    if (s.p.x > r.border) {
        s.p.x = r.border;
        if (s.v.x > 0) s.v.x = 0;
    }
    if (s.p.x < -r.border) {
        s.p.x = -r.border;
        if (s.v.x < 0) s.v.x = 0;
    }
    // Righted about the root (a blend toward upright), then slowed.
    const float t = std::clamp(r.upright_ease * r.dt, 0.0f, 1.0f);
    if (s.turn.x < 0) s.turn = -s.turn; // the short way
    s.turn = normalized({s.turn.x * (1.0f - t) + t, s.turn.y * (1.0f - t)});
    s.spin = std::clamp(s.spin + (0.0f - s.spin) * std::clamp(r.spin_ease * r.dt, 0.0f, 1.0f), -r.max_spin,
                        r.max_spin);
    s.v.x = s.v.x + (0.0f - s.v.x) * std::clamp(r.side_ease * r.dt, 0.0f, 1.0f);
    s.v.y = std::clamp(s.v.y, r.sink_limit, r.rise_limit);
    // Box2D's order: gravity into the velocity, then damping, then the move.
    if (s.gravity) s.v += r.dt * r.gravity;
    s.v *= 1.0f / (1.0f + r.dt * r.drag);
    s.spin *= 1.0f / (1.0f + r.dt * r.angular_drag);
    // The centre of mass moves with the velocity and the body turns about
    // it; the root follows the turn (with the mass on the root it only turns).
    const glm::vec2 center = s.p + rotated(s.turn, r.center_of_mass) + r.dt * s.v;
    s.turn = turned(s.turn, r.dt * s.spin);
    s.p = center - rotated(s.turn, r.center_of_mass);
}

glm::vec2 to_world(const boat_state& s, glm::vec2 local) {
    return rotated(s.turn, local);
}

glm::vec2 to_local(const boat_state& s, glm::vec2 world) {
    return rotated({s.turn.x, -s.turn.y}, world);
}

} // namespace content::autopilot
