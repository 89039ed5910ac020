#pragma once

#include <cstdint>
#include <functional>
#include <sqlite3.h>
#include <utility>

namespace test {

// SQLite's own file layer with a disk that can fill up: past the room left,
// every write fails exactly as a full disk fails it (SQLITE_FULL, the code
// SQLite's own layer gives for ENOSPC). Registered as the default for the
// life of the object, so a store under test uses it without knowing.
class full_disk_vfs {
public:
    full_disk_vfs() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "wd-full-disk";
        vfs_.szOsFile = static_cast<int>(sizeof(file)) + real_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = &open;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~full_disk_vfs() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(real_, 1);
    }
    full_disk_vfs(const full_disk_vfs&) = delete;
    full_disk_vfs& operator=(const full_disk_vfs&) = delete;

    // No room at all, or room without end.
    void set_full(bool full) { room_ = full ? 0 : unlimited; }
    // Bytes that may still be written before the disk is full.
    void set_room(std::int64_t bytes) { room_ = bytes; }
    int refused_writes() const { return refused_; }
    // Runs once, just before the next write reaches the file: something that
    // happens while a save is being written.
    void at_next_write(std::function<void()> what) { at_next_write_ = std::move(what); }

private:
    static constexpr std::int64_t unlimited = -1;
    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
    std::int64_t room_ = unlimited;
    int refused_ = 0;
    std::function<void()> at_next_write_;

    struct file {
        sqlite3_file base;
        sqlite3_file* real;
        full_disk_vfs* owner;
    };
    static file& us(sqlite3_file* f) { return *reinterpret_cast<file*>(f); }
    static sqlite3_file* real(sqlite3_file* f) { return us(f).real; }

    static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
        auto* self = static_cast<full_disk_vfs*>(vfs->pAppData);
        file& mine = us(f);
        mine.real = reinterpret_cast<sqlite3_file*>(&mine + 1);
        mine.owner = self;
        mine.real->pMethods = nullptr;
        const int rc = self->real_->xOpen(self->real_, name, mine.real, flags, out_flags);
        mine.base.pMethods = mine.real->pMethods ? &methods : nullptr;
        return rc;
    }

    static int write(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
        full_disk_vfs& disk = *us(f).owner;
        if (disk.at_next_write_) std::exchange(disk.at_next_write_, nullptr)();
        if (disk.room_ != unlimited) {
            if (n > disk.room_) {
                ++disk.refused_;
                disk.room_ = 0;
                return SQLITE_FULL;
            }
            disk.room_ -= n;
        }
        return real(f)->pMethods->xWrite(real(f), p, n, at);
    }

    static constexpr sqlite3_io_methods methods{
        3,
        [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
        [](sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
            return real(f)->pMethods->xRead(real(f), p, n, at);
        },
        &write,
        [](sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); },
        [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); },
        [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); },
        [](sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); },
        [](sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); },
        [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
        [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); },
        [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
        [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
        [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
            return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
        },
        [](sqlite3_file* f, int offset, int n, int flags) {
            return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
        },
        [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
        [](sqlite3_file* f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); },
        [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
            return real(f)->pMethods->xFetch(real(f), at, n, out);
        },
        [](sqlite3_file* f, sqlite3_int64 at, void* p) {
            return real(f)->pMethods->xUnfetch(real(f), at, p);
        },
    };
};

} // namespace test
