// The dialog and the star-saving offer drawn over a running level, offscreen:
// the dialog dims the whole screen behind a card with a red cross and a green
// tick, the offer shows its price colour. Set WD_DIALOG_SHOTS to a folder to
// keep the frames as PNGs. Skips without GL.
#include "content/game_scene.h"
#include "content/level_viewer.h"
#include "engine/app/sdl_window.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/renderer.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/dialog_screen.h"
#include "game/ui/menu.h"
#include "game/vessel/cat_controller.h"
#include "support/gl_child.h"
#include "support/gl_window.h"
#include "support/leak_check_pause.h"

#include <SDL.h>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using image = test::frame_image;

int brightness(glm::ivec3 c) {
    return c.x + c.y + c.z;
}

class dialogs_look_gl : public testing::Test {
protected:
    [[maybe_unused]] test::leak_check_pause pause;
    engine::context ctx{engine::preference_store::open_in_memory()};
    std::unique_ptr<engine::sdl_window> window;
    engine::renderer* gfx = nullptr;

    bool open(int width, int height) {
        gfx = test::open_gl_window(ctx, window, "dialogs look", width, height);
        if (!gfx) return false;
        ctx.prefs().set_int("cur_lvl", 7);
        // Level 7's gift parcel paid out before: nothing holds the level up.
        ctx.prefs().set_int("last_parcel_lvl", 7);
        content::register_scenes(ctx);
        EXPECT_TRUE(ctx.load_scene("game"));
        // Past the start fader, so the level itself is behind what comes.
        for (int i = 0; i < 60; ++i)
            ctx.run_frame(1.0 / 60);
        return game::G::AME.get() && game::G::AME->DIALOG;
    }

    image frame(std::string_view shot) { return test::draw_frame(ctx, *gfx, "WD_DIALOG_SHOTS", shot); }

    void look();
};

using test::in_child;

} // namespace

TEST_F(dialogs_look_gl, TheDialogDimsTheLevelBehindACardAndTheOfferShowsItsPrice) {
    in_child([&] { look(); });
}

void dialogs_look_gl::look() {
    if (!open(540, 960)) GTEST_SKIP() << "no OpenGL 3.3 context could be made here";
    game::dialog_screen& d = *game::G::AME->DIALOG;
    // Points on the 540 x 960 screen (from the bottom): a corner of the
    // water, the card's blank left edge, the middle of each button.
    const glm::ivec2 corner{20, 940}, card{85, 520}, cross{177, 442}, tick{362, 442};

    const image level = frame("level");
    struct shown {
        const char* shot;
        std::function<void()> open;
    };
    const std::vector<shown> dialogs = {
        {"dialog-exit", [&] { d.show_exit(); }},
        {"dialog-like-the-game", [&] { d.rate_game1(); }},
        {"dialog-tell-us-why", [&] { d.rate_game2(); }},
    };
    for (const shown& s : dialogs) {
        SCOPED_TRACE(s.shot);
        s.open();
        const image img = frame(s.shot);
        EXPECT_LT(brightness(img.at(corner.x, corner.y)) + 30, brightness(level.at(corner.x, corner.y)))
            << "the level behind is dimmed";
        const glm::ivec3 blue = img.at(card.x, card.y);
        EXPECT_GT(blue.z, blue.x + 40) << "the card is blue";
        const glm::ivec3 red = img.at(cross.x, cross.y - 40);
        EXPECT_GT(red.x, red.y + 60) << "the cross button is red";
        const glm::ivec3 green = img.at(tick.x, tick.y - 40);
        EXPECT_GT(green.y, green.x + 60) << "the tick button is green";
        d.back();
    }
    const image closed = frame("level-again");
    EXPECT_NEAR(brightness(closed.at(corner.x, corner.y)), brightness(level.at(corner.x, corner.y)), 30);

    // A real wreck with stars on the meter: the vessel shows the offer 0.6 s
    // after the break, gold when the coins pay, violet for an advertisement.
    game::G& g = *game::G::AME;
    engine::scene_object& offer = *g.MENU->save_starsGO;
    const glm::ivec2 blank{395, 380};
    for (int coins : {1000, 0}) {
        SCOPED_TRACE(coins);
        g.PL->bonus_progress = 3;
        g.PL->coins.count = coins;
        g.MENU->update_bonus_score();
        if (g.LABLE) g.LABLE->set_active(false); // the title of a level not yet begun
        g.catS->add_hit();
        g.catS->add_hit();
        ASSERT_FALSE(g.catS->alive());
        for (int i = 0; i < 50 && !offer.active_self(); ++i)
            ctx.run_frame(1.0 / 60);
        ASSERT_TRUE(offer.active_self()) << "the vessel shows the offer";
        for (int i = 0; i < 12; ++i)
            ctx.run_frame(1.0 / 60);
        const image img = frame(coins ? "offer-coins" : "offer-advertisement");
        const glm::ivec3 c = img.at(blank.x, blank.y);
        if (coins)
            EXPECT_TRUE(c.x > c.z + 60 && c.y > c.z) << c.x << "," << c.y << "," << c.z << " (gold)";
        else
            EXPECT_TRUE(c.z > c.y + 40 && c.x > c.y) << c.x << "," << c.y << "," << c.z << " (violet)";
        // Untouched, the offer lapses and the run ends with a restart.
        for (int i = 0; i < 400; ++i)
            ctx.run_frame(1.0 / 60);
        ASSERT_TRUE(g.catS->alive());
        ASSERT_FALSE(offer.active_self());
    }
}
