#pragma once

#include "engine/core/context.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// Named text values, kept in the order the game adds them.
using analytics_parameters = std::vector<std::pair<std::string, std::string>>;

struct analytics_event {
    std::string name;
    analytics_parameters parameters;
};

// Where the game's custom events go. Nothing leaves the machine: the local
// service keeps a file, the memory one is for tests and tools.
class analytics_service : public context_service {
public:
    virtual void custom_event(std::string_view name, const analytics_parameters& parameters) = 0;
};

// Appends one JSON line per event to "analytics.jsonl" in the data folder.
// Without a folder, or once the file cannot be written, events are kept in
// memory (the newest `kept_limit` of them) after one warning.
class local_analytics_service : public analytics_service {
public:
    static constexpr const char* file_name = "analytics.jsonl";
    static constexpr std::size_t kept_limit = 4096;

    explicit local_analytics_service(context& ctx);
    explicit local_analytics_service(const std::filesystem::path& data_dir);
    ~local_analytics_service() override;
    local_analytics_service(const local_analytics_service&) = delete;
    local_analytics_service& operator=(const local_analytics_service&) = delete;

    void custom_event(std::string_view name, const analytics_parameters& parameters) override;

    bool writes_file() const { return file_ != nullptr; }
    const std::filesystem::path& path() const { return path_; }
    const std::vector<analytics_event>& kept() const { return kept_; }

private:
    void fall_back(std::string_view why);
    void keep(std::string_view name, const analytics_parameters& parameters);

    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    std::vector<analytics_event> kept_;
};

// Records every event, for tests.
class memory_analytics_service : public analytics_service {
public:
    memory_analytics_service() = default;
    explicit memory_analytics_service(context&) {}

    void custom_event(std::string_view name, const analytics_parameters& parameters) override {
        events.push_back({std::string(name), parameters});
    }

    std::vector<analytics_event> events;
};

// The installed service; the local file one is installed on first use.
analytics_service& analytics(context& ctx);

// Replaces whichever analytics service is installed (a plain `set_service`
// with the concrete type would sit next to an installed one of another type).
template <class T> T& install_analytics(context& ctx, std::unique_ptr<T> service) {
    return static_cast<T&>(ctx.set_service<analytics_service>(std::move(service)));
}

// One event as the local service writes it, without the line break.
std::string analytics_json_line(std::string_view name, const analytics_parameters& parameters,
                                std::chrono::system_clock::time_point when);
// "2024-05-01T12:34:56.789Z"
std::string iso8601_utc(std::chrono::system_clock::time_point when);

} // namespace engine
