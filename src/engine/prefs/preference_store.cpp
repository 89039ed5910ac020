/*
 * Stores typed key/value preferences in one SQLite table and steps down to weaker storage when the
 * file cannot be used. Opening inspects the file before changing it: an accepted file is put in
 * WAL mode and written to, one whose contents are refused is renamed with its sidecars so a fresh
 * store can start there, and one on a full or read-only disk is copied into memory. Reads and
 * writes of a key share statements prepared once per connection, so each use has to be reset
 * before the next one starts. Batches nest by a depth counter around a single transaction, and one
 * failure inside dooms the whole batch.
 */
#include "engine/prefs/preference_store.h"

#include "engine/core/log.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <sqlite3.h>
#include <system_error>
#include <utility>
#include <vector>

namespace engine {
namespace fs = std::filesystem;

namespace {

// How long SQLite keeps retrying a lock held by another connection, two seconds here. A lock that
// outlasts it gives SQLITE_BUSY, which `failed` counts as unavailable, so a store in use elsewhere
// is not moved aside.
constexpr int busy_timeout_ms = 2000;

// What an open attempt found. `unreadable` means the bytes at the path are not
// ours to read and get set aside; `unavailable` means the file may be fine but
// we cannot write there right now, so it is left exactly as it is.
enum class outcome { ready, unreadable, unavailable };

// The default result is unavailable, so a verdict nobody filled in cannot cause a file to be
// moved. `reason` is a phrase that follows the path in a log line, such as "is read-only".
struct verdict {
    outcome result = outcome::unavailable;
    std::string reason;
    int code = SQLITE_OK; // SQLite's result code, when SQLite gave one
    int sys_errno = 0;    // the system's error behind it, when known
};

// Joins the general text for the code with the connection's own message when that adds something.
// The message belongs to the latest call on `db`, so this has to run before the connection is used
// again or closed. A null `db` gives the general text alone.
std::string sqlite_problem(sqlite3* db, int rc) {
    std::string text = sqlite3_errstr(rc);
    if (db) {
        const char* detail = sqlite3_errmsg(db);
        if (detail && text != detail) text.append(": ").append(detail);
    }
    return text;
}

// Only the two codes that blame the file's contents yield unreadable; a lock, an I/O error or a
// missing permission leaves the file where it is. Call it before closing `db`, since the message
// and the system error are read from the connection.
verdict failed(sqlite3* db, int rc, std::string_view what) {
    // Extended codes carry the primary code in their low byte: SQLITE_IOERR_WRITE is 778, and 778
    // & 0xff is 10, SQLITE_IOERR.
    const int primary = rc & 0xff;
    const bool damaged = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
    std::string reason(what);
    reason.append(" (").append(sqlite_problem(db, rc)).append(")");
    return {damaged ? outcome::unreadable : outcome::unavailable, std::move(reason), rc,
            db ? sqlite3_system_errno(db) : 0};
}

// Why a store cannot be written, in the words the player reads in the log.
std::string_view in_plain_words(const verdict& v) {
    const int primary = v.code & 0xff;
    // The system's error is looked at too, because SQLite may report a full or protected disk only
    // as a general I/O or cannot-open error.
    if (primary == SQLITE_FULL || v.sys_errno == ENOSPC || v.sys_errno == EDQUOT) return "the disk is full";
    if (primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_AUTH ||
        v.sys_errno == EROFS || v.sys_errno == EACCES || v.sys_errno == EPERM)
        return "the data folder is read-only";
    // An empty answer makes `open` skip the copy of the saved entries and start with an empty
    // in-memory store.
    return {};
}

// SQLite's URI form of a file name, so the read-only flags can ride along.
std::string file_uri(const fs::path& path, std::string_view query) {
    // An absolute path follows directly, so /a/b with mode=ro becomes file:/a/b?mode=ro.
    std::string out = "file:";
    // Unsigned, so that a byte above 127 shifts down to 0..15 and stays a valid index into the hex
    // digits.
    for (unsigned char c : path.string()) {
        // Everything outside this set is escaped. A raw '?' would start the query, '#' would end
        // the name and '%' would be taken for an escape.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            static constexpr char hex[] = "0123456789ABCDEF";
            // A space is 0x20 and becomes %20; the byte 0xC3 gives digits 12 and 3, so %C3.
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out.append("?").append(query);
}

// Bindings are cleared as well as reset so no statement keeps pointing at a
// caller's string once the call that bound it has returned.
class statement_use {
public:
    explicit statement_use(sqlite3_stmt* statement) : statement_(statement) {}
    ~statement_use() {
        // A store without a database has null statements, and the getters build this guard before
        // `find` turns them away.
        if (!statement_) return;
        // The reset also ends the read a select holds while it sits on a row; left open, it would
        // keep WAL checkpoints from finishing.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    // A copy would reset the statement a second time, possibly while a later use is still reading
    // its row.
    statement_use(const statement_use&) = delete;
    statement_use& operator=(const statement_use&) = delete;

private:
    sqlite3_stmt* statement_;
};

// SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the text must stay alive
// until the statement has been stepped and its bindings cleared. The length is passed along, so
// the view needs no terminating zero.
int bind_text(sqlite3_stmt* statement, int index, std::string_view text) {
    // A null pointer would bind SQL NULL, and an empty key or value is still text.
    const char* bytes = text.data() ? text.data() : "";
    return sqlite3_bind_text64(statement, index, bytes, text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// The number comes from the file and may be anything. An unknown one gives no kind, which equals
// none of the kinds the getters ask for, so they return their fallback.
std::optional<preference_store::kind> kind_from(sqlite3_int64 raw) {
    using kind = preference_store::kind;
    switch (raw) {
    case static_cast<int>(kind::integer):
        return kind::integer;
    case static_cast<int>(kind::real):
        return kind::real;
    case static_cast<int>(kind::text):
        return kind::text;
    default:
        return std::nullopt;
    }
}

// Runs a statement that yields single text or integer rows and collects the
// first column of each row.
struct pragma_rows {
    // SQLITE_OK once all rows were read. After an error `values` may still hold the rows that came
    // before it, so check this first.
    int rc = SQLITE_OK;
    std::vector<std::string> values;
};

pragma_rows query_column(sqlite3* db, const char* sql) {
    pragma_rows out;
    sqlite3_stmt* statement = nullptr;
    out.rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    // A failed prepare leaves the statement null, so there is nothing to finalize.
    if (out.rc != SQLITE_OK) return out;
    while ((out.rc = sqlite3_step(statement)) == SQLITE_ROW) {
        // The pointer is good only until the next step, so the text is copied into `values` at
        // once.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        out.values.emplace_back(text ? text : "");
    }
    // SQLITE_DONE is the normal end of the loop; mapping it to SQLITE_OK lets callers test for one
    // success code.
    if (out.rc == SQLITE_DONE) out.rc = SQLITE_OK;
    sqlite3_finalize(statement);
    return out;
}

// Ignores case for ASCII letters only and does not depend on the locale. SQLite keeps a declared
// type as it was spelled, so "text" has to match "TEXT".
bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Run only when the file's version number already claims our format. It accepts exactly the three
// expected columns in their order and changes nothing.
verdict check_prefs_table(sqlite3* db) {
    const auto type = query_column(db, "SELECT type FROM sqlite_schema WHERE name = 'prefs'");
    if (type.rc != SQLITE_OK) return failed(db, type.rc, "could not be read");
    // A view could bear the name too, and table_info would list its columns just the same, so the
    // object's type is checked first.
    if (type.values.size() != 1 || type.values[0] != "table")
        return {outcome::unreadable, "has no prefs table though it says it is a preference store"};

    sqlite3_stmt* info = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &info, nullptr);
    if (rc != SQLITE_OK) return failed(db, rc, "could not be read");
    struct column {
        std::string_view name;
        std::string_view type;
        int not_null;
        int primary_key;
    };
    // The value column is untyped on purpose: each row keeps the storage class
    // its kind needs.
    constexpr std::array<column, 3> expected{{
        {"key", "TEXT", 1, 1},
        {"kind", "INTEGER", 1, 0},
        {"value", "", 0, 0},
    }};
    // Counts rows beyond the expected three as well: a table with a fourth column may match on the
    // first three but ends with 4 here and is refused.
    std::size_t seen = 0;
    bool matches = true;
    while ((rc = sqlite3_step(info)) == SQLITE_ROW) {
        // The view points into SQLite's memory for the current row, so it must not be kept past
        // the next step.
        const auto text = [&](int i) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(info, i));
            return std::string_view(p ? p : "");
        };
        if (seen < expected.size()) {
            // table_info yields cid, name, type, notnull, dflt_value and pk, numbered from 0. pk
            // is the column's place in the primary key, so 1 for a single-column key; the default
            // value is not compared.
            const column& want = expected[seen];
            matches = matches && text(1) == want.name && same_letters(text(2), want.type) &&
                      sqlite3_column_int(info, 3) == want.not_null &&
                      sqlite3_column_int(info, 5) == want.primary_key;
        }
        ++seen;
    }
    sqlite3_finalize(info);
    // An error is judged before the shape: a listing cut short would look like missing columns and
    // get a sound file moved aside.
    if (rc != SQLITE_DONE) return failed(db, rc, "could not be read");
    if (!matches || seen != expected.size())
        return {outcome::unreadable, "has a prefs table of the wrong shape"};
    return {outcome::ready, {}};
}

// quick_check answers in several rows, some with line breaks; the log wants
// one line and the first few findings are enough to tell what went wrong.
std::string integrity_problem(const std::vector<std::string>& findings) {
    // Five findings come out as the first three joined by "; " and followed by "; ...".
    std::string out = "failed its integrity check (";
    if (findings.empty()) out += "no answer";
    for (std::size_t i = 0; i < findings.size() && i < 3; ++i) {
        if (i > 0) out += "; ";
        for (char c : findings[i])
            out += (c == '\n' || c == '\r') ? ' ' : c;
    }
    if (findings.size() > 3) out += "; ...";
    return out + ")";
}

// Reads the file without writing to it, so a file we end up setting aside is
// set aside exactly as we found it.
verdict inspect(sqlite3* db) {
    // The damage check comes first because the answers below mean little in a broken file. A
    // healthy one gives the single row "ok".
    const auto check = query_column(db, "PRAGMA quick_check");
    if (check.rc != SQLITE_OK) return failed(db, check.rc, "could not be read");
    if (check.values.empty() || check.values[0] != "ok")
        return {outcome::unreadable, integrity_problem(check.values)};

    const auto version_rows = query_column(db, "PRAGMA user_version");
    if (version_rows.rc != SQLITE_OK || version_rows.values.size() != 1)
        return failed(db, version_rows.rc, "could not be read");
    // user_version is a number in the file header that SQLite leaves to the application. With
    // schema_version 1, a 2 is refused as newer, 1 goes on to the table check, 0 must be an empty
    // database and -1 is an unknown format.
    const long long version = std::strtoll(version_rows.values[0].c_str(), nullptr, 10);
    if (version > preference_store::schema_version)
        return {outcome::unreadable, "was written by a newer version of the game (format " +
                                         std::to_string(version) + ", this build reads up to " +
                                         std::to_string(preference_store::schema_version) + ")"};
    if (version == preference_store::schema_version) return check_prefs_table(db);
    if (version != 0) return {outcome::unreadable, "has an unknown format " + std::to_string(version)};

    // Version 0 is what SQLite reports for a file nobody has set up yet. It is
    // only ours to fill in if it is truly empty.
    const auto objects = query_column(db, "SELECT count(*) FROM sqlite_schema");
    if (objects.rc != SQLITE_OK || objects.values.size() != 1)
        return failed(db, objects.rc, "could not be read");
    // Tables, indexes, views and triggers all count. A file that `open_file` has just created
    // arrives here with version 0 and no objects, and passes.
    if (objects.values[0] != "0") return {outcome::unreadable, "is a database of some other program"};
    return {outcome::ready, {}};
}

// Local time as year, month, day, a dash, then hours, minutes and seconds, which needs no
// characters that are awkward in file names. Two calls within one second give the same text, which
// is why `move_aside` can add a number.
std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    if (std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local) == 0) return "unknown-time";
    return text;
}

// `+=` extends the file name itself, so prefs.db with -wal gives prefs.db-wal; `/=` would have
// added a new path component.
fs::path with_suffix(const fs::path& path, std::string_view suffix) {
    fs::path out = path;
    out += std::string(suffix);
    return out;
}

// The sidecars go with the main file: a -wal left behind would be replayed into
// the fresh store that starts at the same path.
constexpr std::array<std::string_view, 3> sidecars{"-wal", "-shm", "-journal"};

// Looks at the link itself, so a symbolic link whose target is gone still counts as taken.
bool taken(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Renames the file and its sidecars; never deletes anything. Returns the new
// name of the main file, or an empty path with `problem` filled in.
fs::path move_aside(const fs::path& path, std::string& problem) {
    const std::string stamp = ".corrupt-" + timestamp();
    std::string suffix;
    // One suffix has to be free for the main file and for all three sidecars, so that the set
    // stays recognisable. The first try is the bare stamp, the next ones add -1, -2 and so on up
    // to -999. The check matters because a rename can silently replace a file already bearing the
    // name, such as one set aside earlier.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string candidate = attempt == 0 ? stamp : stamp + "-" + std::to_string(attempt);
        bool free = !taken(with_suffix(path, candidate));
        for (auto side : sidecars)
            free = free && !taken(with_suffix(with_suffix(path, side), candidate));
        if (free) {
            suffix = std::move(candidate);
            break;
        }
    }
    if (suffix.empty()) {
        problem = "no free name to move it to";
        return {};
    }

    // Sidecars first: if we die halfway, the damaged file is still in place and
    // simply gets set aside again next launch, and no stray -wal ever sits next
    // to a fresh store.
    std::error_code ec;
    for (auto side : sidecars) {
        const fs::path from = with_suffix(path, side);
        // A sidecar that is not there is normal and no error.
        if (!taken(from)) continue;
        fs::rename(from, with_suffix(from, suffix), ec);
        // Giving up here leaves the main file at its path, and `open` then stays in memory instead
        // of starting a fresh store next to the leftover sidecar.
        if (ec) {
            problem = "its " + std::string(side) + " file could not be renamed: " + ec.message();
            return {};
        }
    }
    const fs::path moved = with_suffix(path, suffix);
    fs::rename(path, moved, ec);
    if (ec) {
        problem = "renaming it failed: " + ec.message();
        return {};
    }
    return moved;
}

// Harmless on an existing store: the table is kept and the same version number is written again.
// Table and number land in one transaction, because a crash between them would leave a table with
// version 0, which `inspect` refuses as another program's database. BEGIN IMMEDIATE asks for the
// write lock at once.
constexpr const char* schema_sql = "BEGIN IMMEDIATE;"
                                   "CREATE TABLE IF NOT EXISTS prefs("
                                   "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);"
                                   "PRAGMA user_version = 1;"
                                   "COMMIT;";
// Raising schema_version stops the build here. It also changes what `inspect` does with existing
// files: a version between 0 and the current one counts as an unknown format and is set aside.
static_assert(preference_store::schema_version == 1, "schema_sql writes the format number");

} // namespace

