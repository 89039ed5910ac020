#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace game {

struct soundUnit;

// A coin floating along the course; the boat takes it by coming close.
class coin : public engine::component_of<coin> {
public:
    static constexpr float collect_dist = 0.8f;

    engine::ref<engine::transform> TR;
    // In quarter seconds of spin: each coin turns a little ahead of the one before.
    float time_offset = 0;
    soundUnit* collectSU = nullptr;

    void on_enable() override;
    void update() override;
    void remap(const engine::ref_remapper& r) override;
    void digest(engine::state_digest& d) const override;
};

} // namespace game
