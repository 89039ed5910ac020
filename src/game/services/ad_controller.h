#pragma once

#include "engine/core/component.h"
#include "engine/core/event_list.h"

#include <functional>
#include <string>
#include <string_view>

namespace engine {
class ui_text;
}

namespace game {

// The one way the game asks for a rewarded advertisement: a small holder on
// screen, the game's audio muted, the service asked half a second later, a
// tick or a cross at the end and the reward half a second after a completed
// one. One request at a time; a holder that waits too long gives up.
class ad_controller : public engine::component_of<ad_controller> {
public:
    engine::ref<engine::scene_object> ad_holder;
    engine::ref<engine::ui_text> ad_holderTXT;
    engine::event_list rewardEV;
    std::string last_ID;

    // Seconds of game time a holder waits for the advertisement to end.
    static constexpr float autohide_seconds = 4;
    static constexpr const char* waiting_glyph = "\u039E"; // the advertisement glyph
    static constexpr const char* tick_glyph = "\u03A5";
    static constexpr const char* cross_glyph = "\u03A7";

    // `ID` names the reason ("skip lvl for AD", "coins for AD", "unlock
    // character for AD", "save star AD"); `reward` runs once, on completion.
    void show(std::string_view ID, std::function<void()> reward);
    // The end of the advertisement: from the placement, or the time-out.
    void ad_fin(bool success);
    // A request is in progress (the holder is on screen).
    bool busy() const;

    void start() override;
    void update() override;
    void remap(const engine::ref_remapper& r) override;
    void digest(engine::state_digest& d) const override;

private:
    engine::task delayed_show();
    engine::task delayed_hide(bool success);

    float autohide_timer = 0;
    bool wait_delay_hide_ad_holder = false;
};

} // namespace game
