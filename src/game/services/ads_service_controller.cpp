#include "game/services/ads_service_controller.h"

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/state_digest.h"
#include "game/services/RewardedAd.h"

namespace game {

ads_service_controller::ads_service_controller() = default;

// A copy is a new controller with the designer's keys and switches; its
// loader is made when it wakes.
ads_service_controller::ads_service_controller(const ads_service_controller& other)
    : component_of(other), GameId(other.GameId), RewardVideoKey(other.RewardVideoKey),
      _testMode(other._testMode), _enablePerPlacementMode(other._enablePerPlacementMode) {}

ads_service_controller::~ads_service_controller() = default;

void ads_service_controller::awake() {
    REWARDED = std::make_unique<RewardedAd>(*this);
    InitializeAds();
}

void ads_service_controller::on_destroy() {
    // Answers still on their way must not reach us once we are gone.
    if (auto* service = ctx().find_service<engine::ad_service>()) {
        service->forget(static_cast<const engine::ad_init_listener*>(this));
        if (REWARDED) {
            service->forget(static_cast<const engine::ad_load_listener*>(REWARDED.get()));
            service->forget(static_cast<const engine::ad_show_listener*>(REWARDED.get()));
        }
    }
}

void ads_service_controller::InitializeAds() {
    engine::log_info("InitializeAds.");
    engine::ads(ctx()).initialize(GameId.get(), _testMode, _enablePerPlacementMode, this);
}

void ads_service_controller::show_rewarded() {
    if (REWARDED) REWARDED->ShowAd();
}

void ads_service_controller::on_initialization_complete() {
    engine::log_info("Ads initialization complete.");
    failures_ = 0;
    if (REWARDED) REWARDED->LoadAd();
}

void ads_service_controller::on_initialization_failed(engine::ad_init_error error, std::string_view message) {
    ++failures_;
    engine::log_info("Ads initialization failed: ", engine::ad_error_name(error), " - ", message);
    // One retry at a time, however many answers came back.
    if (retry_ == 0) retry_ = start_task(initialize_later());
}

engine::task ads_service_controller::initialize_later() {
    co_await engine::seconds(retry_seconds);
    retry_ = 0;
    InitializeAds();
}

void ads_service_controller::digest(engine::state_digest& d) const {
    d.add(retry_ != 0);
    d.add(failures_);
    d.add(REWARDED && REWARDED->reload_pending());
}

} // namespace game