// Owns the connection and its statements. When `db` is null the statements are null too; reads
// then find nothing and writes are refused.
struct preference_store::impl {
    sqlite3* db = nullptr;
    fs::path path;
    // The word `enum` is needed because the member function `backing()` hides the type of the same
    // name.
    enum backing where = backing::in_memory;

    // These are shared by all calls on the store, so two uses of one statement must not overlap;
    // every use is wrapped in a `statement_use`.
    sqlite3_stmt* select_entry = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* erase_all = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;

    // Number of begin_batch calls still open. Only the step from 0 to 1 starts a transaction, and
    // only the step from 1 to 0 commits it.
    int batch_depth = 0;
    // Set when a write inside the batch failed or an inner batch rolled back;
    // the rest of the batch is refused so it cannot land half-done.
    bool batch_doomed = false;

    impl() = default;
    impl(const impl&) = delete;
    impl& operator=(const impl&) = delete;
    ~impl() { close(); }

    // The order must match the SQL list in `prepare_all`, which pairs the two by index. Addresses
    // are returned so that preparing can fill the fields and closing can clear them.
    std::array<sqlite3_stmt**, 7> statements() {
        return {&select_entry, &upsert, &erase, &erase_all, &begin, &commit, &rollback};
    }

    // Works on an empty or half-opened state as well, since finalizing a null statement does
    // nothing. The open functions call it first, so a retry starts clean.
    void close() {
        // Autocommit is off exactly while a transaction is open, here a batch that was neither
        // committed nor rolled back.
        if (db && !sqlite3_get_autocommit(db)) {
            log_warning("prefs: closing with an unfinished batch; its changes are dropped");
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        // Statements go before the connection: sqlite3_close_v2 would otherwise keep it, and the
        // file, open until the last one is finalized.
        for (sqlite3_stmt** statement : statements()) {
            sqlite3_finalize(*statement);
            *statement = nullptr;
        }
        if (db) sqlite3_close_v2(db);
        db = nullptr;
        batch_depth = 0;
        batch_doomed = false;
    }

    // Needs the prefs table to exist, because SQLite compiles each statement against the current
    // schema. It stops at the first error; what was prepared until then is released by `close`,
    // which both callers run on failure.
    int prepare_all() {
        const std::array<const char*, 7> sql{
            "SELECT kind, value FROM prefs WHERE key = ?1",
            "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
            "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
            "DELETE FROM prefs WHERE key = ?1",
            "DELETE FROM prefs",
            "BEGIN IMMEDIATE",
            "COMMIT",
            "ROLLBACK",
        };
        const auto targets = statements();
        for (std::size_t i = 0; i < sql.size(); ++i) {
            // The persistent flag tells SQLite that the statement will be kept for a long time, so
            // it avoids using its small pool of short-lived memory for it.
            const int rc = sqlite3_prepare_v3(db, sql[i], -1, SQLITE_PREPARE_PERSISTENT, targets[i], nullptr);
            if (rc != SQLITE_OK) return rc;
        }
        return SQLITE_OK;
    }

    // The order of the steps is the point: nothing here changes an existing file's contents until
    // `inspect` has accepted it, and the commit at checkpoint time stays off until everything has
    // succeeded. Any failure closes the connection again.
    verdict open_file(const fs::path& where_to) {
        close();
        std::error_code ec;
        const fs::path parent = where_to.parent_path();
        if (!parent.empty()) {
            fs::create_directories(parent, ec);
            if (ec)
                return {outcome::unavailable,
                        "cannot be created: its folder cannot be made (" + ec.message() + ")", SQLITE_OK,
                        ec.value()};
        }
        if (fs::is_directory(where_to, ec)) return {outcome::unavailable, "is a folder, not a file"};

        // Absolute, so a file called ":memory:" or "file:..." is still just a file.
        const fs::path absolute = fs::absolute(where_to, ec);
        const std::string name = ec ? where_to.string() : absolute.string();
        // With extended result codes the log can tell kinds of I/O error apart; `failed` masks
        // them where the primary code is enough.
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE;
        int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
        if (rc != SQLITE_OK) {
            // SQLite usually hands back a connection even when opening fails. The verdict takes
            // its message from it, so it must be built before `close`.
            verdict v = failed(db, rc, "cannot be opened for writing");
            close();
            return v;
        }
        // Until the file is accepted a close must not checkpoint, or a file we
        // set aside would already have been changed by us.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(db, busy_timeout_ms);
        // Asked to open a write-protected file for writing, SQLite may open it read-only without
        // an error. The code in this verdict is what leads `open` to the read-only fallback.
        if (sqlite3_db_readonly(db, "main") == 1) {
            close();
            return {outcome::unavailable, "is read-only", SQLITE_READONLY, 0};
        }

        verdict v = inspect(db);
        if (v.result != outcome::ready) {
            close();
            return v;
        }

        const auto mode = query_column(db, "PRAGMA journal_mode = WAL");
        if (mode.rc != SQLITE_OK) {
            v = failed(db, mode.rc, "cannot be written");
            close();
            return v;
        }
        if (mode.values.empty() || mode.values[0] != "wal")
            log_warning("prefs: ", where_to.string(),
                        " does not support WAL; saves still go straight to disk");
        // In WAL mode FULL syncs the log at every commit, while NORMAL may lose the latest commits
        // in a power cut. The setting belongs to the connection, not the file, so it is made at
        // each open.
        rc = sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            const auto level = query_column(db, "PRAGMA synchronous");
            // SQLite answers with a number, and 2 stands for FULL.
            if (level.values.size() != 1 || level.values[0] != "2")
                log_warning("prefs: ", where_to.string(),
                            " would not take synchronous=FULL; a power cut may lose the last save");
        }
        // Always a real write transaction, even for an existing store: a folder
        // we cannot write to shows up now rather than at the first save.
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, schema_sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            v = failed(db, rc, "cannot be written");
            // The file has passed inspection, so a failure from here on must not get it moved
            // aside, whatever the code says.
            v.result = outcome::unavailable;
            // sqlite3_exec stops at the statement that failed, which can leave the BEGIN of
            // schema_sql open.
            if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            close();
            return v;
        }
        rc = prepare_all();
        if (rc != SQLITE_OK) {
            v = failed(db, rc, "cannot be used");
            v.result = outcome::unavailable;
            close();
            return v;
        }
        // The store is accepted, so closing may again fold the WAL into the main file.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return {outcome::ready, {}};
    }

    // Each call starts a new, empty database. When it fails `db` stays null; callers may still
    // hand out the store, which then returns fallbacks and refuses writes.
    bool open_memory() {
        close();
        int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, schema_sql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) rc = prepare_all();
        if (rc != SQLITE_OK) {
            log_error("prefs: cannot even keep preferences in memory (", sqlite_problem(db, rc),
                      "); nothing will be remembered");
            close();
            return false;
        }
        return true;
    }

    // Reads the saved entries of the file at `from` into a fresh in-memory
    // store without writing there. With no -wal beside it the main file holds
    // every commit and is read as immutable, which creates no -shm or -wal;
    // with one, a read-only connection replays it, and immutable is the last
    // resort when even that needs a -shm the folder cannot take.
    verdict open_saved_copy(const fs::path& from) {
        close();
        std::error_code ec;
        if (!fs::is_regular_file(from, ec)) return {outcome::unavailable, "does not exist"};
        const fs::path absolute = fs::absolute(from, ec);
        const fs::path name = ec ? from : absolute;
        // file_size returns the largest possible value on failure, so a missing -wal would pass
        // the first test alone; `ec` is read after the call and rules that out.
        const bool wal = fs::file_size(with_suffix(from, "-wal"), ec) > 0 && !ec;
        const std::array<const char*, 2> queries =
            wal ? std::array{"mode=ro", "immutable=1"} : std::array{"immutable=1", "mode=ro"};
        verdict last{outcome::unavailable, "could not be read"};
        for (const char* query : queries) {
            sqlite3* saved = nullptr;
            const std::string uri = file_uri(name, query);
            int rc = sqlite3_open_v2(uri.c_str(), &saved,
                                     SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_EXRESCODE, nullptr);
            if (rc == SQLITE_OK) {
                sqlite3_busy_timeout(saved, busy_timeout_ms);
                last = inspect(saved);
                // A failed copy is turned into unavailable even when its code speaks of damage, so
                // the loop goes on to the second way of opening the file.
                if (last.result == outcome::ready && !copy_entries(saved, last))
                    last.result = outcome::unavailable;
            } else {
                last = failed(saved, rc, "could not be opened for reading");
            }
            sqlite3_close_v2(saved);
            if (last.result != outcome::unavailable) break; // read, or truly damaged
        }
        if (last.result != outcome::ready) close();
        return last;
    }

    // Fills this object's own database, not `saved`. Each attempt begins with a new in-memory
    // store, so nothing remains of an earlier one that broke off. `v` is changed only on failure.
    bool copy_entries(sqlite3* saved, verdict& v) {
        if (!open_memory()) {
            v.reason = "could not be copied into memory";
            return false;
        }
        sqlite3_stmt* rows = nullptr;
        int rc = sqlite3_prepare_v2(saved, "SELECT key, kind, value FROM prefs", -1, &rows, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(rows)) == SQLITE_ROW) {
            // Lives for one row, because SQLite refuses new bindings on a statement that was
            // stepped and not reset.
            statement_use use(upsert);
            // The value keeps its storage class, exactly as the file held it.
            int bound = sqlite3_bind_value(upsert, 1, sqlite3_column_value(rows, 0));
            if (bound == SQLITE_OK) bound = sqlite3_bind_value(upsert, 2, sqlite3_column_value(rows, 1));
            if (bound == SQLITE_OK) bound = sqlite3_bind_value(upsert, 3, sqlite3_column_value(rows, 2));
            if (bound == SQLITE_OK) bound = sqlite3_step(upsert);
            if (bound != SQLITE_DONE) {
                rc = bound;
                break;
            }
            // `rc` holds SQLITE_ROW at this point, and the loop steps again only on SQLITE_OK.
            rc = SQLITE_OK;
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        if (rc != SQLITE_OK) v = failed(saved, rc, "could not be read");
        sqlite3_finalize(rows);
        if (rc != SQLITE_OK) close();
        return rc == SQLITE_OK;
    }

    // On true the select statement sits on the key's row until `use` ends.
    bool find(std::string_view key, const statement_use&) const {
        // No database could be opened, so each key reads as missing.
        if (!select_entry) return false;
        int rc = bind_text(select_entry, 1, key);
        if (rc == SQLITE_OK) rc = sqlite3_step(select_entry);
        if (rc == SQLITE_ROW) return true;
        // SQLITE_DONE only means that there is no such key and is not logged; other codes are real
        // errors, yet the caller still gets its fallback.
        if (rc != SQLITE_DONE) log_error("prefs: cannot read '", key, "' (", sqlite_problem(db, rc), ")");
        return false;
    }

    // Column 0 is the kind and column 1 the value. Both helpers are valid only after `find`
    // returned true and while its guard lives.
    std::optional<kind> found_kind() const { return kind_from(sqlite3_column_int64(select_entry, 0)); }
    // Ask for the type before reading the value, because reading it as another type may convert it
    // in place.
    int value_type() const { return sqlite3_column_type(select_entry, 1); }

    // `key` is only for the log; an empty optional stands for "every entry".
    static std::string label(std::optional<std::string_view> key) {
        return key ? "change to '" + std::string(*key) + "'" : std::string("clearing all entries");
    }

    bool writable(std::optional<std::string_view> key) const {
        if (!db) {
            log_error("prefs: ", label(key), " not saved: the store has no database");
            return false;
        }
        // After an inner rollback the transaction is gone and SQLite is back in autocommit, so a
        // write let through here would be saved on its own.
        if (batch_doomed) {
            log_warning("prefs: ", label(key), " not saved: its batch was already abandoned");
            return false;
        }
        return true;
    }

    // Takes the result of the bindings, so a failed bind and a failed step end in the same report.
    // The statement runs only if `rc` is SQLITE_OK. Outside a batch a failure concerns this one
    // write; inside, it dooms the batch.
    bool finish_write(sqlite3_stmt* statement, int rc, std::optional<std::string_view> key) {
        if (rc == SQLITE_OK) rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) return true;
        report_unsaved(label(key), rc);
        if (batch_depth > 0) batch_doomed = true;
        return false;
    }

    // `bind_value` fills parameter 3 and returns SQLite's code. The guard outlives the step in
    // `finish_write`, so the caller's key and text need to last only for this call.
    template <class Bind> bool write(std::string_view key, kind k, Bind bind_value) {
        if (!writable(key)) return false;
        statement_use use(upsert);
        int rc = bind_text(upsert, 1, key);
        if (rc == SQLITE_OK) rc = sqlite3_bind_int(upsert, 2, static_cast<int>(k));
        if (rc == SQLITE_OK) rc = bind_value(upsert);
        return finish_write(upsert, rc, key);
    }

    // A full disk is the player's to fix and the game goes on, so it is a
    // warning in plain words; anything else is our fault or the file's.
    void report_unsaved(std::string_view what, int rc) const {
        if ((rc & 0xff) == SQLITE_FULL)
            log_warning("prefs: the disk is full: ", what, " not saved; earlier saves are kept (",
                        sqlite_problem(db, rc), ")");
        else
            log_error("prefs: ", what, " not saved (", sqlite_problem(db, rc), ")");
    }

    // For the statements without parameters that begin and end a batch. The guard resets them on
    // return so they can be run again.
    int run(sqlite3_stmt* statement) {
        statement_use use(statement);
        const int rc = sqlite3_step(statement);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    void roll_back_transaction() {
        // SQLite ends the transaction itself after some errors, a full disk among them, and a
        // ROLLBACK without a transaction would be an error of its own.
        if (db && !sqlite3_get_autocommit(db)) {
            const int rc = run(rollback);
            if (rc != SQLITE_OK)
                log_error("prefs: rolling back a batch failed (", sqlite_problem(db, rc), ")");
        }
    }
};

