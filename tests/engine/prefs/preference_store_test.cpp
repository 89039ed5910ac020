/*
 * Exercises a key-value preference store through real SQLite files, asking what survives a close,
 * an abandoned batch, a killed writer, a damaged file or a disk that refuses writes. The fixture
 * gives a test its own folder; the test opens a store there, changes it, drops it and usually
 * opens the path again, because a second open shows what really reached the disk. Raw SQLite calls
 * and byte writes prepare files the store itself would not make. Stderr is captured around the
 * calls under test, since the wording and number of log lines are checked too.
 */
#include "engine/prefs/preference_store.h"
#include "support/full_disk_vfs.h"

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

// Binary mode keeps the bytes exact, which matters because callers compare whole database files
// before and after an open. A file that cannot be opened yields an empty string rather than an
// error.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever was there. An empty string still creates the file, with a length of zero, and
// the empty-file test depends on that.
void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Deterministic noise: the same garbage every run, and nothing like a header.
std::string noise(std::size_t size, std::uint32_t seed) {
    std::string out(size, '\0');
    for (char& c : out) {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is well defined and the same on
        // every platform. The byte is taken from the top of the state because the low bits of such
        // a generator repeat after very few steps. With seed 7 the state becomes 1025555898 and
        // the first byte is 61.
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return out;
}

// Goes straight to SQLite, around the store, to build files the store must cope with.
void run_sql(const fs::path& path, const char* sql) {
    // The ASSERT macros return from this helper only, not from the test that called it. Callers
    // that must not go on after a failure check HasFatalFailure() afterwards.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases the buffer that SQLite allocated. The
    // result is asserted last, so a failing statement still frees the message and closes the
    // connection.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

bool same_float(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Gives a test an empty private folder and removes it afterwards. The suites below are aliases of
// this class or derive from it, so the alias name serves as the suite name and also ends up in the
// folder name.
class prefs_dir : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Names of parameterised tests contain slashes, as in
        // "PreferenceStore/PreferenceStoreRecovery". Left in place they would be read as path
        // separators and turn the single folder into nested ones.
        for (char& c : name)
            if (c == '/') c = '_';
        // The process id keeps test processes that run at the same time out of each other's
        // folders. Ids are reused, so leftovers under the same name are deleted before the folder
        // is made.
        dir_ = fs::path(testing::TempDir()) / ("wd-prefs-" + std::to_string(getpid()) + "-" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // A test may have taken write permission from a subfolder, and entries in such a folder
        // cannot be deleted. The owner bits are put back first; otherwise remove_all would leave
        // the tree behind.
        for (const auto& entry : fs::recursive_directory_iterator(dir_, ec))
            if (entry.is_directory(ec))
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    // Finds copies named "<name>.corrupt-<something>". A log that was moved along is called
    // "prefs.db-wal.corrupt-...", which does not start with "prefs.db.corrupt-", so it is not
    // counted and one recovery gives exactly one result.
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

// A key with the value it should hold. The variant's active alternative also decides which setter
// is called and which kind is expected back.
struct entry {
    std::string key;
    value stored;
};

// Relies on the order of alternatives in value: index 0 is the integer, 1 the float, and anything
// else counts as text. Reordering the variant or adding a type to it means changing this mapping
// too.
kind kind_for(const value& v) {
    return v.index() == 0 ? kind::integer : v.index() == 1 ? kind::real : kind::text;
}

bool store_entry(preference_store& store, const entry& e) {
    if (auto* i = std::get_if<std::int32_t>(&e.stored)) return store.set_int(e.key, *i);
    if (auto* f = std::get_if<float>(&e.stored)) return store.set_float(e.key, *f);
    return store.set_string(e.key, std::get<std::string>(e.stored));
}

// Checks the kind as well as the value, using a fallback that differs from the expected value so
// that a missing key cannot pass as a match. It uses EXPECT throughout, so one bad entry does not
// hide the others.
void expect_holds(const preference_store& store, const entry& e) {
    SCOPED_TRACE("key '" + e.key + "'");
    EXPECT_EQ(store.kind_of(e.key), kind_for(e.stored));
    if (auto* i = std::get_if<std::int32_t>(&e.stored)) {
        // The fallback must never equal the stored number. For a stored 12345 it switches to
        // 54321; for anything else, such as 0 or -1, it stays 12345.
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
    // Chosen for the edges of each kind: integer limits, a denormal, infinities and NaN, empty and
    // very long text, an empty key, and SQL fragments that would do damage if pasted into a
    // statement. The strings with a NUL pass an explicit length, because construction from a plain
    // char pointer stops at the NUL: "before\0after" is 6 + 1 + 5 = 12 characters, and "k\0nul" is
    // 5.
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
        // The first pass reads through the connection that wrote. The block then closes that
        // store, so the second pass further down can only be answered from the file.
        for (const auto& e : entries)
            expect_holds(*store, e);
    }
    auto reopened = preference_store::open(path);
    ASSERT_EQ(reopened->backing(), backing::file);
    for (const auto& e : entries)
        expect_holds(*reopened, e);
    // "k" is what would remain of the five-character key if it were handled as a C string, and no
    // entry uses that key itself.
    EXPECT_FALSE(reopened->has("k")) << "a key with a NUL in it was cut short";
}

using PreferenceStoreKinds = prefs_dir;

// Reads do not convert between kinds. The text "7" read as an integer gives the fallback -99, not
// 7.
TEST_F(PreferenceStoreKinds, ReadOfAnotherKindOrMissingKeyGivesFallback) {
    auto store = preference_store::open_in_memory();
    ASSERT_EQ(store->backing(), backing::in_memory);
    EXPECT_TRUE(store->path().empty());
    ASSERT_TRUE(store->set_int("as int", 7));
    ASSERT_TRUE(store->set_float("as float", 2.5f));
    ASSERT_TRUE(store->set_string("as text", "7"));

    // One row per key: held is the kind that was stored, or nullopt for a key that was never set.
    // The loop calls every getter on every row, and only the getter matching held may return the
    // stored value.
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
    // The 7 stored earlier under this key must be gone for good, not merely hidden behind the
    // newer text.
    EXPECT_EQ(store->get_int("as int", -99), -99);
    EXPECT_EQ(store->get_string("as int"), "now text");
}

using PreferenceStoreEntries = prefs_dir;

// The file is opened three times. Each of the first two stores is closed by the end of its block,
// so the next one reads what the removals left on disk rather than what an open connection
// remembers.
TEST_F(PreferenceStoreEntries, RemoveAndRemoveAllLastAcrossReopen) {
    const fs::path path = dir_ / "prefs.db";
    {
        auto store = preference_store::open(path);
        for (const char* key : {"a", "b", "c"})
            ASSERT_TRUE(store->set_int(key, 1));
        EXPECT_TRUE(store->remove("b"));
        // Removing an absent key counts as success, because the key is gone afterwards either way.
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
    // Clearing the store leaves it ready for use: a key that was just wiped can be set again.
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

    // Batches nest. The inner commit reports success but merely closes its own level, so
    // in_batch() stays true and the observer still sees neither key. The second commit is the one
    // that publishes everything together.
    writer->begin_batch();
    ASSERT_TRUE(writer->set_int("outer", 1));
    writer->begin_batch();
    ASSERT_TRUE(writer->set_string("inner", "yes"));
    // Within the batch "outer" goes from 1 to removed to 2. Both the writer and, after the last
    // commit, the observer must end up with the final step.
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
        // The same rule through the scoped object: constructing it opens the batch, and its
        // commit() makes the write visible to the observer.
        preference_batch batch(*writer);
        ASSERT_TRUE(writer->set_float("raii", 0.5f));
        EXPECT_FALSE(observer->has("raii"));
        EXPECT_TRUE(batch.commit());
    }
    EXPECT_EQ(observer->get_float("raii"), 0.5f);
}

// One way of leaving a batch without a successful outermost commit. The function receives a store
// in which "kept" is 1 and must return with that store outside any batch.
struct abandon_case {
    const char* name;
    void (*abandon)(preference_store&);
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failure messages; without it the struct would appear as raw bytes. The other case structs have
// the same kind of overload.
void PrintTo(const abandon_case& c, std::ostream* out) {
    *out << c.name;
}

class PreferenceStoreAbandonedBatch : public prefs_dir, public testing::WithParamInterface<abandon_case> {};

// Checks the outcome twice, on the live store and on a reopened one, so an undo that exists only
// in memory, or only on disk, is noticed. "after" is written outside a batch and must survive the
// close, which it would not if a batch were still open behind the scenes.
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

// Overwrites an existing key and adds a new one, so that an undo has to restore the old value and
// also drop the extra row.
void change_everything(preference_store& store) {
    store.set_int("kept", 2);
    store.set_string("added", "x");
}

// The name field becomes part of the test name, so it must be unique within the list and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(PreferenceStore, PreferenceStoreAbandonedBatch,
                         testing::Values(abandon_case{"rollback",
                                                      [](preference_store& s) {
                                                          s.begin_batch();
                                                          change_everything(s);
                                                          s.rollback_batch();
                                                      }},
                                         abandon_case{"destroyed_batch_object",
                                                      [](preference_store& s) {
                                                          // No commit is called. Leaving the scope destroys
                                                          // the batch, and that has to undo its writes.
                                                          preference_batch batch(s);
                                                          change_everything(s);
                                                      }},
                                         abandon_case{"inner_rollback_sinks_the_outer_batch",
                                                      [](preference_store& s) {
                                                          s.begin_batch();
                                                          change_everything(s);
                                                          s.begin_batch();
                                                          s.set_int("deeper", 1);
                                                          // Rolling back the inner level dooms the outer one
                                                          // too. The outer batch stays open, but it refuses
                                                          // further writes and its commit returns false; the
                                                          // test body then checks that this failed commit has
                                                          // closed the batch and undone the changes.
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
                                                          // Destroying a store in mid-batch plays the part of
                                                          // a normal exit without a commit. It happens on a
                                                          // second store, so the first one can look at the
                                                          // file straight away and is itself still usable for
                                                          // the checks that follow.
                                                          other.reset();
                                                          EXPECT_FALSE(s.has("added"));
                                                      }}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

using PreferenceStoreDurability = prefs_dir;

// Twenty keys that all receive the same number in one batch. Any two that disagree after a kill
// reveal a batch that landed in part.
constexpr int slot_count = 20;

std::string slot_key(int i) {
    return "slot " + std::to_string(i);
}
std::string label_for(std::int32_t n) {
    return "batch #" + std::to_string(n) + " of the writer";
}

// Body of the child process, which runs until it is killed. It leaves through _exit, not exit, so
// the parent's buffered output and exit handlers copied by fork are not run a second time. Codes
// 2, 3 and 4 tell a wrong backing, a failed commit and a failed pipe write apart.
[[noreturn]] void keep_writing_batches(const fs::path& path, int ready_fd) {
    auto store = preference_store::open(path);
    if (store->backing() != backing::file) _exit(2);
    // Counting resumes from what the file holds: if an earlier round left 57 in slot 0, the first
    // batch here writes 58. That is what lets the parent compare one round with the next.
    std::int32_t n = store->get_int(slot_key(0), 0);
    for (bool told = false;; told = true) {
        ++n;
        preference_batch batch(*store);
        for (int i = 0; i < slot_count; ++i)
            store->set_int(slot_key(i), n);
        store->set_float("half", static_cast<float>(n) * 0.5f);
        store->set_string("label", label_for(n));
        if (!batch.commit()) _exit(3);
        // The byte is sent once, after the first commit has returned, because told turns true for
        // the later passes. The parent may therefore treat its arrival as a promise that at least
        // one new batch is durable.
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
        // 7 and 20 have no common factor, so the 20 rounds use 20 different delays, from 300 to
        // 28800 microseconds in steps of 1500. Round 1 waits 300 + 7 * 1500 = 10800, round 3 waits
        // 300 + 1 * 1500 = 1800.
        const auto delay = std::chrono::microseconds(300 + (round * 7 % 20) * 1500);

        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        // The parent has no store open at this point, since the one from the previous round ended
        // with its loop pass. This order matters: a SQLite connection must not be carried across a
        // fork.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // Does not return, so the child never goes on to run the parent's half of the test.
            // Each side also closes the pipe end it does not use; if the parent kept its copy of
            // the write end, its read could not see the end of the pipe when the child dies.
            keep_writing_batches(path, ready[1]);
        }
        ::close(ready[1]);
        if (after_first_commit) {
            char byte = 0;
            // Returns 0 at once if the writer died instead, so this cannot hang.
            (void)!::read(ready[0], &byte, 1);
        }
        std::this_thread::sleep_for(delay);
        // SIGKILL cannot be caught, so no destructor, rollback or checkpoint runs in the writer.
        // Waiting for the child before reopening makes sure that it is gone and that its file
        // locks went with it.
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ::close(ready[0]);
        // A writer that gave up by itself would make the rest of the round meaningless, so its
        // exit code is reported instead.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself, exit status " << WEXITSTATUS(status);

        auto store = preference_store::open(path);
        ASSERT_EQ(store->backing(), backing::file);
        // Written values start at 1, so 0 can only mean the key is absent.
        const std::int32_t n = store->get_int(slot_key(0), 0);
        // Slot 0 sets the expectation for the other nineteen, and for "half" and "label" below.
        // Which batch survived does not matter, as long as every key comes from the same one.
        for (int i = 1; i < slot_count; ++i)
            ASSERT_EQ(store->get_int(slot_key(i), 0), n) << slot_key(i);
        if (n > 0) {
            EXPECT_EQ(store->get_float("half", -1.0f), static_cast<float>(n) * 0.5f);
            EXPECT_EQ(store->get_string("label"), label_for(n));
        } else {
            // Zero means no batch was ever committed, so nothing else from a batch may be there.
            // This can happen when the first round kills the child before it gets that far.
            EXPECT_FALSE(store->has(slot_key(0)));
            EXPECT_FALSE(store->has("half"));
            EXPECT_FALSE(store->has("label"));
        }
        if (after_first_commit) {
            // The writer started from the previous round's number and reported after committing a
            // higher one, so the value must have grown. In the rounds without that report the
            // child may have committed nothing, and an unchanged value is fine.
            EXPECT_GT(n, previous) << "a commit the writer reported is gone";
        } else {
            EXPECT_GE(n, previous);
        }
        previous = std::max(previous, n);
    }
}

// A way to put a file at the path that the store has to refuse. with_wal asks the test to place a
// log of noise beside it, to see whether both files are moved together.
struct unreadable_case {
    const char* name;
    void (*make)(const fs::path& path);
    bool with_wal;
};

void PrintTo(const unreadable_case& c, std::ostream* out) {
    *out << c.name;
}

class PreferenceStoreRecovery : public prefs_dir, public testing::WithParamInterface<unreadable_case> {};

// Builds a genuine store and then alters it with SQL. The inner block closes the store first,
// because SQLite cannot leave WAL mode while another connection has the file open. The 300 values
// of 200 bytes come to 60000 bytes, enough to fill well over three pages.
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
    // Read after the case has built its file and before the store sees it, so the set-aside copy
    // can be compared byte for byte. Those comparisons use EXPECT_TRUE with ==, which keeps a
    // mismatch from printing thousands of binary bytes.
    const std::string original = read_bytes(path);
    const std::string wal = noise(1000, 99);
    if (GetParam().with_wal) write_bytes(fs::path(path.string() + "-wal"), wal);

    // The capture covers the open alone, so the single newline counted below has to come from it.
    testing::internal::CaptureStderr();
    auto store = preference_store::open(path);
    const std::string log = testing::internal::GetCapturedStderr();

    // fresh tells the caller that an existing file was replaced by a new store. The later open of
    // the same path reports plain file again.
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
        // Whatever follows "prefs.db" in the new name must be reused for the log. If the file
        // became "prefs.db.corrupt-1", the log is expected as "prefs.db-wal.corrupt-1", which
        // keeps the pair recognisable.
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
    // Still one copy: the replacement is a valid store, so opening it again sets nothing aside.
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
                            // A healthy SQLite file, but not one of this store's. It must be
                            // preserved like garbage, not have a prefs table added to it.
                            run_sql(p, "CREATE TABLE scores(name TEXT, points INTEGER);"
                                       "INSERT INTO scores VALUES('tom', 10);");
                        },
                        false},
        unreadable_case{"prefs_table_of_the_wrong_shape",
                        [](const fs::path& p) {
                            // Here the table name and both column names look familiar, so finding
                            // a table called prefs is not enough for the open to accept the file.
                            run_sql(p, "CREATE TABLE prefs(key TEXT, value TEXT); PRAGMA user_version = 1;");
                        },
                        false},
        unreadable_case{"newer_format",
                        [](const fs::path& p) { make_store_then(p, "PRAGMA user_version = 2;"); }, false},
        unreadable_case{"damaged_page",
                        [](const fs::path& p) {
                            // The statement changes nothing; the call is made for the filled store
                            // and its switch to a rollback journal. Without that switch the page
                            // overwritten below might not yet be in the main file.
                            make_store_then(p, "SELECT 1;");
                            std::fstream file(p, std::ios::in | std::ios::out | std::ios::binary);
                            // SQLite numbers pages from 1, so with pages of 4096 bytes offset 8192
                            // is the start of page 3. The 64 bytes destroy that page's header
                            // while page 1 stays intact, so the file still looks like a database
                            // at first sight. Opening the stream with in and out together avoids
                            // the truncation that out alone would cause.
                            file.seekp(2 * 4096);
                            const std::string junk(64, '\xff');
                            file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
                        },
                        false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

using PreferenceStoreOpen = prefs_dir;

// SQLite regards a file of zero length as a new, empty database. There is nothing in it to
// preserve, so the store uses it in place and reports file, not fresh.
TEST_F(PreferenceStoreOpen, EmptyFileIsTakenOverNotSetAside) {
    const fs::path path = dir_ / "prefs.db";
    write_bytes(path, "");
    auto store = preference_store::open(path);
    EXPECT_EQ(store->backing(), backing::file);
    EXPECT_TRUE(moved_aside("prefs.db").empty());
    EXPECT_TRUE(store->set_int("a", 1));
}

// A location the store cannot write to, with a check that it did no harm there. expected is
// in_memory when nothing could be read, and read_only when a saved store is still readable;
// saved_entry names the key that proves the latter.
struct unwritable_case {
    const char* name;
    // Builds the obstacle and returns the path to open.
    fs::path (*make)(const fs::path& dir);
    // Checks the obstacle is exactly as it was.
    void (*intact)(const fs::path& dir);
    bool needs_permission_bits;
    backing expected;
    const char* saved_entry; // a key the store must show from the file, or null
};

void PrintTo(const unwritable_case& c, std::ostream* out) {
    *out << c.name;
}

class PreferenceStoreFallback : public prefs_dir, public testing::WithParamInterface<unwritable_case> {};

TEST_P(PreferenceStoreFallback, UnwritableLocationKeepsPrefsInMemory) {
    // Root passes permission checks, so for root the folder would be writable and the case would
    // test nothing.
    if (GetParam().needs_permission_bits && geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    const fs::path path = GetParam().make(dir_);
    ASSERT_FALSE(HasFatalFailure());

    testing::internal::CaptureStderr();
    auto store = preference_store::open(path);
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(store->backing(), GetParam().expected);
    if (GetParam().expected == backing::in_memory) {
        EXPECT_TRUE(store->path().empty());
    }
    // The cases that name a key store 5 under it before the location is locked.
    if (GetParam().saved_entry) {
        EXPECT_EQ(store->get_int(GetParam().saved_entry), 5);
    }
    EXPECT_TRUE(log.starts_with("[warning]")) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("in memory"), std::string::npos) << log;
    EXPECT_NE(log.find(path.string()), std::string::npos) << log;

    // Writes and batches must report success although nothing reaches the disk, so the caller
    // needs no special path for this situation.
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
                                        // A regular file stands where a folder is needed, so
                                        // neither the folder nor the database can be created. The
                                        // intact check makes sure the blocker was not deleted to
                                        // make room.
                                        write_bytes(dir / "blocker", "just a file");
                                        return dir / "blocker" / "prefs.db";
                                    },
                                    [](const fs::path& dir) {
                                        EXPECT_TRUE(fs::is_regular_file(dir / "blocker"));
                                        EXPECT_EQ(read_bytes(dir / "blocker"), "just a file");
                                    },
                                    false, backing::in_memory, nullptr},
                    unwritable_case{"path_is_a_folder",
                                    [](const fs::path& dir) {
                                        fs::create_directories(dir / "prefs.db");
                                        write_bytes(dir / "prefs.db" / "inside", "keep me");
                                        return dir / "prefs.db";
                                    },
                                    [](const fs::path& dir) {
                                        EXPECT_EQ(read_bytes(dir / "prefs.db" / "inside"), "keep me");
                                        // The folder called prefs.db must be the sole entry: no
                                        // log, journal or set-aside copy may appear next to it.
                                        EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1);
                                    },
                                    false, backing::in_memory, nullptr},
                    unwritable_case{
                        "read_only_folder_with_a_saved_store",
                        [](const fs::path& dir) {
                            const fs::path path = dir / "ro" / "prefs.db";
                            // The temporary store is destroyed at the end of this statement, so
                            // the file is closed before the folder is locked. Read and execute
                            // permission still let the folder be listed and entered, but no new
                            // file can be created in it.
                            preference_store::open(path)->set_int("saved", 5);
                            fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
                            return path;
                        },
                        [](const fs::path& dir) {
                            // Write permission comes back first, so that the reopened store can
                            // work normally while confirming that the saved 5 is untouched.
                            fs::permissions(dir / "ro", fs::perms::owner_all);
                            EXPECT_EQ(preference_store::open(dir / "ro" / "prefs.db")->get_int("saved"), 5);
                        },
                        true, backing::read_only, "saved"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

using PreferenceStoreReadOnly = prefs_dir;

// Directory iteration has no defined order, so the names are sorted; two listings can then be
// compared directly, before and after.
std::vector<std::string> folder_listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Shared reference data, built once on first use. It covers all three kinds, and the read-only and
// full-disk tests compare against it, so literals such as 37 for "cur_lvl" in those tests must
// change together with it.
const std::vector<entry>& saved_progress() {
    static const std::vector<entry> entries{
        {"cur_lvl", 37},
        {"cur_coins", 1234},
        {"volume", 0.25f},
        {"cur_head", std::string("head_pirate")},
    };
    return entries;
}

// The store is closed on return, so callers can read the file or open it another way. A failed
// ASSERT merely leaves this helper, which is why callers test HasFatalFailure() next.
void save_progress_to(const fs::path& path) {
    auto store = preference_store::open(path);
    ASSERT_EQ(store->backing(), backing::file);
    for (const auto& e : saved_progress())
        ASSERT_TRUE(store_entry(*store, e));
}

// The check runs as root too: the store is told to read only, as it must be
// when the folder or the mount refuses writes.
TEST_F(PreferenceStoreReadOnly, ShowsTheSavedProgressAndPlaysOnInMemory) {
    const fs::path path = dir_ / "prefs.db";
    save_progress_to(path);
    ASSERT_FALSE(HasFatalFailure());
    // Contents and listing are both recorded, since a read-only open could leave the database
    // alone and still drop a helper file beside it.
    const std::string bytes = read_bytes(path);
    const auto listing = folder_listing(dir_);

    testing::internal::CaptureStderr();
    auto store = preference_store::open(path, preference_store::access::read_only);
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(store->backing(), backing::read_only);
    EXPECT_EQ(store->path(), path);
    for (const auto& e : saved_progress())
        expect_holds(*store, e);
    EXPECT_TRUE(log.starts_with("[warning] ")) << log;
    EXPECT_NE(log.find("read-only"), std::string::npos) << log;
    EXPECT_NE(log.find("progress will not be saved"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "expected one log line:\n" << log;

    // Play goes on: writes and batches work, in memory.
    EXPECT_TRUE(store->set_int("cur_lvl", 38));
    {
        // Covers an overwrite and a removal of saved keys. Both must show in this session, while
        // the reopened store at the end still has the original values.
        preference_batch batch(*store);
        EXPECT_TRUE(store->set_int("cur_coins", 1300));
        EXPECT_TRUE(store->remove("cur_head"));
        EXPECT_TRUE(batch.commit());
    }
    EXPECT_EQ(store->get_int("cur_lvl"), 38);
    EXPECT_EQ(store->get_int("cur_coins"), 1300);
    EXPECT_FALSE(store->has("cur_head"));
    store.reset();

    EXPECT_TRUE(read_bytes(path) == bytes) << "the read-only store wrote to its file";
    EXPECT_EQ(folder_listing(dir_), listing) << "the read-only store left files in the folder";
    auto later = preference_store::open(path);
    for (const auto& e : saved_progress())
        expect_holds(*later, e);
}

// A store another process is writing into (or a crash left a -wal behind):
// the commits that sit only in the -wal are part of the saved progress.
TEST_F(PreferenceStoreReadOnly, SeesCommitsThatAreStillOnlyInTheWal) {
    const fs::path path = dir_ / "prefs.db";
    save_progress_to(path);
    ASSERT_FALSE(HasFatalFailure());
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA wal_autocheckpoint = 0;"
                           "UPDATE prefs SET value = 41 WHERE key = 'cur_lvl';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_GT(fs::file_size(dir_ / "prefs.db-wal"), 0u);

    testing::internal::CaptureStderr();
    auto store = preference_store::open(path, preference_store::access::read_only);
    testing::internal::GetCapturedStderr();
    // Closed only after the store has opened. Earlier, the close could have moved the change into
    // the main file, and the test would no longer show that the log was read.
    sqlite3_close(writer);
    EXPECT_EQ(store->backing(), backing::read_only);
    EXPECT_EQ(store->get_int("cur_lvl"), 41);
    EXPECT_EQ(store->get_int("cur_coins"), 1234);
}

// In read-only mode recovery may not rename anything, so an unreadable file leads to an empty
// store in memory. The bytes and the folder listing must both come out unchanged.
TEST_F(PreferenceStoreReadOnly, AnUnreadableFileIsLeftAloneAndTheGameStartsEmpty) {
    const fs::path path = dir_ / "prefs.db";
    write_bytes(path, noise(4096, 3));
    const std::string bytes = read_bytes(path);
    testing::internal::CaptureStderr();
    auto store = preference_store::open(path, preference_store::access::read_only);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(store->backing(), backing::in_memory);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("could not be read"), std::string::npos) << log;
    EXPECT_TRUE(store->set_int("a", 1));
    EXPECT_TRUE(read_bytes(path) == bytes);
    EXPECT_EQ(folder_listing(dir_), std::vector<std::string>{"prefs.db"}) << "nothing is set aside";
}

using test::full_disk_vfs;

using PreferenceStoreFullDisk = prefs_dir;

TEST_F(PreferenceStoreFullDisk, AtStartTheSavedProgressIsShownAndPlayGoesOnInMemory) {
    const fs::path path = dir_ / "prefs.db";
    save_progress_to(path);
    ASSERT_FALSE(HasFatalFailure());
    full_disk_vfs disk;
    // The progress was saved before this point, with room on the disk. From here on writes are
    // refused, including any the open itself attempts; the count checked below proves that the
    // open did meet the refusal.
    disk.set_full(true);

    testing::internal::CaptureStderr();
    auto store = preference_store::open(path);
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_GT(disk.refused_writes(), 0) << "the open never tried to write";
    EXPECT_EQ(store->backing(), backing::read_only);
    for (const auto& e : saved_progress())
        expect_holds(*store, e);
    EXPECT_NE(log.find("the disk is full: progress will not be saved"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_TRUE(store->set_int("cur_lvl", 40));
    EXPECT_EQ(store->get_int("cur_lvl"), 40);
    store.reset();
    disk.set_full(false);
    // The 40 set during the session lived in memory only, so with space available again the file
    // still gives 37.
    EXPECT_EQ(preference_store::open(path)->get_int("cur_lvl"), 37);
}

TEST_F(PreferenceStoreFullDisk, ABatchThatMeetsAFullDiskFailsWholeAndEarlierSavesStay) {
    const fs::path path = dir_ / "prefs.db";
    full_disk_vfs disk;
    auto store = preference_store::open(path);
    ASSERT_EQ(store->backing(), backing::file);
    {
        preference_batch batch(*store);
        for (const auto& e : saved_progress())
            ASSERT_TRUE(store_entry(*store, e));
        ASSERT_TRUE(batch.commit());
    }

    disk.set_full(true);
    testing::internal::CaptureStderr();
    // Declared outside the block so that the result outlives the batch. The setters' own results
    // are ignored, because lack of space may show at a write or not until the commit; what counts
    // is that the batch as a whole reports failure.
    bool committed = true;
    {
        preference_batch batch(*store);
        store->set_int("cur_lvl", 38);
        store->set_int("cur_coins", 1500);
        store->set_string("cur_head", std::string(20000, 'h')); // more than a page
        store->set_int("new key", 1);
        committed = batch.commit();
    }
    // A write outside a batch must fail in the same way, and must not be mistaken for part of the
    // batch that has just ended.
    const bool single = store->set_int("cur_lvl", 39);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(committed);
    EXPECT_FALSE(single);
    EXPECT_GT(disk.refused_writes(), 0);
    EXPECT_NE(log.find("[warning] prefs: the disk is full: batch not saved"), std::string::npos) << log;
    EXPECT_EQ(log.find("[error]"), std::string::npos) << "a full disk is not the game's fault:\n" << log;
    EXPECT_FALSE(store->in_batch());
    // The session reads what is saved, never half a batch.
    for (const auto& e : saved_progress())
        expect_holds(*store, e);
    EXPECT_FALSE(store->has("new key"));

    // Room again: the game goes on saving with the same store.
    disk.set_full(false);
    // Uses the same store object, so a failed batch must not leave it stuck in an open transaction
    // or switched to memory. The reopen below shows that this write reached the file.
    EXPECT_TRUE(store->set_int("after", 2));
    store.reset();
    auto reopened = preference_store::open(path);
    EXPECT_EQ(reopened->backing(), backing::file);
    for (const auto& e : saved_progress())
        expect_holds(*reopened, e);
    EXPECT_FALSE(reopened->has("new key"));
    EXPECT_EQ(reopened->get_int("after"), 2);
}

using PreferenceStoreRefusedWrite = prefs_dir;

// SQLite undoes only the failed statement and keeps the transaction open, so
// without the store's own bookkeeping the batch's other writes would land.
// A trigger in the file makes one chosen write fail.
TEST_F(PreferenceStoreRefusedWrite, OneFailedWriteSinksItsWholeBatch) {
    const fs::path path = dir_ / "prefs.db";
    auto store = preference_store::open(path);
    ASSERT_TRUE(store->set_int("kept", 1));
    // Added through a second connection while the store is open. SQLite notices the changed
    // schema, so the store's next insert already meets the trigger. The condition matches a single
    // key, and other writes pass.
    run_sql(path, "CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = 'poison' "
                  "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END;");
    ASSERT_FALSE(HasFatalFailure());

    testing::internal::CaptureStderr();
    store->begin_batch();
    // These two writes succeed on their own and must still be undone: "kept" goes back from 2 to
    // 1, and "before" disappears, because "poison" fails later in the same batch.
    EXPECT_TRUE(store->set_int("kept", 2));
    EXPECT_TRUE(store->set_int("before", 1));
    EXPECT_FALSE(store->set_int("poison", 1));
    EXPECT_FALSE(store->set_int("after", 1)) << "a write after the failure was taken";
    // Returns false and also ends the batch. The reads below see the old values, and the later
    // single writes are committed by themselves.
    EXPECT_FALSE(store->commit_batch());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("'poison' not saved"), std::string::npos) << log;

    EXPECT_EQ(store->get_int("kept"), 1);
    EXPECT_FALSE(store->has("before"));
    EXPECT_FALSE(store->has("after"));
    // Outside a batch a failed write takes nothing else with it.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store->set_int("poison", 1));
    testing::internal::GetCapturedStderr();
    // Comes directly after a refused single write and must land, so a failure outside a batch does
    // not block what follows. The same key was lost with the batch above, so finding 5 after the
    // reopen can only come from this line.
    EXPECT_TRUE(store->set_int("before", 5));
    store.reset();
    auto reopened = preference_store::open(path);
    EXPECT_EQ(reopened->get_int("kept"), 1);
    EXPECT_EQ(reopened->get_int("before"), 5);
    EXPECT_FALSE(reopened->has("after"));
}

using PreferenceStoreDurabilitySettings = prefs_dir;

// Read back from the store's own connection: synchronous is per connection,
// so no other connection can tell whether the store's writes are synced.
TEST_F(PreferenceStoreDurabilitySettings, WalAndFullSyncAreInForce) {
    const fs::path path = dir_ / "prefs.db";
    // The second pass matters because SQLite keeps WAL mode in the file but not the synchronous
    // level. A store that set the level only when creating the file would pass the first launch
    // and fail the second.
    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch == 0 ? "new store" : "reopened store");
        auto store = preference_store::open(path);
        ASSERT_EQ(store->backing(), backing::file);
        const auto in_force = store->durability();
        EXPECT_EQ(in_force.journal_mode, "wal");
        EXPECT_EQ(in_force.synchronous, 2) << "2 is synchronous=FULL";
        ASSERT_TRUE(store->set_int("n", launch));
    }
    // The journal mode is also the file's own, for every later connection.
    sqlite3* db = nullptr;
    // A plain read-only connection that sets no journal mode, so the answer comes from the file
    // itself. The text is compared before sqlite3_finalize, which invalidates the pointer, and the
    // statement is finalized before the close, because sqlite3_close refuses while one is
    // outstanding.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    sqlite3_finalize(st);
    sqlite3_close(db);
    // An in-memory SQLite database cannot use WAL and reports "memory" instead, so the WAL
    // expectation applies to stores backed by a file.
    EXPECT_TRUE(preference_store::open_in_memory()->durability().journal_mode == "memory");
}

} // namespace
