// The preference store opened on whatever lies in the data folder: any bytes
// as the file (and its -wal), or a store of ours whose rows were written raw
// with SQLite, with any key, kind and value of any storage class, and now and
// then a damaged schema. Whatever it finds, the store opens, reads what it
// can, never loses the file it could not read, takes new saves that a second
// launch reads back, and what it reads a recorded run carries over whole.

#include "engine/app/replay.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "fuzz_target.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sqlite3.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using engine::preference_store;

// One static owns the folder and removes it at exit; a separate remover
// would be destroyed after the path it reads and leave the folder behind.
struct private_dir {
    fs::path path;
    private_dir() {
        std::error_code ec;
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        path = base / ("wd_fuzz_prefs_" + std::to_string(::getpid()));
    }
    ~private_dir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const fs::path& folder() {
    static const private_dir dir;
    return dir.path;
}

void write_file(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void exec(sqlite3* db, const char* sql) {
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Binds a value of the storage class the input picks.
void bind_any(sqlite3_stmt* s, int column, fuzz::reader& in) {
    switch (in.byte() % 6) {
    case 0:
        sqlite3_bind_int64(s, column, in.raw<std::int64_t>());
        break;
    case 1:
        sqlite3_bind_int(s, column, in.raw<std::int32_t>());
        break;
    case 2:
        sqlite3_bind_double(s, column, in.raw<double>());
        break;
    case 3: {
        const std::string t = in.text(64);
        sqlite3_bind_text(s, column, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case 4: {
        const std::string b = in.text(64);
        sqlite3_bind_blob(s, column, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        sqlite3_bind_null(s, column);
        break;
    }
}

// Ways a store of ours gets damaged by hand or by another program.
constexpr const char* damages[] = {
    nullptr,
    "PRAGMA user_version = 2",
    "PRAGMA user_version = -1",
    "PRAGMA user_version = 0",
    "CREATE TABLE other(x)",
    "CREATE INDEX prefs_kind ON prefs(kind)",
    "ALTER TABLE prefs ADD COLUMN extra",
    "DROP TABLE prefs",
    "PRAGMA journal_mode = DELETE",
};

// A store made by the game, then rows written raw and perhaps one damage.
void make_store_with_rows(const fs::path& path, fuzz::reader& in) {
    preference_store::open(path); // the real schema, in the real file
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) fuzz::fail("cannot open the store just made", path);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)", -1, &insert,
                       nullptr);
    const int rows = in.in_range(0, 24);
    for (int i = 0; i < rows && insert; ++i) {
        for (int column = 1; column <= 3; ++column)
            bind_any(insert, column, in);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
    }
    sqlite3_finalize(insert);
    const std::size_t damage = in.byte() % std::size(damages);
    if (damages[damage]) exec(db, damages[damage]);
    // Half the time the last writes stay in the -wal, as after a kill.
    if (in.byte() & 1) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
}

bool same_real(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Every key the store lists reads as it says, and a recorded run started
// from it carries every entry over with the same kind and value.
void check_entries_replay(std::unique_ptr<preference_store> store) {
    engine::context ctx(std::move(store));
    const preference_store& prefs = ctx.prefs();
    for (const std::string& key : prefs.keys()) {
        prefs.has(key);
        prefs.get_int(key);
        prefs.get_float(key);
        prefs.get_string(key);
    }
    const engine::replay::start_state start = engine::replay::capture(ctx, 0, "game");
    std::string text(engine::replay::header);
    text += '\n';
    text += engine::replay::format_start(start);
    text += "t 1 0.016\nh 1 0000000000000000\n";
    engine::replay::file read;
    std::string error;
    if (!engine::replay::parse(text, read, error))
        fuzz::fail("a recording of this store's entries does not read back", error + "\n" + text);
    engine::context replayed(preference_store::open_in_memory());
    engine::replay::restore(read.start, replayed);
    using kind = preference_store::kind;
    for (const engine::replay::pref_entry& p : start.prefs) {
        const preference_store& again = replayed.prefs();
        fuzz::check(again.kind_of(p.key) == prefs.kind_of(p.key), "a replayed entry changed its kind", p.key);
        const bool same = p.kind == kind::integer ? again.get_int(p.key) == prefs.get_int(p.key)
                          : p.kind == kind::text  ? again.get_string(p.key) == prefs.get_string(p.key)
                                                  : same_real(again.get_float(p.key), prefs.get_float(p.key));
        fuzz::check(same, "a replayed entry changed its value", p.key);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log_set_min_level(engine::log_level::error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::reader in(data, size);
    std::error_code ec;
    fs::remove_all(folder(), ec);
    fs::create_directories(folder());
    const fs::path path = folder() / "prefs.db";

    const int mode = in.byte() % 3;
    const auto access =
        (in.byte() & 7) == 0 ? preference_store::access::read_only : preference_store::access::read_write;
    std::string original;
    if (mode == 0) {
        original = in.rest();
        write_file(path, original);
    } else if (mode == 1) {
        const std::size_t main_size = in.raw<std::uint16_t>();
        original = in.take(main_size);
        write_file(path, original);
        write_file(folder() / "prefs.db-wal", in.rest());
    } else {
        make_store_with_rows(path, in);
        original = read_file(path);
    }

    auto store = preference_store::open(path, access);
    const auto where = store->backing();
    if (access == preference_store::access::read_only) {
        fuzz::check(where == preference_store::backing::read_only ||
                        where == preference_store::backing::in_memory,
                    "a read-only open took the file over");
        fuzz::check(read_file(path) == original, "a read-only open changed the file");
        check_entries_replay(std::move(store));
        return 0;
    }
    fuzz::check(where == preference_store::backing::file || where == preference_store::backing::fresh,
                "a store in a writable folder is not kept in its file");
    if (where == preference_store::backing::fresh) {
        // The unreadable file is set aside whole, never deleted.
        bool kept = false;
        for (const auto& entry : fs::directory_iterator(folder()))
            if (entry.path().filename().string().starts_with("prefs.db.corrupt-"))
                kept = kept || read_file(entry.path()) == original;
        fuzz::check(kept, "an unreadable store was not set aside whole");
        fuzz::check(store->keys().empty(), "a fresh store has entries");
    }

    // New saves land, a dropped batch leaves nothing, and the next launch
    // reads the file back as it was left.
    const std::int32_t number = static_cast<std::int32_t>(original.size()) * 7919;
    const std::string name = original.substr(0, 32);
    fuzz::check(store->set_int("fuzz_int", number), "an int was not saved");
    fuzz::check(store->set_string("fuzz_text", name), "a text was not saved");
    fuzz::check(store->set_float("fuzz_real", 0.25f), "a float was not saved");
    store->begin_batch();
    store->set_int("fuzz_dropped", 1);
    store->remove("fuzz_int");
    store->rollback_batch();
    const std::vector<std::string> keys = store->keys();
    store.reset();

    auto again = preference_store::open(path);
    fuzz::check(again->backing() == preference_store::backing::file,
                "the store did not read back its own file");
    fuzz::check(again->keys() == keys, "the entries changed between two launches");
    fuzz::check(again->get_int("fuzz_int", ~number) == number, "a saved int was lost");
    fuzz::check(again->get_string("fuzz_text", "-") == name, "a saved text was lost");
    fuzz::check(again->get_float("fuzz_real") == 0.25f, "a saved float was lost");
    fuzz::check(!again->has("fuzz_dropped"), "a dropped batch was saved");
    check_entries_replay(std::move(again));
    return 0;
}
