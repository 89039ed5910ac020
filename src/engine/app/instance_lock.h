#pragma once

#include <filesystem>
#include <string>

namespace engine {

// Keeps a second copy of the game off a data folder that one is already
// using: an exclusive flock on a lock file in the folder. The kernel drops the
// lock when the holder dies, however it dies, so a killed run never leaves a
// stale lock; the file itself stays and only ever holds the last holder's pid.
class instance_lock {
public:
    enum class result {
        held,        // ours until the destructor
        taken,       // another process holds it; `holder` names it
        unavailable, // the folder cannot hold a lock file (read-only); nothing to guard
    };

    instance_lock() = default;
    ~instance_lock();
    instance_lock(const instance_lock&) = delete;
    instance_lock& operator=(const instance_lock&) = delete;

    result acquire(const std::filesystem::path& file);
    // The other holder's process id as it wrote it, or empty.
    const std::string& holder() const { return holder_; }
    // Whether the folder let us make or open the lock file for writing.
    bool folder_writable() const { return writable_; }

private:
    int fd_ = -1;
    bool writable_ = false;
    std::string holder_;
};

} // namespace engine
