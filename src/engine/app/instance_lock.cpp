#include "engine/app/instance_lock.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>

namespace engine {

instance_lock::~instance_lock() {
    if (fd_ >= 0) ::close(fd_); // releases the lock
}

instance_lock::result instance_lock::acquire(const std::filesystem::path& file) {
    if (fd_ >= 0) return result::held;
    holder_.clear();
    writable_ = true;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        // A read-only folder may still hold a lock file from earlier runs;
        // a shared read open of it is enough for flock.
        writable_ = false;
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return result::unavailable;
    }
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool busy = errno == EWOULDBLOCK;
        if (busy) {
            std::array<char, 32> text{};
            const ssize_t n = ::pread(fd, text.data(), text.size() - 1, 0);
            for (ssize_t i = 0; i < n && text[static_cast<std::size_t>(i)] >= '0' &&
                                text[static_cast<std::size_t>(i)] <= '9';
                 ++i)
                holder_.push_back(text[static_cast<std::size_t>(i)]);
        }
        ::close(fd);
        return busy ? result::taken : result::unavailable;
    }
    fd_ = fd;
    if (writable_) {
        const std::string pid = std::to_string(::getpid()) + "\n";
        // Best effort: the pid is only for the message a second copy prints.
        if (::ftruncate(fd_, 0) == 0) (void)!::pwrite(fd_, pid.data(), pid.size(), 0);
    }
    return result::held;
}

} // namespace engine
