#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/render/particle_emitter.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace game {

// The effect manager (the registry's FX): every particle burst of the game,
// by emitter name, from the emitters under `effects_root`.
class fx_controller : public engine::component_of<fx_controller> {
public:
    static constexpr std::size_t particle_buffer_size = 100;

    bool start_on_creation = true;
    std::vector<engine::ref<engine::particle_emitter>> effects;
    engine::ref<engine::transform> effects_root;

    void awake() override;
    void remap(const engine::ref_remapper& r) override;

    // Appends every emitter below TR, depth first, with its own continuous
    // emission switched off: effects only emit on request.
    void scan(engine::transform* TR);
    void ManualStart();
    void start_effects();

    // The first emitter of that name, or none.
    engine::particle_emitter* get_effect(std::string_view name) const;

    void add_effect(std::string_view name, int count);
    void add_effect(std::string_view name, engine::vec3 pos, int count);
    void add_effect(engine::particle_emitter* emitter, engine::vec3 pos, int count);
    // Turns the emitter's forward (+z) toward pos_to, so a cone along it
    // sprays from pos_from to pos_to.
    void add_effect(std::string_view name, engine::vec3 pos_from, engine::vec3 pos_to, int count);

    void clear_effects();
    // Moves every live particle by -V3; the emitters stay where they are.
    void offset_effects(engine::vec3 V3);

private:
    engine::ref<engine::particle_emitter> PS;
    // Reused by every world shift, so a shift allocates nothing.
    std::vector<engine::particle> m_particles = std::vector<engine::particle>(particle_buffer_size);
};

} // namespace game
