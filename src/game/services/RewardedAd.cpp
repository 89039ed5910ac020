/*
 * Carries one rewarded placement through loading, showing and the report back to the game. LoadAd
 * and ShowAd go no further than a log line while the service is uninitialized. A finished show is
 * passed to the registry's ad_fin and followed at once by the next load, while a failure, or a
 * show that finds nothing ready, goes through reload_later to a delayed load.
 */
#include "game/services/RewardedAd.h"

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "game/core/G.h"
#include "game/services/ad_controller.h"
#include "game/services/ads_service_controller.h"

namespace game {

const std::string& RewardedAd::placement() const {
    const G* g = G::AME.get();
    // Without a registry, or with no MEDIATION in it, the owner's own key is used, so the pointer
    // is never null.
    const ads_service_controller* keys = g && g->MEDIATION ? g->MEDIATION.get() : &owner_;
    return keys->RewardVideoKey.get();
}

engine::ad_service& RewardedAd::service() const {
    return engine::ads(owner_.ctx());
}

void RewardedAd::LoadAd() {
    engine::ad_service& ads = service();
    if (!ads.is_initialized()) {
        engine::log_info("Ads are not initialized; the rewarded ad is not loaded.");
        return;
    }
    engine::log_info("Loading Ad: ", placement());
    ads.load(placement(), this);
}

void RewardedAd::ShowAd() {
    engine::ad_service& ads = service();
    if (!ads.is_initialized()) {
        engine::log_info("Ads are not initialized; the rewarded ad cannot be shown.");
        return;
    }
    if (ads.is_ready(placement())) {
        engine::log_info("Show rewarded");
        ads.show(placement(), this);
    } else {
        engine::log_info("Rewarded not loaded");
        reload_later();
    }
}

void RewardedAd::on_ad_loaded(std::string_view p) {
    engine::log_info("Ad Loaded: ", p);
}

void RewardedAd::on_ad_failed_to_load(std::string_view p, engine::ad_load_error error,
                                      std::string_view message) {
    engine::log_info("Error loading Ad Unit ", p, ": ", engine::ad_error_name(error), " - ", message);
    reload_later();
}

void RewardedAd::on_ad_show_failure(std::string_view p, engine::ad_show_error error,
                                    std::string_view message) {
    engine::log_info("Error showing Ad Unit ", p, ": ", engine::ad_error_name(error), " - ", message);
    // ad_fin is not called on this path: the holder closes when ad_controller's own countdown runs
    // out.
    reload_later();
}

void RewardedAd::on_ad_show_start(std::string_view) {}

void RewardedAd::on_ad_show_click(std::string_view) {}

void RewardedAd::on_ad_show_complete(std::string_view p, engine::ad_show_completion state) {
    // An end reported for another placement, or in any state but completed, counts as a failure
    // and earns no reward.
    const bool success = p == placement() && state == engine::ad_show_completion::completed;
    if (success) engine::log_info("Rewarded ad completed");
    if (G* g = G::AME.get(); g && g->AD) g->AD->ad_fin(success);
    LoadAd();
}

void RewardedAd::reload_later() {
    // One retry waiting is enough: more would only load the same placement twice.
    if (reload_ == 0) reload_ = owner_.start_task(reload_task());
}

engine::task RewardedAd::reload_task() {
    co_await engine::seconds(reload_seconds);
    // Cleared before the load, so that a failure of this very load can book the next retry; left
    // set, reload_later would never start another.
    reload_ = 0;
    LoadAd();
}

} // namespace game
