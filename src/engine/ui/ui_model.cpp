/*
 * Draws a small 3D picture inside a UI rectangle. Each draw collects the meshes below the object,
 * with their poses taken into the element's local frame, then builds a perspective view for the
 * rectangle and hands both to the painter. The mesh list is a member refilled by every draw, so
 * one instance must not be drawn from two threads at once.
 */
#include "engine/ui/ui_model.h"

#include "engine/core/scene_object.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>
#include <glm/trigonometric.hpp>

namespace engine {

namespace {

// Walks depth first and takes renderers only from below `o`, not from `o` itself; an inactive
// child drops its whole branch.
void gather(const scene_object& o, const glm::mat4& to_local, std::vector<overlay_mesh>& out) {
    for (const transform* child : o.transform().children()) {
        const scene_object& c = child->object();
        if (!c.active_in_hierarchy()) continue;
        for (const auto& comp : c.components()) {
            const auto* r = dynamic_cast<const mesh_renderer*>(comp.get());
            if (!r || !r->enabled() || !r->mesh || r->mesh->positions.empty()) continue;
            out.push_back({r->mesh, r->material, to_local * child->local_to_world(), r->sorting_order});
        }
        gather(c, to_local, out);
    }
}

} // namespace

overlay_view ui_model::view_of(const engine::rect& area) const {
    overlay_view v;
    v.area = {area.x, area.y, area.width, area.height};
    const float height = std::max(std::abs(area.height), 1e-3f);
    const float seen = std::max(view_height, 1e-3f);
    const float fov = std::clamp(field_of_view, 1.0f, 170.0f);
    const float s = height / seen; // local units per model unit in the plane z = 0
    const float d = seen * 0.5f / std::tan(glm::radians(fov) * 0.5f);
    const glm::vec2 c{area.x + area.width * 0.5f, area.y + area.height * 0.5f};
    v.eye = {c.x / s, c.y / s, -d};
    // From a tenth of the way to the plane to twice as far behind it.
    const float zn = -0.9f * d, zf = 2.0f * d;
    // Depth after the divide by w = 1 + z / d must be -1 at zn and 1 at zf. There w is 0.1 and 3,
    // so a = 3.1 / (2.9 d) and b is about 0.86.
    const float a = ((zf + d) / d + (zn + d) / d) / (zf - zn);
    const float b = (zf + d) / d - a * zf;
    glm::mat4 p(0.0f); // columns
    p[0][0] = s;
    p[1][1] = s;
    // Pulls points toward the rectangle's centre as z grows. At z = 0 the term vanishes and w is
    // 1, so that plane is only scaled by s.
    p[2][0] = c.x / d;
    p[2][1] = c.y / d;
    p[2][2] = a;
    p[2][3] = 1.0f / d;
    p[3][2] = b;
    p[3][3] = 1.0f;
    v.projection = p;
    return v;
}

void ui_model::draw(overlay_painter& painter, const engine::rect& area, engine::color) const {
    meshes_.clear();
    const glm::mat4 to_local = transform().world_to_local();
    gather(object(), to_local, meshes_);
    if (meshes_.empty()) return;
    overlay_view v = view_of(area);
    if (const rect_transform* clip = clip_to.get()) {
        const engine::rect r = clip->rect();
        const glm::mat4 m = to_local * clip->transform().local_to_world();
        glm::vec2 lo{1e30f}, hi{-1e30f};
        // The clip element may be turned against this one, so all four corners count and their
        // upright bound is used: a 100 by 20 strip turned 90 degrees clips as 20 by 100.
        for (glm::vec2 corner : {glm::vec2{r.x, r.y}, glm::vec2{r.x + r.width, r.y},
                                 glm::vec2{r.x, r.y + r.height}, glm::vec2{r.x + r.width, r.y + r.height}}) {
            const glm::vec2 p{m * glm::vec4(corner, 0.0f, 1.0f)};
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        v.clip = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
        // Wholly outside the viewport: nothing to draw.
        if (hi.x <= area.x || lo.x >= area.x + area.width || hi.y <= area.y || lo.y >= area.y + area.height)
            return;
    }
    painter.draw_meshes(meshes_, v);
}

} // namespace engine
