// The real game scene, headless, saving onto a disk that fills up: SQLite's
// own file layer runs out of room the way a full disk does, mid-save. The
// game logs SQLite's error, keeps the saves made before, plays on, and saves
// again once there is room.
#include "../support/count_of.h"
#include "content/game_scene.h"
#include "content/level_viewer.h"
#include "engine/core/context.h"
#include "engine/prefs/preference_store.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/core/save_load.h"
#include "run_game.h"
#include "support/full_disk_vfs.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>

namespace {

using test::count_of;

struct saved {
    int level = -1;
    int coins = -1;
    int hash = -1;
    std::string integrity;
};

// What a fresh connection finds in the file, as the next launch would.
saved read_back(const std::filesystem::path& file) {
    saved s;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return s;
    }
    auto query = [&](const char* sql, auto take) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            take(st);
        sqlite3_finalize(st);
    };
    query("PRAGMA integrity_check",
          [&](sqlite3_stmt* st) { s.integrity = reinterpret_cast<const char*>(sqlite3_column_text(st, 0)); });
    query("SELECT value FROM prefs WHERE key = 'cur_lvl'",
          [&](sqlite3_stmt* st) { s.level = sqlite3_column_int(st, 0); });
    query("SELECT value FROM prefs WHERE key = 'cur_coins'",
          [&](sqlite3_stmt* st) { s.coins = sqlite3_column_int(st, 0); });
    query("SELECT value FROM prefs WHERE key = 'hash'",
          [&](sqlite3_stmt* st) { s.hash = sqlite3_column_int(st, 0); });
    sqlite3_close(db);
    return s;
}

TEST(FullDiskFault, ASaveThatMeetsAFullDiskIsReportedTheEarlierSaveStaysAndTheGameSavesAgainLater) {
    test::temp_dir dir;
    const auto file = dir.path / "prefs.db";
    test::full_disk_vfs disk;
    int level_after = -1;
    {
        engine::context ctx(engine::preference_store::open(file));
        ASSERT_EQ(ctx.prefs().backing(), engine::preference_store::backing::file);
        ctx.headless = true;
        ctx.audio_disabled = true;
        content::register_scenes(ctx);
        ASSERT_TRUE(ctx.load_scene("game"));
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i)
                ctx.run_frame(1.0 / 60);
        };
        frames(content::frames_to_first_level + 30);
        game::G* g = game::G::AME.get();
        ASSERT_TRUE(g && g->PL && g->SL);
        game::player& pl = *g->PL;

        // An earlier save.
        pl.coins.count = 250;
        pl.skip_lvl(false);
        frames(60);
        saved before = read_back(file);
        ASSERT_EQ(before.level, pl.cur_lvl);
        ASSERT_EQ(before.coins, 250);

        // The disk fills up at several points of the next saves: before
        // anything is written, within the first page, after a page or two.
        int lost_saves = 0;
        for (const std::int64_t room : {0, 100, 3000, 5000, 9000, 13000}) {
            SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
            disk.set_room(room);
            const int refused = disk.refused_writes();
            pl.coins.count += 100;
            const int level_in_hand = pl.cur_lvl + 1;
            testing::internal::CaptureStderr();
            pl.skip_lvl(false); // saves the progress, then the settings
            frames(120);
            const std::string log = testing::internal::GetCapturedStderr();
            // The game plays on with what it has in hand.
            EXPECT_EQ(pl.cur_lvl, level_in_hand);
            EXPECT_FALSE(ctx.quit_requested());
            const saved now = read_back(file);
            EXPECT_EQ(now.integrity, "ok");
            EXPECT_EQ(now.hash, static_cast<int>(game::save_load::coins_hash(now.coins)))
                << "a coin count without its integrity value";
            EXPECT_EQ(ctx.prefs().get_int("cur_lvl"), now.level) << "the session reads another save";
            if (disk.refused_writes() == refused) {
                EXPECT_EQ(now.level, level_in_hand) << log;
            } else {
                EXPECT_NE(log.find("[warning] prefs: the disk is full: "), std::string::npos) << log;
                EXPECT_NE(log.find("not saved; earlier saves are kept (database or disk is full)"),
                          std::string::npos)
                    << log;
                EXPECT_EQ(count_of(log, "[error]"), 0u) << "a full disk is not the game's fault:\n" << log;
            }
            // The progress save landed whole or not at all.
            if (now.level == level_in_hand) {
                EXPECT_EQ(now.coins, pl.coins.count);
            } else {
                ++lost_saves;
                EXPECT_EQ(now.level, before.level) << "the earlier save was lost or half overwritten";
                EXPECT_EQ(now.coins, before.coins);
            }
            before = now;
        }
        EXPECT_GE(lost_saves, 3) << "the disk hardly ever filled up mid-save";

        // Room again: the next save lands whole, with the same store.
        disk.set_full(false);
        pl.coins.count = 9999;
        testing::internal::CaptureStderr();
        pl.skip_lvl(false);
        frames(60);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.find("not saved"), std::string::npos) << log;
        EXPECT_EQ(ctx.prefs().get_int("cur_lvl"), pl.cur_lvl);
        level_after = pl.cur_lvl;
        EXPECT_GT(disk.refused_writes(), 0) << "the disk never filled up";
    }
    const saved last = read_back(file);
    EXPECT_EQ(last.integrity, "ok");
    EXPECT_EQ(last.level, level_after);
    EXPECT_EQ(last.coins, 9999);
    EXPECT_EQ(last.hash, static_cast<int>(game::save_load::coins_hash(9999)));
}

} // namespace
