// The shop played with keys alone, in the real game scene, headless: coins
// earned by watching advertisements (the settings panel's "+100", reached by
// Tab and the arrows), the shop opened with S, an item bought and worn, the
// program quit and started again on the same data.
#include "content/game_scene.h"
#include "content/level_viewer.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_text.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/cat_items.h"
#include "game/ui/item.h"
#include "game/ui/items_list.h"
#include "game/ui/menu.h"
#include "game/ui/slot_item.h"
#include "game/vessel/cat_controller.h"
#include "run_game.h"
#include "support/key_queue.h"

#include <cstdint>
#include <deque>
#include <gtest/gtest.h>
#include <string>

namespace {

struct launch {
    engine::context ctx;
    test::key_queue keys;
    explicit launch(const std::filesystem::path& store) : ctx(engine::preference_store::open(store)) {
        ctx.headless = true;
        ctx.audio_disabled = true;
        // Every advertisement is watched to its end.
        ctx.ad_answers = engine::ad_outcome::complete;
        ctx.set_input_source(&keys);
        content::register_scenes(ctx);
        ok = ctx.load_scene("game");
        frames(content::frames_to_first_level + 30);
    }
    bool ok = false;
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            ctx.run_frame(1.0 / 60);
    }
    // Taps one key and lets the game see it go down and up.
    void tap(engine::key k) {
        keys.queue.push_back(k);
        frames(3);
    }
    game::G& g() { return *game::G::AME; }
    // Tab until the focus is on the button `o` is (or lies in); false after a
    // round of the buttons without it.
    bool tab_to(const engine::scene_object* o) {
        const auto& ui = ctx.current_scene()->system<engine::ui_input>();
        for (int i = 0; i < 12; ++i) {
            for (const engine::transform* t = o ? &o->transform() : nullptr; t; t = t->parent())
                if (ui.focused() && &ui.focused()->object() == &t->object()) return true;
            tap(engine::key::tab);
        }
        return false;
    }
    game::item* head_named(const std::string& name) {
        for (auto& it : g().PL->ITEMS->head_line)
            if (it && it->object().name() == name) return it.get();
        return nullptr;
    }
    std::string head_on_cat() {
        const game::cat_items* worn = g().catS ? g().catS->ITEMS.get() : nullptr;
        return worn && worn->head ? worn->head->object().name() : "";
    }
};

} // namespace

TEST(ShopRun, AnItemBoughtAndWornWithKeysIsStillOwnedAndWornAfterARestart) {
    test::temp_dir dir;
    const auto file = dir.path / "prefs.db";
    {
        // Coins saved by an earlier run, with their integrity value.
        auto store = engine::preference_store::open(file);
        ASSERT_TRUE(store->set_int("cur_lvl", 0));
    }
    {
        launch run(file);
        ASSERT_TRUE(run.ok);
        game::G& g = run.g();
        game::menu& m = *g.MENU;
        ASSERT_FALSE(m.slot_items.empty()) << "the menu builds the shop before the first frame";
        ASSERT_EQ(g.PL->coins.count, 0);
        for (int watched = 1; watched <= 3; ++watched) {
            ASSERT_TRUE(run.tab_to(m.sets_btnGO.get())) << "the settings button takes the focus";
            run.tap(engine::key::enter);
            ASSERT_TRUE(m.setsGO->active_self()) << "Enter opens the settings";
            ASSERT_TRUE(run.tab_to(&m.btn_coinsTXT->object())) << "and reaches the coins button";
            run.tap(engine::key::enter);
            run.frames(90); // the holder, the advertisement, the tick, the reward
            ASSERT_EQ(g.PL->coins.count, 100 * watched);
        }
        game::item* cap = run.head_named("cap");
        ASSERT_TRUE(cap);
        ASSERT_FALSE(cap->purchased);
        ASSERT_EQ(cap->coin_lock, 300);
        ASSERT_EQ(run.head_on_cat(), "head_none");

        run.tap(engine::key::s);
        ASSERT_TRUE(m.shop_mode) << "S opens the shop in the menu state";
        run.tap(engine::key::right); // the focus comes to the worn head
        run.tap(engine::key::right); // and walks on to the cap
        run.tap(engine::key::enter); // tried on
        ASSERT_EQ(m.selected_slot ? m.selected_slot->ITEM.get() : nullptr, cap);
        EXPECT_EQ(run.head_on_cat(), "cap");
        EXPECT_TRUE(m.btn_buy->active_self());
        run.tap(engine::key::b); // bought, and worn at once
        EXPECT_TRUE(cap->purchased);
        EXPECT_EQ(g.PL->coins.count, 0);
        EXPECT_EQ(g.PL->head.get(), cap);

        // Off and on again through the keys: an owned item is worn by Enter.
        run.tap(engine::key::left);
        run.tap(engine::key::enter);
        EXPECT_EQ(g.PL->head->object().name(), "head_none");
        run.tap(engine::key::right);
        run.tap(engine::key::enter);
        EXPECT_EQ(g.PL->head.get(), cap);
        EXPECT_EQ(run.head_on_cat(), "cap");
        EXPECT_FALSE(m.selected_slot);
    }
    {
        // As the store holds it once the program has gone.
        auto store = engine::preference_store::open(file);
        EXPECT_TRUE(store->has("shop_cap"));
        EXPECT_EQ(store->get_string("cur_head"), "cap");
        EXPECT_EQ(store->get_int("cur_coins", -1), 0);
        EXPECT_EQ(store->get_int("hash", -1), 0);
    }
    {
        launch again(file);
        ASSERT_TRUE(again.ok);
        game::item* cap = again.head_named("cap");
        ASSERT_TRUE(cap);
        EXPECT_TRUE(cap->purchased);
        EXPECT_EQ(again.g().PL->head.get(), cap);
        EXPECT_EQ(again.head_on_cat(), "cap");
        EXPECT_EQ(again.g().PL->coins.count, 0);
    }
}
