#include "engine/render/mesh_renderer.h"

#include "engine/core/scene.h"
#include "engine/render/material.h"
#include "engine/render/render_world.h"

namespace engine {

mesh_renderer::mesh_renderer(const mesh_renderer& other)
    : component_of<mesh_renderer>(other), mesh(other.mesh), material(other.material), queue(other.queue),
      sorting_order(other.sorting_order) {
    // A clone of a recoloured renderer starts with the same colours in a copy
    // of its own; sharing the original's instance would tie their fates.
    if (other.own_) {
        own_ = std::make_unique<engine::material>(*other.own_);
        material = own_.get();
    }
}

mesh_renderer::~mesh_renderer() = default;

engine::material& mesh_renderer::instance_material() {
    if (!own_ || material != own_.get()) {
        own_ = material ? std::make_unique<engine::material>(*material)
                        : std::make_unique<engine::material>("default");
        material = own_.get();
    }
    return *own_;
}

bool mesh_renderer::is_transparent() const {
    switch (queue) {
    case render_queue::opaque:
        return false;
    case render_queue::transparent:
        return true;
    case render_queue::from_material:
        break;
    }
    return material && material->is_transparent();
}

void mesh_renderer::on_enable() {
    owner_scene().system<render_world>().add(*this);
}

void mesh_renderer::on_disable() {
    if (auto* w = owner_scene().find_system<render_world>()) w->remove(*this);
}

} // namespace engine
