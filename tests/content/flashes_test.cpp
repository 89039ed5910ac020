/*
 * Loads the real game scene and checks its full-screen flashes, both as data and by what they do
 * to play. The presets are read directly for their length, their fade and whether the screen is
 * covered when their event fires. The other tests start a flash by name with show_se, then run
 * frames until the flash object goes inactive or, on the way into a bonus level, until the first
 * world part becomes one. Only then do they read the coins or world parts the flash was to change.
 */
#include "content/game_scene.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/screen_effects.h"
#include "game/ui/screen_effects_preset.h"
#include "game/world/gate.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A fatal failure in SetUp keeps gtest from running the test body, so the tests use g and fx
// without checking them again.
struct GameFlashes : ::testing::Test {
    engine::context ctx{engine::preference_store::open_in_memory()};
    game::G* g = nullptr;
    game::screen_effects* fx = nullptr;

    void SetUp() override {
        content::register_scenes(ctx);
        ASSERT_TRUE(ctx.load_scene("game"));
        // Past the player's level start, which comes a frame after the others.
        ctx.run_frame(1.0 / 60);
        ctx.run_frame(1.0 / 60);
        g = game::G::_AME(*ctx.current_scene());
        ASSERT_NE(g, nullptr);
        fx = g->SCREENFX.get();
        ASSERT_NE(fx, nullptr);
    }
    // Gives null for an unknown name, so callers assert on the result before reading it.
    game::screen_effects_preset* preset(const std::string& name) const {
        for (game::screen_effects_preset* p : fx->se_presets)
            if (p->name == name) return p;
        return nullptr;
    }
};

TEST_F(GameFlashes, EveryFlashTheGameAsksForIsAShortFadeInAndOut) {
    ASSERT_TRUE(fx->IM && fx->GO && fx->additive_mat);
    // Under the canvas, covering it, off until a flash plays.
    EXPECT_TRUE(fx->GO->transform().is_child_of(g->CANVAS->transform()));
    EXPECT_FALSE(fx->GO->active_self());
    // The drawn object is not the one fx sits on, so hiding the flash does not mean switching off
    // fx's own object.
    EXPECT_NE(fx->GO.get(), &fx->object());
    const auto* area = fx->GO->get_component<engine::rect_transform>();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->size(), g->CANVAS->size());

    for (const char* name :
         {"parcel", "bonus_lvl", "bonus_slow_recieved", "bonus_recieved", "shop_action", "save_stars"}) {
        const game::screen_effects_preset* p = preset(name);
        ASSERT_NE(p, nullptr) << name;
        // A flash runs through phase 0 to 1 at hide_speed per second, so the limits below allow
        // speeds from about 0.67 to 3.33.
        float seconds = 1 / p->hide_speed;
        EXPECT_GE(seconds, 0.3f) << name;
        EXPECT_LE(seconds, 1.5f) << name;
        EXPECT_EQ(p->color.evaluate(0).w, 0) << name;
        EXPECT_EQ(p->color.evaluate(1).w, 0) << name;
        float peak = 0;
        // Samples the alpha at 101 phases, 0.01 apart, because the peak may lie anywhere between
        // the two transparent ends.
        for (int i = 0; i <= 100; ++i)
            peak = std::max(peak, p->color.evaluate(i / 100.0f).w);
        EXPECT_GT(peak, 0.5f) << name;
    }
}

TEST_F(GameFlashes, BonusLevelsChangeUnderFullCover) {
    struct row {
        const char* name;
        int events;
    };
    for (const row& r :
         std::vector<row>{{"bonus_lvl", 1}, {"bonus_recieved", 1}, {"bonus_slow_recieved", 1}}) {
        const game::screen_effects_preset* p = preset(r.name);
        ASSERT_NE(p, nullptr) << r.name;
        ASSERT_EQ(static_cast<int>(p->events.size()), r.events) << r.name;
        const auto& e = p->events[0];
        EXPECT_FALSE(e.EV.empty()) << r.name;
        // Opaque on the frame before the change and on the frame of it, at
        // the slowest rate a flash advances.
        float step = p->hide_speed * game::screen_effects::max_step;
        // Additive drawing only brightens what is behind it, so even full alpha would leave the
        // level visible; these flashes must be drawn normally to cover it.
        EXPECT_FALSE(p->additive_mat) << r.name;
        EXPECT_EQ(p->color.evaluate(e.phase - step).w, 1) << r.name;
        EXPECT_EQ(p->color.evaluate(e.phase).w, 1) << r.name;
    }
}

TEST_F(GameFlashes, TheCoinGiftFlashBanksTheBonusLevelsCoins) {
    g->PL->coins.count = 10;
    g->PL->coins_temp.count = 7;
    fx->show_se("bonus_slow_recieved");
    // 120 frames are 2 s, more than the 1.5 s a flash may last. The 7 coins then join the 10,
    // giving 17, and the temporary count returns to zero.
    for (int i = 0; i < 120 && fx->GO->active_self(); ++i)
        ctx.run_frame(1.0 / 60);
    EXPECT_FALSE(fx->GO->active_self());
    EXPECT_EQ(g->PL->coins.count, 17);
    EXPECT_EQ(g->PL->coins_temp.count, 0);
}

// A bonus level is left through its gift alone: its door out stays shut,
// and the gift's closing flash takes the player back to the level.
TEST_F(GameFlashes, ABonusLevelKeepsItsDoorShutUntilItsClosingFlashEndsIt) {
    const int level = g->PL->cur_lvl;
    fx->show_se("bonus_lvl");
    game::world_controller& world = *g->WORLD;
    // Waits up to 4 s for the flash to bring in the bonus level, allowing for an empty slot
    // meanwhile.
    for (int i = 0; i < 240 && !(world.parts[0] && world.parts[0]->BONUS); ++i)
        ctx.run_frame(1.0 / 60);
    ASSERT_TRUE(world.parts[0] && world.parts[0]->BONUS);
    // One more second of play, in which the door would have time to start opening; its phase must
    // still be exactly 0.
    for (int i = 0; i < 60; ++i)
        ctx.run_frame(1.0 / 60);
    ASSERT_TRUE(world.parts[1] && world.parts[1]->GATE);
    EXPECT_EQ(world.parts[1]->GATE->gate_phase, 0.0f);
    EXPECT_EQ(g->PL->cur_lvl, level) << "a bonus level is no level of its own";

    fx->show_se("bonus_slow_recieved");
    for (int i = 0; i < 120 && fx->GO->active_self(); ++i)
        ctx.run_frame(1.0 / 60);
    EXPECT_FALSE(world.parts[0]->BONUS);
    // The first part carries the number noted at the start, so the player returns to the same
    // level and not to the next.
    EXPECT_EQ(world.parts[0]->ID, level);
}

} // namespace
