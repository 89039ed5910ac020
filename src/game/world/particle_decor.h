#pragma once

#include "engine/core/component.h"
#include "engine/render/particle_emitter.h"

#include <cstddef>
#include <vector>

namespace game {

// A particle emitter used as scenery: its particles live until the course
// has moved past them. Registered with the world controller while active.
class particle_decor : public engine::component_of<particle_decor> {
public:
    static constexpr std::size_t particle_buffer_size = 100;
    static constexpr float renewed_lifetime = 1000;
    static constexpr float relife_period = 800;

    // Reused by every renewal and cull, so neither allocates.
    std::vector<engine::particle> m_particles = std::vector<engine::particle>(particle_buffer_size);
    engine::ref<engine::particle_emitter> PS;
    float relife_timer = 0;

    particle_decor() = default;
    // A copy takes the buffer but not the emitter or the timer: it finds its
    // own emitter when it wakes and renews on its first tick.
    particle_decor(const particle_decor& other);

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void update() override;

    // Tops the first 100 particles' lifetimes up, so ambient scenery never
    // runs out while the decor is active.
    void relife();
    // Ends every particle (of the first 100) that lies more than one unit
    // below the lower world part.
    void check_y();
};

} // namespace game
