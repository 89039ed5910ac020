#include "engine/ui/canvas.h"

#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_world.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_input.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {
namespace {

// The focus ring: warm amber reads on every water colour, and a thin dark
// rim outside it keeps it apart from bright water and from white buttons.
constexpr color ring_color{1.0f, 0.74f, 0.2f, 1.0f};
constexpr color ring_rim_color{0.03f, 0.08f, 0.16f, 0.55f};
constexpr float ring_gap = 10; // between the button's edge and the ring, in reference units
constexpr float ring_width = 10;
constexpr float rim_width = 4;

// The key badge: a dark pill at the button's top-right corner.
constexpr color badge_color{0.07f, 0.12f, 0.22f, 0.92f};
constexpr color badge_text_color{0.96f, 0.97f, 1.0f, 1.0f};
constexpr float badge_height = 52;
constexpr float badge_font_size = 32;
constexpr float badge_char_width = 21; // about the bold font's average advance at that size

screen_rect grown(const engine::rect& r, float by) {
    return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

} // namespace

void canvas::draw_focus_ring(overlay_painter& painter, const engine::rect& r, const scene_object& o,
                             color tint) const {
    // Rounder than the button by the gap, so the ring runs parallel to it.
    float radius = 0;
    if (const auto* im = o.get_component<ui_image>()) radius = im->corner_radius;
    rect_style rim;
    rim.fill = ring_rim_color * tint;
    rim.corner_radius = radius + ring_gap + ring_width + rim_width;
    rim.outline = rim_width;
    painter.draw_rect(grown(r, ring_gap + ring_width + rim_width), rim);
    rect_style ring;
    ring.fill = ring_color * tint;
    ring.corner_radius = radius + ring_gap + ring_width;
    ring.outline = ring_width;
    painter.draw_rect(grown(r, ring_gap + ring_width), ring);
}

void canvas::draw_key_hint(overlay_painter& painter, const engine::rect& r, const std::string& hint,
                           color tint) const {
    const float h = badge_height;
    const float w = std::max(h, 16 + badge_char_width * static_cast<float>(hint.size()));
    // Straddling the corner a little, like a notification badge.
    const float right = r.x + r.width + h * 0.25f, top = r.y + r.height + h * 0.25f;
    const screen_rect box{right - w, top - h, w, h};
    rect_style pill;
    pill.fill = badge_color * tint;
    pill.corner_radius = h * 0.5f;
    pill.shadow = color{0.0f, 0.0f, 0.0f, 0.3f} * tint;
    pill.shadow_softness = 4;
    pill.shadow_offset = {0, -2};
    painter.draw_rect(box, pill);
    text_style text;
    text.font_size = badge_font_size;
    text.tint = badge_text_color * tint;
    text.outline = 0;
    painter.draw_text(std::string_view(hint), box, text);
}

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
    marks m;
    if (input) {
        m.held = input->looks_pressed();
        if (input->focus_shown()) m.focused = input->focused();
    }
    draw_tree(painter, object(), to_pixels, glm::mat4(1.0f), color{1.0f}, m);
    painter.set_transform(glm::mat4(1.0f));
}

void canvas::draw_tree(overlay_painter& painter, scene_object& o, const glm::mat4& to_pixels,
                       const glm::mat4& press, color tint, const marks& m) const {
    if (!o.active_in_hierarchy()) return;
    const ui_button* held = m.held;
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
        draw_tree(painter, child->object(), to_pixels, here, tint, m);

    // Over everything the button holds, so neither is ever covered by its
    // own label or icon.
    const ui_button* b = o.get_component<ui_button>();
    const auto* rt = o.get_component<rect_transform>();
    if (!b || !rt || !b->enabled() || (b != m.focused && b->key_hint.empty())) return;
    painter.set_transform(here * to_pixels * o.transform().local_to_world());
    const engine::rect r = rt->rect();
    if (b == m.focused) draw_focus_ring(painter, r, o, tint);
    if (!b->key_hint.empty()) draw_key_hint(painter, r, b->key_hint, tint);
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