preference_store::preference_store(std::unique_ptr<impl> state) : impl_(std::move(state)) {}

// Defaulted here because the unique_ptr can delete `impl` only where its definition is known. Its
// destructor closes the database.
preference_store::~preference_store() = default;

// Always returns a store, whatever went wrong; `backing()` tells whether its changes will last.
// Refused contents lead to a move and one more try, a full or read-only disk to a copy of the
// saved entries, anything else to an empty store in memory.
std::unique_ptr<preference_store> preference_store::open(const fs::path& path, access mode) {
    auto state = std::make_unique<impl>();
    // Moves `state` into the new store, so it must be the last thing done with it. The path stays
    // empty for a store with no file behind it.
    auto made = [&](enum backing where, const fs::path& from) {
        state->where = where;
        state->path = from;
        return std::unique_ptr<preference_store>(new preference_store(std::move(state)));
    };
    // Saved progress that can be read is shown and played on, in memory.
    auto read_only_fallback = [&](std::string_view why, const verdict& detail) {
        // Tried before any empty store, so a player on a full or protected disk still sees earlier
        // progress.
        const verdict saved = state->open_saved_copy(path);
        if (saved.result == outcome::ready) {
            log_warning("prefs: ", why, ": progress will not be saved (", path.string(), " ", detail.reason,
                        "); the saved progress is read and this run's changes are kept in memory");
            return made(backing::read_only, path);
        }
        if (fs::exists(path))
            log_warning("prefs: ", why, ": progress will not be saved (", path.string(), " ", detail.reason,
                        "), and the saved progress could not be read either (", saved.reason,
                        "); keeping preferences in memory for this session");
        else
            log_warning("prefs: ", why, ": progress will not be saved (", path.string(), " ", detail.reason,
                        "); keeping preferences in memory for this session");
        state->open_memory();
        return made(backing::in_memory, {});
    };

    // `open_file` is not called in this mode, as it would create folders and write to the file.
    if (mode == access::read_only)
        return read_only_fallback("the data folder is opened read-only",
                                  {outcome::unavailable, "is only read"});

    const verdict first = state->open_file(path);
    if (first.result == outcome::ready) return made(backing::file, path);

    if (first.result == outcome::unreadable) {
        std::string problem;
        const fs::path moved = move_aside(path, problem);
        // The refused file is still at its path, so no fresh store is started there.
        if (moved.empty()) {
            log_warning("prefs: ", path.string(), " ", first.reason, " and could not be moved aside (",
                        problem, "); keeping preferences in memory for this session, nothing will be saved");
        } else {
            // The path is free now, so this creates a new file. It is tried just once.
            const verdict again = state->open_file(path);
            if (again.result == outcome::ready) {
                log_warning("prefs: store moved aside: ", path.string(), " ", first.reason,
                            "; the old file is now ", moved.string(), "; started a fresh store");
                return made(backing::fresh, path);
            }
            log_warning("prefs: store moved aside: ", path.string(), " ", first.reason,
                        "; the old file is now ", moved.string(), "; a fresh store there failed too (",
                        again.reason,
                        "); keeping preferences in memory for this session, nothing will be saved");
        }
    } else if (std::string_view why = in_plain_words(first); !why.empty()) {
        return read_only_fallback(why, first);
    } else {
        log_warning("prefs: cannot use the store: ", path.string(), " ", first.reason,
                    "; keeping preferences in memory for this session, nothing will be saved");
    }
    // Reached when no file could be used and no saved copy was tried.
    state->open_memory();
    return made(backing::in_memory, {});
}

