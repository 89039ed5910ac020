/*
 * Sends each line at or above the minimum level to stderr and, while a file is open, a
 * time-stamped copy to that file. Functions ending in _locked expect the caller to hold g_mutex,
 * which guards the file handle, its path, the byte count and the cap. log_to_file starts a file,
 * and log_line appends to it until the cap, a write error or log_close_file ends it. From then on
 * lines go to stderr alone until log_to_file is called again.
 */
#include "engine/core/log.h"

#include "engine/core/version.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <unistd.h>

namespace engine {
namespace {

// Sound synthesis logs from its worker threads.
std::mutex g_mutex;
std::FILE* g_file = nullptr;
std::filesystem::path g_path;
std::uintmax_t g_written = 0;
std::uintmax_t g_cap = default_log_file_cap;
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

// "2026-12-25 07:30:00.123", local time.
std::string stamp(std::chrono::system_clock::time_point when, bool with_zone) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    // Times before 1970 can give a negative remainder, which is clamped to 0 so the field stays
    // three digits.
    n += static_cast<std::size_t>(
        std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(millis < 0 ? 0 : millis)));
    if (with_zone) n += std::strftime(text + n, sizeof text - n, " %z", &local);
    return {text, n};
}

void close_locked() {
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
}

// False once the file has failed; the caller then drops it. Losing the file
// is an info line: stderr still has every line, and the warning that matters
// (a read-only folder, a full disk) is the store's to give, once.
bool write_locked(const std::string& line) {
    // Flushing each line moves it out of the stdio buffer and brings a full disk to light here,
    // not at some later line.
    if (std::fwrite(line.data(), 1, line.size(), g_file) != line.size() || std::fflush(g_file) != 0)
        return false;
    g_written += line.size();
    return true;
}

// The error arrives by value because fclose may change errno. The note goes to stderr directly:
// log_line would lock g_mutex a second time, which a std::mutex does not allow.
void drop_file_locked(int err) {
    close_locked();
    std::string note = std::string(tag(log_level::info)) + "log: cannot write " + g_path.string() + " (" +
                       std::strerror(err) + "); the rest of this run logs to stderr only\n";
    std::fwrite(note.data(), 1, note.size(), stderr);
}

} // namespace

void log_line(log_level level, std::string_view text) {
    if (level < g_min_level) return;
    std::string line = tag(level);
    line.append(text);
    line.push_back('\n');
    std::lock_guard lock(g_mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    if (!g_file) return;
    std::string stamped = stamp(std::chrono::system_clock::now(), false) + " " + line;
    // The whole stamped line is counted, so the cap never cuts a line in half. With a cap of 100
    // and 80 bytes written, a line of 20 still fits; one of 25 goes to stderr only, and the
    // closing note takes its place in the file.
    if (g_written + stamped.size() > g_cap) {
        std::string note = stamp(std::chrono::system_clock::now(), false) + " " + tag(log_level::warning) +
                           "log: this file reached its cap of " + std::to_string(g_cap) +
                           " bytes; the rest of this run logs to stderr only\n";
        std::fwrite(note.data(), 1, note.size(), stderr);
        write_locked(note);
        close_locked();
        return;
    }
    if (!write_locked(stamped)) drop_file_locked(errno);
}

bool log_to_file(const std::filesystem::path& path, std::uintmax_t max_bytes) {
    std::lock_guard lock(g_mutex);
    close_locked();
    g_path = path;
    g_written = 0;
    g_cap = max_bytes;
    std::filesystem::path previous = path;
    previous += ".1";
    std::error_code ec;
    // Has to come before the fopen, whose "w" mode would empty the previous run's file.
    if (std::filesystem::exists(path, ec)) std::filesystem::rename(path, previous, ec);
    g_file = std::fopen(path.c_str(), "w");
    if (!g_file) {
        const int err = errno;
        std::string note = std::string(tag(log_level::info)) + "log: cannot write the log file " +
                           path.string() + " (" + std::strerror(err) + "); this run logs to stderr only\n";
        std::fwrite(note.data(), 1, note.size(), stderr);
        return false;
    }
    const std::string header = stamp(std::chrono::system_clock::now(), true) + " run started, version " +
                               std::string(application_version()) + ", process " +
                               std::to_string(::getpid()) + "\n";
    // Going through write_locked makes the header count towards the cap.
    if (!write_locked(header)) {
        drop_file_locked(errno);
        return false;
    }
    return true;
}

void log_close_file() {
    std::lock_guard lock(g_mutex);
    close_locked();
}

void log_set_min_level(log_level level) {
    g_min_level = level;
}

} // namespace engine
