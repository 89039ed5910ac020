#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

#include <glm/vec2.hpp>

namespace engine {
class material;
}

namespace game {

// A character's eye drawn by a texture on a material: it glances around and
// blinks by shifting the main texture's offset.
class npc_eye : public engine::component_of<npc_eye> {
public:
    static constexpr float shut_time = 0.1f; // the end of every blink period
    static constexpr float smoothing_rate = 50;

    engine::ref<engine::material> eyemat;
    glm::vec2 close_pos{0.0f}; // the offset that shows the closed eye
    float move_timer = 0;
    float blink_timer = 0;
    glm::vec2 move1{0.0f}; // where the glance goes
    glm::vec2 move2{0.0f};
    glm::vec2 move3{0.0f}; // what is shown

    npc_eye() = default;
    // A copy takes the designer's material and closed offset, and starts its
    // own glances and blinks afresh.
    npc_eye(const npc_eye& other);

    void update() override;
};

} // namespace game
