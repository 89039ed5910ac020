#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The persistent key-value store that carries progress and settings across
// launches. One SQLite file per user; every entry has one of three kinds and a
// read of the wrong kind behaves like a missing key.
//
// Durability: the file runs in WAL mode with synchronous=FULL, so a committed
// write (or batch) survives a crash, a kill or a power cut. A file that cannot
// be read as a store is moved aside and a fresh store starts. A location that
// can be read but not written (read-only folder or mount, full disk) keeps the
// saved entries readable and the changes of this run in memory. Neither ever
// throws.
class preference_store {
public:
    enum class kind { integer = 1, real = 2, text = 3 };

    enum class backing {
        file,      // the store lives in the file it was opened with
        fresh,     // the old file was unreadable, set aside, and a new one started
        read_only, // the saved entries were read from the file; changes stay in memory
        in_memory, // nothing was read and nothing will survive this process
    };

    enum class access {
        read_write,
        read_only, // read the file, never write to it or its folder
    };

    // Opens (or creates) the store at `path`. Never fails: see `backing()`.
    static std::unique_ptr<preference_store> open(const std::filesystem::path& path,
                                                  access mode = access::read_write);
    static std::unique_ptr<preference_store> open_in_memory();

    ~preference_store();
    preference_store(const preference_store&) = delete;
    preference_store& operator=(const preference_store&) = delete;

    bool has(std::string_view key) const;
    std::optional<kind> kind_of(std::string_view key) const;
    // Every key, in byte order (a recorded run lists the entries it started from).
    std::vector<std::string> keys() const;

    // Reads return `fallback` when the key is absent or holds another kind.
    std::int32_t get_int(std::string_view key, std::int32_t fallback = 0) const;
    float get_float(std::string_view key, float fallback = 0.0f) const;
    std::string get_string(std::string_view key, std::string_view fallback = {}) const;

    // A write replaces the key's value and kind. Outside a batch each write is
    // its own transaction. A failed write is logged and returns false.
    bool set_int(std::string_view key, std::int32_t value);
    bool set_float(std::string_view key, float value);
    bool set_string(std::string_view key, std::string_view value);

    bool remove(std::string_view key);
    bool remove_all();

    // Writes between begin_batch and commit_batch land together or not at all.
    // Batches nest; only the outermost commit writes. `rollback_batch` drops
    // everything since the outermost begin.
    void begin_batch();
    bool commit_batch();
    void rollback_batch();
    bool in_batch() const;

    enum backing backing() const;
    // The file the entries live in or were read from; empty for in-memory stores.
    const std::filesystem::path& path() const;

    // What the store's own connection has in force, read back from SQLite:
    // the journal mode ("wal" for a file) and the synchronous level (2 is FULL).
    struct durability_settings {
        std::string journal_mode;
        int synchronous = -1;
    };
    durability_settings durability() const;

    // Current on-disk format, kept in SQLite's user_version.
    static constexpr int schema_version = 1;

    struct impl;

private:
    explicit preference_store(std::unique_ptr<impl> state);
    std::unique_ptr<impl> impl_;
};

// RAII form of a batch: commits on `commit()`, rolls back if destroyed first.
class preference_batch {
public:
    explicit preference_batch(preference_store& store) : store_(store) { store_.begin_batch(); }
    ~preference_batch() {
        if (!done_) store_.rollback_batch();
    }
    preference_batch(const preference_batch&) = delete;
    preference_batch& operator=(const preference_batch&) = delete;
    bool commit() {
        done_ = true;
        return store_.commit_batch();
    }

private:
    preference_store& store_;
    bool done_ = false;
};

} // namespace engine
