#include "game/world/particle_decor.h"

#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "game/core/G.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <algorithm>
#include <glm/vec4.hpp>
#include <span>

namespace game {

namespace {

world_controller* the_world() {
    return G::AME ? G::AME->WORLD.get() : nullptr;
}

} // namespace

particle_decor::particle_decor(const particle_decor& other) : component_of(other) {}

void particle_decor::awake() {
    // Taken here rather than before the first frame: the first level start
    // runs before this decor's first frame and already renews and culls it.
    PS = object().get_component<engine::particle_emitter>();
}

void particle_decor::on_enable() {
    world_controller* world = the_world();
    if (!world) return;
    auto& list = world->particle_decors;
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void particle_decor::on_disable() {
    world_controller* world = the_world();
    if (!world) return;
    auto& list = world->particle_decors;
    std::erase_if(list, [this](const engine::ref<particle_decor>& d) { return !d || d == this; });
}

void particle_decor::update() {
    relife_timer -= ctx().time.delta_time;
    if (relife_timer < 0) relife();
}

void particle_decor::relife() {
    relife_timer = relife_period;
    engine::particle_emitter* ps = PS.get();
    if (!ps) return;
    const std::size_t n = ps->get_particles(m_particles);
    for (std::size_t i = 0; i < n; ++i)
        m_particles[i].remaining_lifetime = renewed_lifetime;
    ps->write_particles(0, std::span<const engine::particle>(m_particles.data(), n));
}

void particle_decor::check_y() {
    engine::particle_emitter* ps = PS.get();
    world_controller* world = the_world();
    if (!ps || !world || world->parts.empty() || !world->parts[0]) return;
    const float limit = world->parts[0]->transform().position().y - 1.0f;
    // The course is in world units; an emitter simulating in its own space
    // is compared where its particles really are.
    const bool local = ps->simulation_space == engine::particle_space::local;
    const glm::mat4 to_world = ps->simulation_to_world();
    const std::size_t n = ps->get_particles(m_particles);
    for (std::size_t i = 0; i < n; ++i) {
        engine::particle& p = m_particles[i];
        const float y = local ? (to_world * glm::vec4(p.position, 1.0f)).y : p.position.y;
        if (y < limit) p.remaining_lifetime = 0;
    }
    ps->write_particles(0, std::span<const engine::particle>(m_particles.data(), n));
}

} // namespace game
