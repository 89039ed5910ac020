#pragma once

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string_view>

namespace engine {

enum class log_level { info, warning, error };

// Plain lines to stderr, and to a file when one is attached (windowed runs).
// Lines look like "[warning] prefs: store moved aside: ..."; in the file each
// one starts with its local date and time to the millisecond.
void log_line(log_level level, std::string_view text);

constexpr std::uintmax_t default_log_file_cap = 4u << 20;

// Starts this run's log file. The previous run's file is kept as
// `<path>.1` (the one before it goes), and the new file opens with a line of
// date, time, time zone, version and process id. A run writes at most
// `max_bytes` into it: at the cap the file gets a last line saying so and the
// rest of the run logs to stderr only, so the start of the run, where most
// trouble begins, is never pushed out.
bool log_to_file(const std::filesystem::path& path, std::uintmax_t max_bytes = default_log_file_cap);
void log_close_file();
// Quiets info lines (tests and tools that print their own output).
void log_set_min_level(log_level level);

template <class... Parts> void log_write(log_level level, const Parts&... parts) {
    std::ostringstream out;
    (out << ... << parts);
    log_line(level, out.str());
}

template <class... Parts> void log_info(const Parts&... parts) {
    log_write(log_level::info, parts...);
}
template <class... Parts> void log_warning(const Parts&... parts) {
    log_write(log_level::warning, parts...);
}
template <class... Parts> void log_error(const Parts&... parts) {
    log_write(log_level::error, parts...);
}

} // namespace engine
