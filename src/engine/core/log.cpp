#include "engine/core/log.h"

#include <cstdio>
#include <string>

namespace engine {
namespace {

std::FILE* g_file = nullptr;
log_level g_min_level = log_level::info;

const char* tag(log_level level) {
    switch (level) {
    case log_level::info:
        return "[info] ";
    case log_level::warning:
        return "[warning] ";
    case log_level::error:
        return "[error] ";
    }
    return "";
}

} // namespace

void log_line(log_level level, std::string_view text) {
    if (level < g_min_level) return;
    std::string line = tag(level);
    line.append(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    if (g_file) {
        std::fwrite(line.data(), 1, line.size(), g_file);
        std::fflush(g_file);
    }
}

bool log_to_file(const std::filesystem::path& path) {
    log_close_file();
    g_file = std::fopen(path.c_str(), "a");
    if (!g_file) log_warning("log: cannot write the log file ", path.string());
    return g_file != nullptr;
}

void log_close_file() {
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
}

void log_set_min_level(log_level level) {
    g_min_level = level;
}

} // namespace engine