// Nothing is read from or written to disk, and `path()` stays empty.
std::unique_ptr<preference_store> preference_store::open_in_memory() {
    auto state = std::make_unique<impl>();
    state->open_memory();
    state->where = backing::in_memory;
    return std::unique_ptr<preference_store>(new preference_store(std::move(state)));
}

// Asks only whether the row exists: a row with an unknown kind number is true here, though
// `kind_of` gives nothing for it.
bool preference_store::has(std::string_view key) const {
    statement_use use(impl_->select_entry);
    return impl_->find(key, use);
}

std::optional<preference_store::kind> preference_store::kind_of(std::string_view key) const {
    statement_use use(impl_->select_entry);
    if (!impl_->find(key, use)) return std::nullopt;
    return impl_->found_kind();
}

// Prepares a statement of its own, so the shared select is left alone.
std::vector<std::string> preference_store::keys() const {
    std::vector<std::string> out;
    if (!impl_->db) return out;
    sqlite3_stmt* rows = nullptr;
    // Ordered by the bytes of the key, so "B" (66) comes before "a" (97).
    int rc =
        sqlite3_prepare_v2(impl_->db, "SELECT key FROM prefs ORDER BY CAST(key AS BLOB)", -1, &rows, nullptr);
    while (rc == SQLITE_OK && sqlite3_step(rows) == SQLITE_ROW) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
        // The length is asked for after the text, so it counts UTF-8 bytes, and a key containing a
        // zero byte is kept whole.
        const int size = sqlite3_column_bytes(rows, 0);
        out.emplace_back(bytes ? std::string(bytes, static_cast<std::size_t>(size)) : std::string());
    }
    sqlite3_finalize(rows);
    return out;
}

