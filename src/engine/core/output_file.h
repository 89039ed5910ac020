#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// A file the game writes for the player (screenshot, level map, frame-time
// track) lands whole or not at all: the bytes go to a hidden file beside the
// target, which takes the target's name only once everything is on disk. A
// failed write leaves the old file (if any) as it was and nothing new behind.
// Missing folders are an error, never created: a typo in a path should not
// grow a tree of folders. A target that exists and is not a regular file (a
// pipe, /dev/stdout) is written straight into.
class output_file {
public:
    output_file() = default;
    ~output_file(); // an uncommitted file is removed
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;

    // On failure `error` says why in a line for the player.
    bool open(const std::filesystem::path& target, std::string& error);
    // Keeps the first failure; later writes do nothing and report false.
    bool write(std::string_view bytes);
    bool write(const void* data, std::size_t size) {
        return write(std::string_view(static_cast<const char*>(data), size));
    }
    // Flushes to disk and renames into place.
    bool commit(std::string& error);
    bool is_open() const { return fd_ >= 0; }
    const std::filesystem::path& target() const { return target_; }

private:
    void discard();
    int fd_ = -1;
    bool direct_ = false; // writing into a pipe or device, no rename
    int failed_errno_ = 0;
    std::filesystem::path target_; // as the player gave it, for messages
    std::filesystem::path final_;  // where the bytes end up (symlinks followed)
    std::filesystem::path temporary_;
};

// Writes `bytes` to `target` through an output_file.
bool write_whole_file(const std::filesystem::path& target, std::string_view bytes, std::string& error);

} // namespace engine
