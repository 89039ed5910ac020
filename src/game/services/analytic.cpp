/*
 * Turns game events into lists of text parameters and hands them to the engine's analytics
 * service. A typed event first asks progress for the player and is dropped without one, then sets
 * eventID and calls send, which reads that member; the order matters, because send would otherwise
 * use the previous event's name. The report overloads need no player and go straight to LogEvent
 * with their own id.
 */
#include "game/services/analytic.h"

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/version.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/item.h"

#include <charconv>

namespace game {

namespace {

std::string text(int value) {
    return std::to_string(value);
}

} // namespace

std::string analytic::float_text(float value) {
    char buffer[32];
    // to_chars ignores the locale and writes no terminating zero, so the string is cut at the
    // returned end: 0.5f gives the three characters "0.5".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return {};
    return std::string(buffer, end);
}

// The event name serves only the warning; a caller that gets nullptr must return before it touches
// eventID or the player.
const player* analytic::progress(std::string_view event) const {
    const player* pl = G::AME ? G::AME->PL.get() : nullptr;
    if (!pl) engine::log_warning("analytics: no player state in the registry; '", event, "' not sent");
    return pl;
}

void analytic::send(const parameters& params) {
    LogEvent(eventID, params);
    if (debug) print_report(eventID, params);
}

void analytic::report_level_achieved() {
    const player* pl = progress("level_achieved");
    if (!pl) return;
    eventID = "level_achieved";
    // The level goes out as "number" here and as "lvl" in the other typed events, though both read
    // cur_lvl.
    send({{"number", text(pl->cur_lvl)},
          {"coins", text(pl->coins.count)},
          {"stars", text(pl->bonus_progress)},
          {"version", std::string(engine::application_version())}});
}

void analytic::report_rewarded_ad_start(std::string_view reason) {
    const player* pl = progress("rewarded_ad_start");
    if (!pl) return;
    eventID = "rewarded_ad_start";
    send({{"reason", std::string(reason)},
          {"lvl", text(pl->cur_lvl)},
          {"coins", text(pl->coins.count)},
          {"stars", text(pl->bonus_progress)},
          {"version", std::string(engine::application_version())}});
}

void analytic::report_recived_item(const item& it, std::string_view reason) {
    const player* pl = progress("recived_item");
    if (!pl) return;
    // This spelling is the name the service receives, so changing it would start a separate event
    // there.
    eventID = "recived_item";
    // The item is identified by its scene object's name, so renaming the object changes the
    // reported value.
    send({{"item", it.object().name()},
          {"reason", std::string(reason)},
          {"lvl", text(pl->cur_lvl)},
          {"coins", text(pl->coins.count)},
          {"bonus_id", text(pl->bonus_id)},
          {"version", std::string(engine::application_version())}});
}

void analytic::report_crash() {
    const player* pl = progress("crash");
    if (!pl) return;
    eventID = "crash";
    send({{"lvl", text(pl->cur_lvl)},
          {"coins", text(pl->coins.count)},
          {"stars", text(pl->bonus_progress)},
          {"version", std::string(engine::application_version())}});
}

void analytic::report(std::string_view eventID_, std::string_view eventNAME, std::string_view eventVALUE) {
    engine::log_info("ANALYT: ", eventID_, "; ", eventNAME, " = ", eventVALUE);
    // The id is passed as an argument, which leaves the eventID member of the typed events
    // untouched.
    LogEvent(eventID_, {{std::string(eventNAME), std::string(eventVALUE)}});
}

void analytic::report(std::string_view eventID_, std::string_view eventNAME, int eventVALUE) {
    // The temporary string behind the view lives until the call returns, and by then the text
    // overload has copied it into its own parameters.
    report(eventID_, eventNAME, std::string_view(text(eventVALUE)));
}

void analytic::report(std::string_view eventID_, std::string_view eventNAME, float eventVALUE) {
    report(eventID_, eventNAME, std::string_view(float_text(eventVALUE)));
}

void analytic::LogEvent(std::string_view eventID_, const parameters& params) {
    engine::analytics(ctx()).custom_event(eventID_, params);
}

void analytic::print_report(std::string_view eventID_, const parameters& params) const {
    // Built as one string so that the event is a single log entry: "crash" is followed by indented
    // lines such as "lvl = 3".
    std::string out(eventID_);
    for (const auto& [name, value] : params) {
        out += "\n   ";
        out += name;
        out += " = ";
        out += value;
    }
    engine::log_info(out);
}

} // namespace game
