/*
 * Takes one advertisement request from raising the holder to hiding it again. show stores the
 * reward, starts the countdown and lets delayed_show ask the service; the placement's answer and
 * the time-out in update both end in ad_fin, which leaves the reward and the hiding to
 * delayed_hide. The holder's active state doubles as the busy flag, and wait_delay_hide_ad_holder
 * marks the closing half second.
 */
#include "game/services/ad_controller.h"

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "engine/ui/ui_text.h"
#include "game/audio/audio.h"
#include "game/core/G.h"
#include "game/services/RewardedAd.h"
#include "game/services/ads_service_controller.h"
#include "game/services/analytic.h"

namespace game {

namespace {

audio* game_audio() {
    G* g = G::AME.get();
    return g ? g->AUDIO.get() : nullptr;
}

} // namespace

void ad_controller::show(std::string_view ID, std::function<void()> reward) {
    if (!ad_holder) {
        engine::log_warning("ads: no advertisement holder; '", ID, "' is not shown");
        return;
    }
    // A second request is dropped here, before it can replace the reward or the countdown of the
    // first.
    if (ad_holder->active_self()) return;
    if (!reward) {
        engine::log_warning("ads: '", ID, "' asked without a reward; not shown");
        return;
    }
    // Every wait of the request runs on game time: asked during a pause it
    // would hang with the holder up until the game went on.
    if (ctx().time.time_scale == 0) {
        engine::log_info("ads: '", ID, "' asked while the game stands still; ignored");
        return;
    }
    last_ID = ID;
    autohide_timer = autohide_seconds;
    // A failed request leaves its reward in the list, since delayed_hide empties it only on
    // success; without this the old reward would run along with the new one.
    rewardEV.clear();
    rewardEV.add(std::move(reward));
    if (G* g = G::AME.get(); g && g->ANALYT) g->ANALYT->report_rewarded_ad_start(ID);
    if (ad_holderTXT) ad_holderTXT->text = waiting_glyph;
    ad_holder->set_active(true);
    start_task(delayed_show());
    if (audio* a = game_audio()) a->mute(true);
}

engine::task ad_controller::delayed_show() {
    // The countdown already runs during this wait: of its 4 seconds about 3.5 are left when ShowAd
    // is called.
    co_await engine::seconds(0.5);
    G* g = G::AME.get();
    RewardedAd* rewarded = g && g->MEDIATION ? g->MEDIATION->rewarded() : nullptr;
    if (rewarded)
        rewarded->ShowAd();
    else
        engine::log_warning("ads: no advertisement service controller; the holder will give up");
}

void ad_controller::ad_fin(bool success) {
    autohide_timer = 0;
    // The first result stands: a second one during the closing half second, or one with no holder
    // up, changes nothing.
    if (wait_delay_hide_ad_holder || !busy()) return;
    if (ad_holderTXT) ad_holderTXT->text = success ? tick_glyph : cross_glyph;
    if (audio* a = game_audio()) a->mute(false);
    wait_delay_hide_ad_holder = true;
    start_task(delayed_hide(success));
}

engine::task ad_controller::delayed_hide(bool success) {
    co_await engine::seconds(0.5);
    if (success) {
        // Taken out first: whatever the reward does, it runs once.
        engine::event_list reward = std::move(rewardEV);
        rewardEV.clear();
        // The holder is still active here, so a show called from inside the reward returns as
        // busy.
        reward.invoke();
    }
    wait_delay_hide_ad_holder = false;
    if (ad_holder) ad_holder->set_active(false);
}

bool ad_controller::busy() const {
    return ad_holder && ad_holder->active_self();
}

void ad_controller::start() {
    // A holder left visible in the scene would read as busy and block show.
    if (ad_holder) ad_holder->set_active(false);
}

void ad_controller::update() {
    // Zero or less means that no countdown runs; ad_fin sets it to zero to stop the time-out.
    if (autohide_timer <= 0) return;
    autohide_timer -= ctx().time.delta_time;
    if (autohide_timer <= 0) ad_fin(false);
}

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
