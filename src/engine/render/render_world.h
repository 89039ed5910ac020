#pragma once

#include "engine/core/scene.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <span>
#include <vector>

namespace engine {

class camera;
class mesh_renderer;
class text_label;
class particle_emitter;
class overlay_layer;
class material;
class texture;
class render_library;
struct mesh;

// What the renderer draws in one scene: its cameras, mesh renderers, text
// labels and overlays, registered while they are active and enabled. Needs
// no GL context; the renderer reads it each frame.
class render_world : public scene_system {
public:
    explicit render_world(scene& owner);

    void add(mesh_renderer& r);
    void remove(mesh_renderer& r);
    void add(camera& c);
    void remove(camera& c);
    void add(text_label& l);
    void remove(text_label& l);
    void add(overlay_layer& o);
    void remove(overlay_layer& o);

    std::span<mesh_renderer* const> renderers() const { return renderers_; }
    std::span<camera* const> cameras() const { return cameras_; }
    std::span<text_label* const> labels() const { return labels_; }
    std::span<overlay_layer* const> overlays() const { return overlays_; }

    // The camera that renders: the first active and enabled one.
    camera* main_camera() const;
    engine::scene& owner() const { return *scene_; }

private:
    scene* scene_;
    std::vector<mesh_renderer*> renderers_; // registration order
    std::vector<camera*> cameras_;
    std::vector<text_label*> labels_;
    std::vector<overlay_layer*> overlays_;
};

enum class draw_source : std::uint8_t { mesh, particles, label };

// One thing to draw this frame, with what sorting needs.
struct draw_item {
    draw_source source = draw_source::mesh;
    const void* object = nullptr; // the mesh_renderer, particle_emitter or text_label
    const material* mat = nullptr;
    const mesh* geometry = nullptr;
    const texture* tex = nullptr; // overrides the material's main texture (particle sprites)
    glm::mat4 model{1.0f};
    float depth = 0; // distance along the camera's forward axis
    int sorting_order = 0;
    std::uint32_t sequence = 0; // collection order, so equal keys keep a stable order
};

// The camera's view of the world for one frame.
struct view_state {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::mat4 view_projection{1.0f};
    glm::vec3 position{0.0f};
    glm::vec3 forward{0, 0, 1};
    glm::vec4 planes[6]; // inward-facing frustum planes, normalised

    static view_state of(const camera& cam);
    // False when a sphere lies wholly outside the frustum.
    bool sees(glm::vec3 center, float radius) const;
    float depth_of(glm::vec3 world) const;
};

// The draw lists of a frame. Reserved once, so collecting never allocates in
// a steady frame.
struct draw_lists {
    std::vector<draw_item> opaque;
    std::vector<draw_item> transparent;

    draw_lists();
    void clear();
    // Opaque front to back (equal depths batch by material and mesh);
    // transparent by sorting order, then back to front, then collection order.
    void sort();
};

// Gathers the visible mesh renderers, particle emitters with live particles
// and text labels of `world`, unsorted.
void collect_draws(const render_world& world, const view_state& view, render_library& library,
                   draw_lists& out);

} // namespace engine
