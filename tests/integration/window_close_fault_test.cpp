// A save is written within one frame, on the game's own thread; the close of
// the window is an event the next frame reads. So a close that arrives while
// a save is on the disk waits for the save, and the game then quits the
// normal way. What can tear a save is the process dying mid-write (the
// desktop killing a game that took too long to close): the store's journal
// then rolls the save back whole.
#include "content/game_scene.h"
#include "content/level_viewer.h"
#include "engine/app/sdl_window.h"
#include "engine/core/context.h"
#include "engine/prefs/preference_store.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/core/save_load.h"
#include "run_game.h"
#include "support/full_disk_vfs.h"
#include "support/leak_check_pause.h"

#include <SDL.h>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct saved {
    int level = -1;
    int coins = -1;
    int hash = -1;
    bool has_settings = false;
    std::string integrity;
};

// What the next launch would find, through a connection of its own.
saved read_back(const fs::path& file) {
    saved s;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return s;
    }
    auto int_of = [&](const char* sql, int& out) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    };
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        s.integrity = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    int_of("SELECT value FROM prefs WHERE key = 'cur_lvl'", s.level);
    int_of("SELECT value FROM prefs WHERE key = 'cur_coins'", s.coins);
    int_of("SELECT value FROM prefs WHERE key = 'hash'", s.hash);
    int settings = 0;
    int_of("SELECT count(*) FROM prefs WHERE key IN ('enable_sound', 'enable_music', 'enable_HD', "
           "'enable_VIBRO')",
           settings);
    s.has_settings = settings == 4;
    sqlite3_close(db);
    return s;
}

// The real game scene on a store in `file`; its input comes from `source`.
struct game_run {
    engine::context ctx;
    game::player* pl = nullptr;
    game::save_load* sl = nullptr;
    game_run(const fs::path& file, engine::input_source* source = nullptr)
        : ctx(engine::preference_store::open(file)) {
        ctx.headless = true;
        ctx.audio_disabled = true;
        if (source) ctx.set_input_source(source);
        content::register_scenes(ctx);
        if (!ctx.load_scene("game")) return;
        frames(content::frames_to_first_level + 30);
        if (game::G* g = game::G::AME.get()) {
            pl = g->PL.get();
            sl = g->SL.get();
        }
    }
    void frames(int n) {
        for (int i = 0; i < n && !ctx.quit_requested(); ++i)
            ctx.run_frame(1.0 / 60);
    }
};

TEST(WindowCloseFault, ACloseThatArrivesWhileASaveIsWrittenWaitsForTheSaveAndQuitsNormally) {
    [[maybe_unused]] test::leak_check_pause pause;
    test::temp_dir dir;
    const fs::path file = dir.path / "prefs.db";
    test::full_disk_vfs disk; // plenty of room; it only tells us of the writes
    if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    saved during;
    bool closed_mid_save = true;
    {
        // The window first: the game reads its close from the window's events
        // (the window keeps its screen in a context of its own; the game is
        // not drawn).
        engine::context window_ctx(engine::preference_store::open_in_memory());
        engine::sdl_window window(window_ctx);
        std::string error;
        if (!window.open("close test", 64, 64, false, error))
            GTEST_SKIP() << "no window here (" << error << ")";
        struct sigaction term {};
        sigaction(SIGTERM, nullptr, &term);
        if (term.sa_handler == SIG_DFL || term.sa_handler == SIG_IGN)
            GTEST_SKIP() << "SDL does not turn SIGTERM into a close here";

        game_run run(file, &window);
        ASSERT_TRUE(run.pl && run.sl);
        run.pl->coins.count = 400;
        // The desktop asks the game to close as the save's first page goes out.
        disk.at_next_write([&] { ::raise(SIGTERM); });
        run.pl->skip_lvl(false);
        closed_mid_save = window.closed();
        during = read_back(file);
        const int level = run.pl->cur_lvl;
        EXPECT_EQ(during.integrity, "ok");
        EXPECT_EQ(during.level, level) << "the save did not finish before the close";
        EXPECT_EQ(during.coins, 400);
        EXPECT_EQ(during.hash, static_cast<int>(game::save_load::coins_hash(400)));

        // The next frame hears the close; the game quits as its exit does.
        for (int i = 0; i < 10 && !window.closed(); ++i)
            run.frames(1);
        EXPECT_TRUE(window.closed()) << "the close never arrived";
        run.ctx.quit();
        run.frames(1);
    } // the scene is torn down: the settings go to the store on the way out
    EXPECT_FALSE(closed_mid_save) << "the close was heard in the middle of the save";
    const saved after = read_back(file);
    EXPECT_EQ(after.integrity, "ok");
    EXPECT_EQ(after.level, during.level);
    EXPECT_EQ(after.coins, 400);
    EXPECT_TRUE(after.has_settings) << "the settings were not kept on the way out";
}

// The worst case: the game killed outright while it saves, over and over.
// Every save writes a level and a coin count that belong together; after
// each kill the file is sound and holds one save whole, never a mix, and
// never one older than the last save the game had finished.
TEST(WindowCloseFault, AGameKilledInTheMiddleOfSavingKeepsTheLastWholeSave) {
    test::temp_dir dir;
    const fs::path file = dir.path / "prefs.db";
    const int delays_ms[] = {30, 90, 170, 260};
    for (int delay : delays_ms) {
        SCOPED_TRACE("killed " + std::to_string(delay) + " ms into the saving");
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe_fds[0]);
            game_run run(file);
            if (!run.pl || !run.sl) _exit(3);
            int level = run.pl->cur_lvl;
            for (;;) {
                ++level;
                run.pl->cur_lvl = level;
                run.pl->coins.count = level * 10 + 3;
                run.sl->save_progress();
                if (run.ctx.prefs().get_int("cur_lvl") != level) _exit(4);
                // Finished: from here on this save must survive.
                if (::write(pipe_fds[1], &level, sizeof level) != sizeof level) _exit(5);
            }
        }
        ::close(pipe_fds[1]);
        int last_done = -1, got = 0;
        // The first finished save, then the delay, then the kill.
        ASSERT_EQ(::read(pipe_fds[0], &got, sizeof got), static_cast<ssize_t>(sizeof got));
        last_done = got;
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ::kill(child, SIGKILL);
        while (::read(pipe_fds[0], &got, sizeof got) == static_cast<ssize_t>(sizeof got))
            last_done = got;
        ::close(pipe_fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving ended before the kill, status " << status;

        const saved s = read_back(file);
        EXPECT_EQ(s.integrity, "ok");
        EXPECT_EQ(s.coins, s.level * 10 + 3) << "a level with another save's coins";
        EXPECT_EQ(s.hash, static_cast<int>(game::save_load::coins_hash(s.coins)));
        // The save in flight at the kill landed whole or not at all.
        EXPECT_GE(s.level, last_done) << "a finished save was lost";
        EXPECT_LE(s.level, last_done + 1);
        EXPECT_GT(last_done, 0);
    }
}

} // namespace
