#include "game/services/ad_controller.h"

#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "engine/ui/ui_text.h"

namespace game {

void ad_controller::show(std::string_view, std::function<void()>) {}

void ad_controller::ad_fin(bool) {}

bool ad_controller::busy() const { return ad_holder && ad_holder->active_self(); }

void ad_controller::start() {}

void ad_controller::update() {}

void ad_controller::remap(const engine::ref_remapper& r) {
    r(ad_holder);
    r(ad_holderTXT);
    rewardEV.remap(r);
}

void ad_controller::digest(engine::state_digest& d) const {
    d.add(autohide_timer);
    d.add(wait_delay_hide_ad_holder);
}

} // namespace game
