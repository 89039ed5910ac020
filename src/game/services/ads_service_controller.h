#pragma once

#include "engine/core/component.h"
#include "engine/services/ad_service.h"

#include <memory>
#include <string>
#include <string_view>

namespace game {

class RewardedAd;

// Starts the platform's advertisement service with the game's identifier and
// holds the placement keys; a failed start is tried again every 5 s.
class ads_service_controller : public engine::component_of<ads_service_controller>,
                               public engine::ad_init_listener {
public:
    struct _key {
        std::string android;
        std::string ios;
        // Every platform takes the android entry.
        const std::string& get() const { return android; }
    };

    _key GameId;
    _key RewardVideoKey;
    bool _testMode = true;
    bool _enablePerPlacementMode = true;

    static constexpr double retry_seconds = 5;

    ads_service_controller();
    ads_service_controller(const ads_service_controller& other);
    ~ads_service_controller() override;

    void InitializeAds();
    void show_rewarded();
    RewardedAd* rewarded() const { return REWARDED.get(); }

    void on_initialization_complete() override;
    void on_initialization_failed(engine::ad_init_error error, std::string_view message) override;

    void awake() override;
    void on_destroy() override;
    void digest(engine::state_digest& d) const override;

private:
    engine::task initialize_later();

    std::unique_ptr<RewardedAd> REWARDED;
    engine::task_id retry_ = 0;
    int failures_ = 0;
};

} // namespace game
