#include "content/autopilot/boat_model.h"

#include <algorithm>

namespace content::autopilot {

void push(boat_state& s, const boat_rules& r, float side) {
    const float k = r.control_side * side;
    const glm::vec2 target{r.push_target.x * k, r.push_target.y};
    s.v = s.v + r.push_blend * (target - s.v);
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
    // Box2D's order: gravity into the velocity, then damping, then the move.
    if (s.gravity) s.v += r.dt * r.gravity;
    s.v *= 1.0f / (1.0f + r.dt * r.drag);
    s.p += r.dt * s.v;
}

} // namespace content::autopilot
