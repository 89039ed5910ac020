#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace game {

// Two fader objects at a gate side: the one on the vessel's side of the gate
// stays put, the other is pushed 30 units away from the vessel.
class gate_fader : public engine::component_of<gate_fader> {
public:
    engine::ref<engine::transform> TR;
    engine::ref<engine::transform> parentTR;
    bool set_pos = false;
    engine::vec3 pos{0.0f}; // parentTR's local position, as the scene placed it
    engine::vec3 norm{0.0f};

    void late_update() override;
    void remap(const engine::ref_remapper& r) override;

    void set_fader();
};

} // namespace game