std::int32_t preference_store::get_int(std::string_view key, std::int32_t fallback) const {
    statement_use use(impl_->select_entry);
    if (!impl_->find(key, use) || impl_->found_kind() != kind::integer) return fallback;
    // The value column has no type, so a row may claim one kind and hold another. SQLite would
    // turn a text into a number, often 0, where the fallback is wanted.
    if (impl_->value_type() != SQLITE_INTEGER) return fallback;
    const sqlite3_int64 value = sqlite3_column_int64(impl_->select_entry, 1);
    // SQLite integers have 64 bits. A stored 3000000000 is above 2147483647 and gives the fallback
    // instead of wrapping to -1294967296.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return fallback;
    return static_cast<std::int32_t>(value);
}

float preference_store::get_float(std::string_view key, float fallback) const {
    statement_use use(impl_->select_entry);
    if (!impl_->find(key, use) || impl_->found_kind() != kind::real) return fallback;
    switch (impl_->value_type()) {
    case SQLITE_FLOAT:
    case SQLITE_INTEGER:
        // Widening a float to double and narrowing it again is exact, so the value that
        // `set_float` stored comes back unchanged.
        return static_cast<float>(sqlite3_column_double(impl_->select_entry, 1));
    // SQLite turns a bound NaN into NULL, so a real entry holding NULL is NaN.
    case SQLITE_NULL:
        return std::numeric_limits<float>::quiet_NaN();
    default:
        return fallback;
    }
}

