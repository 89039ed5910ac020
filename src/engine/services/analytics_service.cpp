/*
 * Turns custom events into lines of JSON and appends them to a file in the data folder. The
 * constructor opens that file; from then on a null `file_` means memory mode, which `custom_event`
 * checks first. A failed write closes the file and switches to memory for good, since nothing
 * reopens it.
 */
#include "engine/services/analytics_service.h"

#include "engine/core/log.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>

namespace engine {

namespace {

std::string error_text(int code) {
    return std::generic_category().message(code);
}

} // namespace

std::string iso8601_utc(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto ms = floor<milliseconds>(when);
    // `floor` rounds down even before 1970, so the time of day is never negative: -1 ms gives day
    // -1 and 23:59:59.999.
    const auto day = floor<days>(ms);
    const year_month_day date{day};
    const hh_mm_ss<milliseconds> clock{ms - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

std::string analytics_json_line(std::string_view name, const analytics_parameters& parameters,
                                std::chrono::system_clock::time_point when) {
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    // A repeated key keeps its first position but takes the last value: a=1, b=2, a=3 gives a=3,
    // b=2.
    for (const auto& [key, value] : parameters)
        values[key] = value;
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["event"] = std::string(name);
    line["time"] = iso8601_utc(when);
    line["parameters"] = std::move(values);
    // Text from the game is not checked for UTF-8; a bad byte must not cost the event.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

local_analytics_service::local_analytics_service(context& ctx) : local_analytics_service(ctx.data_dir) {}

local_analytics_service::local_analytics_service(const std::filesystem::path& data_dir) {
    if (data_dir.empty()) {
        fall_back("no data folder");
        return;
    }
    std::error_code ec;
    // The error code only keeps this from throwing; if the folder is missing, the open below fails
    // and reports it.
    std::filesystem::create_directories(data_dir, ec);
    path_ = data_dir / file_name;
    file_ = std::fopen(path_.string().c_str(), "ab");
    if (!file_) fall_back("cannot open " + path_.string() + ": " + error_text(errno));
}

local_analytics_service::~local_analytics_service() {
    if (file_) std::fclose(file_);
}

void local_analytics_service::custom_event(std::string_view name, const analytics_parameters& parameters) {
    if (!file_) {
        keep(name, parameters);
        return;
    }
    std::string line = analytics_json_line(name, parameters, std::chrono::system_clock::now());
    line.push_back('\n');
    errno = 0;
    const bool written = std::fwrite(line.data(), 1, line.size(), file_) == line.size();
    // Flushing per event brings a write error out now, while this event can still be kept, and
    // leaves no finished line waiting in the buffer.
    if (written && std::fflush(file_) == 0) return;
    // Saved first because `fclose` may change `errno`.
    const int code = errno;
    std::fclose(file_);
    // Cleared so that the destructor does not close the file a second time.
    file_ = nullptr;
    fall_back("cannot write " + path_.string() + ": " + error_text(code));
    keep(name, parameters);
}

void local_analytics_service::fall_back(std::string_view why) {
    log_warning("analytics: ", why, "; events are kept in memory only");
}

void local_analytics_service::keep(std::string_view name, const analytics_parameters& parameters) {
    // At the limit the oldest event makes room for the new one.
    if (kept_.size() >= kept_limit) kept_.erase(kept_.begin());
    kept_.push_back({std::string(name), parameters});
}

analytics_service& analytics(context& ctx) {
    if (analytics_service* installed = ctx.find_service<analytics_service>()) return *installed;
    // Registered under the interface type, which the lookup above asks for.
    return ctx.set_service<analytics_service>(std::make_unique<local_analytics_service>(ctx));
}

} // namespace engine
