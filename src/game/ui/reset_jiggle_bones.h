#pragma once

#include "engine/anim/spring_bone_chain.h"
#include "engine/core/component.h"

namespace game {

// Keeps a model's spring bones from swinging when the world moves under it:
// registered with the world controller while active, which resets it after
// every shift and at every level restart.
class reset_jiggle_bones : public engine::component_of<reset_jiggle_bones> {
public:
    engine::ref<engine::spring_bone_chain> chain;

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void remap(const engine::ref_remapper& r) override;

    void reset();
};

} // namespace game
