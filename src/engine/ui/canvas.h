#pragma once

#include "engine/core/component.h"
#include "engine/render/overlay.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <string>

namespace engine {

class camera;
struct rect;
class ui_button;
class ui_input;

// The root of a UI: scales a portrait reference resolution to the screen and
// draws its tree over the scene as one overlay layer (`overlay_order` sorts
// canvases; set it before the canvas is enabled).
//
// Overlay mode: its rectangle covers the screen, its world units are pixels
// and a child at the centre sits at the screen's centre. Camera mode: the
// same rectangle placed `plane_distance` in front of `world_camera`, facing
// it and filling its view, so the picture matches overlay mode while game
// code can treat the canvas as a plane in the world; without a camera it
// works as an overlay. World mode: a plane the designer places and sizes,
// drawn and hit through `world_camera` (else the scene's main camera), flat:
// a tilted world canvas loses its perspective.
class canvas : public component_of<canvas>, public overlay_layer {
public:
    enum class mode { screen_overlay, screen_camera, world };
    mode render_mode = mode::screen_overlay;
    ref<camera> world_camera; // camera and world modes
    glm::vec2 reference_resolution{1080.0f, 1920.0f};
    float match_width_or_height = 0.5f; // 0 matches width, 1 height, blended logarithmically
    float plane_distance = 100;         // camera mode

    float scale_factor() const { return scale_factor_; }
    // Recomputes scale, rectangle and placement from the screen.
    void refresh();
    // Refreshes, then lays out every active element, parents first. The
    // scene's ui_input runs it each frame after the late updates.
    void layout();

    // The camera presses and drawing go through; none for an overlay.
    camera* event_camera() const;
    // Maps world points on the canvas plane to drawable pixels; false when
    // the canvas lies behind its camera.
    bool world_to_pixels(glm::mat4& out) const;
    // A screen point in the canvas's own local space (reference units from
    // its centre); false when it misses the canvas plane.
    bool screen_to_canvas(glm::vec2 screen, glm::vec2& local) const;

    void draw_overlay(overlay_painter& painter) override;

    void awake() override { refresh(); }
    void on_enable() override;
    void on_disable() override;
    void remap(const ref_remapper& r) override;

private:
    // What the UI's state adds to the drawing: the held button's pressed look
    // and the focus ring.
    struct marks {
        const ui_button* held = nullptr;
        const ui_button* focused = nullptr; // only while the focus is shown
    };
    void draw_tree(overlay_painter& painter, scene_object& o, const glm::mat4& to_pixels,
                   const glm::mat4& press, color tint, const marks& m) const;

    void draw_focus_ring(overlay_painter& painter, const engine::rect& r, const scene_object& o,
                         color tint) const;
    void draw_key_hint(overlay_painter& painter, const engine::rect& r, const std::string& hint,
                       color tint) const;

    float scale_factor_ = 1;
};

} // namespace engine
