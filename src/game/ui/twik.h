#pragma once

#include "engine/core/component.h"
#include "engine/core/event_list.h"

#include <vector>

namespace game {

class nui_twik;
struct soundUnit;

// A tween driver: `phase` runs from `start_phase` up to 1 at `speed` per
// second, and the property components on the same object (its `twikers`)
// turn it into colour, position, rotation or scale. Enabling it (or its
// object) starts it over with the start events; writing `phase` replays the
// motion from there without them.
class twik : public engine::component_of<twik> {
public:
    float speed = 1;
    float phase = 0;
    // Below 0 it waits: -0.5 at speed 1 holds the start state for half a second.
    float start_phase = 0;
    bool loop = false;
    bool unscaled_time = true;
    bool hide_on_end = false;
    engine::event_list ev_on_start;
    engine::event_list ev_on_end;
    bool freez = false;
    bool start_prop = false;
    std::vector<engine::ref<nui_twik>> twikers;

    twik() = default;
    // A copy is a new driver: its property components register when it wakes.
    twik(const twik& other);

    void on_enable() override;
    void start() override;
    void on_disable() override;
    void update() override;
    void remap(const engine::ref_remapper& r) override;
    void digest(engine::state_digest& d) const override;

    void set_phase(float new_phase);
    void update_prop();
    // For designer event lists.
    void play_sound(soundUnit* SU);
};

} // namespace game
