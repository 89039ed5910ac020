#pragma once

#include "engine/core/component.h"
#include "engine/services/analytics_service.h"

#include <string>
#include <string_view>

namespace game {

class item;
class player;

// Sends the game's custom events to the platform's analytics service, each
// with the player's progress at that moment, every value as text.
class analytic : public engine::component_of<analytic> {
public:
    using parameters = engine::analytics_parameters;

    // Also print every typed event to the log.
    bool debug = false;

    void report_level_achieved();
    // `reason` is the advertisement request ID.
    void report_rewarded_ad_start(std::string_view reason);
    // `reason`: "purchase_4coin", "purchase_4ad" or "star_gift".
    void report_recived_item(const item& it, std::string_view reason);
    void report_crash();

    // One-parameter events; they always log their "ANALYT: " line.
    void report(std::string_view eventID, std::string_view eventNAME, std::string_view eventVALUE);
    void report(std::string_view eventID, std::string_view eventNAME, int eventVALUE);
    void report(std::string_view eventID, std::string_view eventNAME, float eventVALUE);

    void LogEvent(std::string_view eventID, const parameters& params);
    void print_report(std::string_view eventID, const parameters& params) const;

    // Shortest text that reads back as the same float ("0.1", "1e+10", "nan").
    static std::string float_text(float value);

private:
    // The player whose progress goes with a typed event; nullptr (with a
    // warning) when the registry has none.
    const player* progress(std::string_view event) const;
    void send(const parameters& params);

    std::string eventID;
};

} // namespace game
