#pragma once

#include "engine/core/component.h"
#include "engine/core/gradient.h"

#include <cstdint>
#include <string_view>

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
    static constexpr float start_time = 3.6f;
    // Taps in the first 0.35 s are a finger still hammering the push controls.
    static constexpr float accept_below = 3.25f;
    static constexpr std::string_view ad_ID = "save star AD";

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
    // The advertisement's reward for the offer numbered `offer`: restarts
    // keeping the stars only while that same offer is still open and waiting
    // for it. A run that ended meanwhile (a tap elsewhere, the end fader) has
    // restarted already and is not restarted again.
    void ad_reward(std::uint32_t offer);
    // Counts the offer's showings; a reward carries the one it was asked in.
    std::uint32_t offer_number() const { return offer_; }

private:
    void show_digit();

    std::uint32_t offer_ = 0;
};

} // namespace game
