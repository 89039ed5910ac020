#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The persistent key-value store that carries progress and settings across
// launches. One SQLite file per user; every entry has one of three kinds and a
// read of the wrong kind behaves like a missing key.
//
// Durability: the file runs in WAL mode with synchronous=FULL, so a committed
// write (or batch) survives a crash, a kill or a power cut. A file that cannot
// be read as a store is moved aside and a fresh store starts; a location that
// cannot be written falls back to an in-memory store. Neither ever throws.
class preference_store {
public:
    enum class kind { integer = 1, real = 2, text = 3 };

    enum class backing {
        file,      // the store lives in the file it was opened with
        fresh,     // the old file was unreadable, set aside, and a new one started
        in_memory, // nothing will survive this process (read-only location, or asked for)
    };

    // Opens (or creates) the store at `path`. Never fails: see `backing()`.
    static std::unique_ptr<preference_store> open(const std::filesystem::path& path);
    static std::unique_ptr<preference_store> open_in_memory();

    ~preference_store();
    preference_store(const preference_store&) = delete;
    preference_store& operator=(const preference_store&) = delete;

    bool has(std::string_view key) const;
    std::optional<kind> kind_of(std::string_view key) const;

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
    const std::filesystem::path& path() const; // empty for in-memory stores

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
