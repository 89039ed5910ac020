#pragma once

#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/transform.h"

namespace engine {
class ui_button;
}

namespace game {

// Slides a button off screen while its button component is disabled and back
// while it is enabled. Whoever switches the button only flips its flag; this
// makes the change visible, easing in and out and moving on while paused.
class hidebl_btn : public engine::component_of<hidebl_btn> {
public:
    engine::ref<engine::transform> TR;
    engine::ref<engine::ui_button> BTN;
    engine::vec3 hideoffset{0.0f};
    engine::curve AC; // hide amount over the phase

    hidebl_btn() = default;
    // A copy takes its own rest position when it starts.
    hidebl_btn(const hidebl_btn& other)
        : component_of(other), TR(other.TR), BTN(other.BTN), hideoffset(other.hideoffset), AC(other.AC) {}

    void start() override;
    void update() override;
    void remap(const engine::ref_remapper& r) override;
    void digest(engine::state_digest& d) const override;

    // Jumps to the hidden position.
    void restart();

    float hide_phase() const { return phase; }

private:
    // The rest position is taken once, by whichever comes first: the first
    // frame or a level restart that runs before it.
    void take_startpos();

    engine::vec3 startpos{0.0f};
    engine::vec3 posgo{0.0f};
    float phase = 0;
    bool startpos_taken = false;
};

} // namespace game
