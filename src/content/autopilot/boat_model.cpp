#include "content/autopilot/boat_model.h"

#include <algorithm>
#include <cmath>

namespace content::autopilot {

void push(boat_state& s, const boat_rules& r, float side) {
    const float k = r.control_side * side;
    const glm::vec2 target{r.push_target.x * k, r.push_target.y};
    s.v = s.v + r.push_blend * (target - s.v);
    s.spin = std::clamp(s.spin + r.push_blend * (-r.push_spin * k - s.spin), -r.spin_limit, r.spin_limit);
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
    s.v.x = s.v.x + (0.0f - s.v.x) * std::clamp(r.side_ease * r.dt, 0.0f, 1.0f);
    s.v.y = std::clamp(s.v.y, r.sink_limit, r.rise_limit);
    // Back toward upright: the vessel blends the rotation's quaternion.
    const float t = std::clamp(r.upright_rate * r.dt, 0.0f, 1.0f);
    s.angle =
        2.0f * std::atan2((1.0f - t) * std::sin(0.5f * s.angle), (1.0f - t) * std::cos(0.5f * s.angle) + t);
    s.spin =
        std::clamp(s.spin * (1.0f - std::clamp(r.spin_ease * r.dt, 0.0f, 1.0f)), -r.spin_limit, r.spin_limit);
    // Box2D's order: gravity into the velocity, then damping, then the move.
    if (s.gravity) s.v += r.dt * r.gravity;
    s.v *= 1.0f / (1.0f + r.dt * r.drag);
    s.spin *= 1.0f / (1.0f + r.dt * r.angular_drag);
    s.p += r.dt * s.v;
    s.angle += r.dt * s.spin;
}

} // namespace content::autopilot
