/*
 * Loads the real game scene into a context on an in-memory store and checks what it holds straight
 * after loading. The fixture leaves the load to each test, so a test can write preferences first
 * and see them in the created objects. The tests cover progress restored during creation, the
 * shared item catalogue with its starting outfit, and a save followed by a second load on the same
 * store.
 */
#include "content/catalogue.h"
#include "content/game_scene.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/prefs/preference_store.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/core/save_load.h"

#include <gtest/gtest.h>
#include <set>

namespace {

struct game_scene : ::testing::Test {
    engine::context ctx{engine::preference_store::open_in_memory()};
    // Progress is read while the scene is created, so preferences must be set before this call to
    // show up in it.
    void load() {
        content::register_scenes(ctx);
        ASSERT_TRUE(ctx.load_scene("game"));
    }
};

} // namespace

TEST_F(game_scene, RegistryWakesFirstAndLoadsSavedProgressDuringCreation) {
    ctx.prefs().set_int("cur_lvl", 42);
    ctx.prefs().set_string("cur_boat", "teacup");
    ctx.prefs().set_int("shop_teacup", 0);
    load();
    game::G* g = game::G::AME.get();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(&g->object(), ctx.current_scene()->roots().front());
    EXPECT_EQ(g->object().name(), "GAME");
    EXPECT_EQ(game::G::_AME(*ctx.current_scene()), g);
    ASSERT_TRUE(g->PL && g->SL && g->cam && g->CANVAS && g->CANVASs);
    // Loaded by the registry's creation step, before the first frame.
    EXPECT_EQ(g->PL->cur_lvl, 42);
    ASSERT_TRUE(g->PL->boat);
    EXPECT_EQ(g->PL->boat->object().name(), "teacup");
    EXPECT_TRUE(g->PL->boat->purchased);
    EXPECT_EQ(ctx.time.time_scale, 1.0f);
    // The first level start happens in these frames and must not put the restored level back.
    for (int i = 0; i < 5; ++i)
        ctx.run_frame(1.0 / 60);
    EXPECT_EQ(g->PL->cur_lvl, 42);
}

TEST_F(game_scene, CatalogueHasEnoughOfEveryKindWithUniqueNamesAndAStartingSet) {
    load();
    const game::items_list& items = content::shared_assets().items;
    EXPECT_GE(items.head_line.size(), 6u);
    EXPECT_GE(items.body_line.size(), 6u);
    EXPECT_GE(items.boat_line.size(), 6u);
    EXPECT_GE(items.bonuses.size(), 3u);
    EXPECT_GE(items.atmospheres.size(), 6u);
    EXPECT_GE(items.garbages.size(), 4u);
    std::set<std::string> names;
    for (const auto* line : {&items.head_line, &items.body_line, &items.boat_line})
        for (const auto& it : *line) {
            ASSERT_TRUE(it);
            // One set serves all three lines, so a name repeated in another line also fails:
            // insert then returns false in second.
            EXPECT_TRUE(names.insert(it->object().name()).second) << it->object().name();
        }
    // Every gift is in a shop line too, so its ownership is saved.
    for (const auto& gift : items.bonuses)
        EXPECT_TRUE(names.count(gift->object().name())) << gift->object().name();
    const game::player& pl = *game::G::AME->PL;
    for (const game::item* worn : {pl.head.get(), pl.body.get(), pl.boat.get()}) {
        ASSERT_NE(worn, nullptr);
        EXPECT_TRUE(worn->pre_purchased);
    }
}

TEST_F(game_scene, ProgressSavedInOneRunIsThereInTheNext) {
    load();
    game::G* g = game::G::AME.get();
    g->PL->cur_lvl = 7;
    g->PL->coins.count = 2'000'000'000; // far past where a wrapping check would zero it
    g->PL->enable_music = false;
    g->SL->save_all();
    ctx.load_scene("game"); // a fresh scene on the same store
    // The registry belongs to the scene, so the pointer from before the reload must not be used
    // again.
    g = game::G::AME.get();
    EXPECT_EQ(g->PL->cur_lvl, 7);
    EXPECT_EQ(g->PL->coins.count, 2'000'000'000);
    EXPECT_FALSE(g->PL->enable_music);
}
