#pragma once

#include "engine/core/task.h"
#include "engine/services/ad_service.h"

#include <string>
#include <string_view>

namespace game {

class ads_service_controller;

// Loads and shows the rewarded placement and hears the service about it. It
// reloads after every show and tries a failed load again 5 s later. The keys
// come from the registry's MEDIATION; its delayed steps run as tasks of the
// controller that made it.
class RewardedAd final : public engine::ad_load_listener, public engine::ad_show_listener {
public:
    static constexpr double reload_seconds = 5;

    explicit RewardedAd(ads_service_controller& owner) : owner_(owner) {}

    void LoadAd();
    void ShowAd();

    void on_ad_loaded(std::string_view placement) override;
    void on_ad_failed_to_load(std::string_view placement, engine::ad_load_error error,
                              std::string_view message) override;
    void on_ad_show_failure(std::string_view placement, engine::ad_show_error error,
                            std::string_view message) override;
    void on_ad_show_start(std::string_view placement) override;
    void on_ad_show_click(std::string_view placement) override;
    void on_ad_show_complete(std::string_view placement, engine::ad_show_completion state) override;

    // A 5-second reload is waiting.
    bool reload_pending() const { return reload_ != 0; }

private:
    // The rewarded placement's key; empty without a controller to read it from.
    const std::string& placement() const;
    engine::ad_service& service() const;
    void reload_later();
    engine::task reload_task();

    ads_service_controller& owner_;
    engine::task_id reload_ = 0;
};

} // namespace game
