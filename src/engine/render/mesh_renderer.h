#pragma once

#include "engine/core/component.h"

#include <memory>

namespace engine {

struct mesh;
class material;

enum class render_queue {
    from_material, // transparent when the material blends
    opaque,
    transparent,
};

// Draws a mesh with a material at its object's transform while the object is
// active and the component enabled. Mesh and material are shared data assets;
// `instance_material()` gives this renderer a copy of its own to recolour.
class mesh_renderer : public component_of<mesh_renderer> {
public:
    const engine::mesh* mesh = nullptr;
    engine::material* material = nullptr;
    render_queue queue = render_queue::from_material;
    // Among transparent draws at the same depth, higher orders draw later.
    int sorting_order = 0;

    mesh_renderer() = default;
    mesh_renderer(const mesh_renderer& other);
    ~mesh_renderer() override;

    // The renderer's own copy of its material, made on first call from the
    // shared one (or a default lit material), so tinting it touches no other
    // renderer. Later calls return the same copy.
    engine::material& instance_material();
    bool has_instance_material() const { return own_ != nullptr; }

    bool is_transparent() const;

    void on_enable() override;
    void on_disable() override;

private:
    std::unique_ptr<engine::material> own_;
};

} // namespace engine
