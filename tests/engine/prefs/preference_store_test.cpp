#include "engine/prefs/preference_store.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::preference_batch;
using engine::preference_store;
using backing = enum preference_store::backing;
using kind = preference_store::kind;

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Deterministic noise: the same garbage every run, and nothing like a header.
std::string noise(std::size_t size, std::uint32_t seed) {
    std::string out(size, '\0');
    for (char& c : out) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return out;
}

// Goes straight to SQLite, around the store, to build files the store must cope with.
void run_sql(const fs::path& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

bool same_float(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

class prefs_dir : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = fs::path(testing::TempDir()) / ("wd-prefs-" + std::to_string(getpid()) + "-" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(dir_, ec))
            if (entry.is_directory(ec))
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    std::vector<fs::path> moved_aside(std::string_view name) const {
        std::vector<fs::path> out;
        const std::string prefix = std::string(name) + ".corrupt-";
        for (const auto& entry : fs::directory_iterator(dir_))
            if (entry.path().filename().string().starts_with(prefix)) out.push_back(entry.path());
        return out;
    }

    fs::path dir_;
};

using value = std::variant<std::int32_t, float, std::string>;

struct entry {
    std::string key;
    value stored;
};

kind kind_for(const value& v) {
    return v.index() == 0 ? kind::integer : v.index() == 1 ? kind::real : kind::text;
}

bool store_entry(preference_store& store, const entry& e) {
    if (auto* i = std::get_if<std::int32_t>(&e.stored)) return store.set_int(e.key, *i);
    if (auto* f = std::get_if<float>(&e.stored)) return store.set_float(e.key, *f);
    return store.set_string(e.key, std::get<std::string>(e.stored));
}

void expect_holds(const preference_store& store, const entry& e) {
    SCOPED_TRACE("key '" + e.key + "'");
    EXPECT_EQ(store.kind_of(e.key), kind_for(e.stored));
    if (auto* i = std::get_if<std::int32_t>(&e.stored)) {
        EXPECT_EQ(store.get_int(e.key, *i == 12345 ? 54321 : 12345), *i);
    } else if (auto* f = std::get_if<float>(&e.stored)) {
        const float got = store.get_float(e.key, 12345.0f);
        EXPECT_TRUE(same_float(got, *f)) << "got " << got << ", stored " << *f;
    } else {
        EXPECT_EQ(store.get_string(e.key, "<fallback>"), std::get<std::string>(e.stored));
    }
}

using PreferenceStoreRoundTrip = prefs_dir;

TEST_F(PreferenceStoreRoundTrip, EveryKindSurvivesCloseAndReopen) {
    using lim32 = std::numeric_limits<std::int32_t>;
    using limf = std::numeric_limits<float>;
    const std::vector<entry> entries{
        {"zero", 0},
        {"minus one", -1},
        {"int min", lim32::min()},
        {"int max", lim32::max()},
        {"volume", 0.75f},
        {"tenth", 0.1f},
        {"negative zero", -0.0f},
        {"tiny", limf::denorm_min()},
        {"huge", limf::max()},
        {"minus infinity", -limf::infinity()},
        {"not a number", limf::quiet_NaN()},
        {"empty text", std::string()},
        {"unicode", std::string("Привет, 猫 🐱 — ünïcödé")},
        {"with nul", std::string("before\0after", 12)},
        {"long", std::string(100000, 'w')},
        {"a'); DROP TABLE prefs;--", std::string("x'); DELETE FROM prefs;--")},
        {"quote\"double;semi", 7},
        {"", std::string("empty key")},
        {"ключ/猫", 1.5f},
        {std::string("k\0nul", 5), 99},
    };
    // A nested folder that does not exist yet: opening must make it.
    const fs::path path = dir_ / "profile" / "slot 1" / "prefs.db";
    {
        auto store = preference_store::open(path);
        ASSERT_EQ(store->backing(), backing::file);
        EXPECT_EQ(store->path(), path);
        for (const auto& e : entries)
            ASSERT_TRUE(store_entry(*store, e)) << e.key;
        for (const auto& e : entries)
            expect_holds(*store, e);
    }
    auto reopened = preference_store::open(path);
    ASSERT_EQ(reopened->backing(), backing::file);
    for (const auto& e : entries)
        expect_holds(*reopened, e);
    EXPECT_FALSE(reopened->has("k")) << "a key with a NUL in it was cut short";
}

using PreferenceStoreKinds = prefs_dir;

TEST_F(PreferenceStoreKinds, ReadOfAnotherKindOrMissingKeyGivesFallback) {
    auto store = preference_store::open_in_memory();
    ASSERT_EQ(store->backing(), backing::in_memory);
    EXPECT_TRUE(store->path().empty());
    ASSERT_TRUE(store->set_int("as int", 7));
    ASSERT_TRUE(store->set_float("as float", 2.5f));
    ASSERT_TRUE(store->set_string("as text", "7"));

    struct row {
        const char* key;
        std::optional<kind> held;
    };
    const row rows[]{
        {"as int", kind::integer},
        {"as float", kind::real},
        {"as text", kind::text},
        {"missing", std::nullopt},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(store->has(r.key), r.held.has_value());
        EXPECT_EQ(store->kind_of(r.key), r.held);
        EXPECT_EQ(store->get_int(r.key, -99), r.held == kind::integer ? 7 : -99);
        EXPECT_EQ(store->get_float(r.key, -9.5f), r.held == kind::real ? 2.5f : -9.5f);
        EXPECT_EQ(store->get_string(r.key, "fb"), r.held == kind::text ? "7" : "fb");
    }

    // A write replaces the kind along with the value.
    ASSERT_TRUE(store->set_string("as int", "now text"));
    EXPECT_EQ(store->kind_of("as int"), kind::text);
    EXPECT_EQ(store->get_int("as int", -99), -99);
    EXPECT_EQ(store->get_string("as int"), "now text");
}

using PreferenceStoreEntries = prefs_dir;

TEST_F(PreferenceStoreEntries, RemoveAndRemoveAllLastAcrossReopen) {
    const fs::path path = dir_ / "prefs.db";
    {
        auto store = preference_store::open(path);
        for (const char* key : {"a", "b", "c"})
            ASSERT_TRUE(store->set_int(key, 1));
        EXPECT_TRUE(store->remove("b"));
        EXPECT_TRUE(store->remove("never there"));
        EXPECT_TRUE(store->has("a"));
        EXPECT_FALSE(store->has("b"));
        EXPECT_EQ(store->get_int("b", 42), 42);
    }
    {
        auto store = preference_store::open(path);
        EXPECT_TRUE(store->has("a"));
        EXPECT_FALSE(store->has("b"));
        EXPECT_TRUE(store->has("c"));
        EXPECT_TRUE(store->remove_all());
        EXPECT_FALSE(store->has("a"));
        EXPECT_FALSE(store->has("c"));
    }
    auto store = preference_store::open(path);
    EXPECT_FALSE(store->has("a"));
    EXPECT_FALSE(store->has("c"));
    EXPECT_TRUE(store->set_int("a", 2));
    EXPECT_EQ(store->get_int("a"), 2);
}

using PreferenceStoreBatch = prefs_dir;

// A second store on the same file stands in for the next launch: it only ever
// sees what has been committed.
TEST_F(PreferenceStoreBatch, NothingLandsBeforeTheOutermostCommit) {
    const fs::path path = dir_ / "prefs.db";
    auto writer = preference_store::open(path);
    auto observer = preference_store::open(path);
    ASSERT_EQ(writer->backing(), backing::file);
    ASSERT_EQ(observer->backing(), backing::file);
    EXPECT_FALSE(writer->commit_batch()) << "a commit without a batch must be refused";

    writer->begin_batch();
    ASSERT_TRUE(writer->set_int("outer", 1));
    writer->begin_batch();
    ASSERT_TRUE(writer->set_string("inner", "yes"));
    ASSERT_TRUE(writer->remove("outer"));
    ASSERT_TRUE(writer->set_int("outer", 2));
    EXPECT_TRUE(writer->commit_batch());
    EXPECT_TRUE(writer->in_batch());
    EXPECT_EQ(writer->get_int("outer"), 2) << "a batch reads its own writes";
    EXPECT_FALSE(observer->has("outer"));
    EXPECT_FALSE(observer->has("inner"));

    EXPECT_TRUE(writer->commit_batch());
    EXPECT_FALSE(writer->in_batch());
    EXPECT_EQ(observer->get_int("outer"), 2);
    EXPECT_EQ(observer->get_string("inner"), "yes");

    {
        preference_batch batch(*writer);
        ASSERT_TRUE(writer->set_float("raii", 0.5f));
        EXPECT_FALSE(observer->has("raii"));
        EXPECT_TRUE(batch.commit());
    }
    EXPECT_EQ(observer->get_float("raii"), 0.5f);
}

struct abandon_case {
    const char* name;
    void (*abandon)(preference_store&);
};

void PrintTo(const abandon_case& c, std::ostream* out) {
    *out << c.name;
}

class PreferenceStoreAbandonedBatch : public prefs_dir, public testing::WithParamInterface<abandon_case> {};

TEST_P(PreferenceStoreAbandonedBatch, LeavesNothingBehind) {
    const fs::path path = dir_ / "prefs.db";
    {
        auto store = preference_store::open(path);
        ASSERT_TRUE(store->set_int("kept", 1));
        GetParam().abandon(*store);
        EXPECT_FALSE(store->in_batch());
        EXPECT_EQ(store->get_int("kept"), 1);
        EXPECT_FALSE(store->has("added"));
        // The store is usable again right away, outside any batch.
        ASSERT_TRUE(store->set_int("after", 3));
    }
    auto store = preference_store::open(path);
    EXPECT_EQ(store->get_int("kept"), 1);
    EXPECT_FALSE(store->has("added"));
    EXPECT_EQ(store->get_int("after"), 3);
}

void change_everything(preference_store& store) {
    store.set_int("kept", 2);
    store.set_string("added", "x");
}

INSTANTIATE_TEST_SUITE_P(PreferenceStore, PreferenceStoreAbandonedBatch,
                         testing::Values(abandon_case{"rollback",
                                                      [](preference_store& s) {
                                                          s.begin_batch();
                                                          change_everything(s);
                                                          s.rollback_batch();
                                                      }},
                                         abandon_case{"destroyed_batch_object",
                                                      [](preference_store& s) {
                                                          preference_batch batch(s);
                                                          change_everything(s);
                                                      }},
                                         abandon_case{"inner_rollback_sinks_the_outer_batch",
                                                      [](preference_store& s) {
                                                          s.begin_batch();
                                                          change_everything(s);
                                                          s.begin_batch();
                                                          s.set_int("deeper", 1);
                                                          s.rollback_batch();
                                                          EXPECT_TRUE(s.in_batch());
                                                          EXPECT_FALSE(s.set_string("added", "again"));
                                                          EXPECT_FALSE(s.commit_batch());
                                                      }},
                                         abandon_case{"store_closed_mid_batch",
                                                      [](preference_store& s) {
                                                          const fs::path path = s.path();
                                                          auto other = preference_store::open(path);
                                                          other->begin_batch();
                                                          change_everything(*other);
                                                          other.reset();
                                                          EXPECT_FALSE(s.has("added"));
                                                      }}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

using PreferenceStoreDurability = prefs_dir;

constexpr int slot_count = 20;

std::string slot_key(int i) {
    return "slot " + std::to_string(i);
}
std::string label_for(std::int32_t n) {
    return "batch #" + std::to_string(n) + " of the writer";
}

[[noreturn]] void keep_writing_batches(const fs::path& path, int ready_fd) {
    auto store = preference_store::open(path);
    if (store->backing() != backing::file) _exit(2);
    std::int32_t n = store->get_int(slot_key(0), 0);
    for (bool told = false;; told = true) {
        ++n;
        preference_batch batch(*store);
        for (int i = 0; i < slot_count; ++i)
            store->set_int(slot_key(i), n);
        store->set_float("half", static_cast<float>(n) * 0.5f);
        store->set_string("label", label_for(n));
        if (!batch.commit()) _exit(3);
        if (!told && ::write(ready_fd, "r", 1) != 1) _exit(4);
    }
}

TEST_F(PreferenceStoreDurability, KilledWriterNeverLeavesHalfABatch) {
    const fs::path path = dir_ / "prefs.db";
    std::int32_t previous = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Most rounds wait for the first commit so the kill lands mid-batch;
        // the others kill from the fork, which can hit the open itself.
        const bool after_first_commit = round % 4 != 0;
        const auto delay = std::chrono::microseconds(300 + (round * 7 % 20) * 1500);

        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            keep_writing_batches(path, ready[1]);
        }
        ::close(ready[1]);
        if (after_first_commit) {
            char byte = 0;
            // Returns 0 at once if the writer died instead, so this cannot hang.
            (void)!::read(ready[0], &byte, 1);
        }
        std::this_thread::sleep_for(delay);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ::close(ready[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself, exit status " << WEXITSTATUS(status);

        auto store = preference_store::open(path);
        ASSERT_EQ(store->backing(), backing::file);
        // Written values start at 1, so 0 can only mean the key is absent.
        const std::int32_t n = store->get_int(slot_key(0), 0);
        for (int i = 1; i < slot_count; ++i)
            ASSERT_EQ(store->get_int(slot_key(i), 0), n) << slot_key(i);
        if (n > 0) {
            EXPECT_EQ(store->get_float("half", -1.0f), static_cast<float>(n) * 0.5f);
            EXPECT_EQ(store->get_string("label"), label_for(n));
        } else {
            EXPECT_FALSE(store->has(slot_key(0)));
            EXPECT_FALSE(store->has("half"));
            EXPECT_FALSE(store->has("label"));
        }
        if (after_first_commit) {
            EXPECT_GT(n, previous) << "a commit the writer reported is gone";
        } else {
            EXPECT_GE(n, previous);
        }
        previous = std::max(previous, n);
    }
}

struct unreadable_case {
    const char* name;
    void (*make)(const fs::path& path);
    bool with_wal;
};

void PrintTo(const unreadable_case& c, std::ostream* out) {
    *out << c.name;
}

class PreferenceStoreRecovery : public prefs_dir, public testing::WithParamInterface<unreadable_case> {};

void make_store_then(const fs::path& path, const char* sql) {
    {
        auto store = preference_store::open(path);
        ASSERT_EQ(store->backing(), backing::file);
        for (int i = 0; i < 300; ++i)
            store->set_string("entry " + std::to_string(i), std::string(200, 'p'));
    }
    // Back to a rollback journal so every page sits in the main file.
    run_sql(path, "PRAGMA journal_mode = DELETE;");
    run_sql(path, sql);
}

TEST_P(PreferenceStoreRecovery, UnreadableFileIsSetAsideAndAFreshStoreStarts) {
    const fs::path path = dir_ / "prefs.db";
    GetParam().make(path);
    ASSERT_FALSE(HasFatalFailure());
    const std::string original = read_bytes(path);
    const std::string wal = noise(1000, 99);
    if (GetParam().with_wal) write_bytes(fs::path(path.string() + "-wal"), wal);

    testing::internal::CaptureStderr();
    auto store = preference_store::open(path);
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(store->backing(), backing::fresh);
    EXPECT_EQ(store->path(), path);
    const auto moved = moved_aside("prefs.db");
    ASSERT_EQ(moved.size(), 1u) << log;
    EXPECT_TRUE(read_bytes(moved[0]) == original) << "the set-aside file is not the file we found";
    EXPECT_NE(log.find("store moved aside"), std::string::npos) << log;
    EXPECT_NE(log.find(moved[0].string()), std::string::npos) << log;
    EXPECT_TRUE(log.starts_with("[warning] ")) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "expected one log line:\n" << log;
    if (GetParam().with_wal) {
        const std::string suffix = moved[0].filename().string().substr(std::string("prefs.db").size());
        EXPECT_TRUE(read_bytes(dir_ / ("prefs.db-wal" + suffix)) == wal)
            << "the -wal did not follow the file";
    }

    EXPECT_FALSE(store->has("entry 0"));
    ASSERT_TRUE(store->set_int("after recovery", 5));
    store.reset();
    auto reopened = preference_store::open(path);
    EXPECT_EQ(reopened->backing(), backing::file);
    EXPECT_EQ(reopened->get_int("after recovery"), 5);
    EXPECT_EQ(moved_aside("prefs.db").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    PreferenceStore, PreferenceStoreRecovery,
    testing::Values(
        unreadable_case{"garbage_with_a_wal", [](const fs::path& p) { write_bytes(p, noise(5000, 7)); },
                        true},
        unreadable_case{"short_garbage", [](const fs::path& p) { write_bytes(p, "not a database"); }, false},
        unreadable_case{"another_programs_database",
                        [](const fs::path& p) {
                            run_sql(p, "CREATE TABLE scores(name TEXT, points INTEGER);"
                                       "INSERT INTO scores VALUES('tom', 10);");
                        },
                        false},
        unreadable_case{"prefs_table_of_the_wrong_shape",
                        [](const fs::path& p) {
                            run_sql(p, "CREATE TABLE prefs(key TEXT, value TEXT); PRAGMA user_version = 1;");
                        },
                        false},
        unreadable_case{"newer_format",
                        [](const fs::path& p) { make_store_then(p, "PRAGMA user_version = 2;"); }, false},
        unreadable_case{"damaged_page",
                        [](const fs::path& p) {
                            make_store_then(p, "SELECT 1;");
                            std::fstream file(p, std::ios::in | std::ios::out | std::ios::binary);
                            file.seekp(2 * 4096);
                            const std::string junk(64, '\xff');
                            file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
                        },
                        false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

using PreferenceStoreOpen = prefs_dir;

TEST_F(PreferenceStoreOpen, EmptyFileIsTakenOverNotSetAside) {
    const fs::path path = dir_ / "prefs.db";
    write_bytes(path, "");
    auto store = preference_store::open(path);
    EXPECT_EQ(store->backing(), backing::file);
    EXPECT_TRUE(moved_aside("prefs.db").empty());
    EXPECT_TRUE(store->set_int("a", 1));
}

struct unwritable_case {
    const char* name;
    // Builds the obstacle and returns the path to open.
    fs::path (*make)(const fs::path& dir);
    // Checks the obstacle is exactly as it was.
    void (*intact)(const fs::path& dir);
    bool needs_permission_bits;
};

void PrintTo(const unwritable_case& c, std::ostream* out) {
    *out << c.name;
}

class PreferenceStoreFallback : public prefs_dir, public testing::WithParamInterface<unwritable_case> {};

TEST_P(PreferenceStoreFallback, UnwritableLocationKeepsPrefsInMemory) {
    if (GetParam().needs_permission_bits && geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    const fs::path path = GetParam().make(dir_);
    ASSERT_FALSE(HasFatalFailure());

    testing::internal::CaptureStderr();
    auto store = preference_store::open(path);
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(store->backing(), backing::in_memory);
    EXPECT_TRUE(store->path().empty());
    EXPECT_NE(log.find("[warning]"), std::string::npos) << log;
    EXPECT_NE(log.find("in memory"), std::string::npos) << log;
    EXPECT_NE(log.find(path.string()), std::string::npos) << log;

    EXPECT_TRUE(store->set_int("volume", 3));
    preference_batch batch(*store);
    EXPECT_TRUE(store->set_string("name", "Whiskers"));
    EXPECT_TRUE(batch.commit());
    EXPECT_EQ(store->get_int("volume"), 3);
    EXPECT_EQ(store->get_string("name"), "Whiskers");
    store.reset();
    GetParam().intact(dir_);
}

INSTANTIATE_TEST_SUITE_P(
    PreferenceStore, PreferenceStoreFallback,
    testing::Values(unwritable_case{"parent_is_a_regular_file",
                                    [](const fs::path& dir) {
                                        write_bytes(dir / "blocker", "just a file");
                                        return dir / "blocker" / "prefs.db";
                                    },
                                    [](const fs::path& dir) {
                                        EXPECT_TRUE(fs::is_regular_file(dir / "blocker"));
                                        EXPECT_EQ(read_bytes(dir / "blocker"), "just a file");
                                    },
                                    false},
                    unwritable_case{"path_is_a_folder",
                                    [](const fs::path& dir) {
                                        fs::create_directories(dir / "prefs.db");
                                        write_bytes(dir / "prefs.db" / "inside", "keep me");
                                        return dir / "prefs.db";
                                    },
                                    [](const fs::path& dir) {
                                        EXPECT_EQ(read_bytes(dir / "prefs.db" / "inside"), "keep me");
                                        EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1);
                                    },
                                    false},
                    unwritable_case{
                        "read_only_folder_with_a_saved_store",
                        [](const fs::path& dir) {
                            const fs::path path = dir / "ro" / "prefs.db";
                            preference_store::open(path)->set_int("saved", 5);
                            fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
                            return path;
                        },
                        [](const fs::path& dir) {
                            fs::permissions(dir / "ro", fs::perms::owner_all);
                            EXPECT_EQ(preference_store::open(dir / "ro" / "prefs.db")->get_int("saved"), 5);
                        },
                        true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
