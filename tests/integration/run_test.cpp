// Whole runs of the real game, headless, played through the input layer only.
#include "content/autopilot/autopilot.h"
#include "content/game_scene.h"
#include "content/level_viewer.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/cat_items.h"
#include "game/ui/item.h"
#include "game/ui/menu.h"
#include "game/vessel/cat_controller.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"
#include "run_game.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Taps a key on the frames a test asks for.
struct tapper : engine::input_source {
    std::function<bool(std::int64_t)> left_now;
    bool tab = false;
    engine::key down = engine::key::count;
    void poll(engine::input_state& in, std::int64_t frame) override {
        if (down != engine::key::count) in.release(down);
        down = engine::key::count;
        if (tab) {
            down = engine::key::tab;
            tab = false;
        } else if (left_now && left_now(frame)) {
            down = engine::key::left;
        }
        if (down != engine::key::count) in.press(down);
    }
};

bool dome_cracked(const game::cat_controller& cat) {
    const game::item* boat = cat.ITEMS ? cat.ITEMS->boat.get() : nullptr;
    return boat && boat->broken_glassGO && boat->broken_glassGO->active_self();
}

} // namespace

TEST(Run, TwoWallHitsEndTheRunAndTheSameLevelStartsAgain) {
    engine::context ctx(engine::preference_store::open_in_memory());
    ctx.headless = true;
    ctx.audio_disabled = true;
    ASSERT_TRUE(ctx.prefs().set_int("cur_lvl", 7));
    tapper keys;
    ctx.set_input_source(&keys);
    content::register_scenes(ctx);
    ASSERT_TRUE(ctx.load_scene("game"));
    for (int i = 0; i < content::frames_to_first_level + 1; ++i)
        ctx.run_frame(1.0 / 60);
    game::G& g = *game::G::AME;
    ASSERT_TRUE(g.catS && g.PL && g.MENU);
    game::cat_controller& cat = *g.catS;
    ASSERT_EQ(g.PL->cur_lvl, 7);
    ASSERT_TRUE(cat.alive());

    // Pushed to the left again and again, the boat knocks its dome on the
    // rocks: first a crack, then the break.
    keys.left_now = [](std::int64_t f) { return f % 12 == 0; };
    bool cracked = false;
    int frames = 0;
    for (; frames < 1800 && cat.alive(); ++frames) {
        ctx.run_frame(1.0 / 60);
        cracked = cracked || dome_cracked(cat);
    }
    keys.left_now = nullptr;
    ASSERT_FALSE(cat.alive()) << "no second hit in " << frames << " frames";
    EXPECT_TRUE(cracked) << "the dome broke without cracking first";
    EXPECT_EQ(g.PL->coins_temp.count, 0);

    // Tab ends the wrecked run at once: the end fader covers the screen and
    // the same level starts again, with the boat whole and waiting.
    keys.tab = true;
    ctx.run_frame(1.0 / 60);
    EXPECT_TRUE(g.MENU->ENDFADER->active_self());
    for (int i = 0; i < 60 && !cat.alive(); ++i)
        ctx.run_frame(1.0 / 60);
    EXPECT_TRUE(cat.alive());
    EXPECT_FALSE(dome_cracked(cat));
    EXPECT_FALSE(cat.start_playing);
    EXPECT_EQ(g.PL->cur_lvl, 7);
    ASSERT_FALSE(g.WORLD->parts.empty());
    EXPECT_EQ(g.WORLD->parts[0]->ID, 7);
}

// A level played to its end through the keys (the autopilot presses them): a
// coin taken, the garbage caught and delivered (the machine pays), the door
// out passed, the coins banked and saved. The save is read back as the store
// holds it, after the game has gone.
TEST(Run, ALevelPlayedThroughBanksItsCoinsAndSavesThem) {
    test::temp_dir dir;
    const auto file = dir.path / "prefs.db";
    int banked = 0, coins_before_delivery = -1, coins_after_delivery = -1, most_running = 0;
    {
        engine::context ctx(engine::preference_store::open(file));
        ctx.headless = true;
        ctx.audio_disabled = true;
        ASSERT_TRUE(ctx.prefs().set_int("cur_lvl", 2)); // garbage and its machine
        content::autopilot::options o;
        o.play = true;
        content::autopilot::autopilot bot(o);
        bot.begin(ctx);
        ctx.set_input_source(&bot);
        content::register_scenes(ctx);
        ASSERT_TRUE(ctx.load_scene("game"));
        // The bot keeps its books as in a run of the game: a level lost
        // is flown otherwise the next time.
        const auto frame = [&] {
            ctx.run_frame(1.0 / 60);
            bot.frame_done(ctx, 0.0);
        };
        for (int i = 0; i < content::frames_to_first_level + 1; ++i)
            frame();
        game::G& g = *game::G::AME;
        ASSERT_EQ(g.PL->cur_lvl, 2);
        game::world_part* level = g.WORLD->parts[0].get();
        ASSERT_GE(level->garbage_count, 1);
        const int trash_pay = g.PL->coins4trash;
        for (int i = 0; i < 4000 && g.PL->cur_lvl == 2; ++i) {
            const int garbage_before = level->garbage_count, running = g.PL->coins_temp.count;
            frame();
            most_running = std::max(most_running, g.PL->coins_temp.count);
            if (garbage_before >= 1 && level->garbage_count == 0) {
                coins_before_delivery = running;
                coins_after_delivery = g.PL->coins_temp.count;
            }
            if (g.PL->cur_lvl == 2) banked = g.PL->coins.count + g.PL->coins_temp.count;
        }
        ASSERT_EQ(g.PL->cur_lvl, 3) << "the level was not cleared";
        EXPECT_EQ(coins_after_delivery - coins_before_delivery, trash_pay) << "the machine pays once";
        EXPECT_GT(most_running, trash_pay) << "no coin was taken on the way";
        EXPECT_EQ(g.PL->coins.count, banked);
        EXPECT_EQ(g.PL->coins_temp.count, 0);
    }
    // What the store file holds, read as raw entries: the next level, the
    // banked coins and their integrity value (the count times 7919, 32 bits).
    auto store = engine::preference_store::open(file);
    EXPECT_EQ(store->get_int("cur_lvl", -1), 3);
    EXPECT_EQ(store->get_int("cur_coins", -1), banked);
    EXPECT_EQ(store->get_int("hash", -1),
              static_cast<std::int32_t>(static_cast<std::uint32_t>(banked) * 7919u));
}
