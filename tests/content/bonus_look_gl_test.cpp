// A bonus level drawn offscreen: the "BONUS!" banner at its start, the bonus
// parcel glowing at the top of the bonus part, and a star gift shown on a
// full-size cat with the accept and decline buttons under it. Set
// WD_BONUS_SHOTS to a folder to keep the frames as PNGs. Skips without GL.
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
#include "game/ui/item.h"
#include "game/ui/items_list.h"
#include "game/ui/menu.h"
#include "game/vessel/bonus_parcel.h"
#include "game/vessel/cat_controller.h"
#include "game/world/pool_controller.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"
#include "support/gl_child.h"
#include "support/gl_window.h"
#include "support/leak_check_pause.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using image = test::frame_image;

// How many pixels of a box (from the bottom left) differ clearly between two frames.
int changed(const image& a, const image& b, glm::ivec2 from, glm::ivec2 to) {
    int n = 0;
    for (int y = from.y; y < to.y; ++y)
        for (int x = from.x; x < to.x; ++x) {
            const glm::ivec3 d = a.at(x, y) - b.at(x, y);
            if (std::abs(d.x) + std::abs(d.y) + std::abs(d.z) > 60) ++n;
        }
    return n;
}

class bonus_look_gl : public testing::Test {
protected:
    [[maybe_unused]] test::leak_check_pause pause;
    engine::context ctx{engine::preference_store::open_in_memory()};
    std::unique_ptr<engine::sdl_window> window;
    engine::renderer* gfx = nullptr;

    bool open(int width, int height) {
        gfx = test::open_gl_window(ctx, window, "bonus look", width, height);
        if (!gfx) return false;
        ctx.prefs().set_int("cur_lvl", 30);
        content::register_scenes(ctx);
        EXPECT_TRUE(ctx.load_scene("game"));
        run(60);
        return game::G::AME.get() && game::G::AME->WORLD;
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i)
            ctx.run_frame(1.0 / 60);
    }

    image frame(std::string_view shot) { return test::draw_frame(ctx, *gfx, "WD_BONUS_SHOTS", shot); }

    game::bonus_parcel* parcel() {
        game::G& g = *game::G::AME;
        for (const game::pool_controller::_pool& p : g.POOL->pool)
            if (p.name == "bonus_parcel")
                for (const auto& o : p.GOS)
                    if (o && o->active_in_hierarchy()) return o->get_component<game::bonus_parcel>();
        return nullptr;
    }

    // From the star that fills the meter into the bonus level.
    void into_bonus_level() {
        game::G& g = *game::G::AME;
        g.PL->bonus_progress = g.PL->bonus_progress_req() - 1;
        g.BonusStarGO->set_active(true);
        for (int i = 0; i < 900 && !g.WORLD->parts[0]->BONUS; ++i)
            run(1);
        ASSERT_TRUE(g.WORLD->parts[0]->BONUS);
    }
    // The boat lifted a few units under the parcel, hanging there, the camera caught up.
    void under_the_parcel(game::bonus_parcel& p, float below) {
        game::G& g = *game::G::AME;
        engine::rigid_body& rb = *g.catS->RB;
        for (int i = 0; i < 90; ++i) {
            rb.set_position(p.TR->position() - engine::vec3(0.0f, below, 0.0f));
            rb.set_velocity(engine::vec3(0.0f));
            run(1);
        }
    }

    void look(const char* gift_name, const char* prefix);
};

using test::in_child;

void bonus_look_gl::look(const char* gift_name, const char* prefix) {
    if (!open(540, 960)) GTEST_SKIP() << "no OpenGL 3.3 context could be made here";
    game::G& g = *game::G::AME;
    // Only the gift we want to see is left to give.
    for (const auto& it : g.PL->ITEMS->bonuses)
        it->purchased = it->object().name() != gift_name;
    const std::string name = prefix;

    into_bonus_level();
    run(50); // the flash has cleared, the banner shows
    const image banner = frame(name + "-banner");
    ASSERT_TRUE(g.MENU->bonus_infoGO->active_self());

    game::bonus_parcel* p = parcel();
    ASSERT_NE(p, nullptr);
    under_the_parcel(*p, 2.4f);
    const image waiting = frame(name + "-parcel");
    EXPECT_FALSE(p->wait4open);

    // Let go: a push lifts the boat into the parcel, which catches it.
    g.catS->add_force(1);
    for (int i = 0; i < 120 && !p->wait4open; ++i)
        run(1);
    ASSERT_TRUE(p->wait4open);
    run(50);
    frame(name + "-opening");
    for (int i = 0; i < 240 && p->root->object().active_self(); ++i)
        run(1);
    ASSERT_FALSE(p->root->object().active_self());
    run(100); // the display comes forward and settles
    const image gift = frame(name + "-gift");
    ASSERT_TRUE(g.MENU->bonus_parcel_BTNGO->active_self());

    // The buttons, low in the middle (the canvas is half its 1080-wide
    // reference here): decline slate on the left, accept teal on the right,
    // each looked at beside its glyph.
    const glm::ivec3 decline = gift.at(110, 165);
    const glm::ivec3 accept = gift.at(310, 165);
    EXPECT_GT(accept.y, accept.x + 40) << "the accept button is teal";
    EXPECT_LT(std::abs(decline.x - decline.z), 90) << "the decline button is slate";
    // The gift on its cat fills a good part of the middle of the screen.
    const int shown = changed(gift, waiting, {120, 300}, {420, 760});
    EXPECT_GT(shown, 300 * 460 / 8) << "the gift display is big enough to read";
    (void)banner;
}

TEST_F(bonus_look_gl, AHeadGiftIsShownOnAFullSizeCatWithItsTwoAnswers) {
    in_child([&] { look("flower_wreath", "bonus-head"); });
}

TEST_F(bonus_look_gl, ABoatGiftStandsAloneWithItsTwoAnswers) {
    in_child([&] { look("lantern_jelly", "bonus-boat"); });
}

} // namespace
