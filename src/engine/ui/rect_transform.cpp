#include "engine/ui/rect_transform.h"

#include "engine/core/scene_object.h"
#include "engine/render/camera.h"

#include <cmath>
#include <glm/geometric.hpp>

namespace engine {

rect_transform* rect_transform::parent_rect() const {
    engine::transform* p = transform().parent();
    return p ? p->object().get_component<rect_transform>() : nullptr;
}

glm::vec2 rect_transform::size() const {
    rect_transform* p = parent_rect();
    return p ? size_delta + (anchor_max - anchor_min) * p->size() : size_delta;
}

rect rect_transform::rect() const {
    glm::vec2 s = size();
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

void rect_transform::apply_layout() {
    rect_transform* p = parent_rect();
    if (!p) return;
    glm::vec2 ps = p->size();
    // The anchor reference point inside the parent, relative to the parent's pivot.
    glm::vec2 anchor_point = (anchor_min + (anchor_max - anchor_min) * pivot - p->pivot) * ps;
    glm::vec3 pos = transform().local_position();
    transform().set_local_position({anchor_point + anchored_position, pos.z});
}

bool screen_point_to_local_point(const rect_transform& rt, glm::vec2 screen, const camera* cam, glm::vec2& local) {
    const engine::transform& t = rt.transform();
    if (!cam) {
        glm::vec3 p = t.inverse_transform_point({screen.x, screen.y, t.position().z});
        local = {p.x, p.y};
        return true;
    }
    ray r = cam->screen_point_to_ray(screen);
    glm::vec3 normal = t.forward();
    float denom = glm::dot(normal, r.direction);
    if (std::abs(denom) < 1e-6f) return false;
    float dist = glm::dot(t.position() - r.origin, normal) / denom;
    if (dist < 0) return false;
    glm::vec3 p = t.inverse_transform_point(r.origin + r.direction * dist);
    local = {p.x, p.y};
    return true;
}

} // namespace engine
