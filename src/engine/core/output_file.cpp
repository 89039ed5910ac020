/*
 * Replaces a file in one step by writing a hidden temporary beside it and renaming that over the
 * target. The order is open, any number of writes, then commit; an object destroyed before commit
 * removes its temporary. A failed write is remembered in failed_errno_, so a caller may check the
 * result of commit alone. Targets that exist but are neither regular files nor folders, such as
 * devices and pipes, are written in place.
 */
#include "engine/core/output_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace fs = std::filesystem;

namespace {

std::string problem(int err, const fs::path& target) {
    if (err == ENOENT) return "its folder " + target.parent_path().string() + " does not exist";
    if (err == ENOTDIR) return "part of its folder path is not a folder";
    return std::strerror(err);
}

std::string cannot_write(const fs::path& target, int err) {
    return "cannot write " + target.string() + ": " + problem(err, target);
}

} // namespace

output_file::~output_file() {
    discard();
}

void output_file::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!direct_ && !temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool output_file::open(const fs::path& target, std::string& error) {
    discard();
    target_ = target;
    final_ = target;
    direct_ = false;
    failed_errno_ = 0;
    if (target.empty() || !target.has_filename()) {
        error = "cannot write '" + target.string() + "': not a file name";
        return false;
    }
    // A link stays a link: the file it points to is the one replaced.
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) final_ = resolved;
    }
    struct stat st {};
    if (::stat(final_.c_str(), &st) == 0) {
        // A rename would put a regular file where the device or pipe was. A folder goes on to the
        // temporary path, and the rename in commit then refuses to replace it.
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
            direct_ = true;
            fd_ = ::open(final_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd_ < 0) {
                error = cannot_write(target, errno);
                return false;
            }
            return true;
        }
    }
    std::string hidden(1, '.');
    hidden.append(final_.filename().string()).append(".part-").append(std::to_string(::getpid()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The temporary shares the target's folder because rename cannot cross file systems. For
        // save.json and process 42 the names tried are .save.json.part-42, .save.json.part-42-1
        // and so on; O_EXCL keeps an existing file from being taken over.
        temporary_ = final_.parent_path() / (attempt == 0 ? hidden : hidden + "-" + std::to_string(attempt));
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd_ >= 0) return true;
        if (errno != EEXIST) break;
    }
    const int err = errno;
    // Cleared so that discard does not unlink a file this object did not create.
    temporary_.clear();
    error = cannot_write(target, err);
    return false;
}

bool output_file::write(std::string_view bytes) {
    if (fd_ < 0 || failed_errno_ != 0) return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_errno_ = n < 0 ? errno : EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool output_file::commit(std::string& error) {
    if (fd_ < 0) {
        error = "cannot write " + target_.string() + ": it was never opened";
        return false;
    }
    // Syncing before the rename puts the data on disk before the target's name points to it. The
    // steps below keep the first error, and close runs even after a failure so the descriptor is
    // not leaked.
    if (failed_errno_ == 0 && !direct_ && ::fsync(fd_) != 0) failed_errno_ = errno;
    if (::close(fd_) != 0 && failed_errno_ == 0) failed_errno_ = errno;
    fd_ = -1;
    if (failed_errno_ == 0 && !direct_ && ::rename(temporary_.c_str(), final_.c_str()) != 0)
        failed_errno_ = errno;
    if (failed_errno_ != 0) {
        error = cannot_write(target_, failed_errno_);
        discard();
        return false;
    }
    temporary_.clear();
    return true;
}

bool write_whole_file(const fs::path& target, std::string_view bytes, std::string& error) {
    output_file out;
    // The result of write is dropped because commit reports the same failure with its message.
    return out.open(target, error) && (out.write(bytes), out.commit(error));
}

} // namespace engine
