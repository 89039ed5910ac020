/*
 * Keeps a flat list of the particle emitters found under one root and fires bursts from them by
 * name. scan fills the list and only ever appends, so awake, ManualStart and start_effects each
 * add another full pass when they run. The named add_effect calls go through get_effect and do
 * nothing for an unknown name. offset_effects shifts the live particles themselves, through a
 * shared buffer that is rewritten for each chunk.
 */
#include "game/ui/fx_controller.h"

#include "engine/core/scene_object.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace game {

void fx_controller::awake() {
    if (start_on_creation) scan(effects_root.get());
}

void fx_controller::remap(const engine::ref_remapper& r) {
    r(effects);
    r(effects_root);
    r(PS);
}

void fx_controller::scan(engine::transform* TR) {
    if (!TR) return;
    for (engine::transform* child : TR->children()) {
        // The recursion below reuses the member PS, so this child's emitter has to be in the list
        // before scan goes deeper.
        PS = child->object().get_component<engine::particle_emitter>();
        if (PS) {
            PS->set_emission(false);
            effects.push_back(PS);
        }
        if (child->child_count() > 0) scan(child);
    }
}

void fx_controller::ManualStart() {
    scan(effects_root.get());
}

void fx_controller::start_effects() {
    scan(effects_root.get());
}

engine::particle_emitter* fx_controller::get_effect(std::string_view name) const {
    for (const auto& e : effects)
        if (engine::particle_emitter* found = e.get(); found && found->object().name() == name) return found;
    return nullptr;
}

void fx_controller::add_effect(std::string_view name, int count) {
    if (engine::particle_emitter* e = get_effect(name)) e->emit(count);
}

void fx_controller::add_effect(std::string_view name, engine::vec3 pos, int count) {
    add_effect(get_effect(name), pos, count);
}

void fx_controller::add_effect(engine::particle_emitter* emitter, engine::vec3 pos, int count) {
    if (!emitter) return;
    // The emitter stays at pos after the burst, so a later call with only a name and count emits
    // from there.
    emitter->transform().set_position(pos);
    emitter->emit(count);
}

void fx_controller::add_effect(std::string_view name, engine::vec3 pos_from, engine::vec3 pos_to, int count) {
    engine::particle_emitter* e = get_effect(name);
    if (!e) return;
    e->transform().set_position(pos_from);
    engine::vec3 dir = pos_to - pos_from;
    const float length = glm::length(dir);
    // Coinciding points give no direction: the emitter keeps its facing.
    if (length > 1e-6f && std::isfinite(length)) {
        // From (0,0,0) to (0,3,4) the length is 5 and dir becomes (0, 0.6, 0.8), with world up as
        // the hint.
        dir /= length;
        // Straight up or down the world's up is no help; then the emitter's
        // up points toward the camera.
        const engine::vec3 up = std::abs(dir.y) > 0.9999f ? engine::vec3{0, 0, -1} : engine::vec3{0, 1, 0};
        e->transform().set_rotation(glm::quatLookAtLH(dir, up));
    }
    e->emit(count);
}

void fx_controller::clear_effects() {
    for (const auto& e : effects)
        if (e) e->clear();
}

void fx_controller::offset_effects(engine::vec3 V3) {
    for (std::size_t i = 0; i < effects.size(); ++i) {
        engine::particle_emitter* e = effects[i].get();
        if (!e) continue;
        // A second scan lists emitters twice; each moves once all the same.
        bool seen = false;
        for (std::size_t j = 0; j < i && !seen; ++j)
            seen = effects[j].get() == e;
        if (seen) continue;
        engine::vec3 delta = V3;
        // Local particles are stored in the emitter's own axes, so the world shift is turned into
        // them first. If that gives a non-finite vector, V3 is used as it is.
        if (e->simulation_space == engine::particle_space::local) {
            delta = e->transform().inverse_transform_vector(V3);
            if (!std::isfinite(delta.x) || !std::isfinite(delta.y) || !std::isfinite(delta.z)) delta = V3;
        }
        // The buffer holds 100; a fuller emitter goes through it in chunks,
        // so none of its particles is lost.
        for (std::size_t first = 0;;) {
            // With 250 particles the passes start at 0, 100 and 200, and the empty read at 250
            // ends the loop.
            const std::size_t n = e->get_particles(m_particles, first);
            if (n == 0) break;
            for (std::size_t k = 0; k < n; ++k)
                m_particles[k].position -= delta;
            e->write_particles(first, std::span<const engine::particle>(m_particles.data(), n));
            first += n;
        }
    }
}

} // namespace game
