#pragma once

#include "engine/core/gradient.h"
#include "engine/core/component.h"

namespace engine {
class ui_image;
class ui_text;
} // namespace engine

namespace game {

class twik;

// The offer after a lost run with stars collected: restart the level keeping
// the bonus meter, for coins or an advertisement, under a short countdown.
class save_stars : public engine::component_of<save_stars> {
public:
    engine::ref<twik> TWIK;
    engine::color conditionAD{1.0f};
    engine::color conditionCOIN{1.0f};
    engine::ref<engine::ui_image> back;
    engine::ref<engine::ui_text> condition;
    engine::ref<engine::ui_text> timerTXT;
    float timer = 0;
    int old_timer = 0;
    int old_old_timer = 0;
    bool ADMOD = false;
    bool PAUSE = false;

    void on_enable() override;
    void update() override;
    void remap(const engine::ref_remapper& r) override;
    void digest(engine::state_digest& d) const override;

    void press_this();
    void restart();
};

} // namespace game