std::string preference_store::get_string(std::string_view key, std::string_view fallback) const {
    statement_use use(impl_->select_entry);
    if (!impl_->find(key, use) || impl_->found_kind() != kind::text) return std::string(fallback);
    if (impl_->value_type() != SQLITE_TEXT) return std::string(fallback);
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(impl_->select_entry, 1));
    const int size = sqlite3_column_bytes(impl_->select_entry, 1);
    // Copied before the guard resets the statement, which would make the pointer invalid.
    return bytes ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
}

bool preference_store::set_int(std::string_view key, std::int32_t value) {
    // Parameters 1 and 2, the key and the kind, are bound by `write`; the lambda adds only the
    // value.
    return impl_->write(key, kind::integer,
                        [value](sqlite3_stmt* s) { return sqlite3_bind_int(s, 3, value); });
}

bool preference_store::set_float(std::string_view key, float value) {
    return impl_->write(key, kind::real, [value](sqlite3_stmt* s) {
        return sqlite3_bind_double(s, 3, static_cast<double>(value));
    });
}

bool preference_store::set_string(std::string_view key, std::string_view value) {
    // The lambda holds just a view of the text, which is enough because `write` runs the statement
    // before it returns.
    return impl_->write(key, kind::text, [value](sqlite3_stmt* s) { return bind_text(s, 3, value); });
}

