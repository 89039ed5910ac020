/*
 * Derives sizes and positions from anchors and maps screen points back into the result. Sizes are
 * worked out on demand up the parent chain, while apply_layout stores positions in the transform.
 * Point mapping reads the transform as it stands, so layout must run first.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/scene_object.h"
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace engine {

rect_transform* rect_transform::parent_rect() const {
    engine::transform* p = transform().parent();
    return p ? p->object().get_component<rect_transform>() : nullptr;
}

// Recurses until a parent has no rect_transform, caching nothing: anchors 0 to 1 with a delta of
// -20 in a 300 wide parent give 280.
glm::vec2 rect_transform::size() const {
    rect_transform* p = parent_rect();
    return p ? size_delta + (anchor_max - anchor_min) * p->size() : size_delta;
}

rect rect_transform::rect() const {
    glm::vec2 s = size();
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

bool rect_transform::contains(glm::vec2 local) const {
    engine::rect r = rect();
    // A negative size (a size delta eating more than the anchors give) still
    // covers the span between its edges.
    float x0 = std::min(r.x, r.x + r.width), x1 = std::max(r.x, r.x + r.width);
    float y0 = std::min(r.y, r.y + r.height), y1 = std::max(r.y, r.y + r.height);
    return local.x >= x0 && local.x <= x1 && local.y >= y0 && local.y <= y1;
}

void rect_transform::apply_layout() {
    rect_transform* p = parent_rect();
    if (!p) return;
    glm::vec3 pos = transform().local_position();
    // If the last layout wrote x 40 and a tween left 55, anchored_position gains 15; otherwise the
    // write below would undo the move.
    if (placed_valid_) anchored_position += glm::vec2(pos.x, pos.y) - placed_;
    glm::vec2 ps = p->size();
    // The anchor reference point inside the parent, relative to the parent's pivot.
    glm::vec2 anchor_point = (anchor_min + (anchor_max - anchor_min) * pivot - p->pivot) * ps;
    placed_ = anchor_point + anchored_position;
    placed_valid_ = true;
    transform().set_local_position({placed_, pos.z});
}

bool screen_point_to_local_point(const rect_transform& rt, glm::vec2 screen, const camera* cam,
                                 glm::vec2& local) {
    const engine::transform& t = rt.transform();
    glm::vec3 origin{screen, t.position().z};
    glm::vec3 direction{0, 0, 1};
    if (cam) {
        ray r = cam->screen_point_to_ray(screen);
        origin = r.origin;
        direction = r.direction;
    }
    glm::vec3 normal = t.forward();
    float denom = glm::dot(normal, direction);
    // Edge-on to the ray, the plane has no single meeting point.
    if (std::abs(denom) < 1e-6f) return false;
    float dist = glm::dot(t.position() - origin, normal) / denom;
    // Without a camera the line starts at the pivot's depth, so a tilted rectangle may be met
    // either way.
    if (cam && dist < 0) return false;
    glm::vec3 p = t.inverse_transform_point(origin + direction * dist);
    local = {p.x, p.y};
    return true;
}

} // namespace engine
