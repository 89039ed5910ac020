#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/render/particle_emitter.h"

namespace game {

struct soundUnit;

// Sounds whenever particles of its own emitter die: one sound per frame,
// however many went.
class kill_particle_trigger : public engine::component_of<kill_particle_trigger> {
public:
    soundUnit* killSU = nullptr;
    int old_count = 0;
    int cur_count = 0;
    engine::ref<engine::particle_emitter> PS;
    engine::ref<engine::transform> TR;

    void on_enable() override;
    void start() override;
    void update() override;
    void remap(const engine::ref_remapper& r) override;
};

} // namespace game