// Removing a key that does not exist succeeds too: the DELETE matches no row and still ends with
// SQLITE_DONE.
bool preference_store::remove(std::string_view key) {
    if (!impl_->writable(key)) return false;
    statement_use use(impl_->erase);
    return impl_->finish_write(impl_->erase, bind_text(impl_->erase, 1, key), key);
}

bool preference_store::remove_all() {
    if (!impl_->writable(std::nullopt)) return false;
    statement_use use(impl_->erase_all);
    return impl_->finish_write(impl_->erase_all, SQLITE_OK, std::nullopt);
}

// Every call raises the depth, even one that fails, so each needs its own commit_batch or
// rollback_batch. The outermost one takes the write lock and may wait for it up to the busy
// timeout.
void preference_store::begin_batch() {
    if (impl_->batch_depth++ > 0) return;
    impl_->batch_doomed = false;
    if (!impl_->db) {
        // Nothing can be saved without a database, so the matching commit has to return false.
        impl_->batch_doomed = true;
        return;
    }
    const int rc = impl_->run(impl_->begin);
    if (rc != SQLITE_OK) {
        log_error("prefs: cannot start a batch (", sqlite_problem(impl_->db, rc),
                  "); its writes will be refused");
        impl_->batch_doomed = true;
    }
}

bool preference_store::commit_batch() {
    if (impl_->batch_depth == 0) {
        log_warning("prefs: commit_batch without begin_batch");
        return false;
    }
    // An inner commit writes nothing. After two begins the first commit lowers the depth from 2 to
    // 1 and returns true if all is well so far; the second reaches 0 and decides whether anything
    // is saved.
    if (--impl_->batch_depth > 0) return !impl_->batch_doomed;
    if (impl_->batch_doomed) {
        impl_->roll_back_transaction();
        impl_->batch_doomed = false;
        log_warning("prefs: batch not saved: part of it failed or was rolled back");
        return false;
    }
    const int rc = impl_->run(impl_->commit);
    if (rc != SQLITE_OK) {
        impl_->report_unsaved("batch", rc);
        // A COMMIT that failed can leave the transaction open, and the next begin_batch would then
        // fail.
        impl_->roll_back_transaction();
        return false;
    }
    return true;
}

