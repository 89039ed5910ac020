/*
 * Boots the game scene on an in-memory preference store and gives gtest cases short ways to its
 * player, menu and current world part. A test calls start first: it fills g and sent, and the
 * helpers other than frames reach the game through g. The test then moves time on with frames and
 * reads the outcome through flash and buttons_shown.
 */
#pragma once

#include "content/game_scene.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/text_label.h"
#include "engine/services/analytics_service.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/item.h"
#include "game/ui/items_list.h"
#include "game/ui/menu.h"
#include "game/ui/screen_effects.h"
#include "game/ui/screen_effects_preset.h"
#include "game/vessel/bonus_parcel.h"
#include "game/vessel/cat_controller.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace test {

// The real game scene at a level of our choosing, with the analytics kept
// in memory, and bonus parcels laid on the current part as a bonus level
// lays them.
struct bonus_gift : ::testing::Test {
    engine::context ctx{engine::preference_store::open_in_memory()};
    game::G* g = nullptr;
    // Borrowed: the service is handed over as a unique_ptr in start, and this stays null until
    // then.
    engine::memory_analytics_service* sent = nullptr;

    void start(int level = 30) {
        // The level has to be in the preferences before the scene loads; the last assert below
        // confirms that the player took it up.
        ctx.prefs().set_int("cur_lvl", level);
        sent = &engine::install_analytics(ctx, std::make_unique<engine::memory_analytics_service>());
        content::register_scenes(ctx);
        ASSERT_TRUE(ctx.load_scene("game"));
        // Past the player's level start, which comes a frame after the others.
        frames(2);
        g = game::G::AME.get();
        ASSERT_NE(g, nullptr);
        ASSERT_TRUE(g->PL && g->WORLD && g->MENU && g->catS && g->PL->ITEMS);
        ASSERT_EQ(g->PL->cur_lvl, level);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            ctx.run_frame(1.0 / 60);
    }
    game::player& pl() { return *g->PL; }
    game::menu& ui() { return *g->MENU; }
    // Looked up at each call and not cached, so it gives whichever part stands first at that
    // moment.
    game::world_part& here() { return *g->WORLD->parts[0]; }

    game::bonus_parcel& lay_parcel(float above = 6) {
        engine::transform* t =
            here().add_pool_go("bonus_parcel", here().transform().position() + engine::vec3(0, above, 0));
        EXPECT_NE(t, nullptr);
        auto* p = t->object().get_component<game::bonus_parcel>();
        EXPECT_NE(p, nullptr);
        return *p;
    }
    // The catalogue's gift by its name.
    game::item& gift(const std::string& name) {
        for (const auto& it : pl().ITEMS->bonuses)
            if (it && it->object().name() == name) return *it;
        // An unknown name fails the test, but a reference must still be returned, so the first
        // gift stands in.
        ADD_FAILURE() << "no gift " << name;
        return *pl().ITEMS->bonuses.front();
    }
    // Empty when the effect is missing, inactive or without a preset, so comparing with a name
    // also tests that the flash is showing now.
    std::string flash() const {
        const game::screen_effects* fx = g->SCREENFX.get();
        return fx && fx->GO && fx->GO->active_self() && fx->se_preset ? fx->se_preset->name : "";
    }
    bool buttons_shown() { return ui().bonus_parcel_BTNGO && ui().bonus_parcel_BTNGO->active_self(); }
};

} // namespace test
