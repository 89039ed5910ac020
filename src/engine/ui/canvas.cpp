#include "engine/ui/canvas.h"

#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_world.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_input.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

void canvas::refresh() {
    glm::vec2 screen{static_cast<float>(std::max(1, ctx().screen.width)),
                     static_cast<float>(std::max(1, ctx().screen.height))};
    float lw = std::log2(screen.x / std::max(1.0f, reference_resolution.x));
    float lh = std::log2(screen.y / std::max(1.0f, reference_resolution.y));
    scale_factor_ = std::exp2(lw + (lh - lw) * std::clamp(match_width_or_height, 0.0f, 1.0f));
    if (render_mode == mode::world) return; // placed and sized by the designer

    if (auto* rt = object().get_component<rect_transform>()) {
        rt->anchor_min = rt->anchor_max = glm::vec2{0.0f};
        rt->pivot = glm::vec2{0.5f};
        rt->size_delta = screen / scale_factor_;
    }
    camera* cam = event_camera();
    if (!cam) {
        transform().set_position({screen * 0.5f, 0.0f});
        transform().set_rotation(quat{1, 0, 0, 0});
        transform().set_local_scale(glm::vec3{scale_factor_});
        return;
    }
    // World units per canvas unit, so the rectangle fills the camera's view.
    const engine::transform& eye = cam->transform();
    float view_height = 2 * plane_distance * std::tan(glm::radians(cam->field_of_view) * 0.5f);
    float unit = view_height * scale_factor_ / screen.y;
    transform().set_position(eye.position() + eye.forward() * plane_distance);
    transform().set_rotation(eye.rotation());
    transform().set_local_scale(glm::vec3{unit});
}

void canvas::layout() {
    refresh();
    auto walk = [](auto& self, scene_object& o) -> void {
        if (!o.active_in_hierarchy()) return;
        if (auto* rt = o.get_component<rect_transform>()) rt->apply_layout();
        for (engine::transform* child : o.transform().children())
            self(self, child->object());
    };
    walk(walk, object());
}

camera* canvas::event_camera() const {
    switch (render_mode) {
    case mode::screen_overlay:
        return nullptr;
    case mode::screen_camera:
        return world_camera.get();
    case mode::world:
        if (camera* c = world_camera.get()) return c;
        if (auto* w = owner_scene().find_system<render_world>()) return w->main_camera();
        return nullptr;
    }
    return nullptr;
}

bool canvas::world_to_pixels(glm::mat4& out) const {
    const camera* cam = event_camera();
    if (!cam) {
        out = glm::mat4(1.0f);
        return true;
    }
    // The plane's own axes through the camera: exact for a plane facing it,
    // which a camera-mode canvas always is.
    const engine::transform& t = transform();
    glm::vec3 o = cam->world_to_screen_point(t.position());
    if (o.z <= 0) return false;
    glm::vec3 px = cam->world_to_screen_point(t.transform_point({1, 0, 0})) - o;
    glm::vec3 py = cam->world_to_screen_point(t.transform_point({0, 1, 0})) - o;
    glm::mat4 local_to_pixels(glm::vec4(px.x, px.y, 0, 0), glm::vec4(py.x, py.y, 0, 0), glm::vec4(0, 0, 1, 0),
                              glm::vec4(o.x, o.y, 0, 1));
    out = local_to_pixels * t.world_to_local();
    return true;
}

bool canvas::screen_to_canvas(glm::vec2 screen, glm::vec2& local) const {
    const auto* rt = object().get_component<rect_transform>();
    if (!rt) return false;
    return screen_point_to_local_point(*rt, screen, event_camera(), local);
}

void canvas::draw_overlay(overlay_painter& painter) {
    glm::mat4 to_pixels{1.0f};
    if (!object().active_in_hierarchy() || !world_to_pixels(to_pixels)) return;
    const ui_input* input = owner_scene().find_system<ui_input>();
    const ui_button* held = input ? input->pressed_button() : nullptr;
    draw_tree(painter, object(), to_pixels, glm::mat4(1.0f), color{1.0f}, held);
    painter.set_transform(glm::mat4(1.0f));
}

void canvas::draw_tree(overlay_painter& painter, scene_object& o, const glm::mat4& to_pixels,
                       const glm::mat4& press, color tint, const ui_button* held) const {
    if (!o.active_in_hierarchy()) return;
    glm::mat4 here = press;
    if (held && &held->object() == &o) {
        // The pressed look: the button and all it holds, darker and smaller
        // about its pivot. Hit tests keep the full size, so a finger near the
        // edge does not flicker in and out.
        glm::vec3 c = glm::vec3(to_pixels * glm::vec4(o.transform().position(), 1.0f));
        c.z = 0;
        here = press * glm::translate(glm::mat4(1.0f), c) *
               glm::scale(glm::mat4(1.0f), glm::vec3(held->pressed_scale, held->pressed_scale, 1.0f)) *
               glm::translate(glm::mat4(1.0f), -c);
        tint *= held->pressed_tint;
    }
    if (const auto* rt = o.get_component<rect_transform>()) {
        bool placed = false;
        for (const auto& c : o.components()) {
            const auto* g = dynamic_cast<const ui_graphic*>(c.get());
            if (!g || !g->enabled()) continue;
            if (!placed) {
                painter.set_transform(here * to_pixels * o.transform().local_to_world());
                placed = true;
            }
            g->draw(painter, rt->rect(), tint);
        }
    }
    for (engine::transform* child : o.transform().children())
        draw_tree(painter, child->object(), to_pixels, here, tint, held);
}

void canvas::on_enable() {
    owner_scene().system<render_world>().add(*this);
    owner_scene().system<ui_input>().add(*this);
}

void canvas::on_disable() {
    if (auto* w = owner_scene().find_system<render_world>()) w->remove(*this);
    if (auto* in = owner_scene().find_system<ui_input>()) in->remove(*this);
}

void canvas::remap(const ref_remapper& r) {
    r(world_camera);
}

} // namespace engine