void preference_store::rollback_batch() {
    if (impl_->batch_depth == 0) {
        log_warning("prefs: rollback_batch without begin_batch");
        return;
    }
    // Ends the transaction at any depth. From depth 2 the counter falls to 1 and the flag is set,
    // so later writes are refused and the outer commit returns false; from depth 1 it falls to 0
    // and the flag is cleared.
    impl_->roll_back_transaction();
    // An inner rollback drops the outer batch's writes too, so the outer batch
    // must not carry on as if it still held them.
    impl_->batch_doomed = --impl_->batch_depth > 0;
}

bool preference_store::in_batch() const {
    return impl_->batch_depth > 0;
}

enum preference_store::backing preference_store::backing() const {
    return impl_->where;
}

const fs::path& preference_store::path() const {
    return impl_->path;
}

// Asks the connection what is in effect rather than repeating what was requested, since a file
// system may refuse WAL. Without a database, or when a query fails, the defaults of the struct
// remain.
preference_store::durability_settings preference_store::durability() const {
    durability_settings out;
    if (!impl_->db) return out;
    const auto mode = query_column(impl_->db, "PRAGMA journal_mode");
    if (mode.rc == SQLITE_OK && mode.values.size() == 1) out.journal_mode = mode.values[0];
    const auto level = query_column(impl_->db, "PRAGMA synchronous");
    if (level.rc == SQLITE_OK && level.values.size() == 1)
        out.synchronous = static_cast<int>(std::strtol(level.values[0].c_str(), nullptr, 10));
    return out;
}

} // namespace engine
