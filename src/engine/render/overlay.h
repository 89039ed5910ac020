#pragma once

#include "engine/core/gradient.h"
#include "engine/render/material.h"
#include "engine/render/text_layout.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <span>
#include <string_view>

namespace engine {

class texture;
struct mesh;

// How `draw_rect` fills a rectangle: a colour, an optional image (its uv
// rectangle as min x, min y, max x, max y), rounded corners and a soft drop
// shadow, the look of the game's buttons.
struct rect_style {
    color fill{1.0f};
    const texture* image = nullptr;
    glm::vec4 uv{0, 0, 1, 1};
    float corner_radius = 0; // pixels
    color shadow{0.0f};      // alpha 0: no shadow
    float shadow_softness = 8;
    glm::vec2 shadow_offset{0, -4};
    blend_mode blend = blend_mode::alpha; // additive for glows and flashes; the shadow always blends
    // Above 0, only a band this wide inside the edge is filled: a ring.
    float outline = 0;
};

// One mesh of a small 3D view inside an overlay element.
struct overlay_mesh {
    const engine::mesh* geometry = nullptr;
    const material* mat = nullptr; // none: the default lit look
    glm::mat4 model{1.0f};         // mesh to the view's space
    int sorting_order = 0;         // among transparent meshes, higher draws later
};

// A small perspective view drawn inside an element (the shop's turning
// models). `projection` takes the view's space to the element's local units
// in x and y, and to a depth of -1..1, as homogeneous coordinates; the
// painter's transform then places the result like any other draw. The view
// is cut to `area` and to `clip` (both local units; an empty clip cuts
// nothing more), has a depth buffer of its own and is lit the way the world
// is, from `eye`.
struct overlay_view {
    screen_rect area;
    screen_rect clip;
    glm::mat4 projection{1.0f};
    glm::vec3 eye{0.0f};
};

// What a screen overlay (the canvas) draws with, in drawable pixels with the
// origin at the bottom left. Draws land in call order over the 3D scene.
class overlay_painter {
public:
    virtual ~overlay_painter() = default;
    virtual glm::vec2 screen_size() const = 0;
    // Applied to the corners of every later draw (pixels to pixels), for
    // rotated or scaled elements; identity by default.
    virtual void set_transform(const glm::mat4& pixels_to_pixels) = 0;
    virtual void draw_rect(const screen_rect& r, const rect_style& style) = 0;
    virtual void draw_text(std::span<const text_run> runs, const screen_rect& box,
                           const text_style& style) = 0;
    // Parses the rich-text tags first.
    virtual void draw_text(std::string_view rich_text, const screen_rect& box, const text_style& style) = 0;
    // Later draws are cut to the rectangle (scrolling lists); an empty
    // rectangle ends the cut.
    virtual void set_clip(const screen_rect& r) = 0;
    // Draws the meshes in order, opaque ones first. Painters that cannot draw
    // meshes leave the view empty.
    virtual void draw_meshes(std::span<const overlay_mesh> meshes, const overlay_view& view) {
        (void)meshes;
        (void)view;
    }
};

// Something that draws over the scene each frame; the canvas registers one
// with the scene's render_world. Lower orders draw first.
class overlay_layer {
public:
    virtual ~overlay_layer() = default;
    virtual void draw_overlay(overlay_painter& painter) = 0;
    int overlay_order = 0;
};

} // namespace engine
