// Whole runs of the real game, headless, played through the input layer only.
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
