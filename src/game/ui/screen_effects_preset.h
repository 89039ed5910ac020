#pragma once

#include "engine/core/event_list.h"
#include "engine/core/gradient.h"

#include <string>
#include <vector>

namespace game {

struct soundUnit;

// One full-screen flash, a data asset of the content library found by its
// name: a colour over a phase that runs from 0 to 1, and actions at phases.
// Its operations are what scene data binds its own events to.
class screen_effects_preset {
public:
    struct _event {
        float phase = 0;
        engine::event_list EV;
    };

    std::string name;
    engine::gradient color;
    float hide_speed = 1; // phase units per second
    bool additive_mat = true;
    bool unscaled_time = true;
    std::vector<_event> events;

    // Restarts the level under cover of the flash: a bonus level when bonus
    // is set, keeping the bonus meter either way.
    void restart(bool bonus);
    // Ends a bonus level: banks the running coins, saves, back to normal play.
    void fin_bonus();
    void play_audio(soundUnit* SOUNDUNIT);
};

} // namespace game
