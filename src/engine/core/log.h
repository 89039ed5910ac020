#pragma once

#include <filesystem>
#include <sstream>
#include <string_view>

namespace engine {

enum class log_level { info, warning, error };

// Plain lines to stderr, and to a file when one is attached (windowed runs).
// Lines look like "[warning] prefs: store moved aside: ...".
void log_line(log_level level, std::string_view text);
bool log_to_file(const std::filesystem::path& path);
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
