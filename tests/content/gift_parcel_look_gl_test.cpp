// A gift parcel as the player sees it, offscreen: the box shaking open
// behind the door, then each reward's display (the coin label in the coin
// yellow, the healing burst, the paint splash under the new water, the new
// garbage look on its turntable). Set WD_SHOT_DIR to a folder to keep the
// frames as PNGs. Skips without GL.
#include "content/game_scene.h"
#include "engine/app/sdl_window.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/renderer.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/cat_items.h"
#include "game/ui/item.h"
#include "game/vessel/cat_controller.h"
#include "game/vessel/parcels.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"
#include "support/gl_child.h"
#include "support/gl_window.h"
#include "support/leak_check_pause.h"

#include <SDL.h>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using image = test::frame_image;

// Pixels that differ clearly between two frames of the same size.
std::size_t changed(const image& a, const image& b) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.pixels() && i < b.pixels(); ++i) {
        const glm::ivec3 d = glm::abs(a.at(i) - b.at(i));
        if (d.x + d.y + d.z > 90) ++n;
    }
    return n;
}

// The coin yellow (#FFCF31) as the text shader draws it, with some slack.
std::size_t coin_yellow(const image& img) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < img.pixels(); ++i) {
        const glm::ivec3 c = img.at(i);
        if (c.x > 200 && c.y > 140 && c.y < 235 && c.z < 120) ++n;
    }
    return n;
}

class gift_parcel_look_gl : public testing::Test {
protected:
    [[maybe_unused]] test::leak_check_pause pause;
    engine::context ctx{engine::preference_store::open_in_memory()};
    std::unique_ptr<engine::sdl_window> window;
    engine::renderer* gfx = nullptr;

    bool open(int width, int height) {
        gfx = test::open_gl_window(ctx, window, "gift parcel look", width, height);
        if (!gfx) return false;
        ctx.prefs().set_int("cur_lvl", 2);
        content::register_scenes(ctx);
        EXPECT_TRUE(ctx.load_scene("game"));
        for (int i = 0; i < 60; ++i)
            ctx.run_frame(1.0 / 60);
        return game::G::AME.get() && game::G::AME->WORLD;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            ctx.run_frame(1.0 / 60);
    }

    image frame(std::string_view shot = {}) { return test::draw_frame(ctx, *gfx, "WD_SHOT_DIR", shot); }

    // Level 2 again, with its door open, and the boat through it into the
    // parcel's part: the box is opening when this returns.
    game::parcels* fly_into_parcel(int kind, bool cracked) {
        game::G& g = *game::G::AME;
        g.dbg_gates_are_open = true;
        g.dbg_set_force_parcel_id = true;
        g.dbg_force_parcel_id = kind;
        g.dbg_broken_glass_on_start = cracked;
        game::player& pl = *g.PL;
        pl.last_parcel_lvl = 0;
        pl.cur_lvl = 2;
        pl.restart_world(false, false, false);
        frames(70);                              // the door opens and the parcel comes forward
        if (g.LABLE) g.LABLE->set_active(false); // the title of a level not yet begun
        game::world_part* above = g.WORLD->parts[1].get();
        EXPECT_TRUE(above && above->parcelGO);
        if (!above || !above->parcelGO) return nullptr;
        game::parcels* gift = above->parcelGO->get_component<game::parcels>();
        const engine::vec3 through = above->transform().position() + engine::vec3(0.0f, 1.2f, 0.0f);
        g.catTR->set_position(through);
        g.catS->RB->set_position(through);
        for (int i = 0; i < 120 && g.WORLD->parts[0].get() != above; ++i)
            frames(1);
        EXPECT_EQ(g.WORLD->parts[0].get(), above) << "through the door";
        return gift;
    }

    // Frames until the burst, then `after` more.
    void run_past_burst(int after) {
        game::world_controller& world = *game::G::AME->WORLD;
        for (int i = 0; i < 200 && world.parts[0]->parcelGO; ++i)
            frames(1);
        EXPECT_FALSE(world.parts[0]->parcelGO) << "the parcel bursts";
        frames(after);
    }

    void look();
};

using test::in_child;

} // namespace

TEST_F(gift_parcel_look_gl, TheParcelOpensAndEachRewardShows) {
    in_child([&] { look(); });
}

void gift_parcel_look_gl::look() {
    if (!open(540, 960)) GTEST_SKIP() << "no OpenGL 3.3 context could be made here";
    game::G& g = *game::G::AME;

    // Coins, with the opening on the way.
    game::parcels* gift = fly_into_parcel(1, false);
    ASSERT_NE(gift, nullptr);
    frames(40);
    const image shaking = frame("gift-opening");
    run_past_burst(55);
    const image label = frame("gift-coin-label");
    EXPECT_TRUE(gift->impact_infoGO->active_self());
    EXPECT_GT(coin_yellow(label), coin_yellow(shaking) + 40) << "the coin label in the coin yellow";

    // Healing: the crack goes in a burst of pink.
    gift = fly_into_parcel(1, true);
    ASSERT_NE(gift, nullptr);
    game::item& boat = *g.catS->ITEMS->boat;
    ASSERT_TRUE(boat.broken_glassGO && boat.broken_glassGO->active_self());
    frames(70);
    const image cracked = frame();
    run_past_burst(45);
    const image healed = frame("gift-healing");
    EXPECT_FALSE(boat.broken_glassGO->active_self());
    EXPECT_GT(changed(cracked, healed), healed.pixels() / 200) << "the healing burst shows";

    // A new atmosphere, thrown in paint.
    gift = fly_into_parcel(2, false);
    ASSERT_NE(gift, nullptr);
    frames(70);
    const image before_paint = frame();
    run_past_burst(30);
    const image paint = frame("gift-paint-splash");
    EXPECT_TRUE(gift->paintGO->active_self());
    EXPECT_GT(changed(before_paint, paint), paint.pixels() / 50) << "the splash covers a good patch";
    frames(60);
    frame("gift-paint-splash-late");

    // A new garbage look on the turntable.
    gift = fly_into_parcel(0, false);
    ASSERT_NE(gift, nullptr);
    frames(70);
    const image before_show = frame();
    run_past_burst(35);
    const image shown = frame("gift-garbage-display");
    EXPECT_TRUE(gift->temp_garbage);
    EXPECT_GT(changed(before_show, shown), shown.pixels() / 200) << "the new look shows large";
}
