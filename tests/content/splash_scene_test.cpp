// The real title screen, headless: what it is made of, and the two ways
// through it into the game.
#include "content/catalogue.h"
#include "content/game_scene.h"
#include "content/splash_scene.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_focus_scope.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/core/splash_screen.h"
#include "game/ui/cat_items.h"
#include "game/ui/item.h"
#include "game/vessel/cat_controller.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

// Loading is left out of the constructor so that a test can change preferences before the title
// scene starts, as the consent test does.
struct splash_run : ::testing::Test {
    engine::context ctx{engine::preference_store::open_in_memory()};
    // The context receives a pointer to this script, so it has to be a member that outlives load;
    // a local there would dangle on the next frame.
    engine::scripted_input script;

    void load(const std::string& input = {}) {
        if (!input.empty()) {
            std::string error;
            ASSERT_TRUE(engine::scripted_input::parse(input, script, error)) << error;
            ctx.set_input_source(&script);
        }
        content::register_scenes(ctx);
        ASSERT_TRUE(ctx.load_scene("splash"));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            ctx.run_frame(1.0 / 60.0);
    }
    engine::scene& scene() { return *ctx.current_scene(); }
    game::splash_screen* splash() {
        // Looked up anew on each call, since the title scene gives way to the game; null when the
        // object is missing, so callers dereference it only while the title is still loaded.
        engine::scene_object* o = scene().find("SPLASH");
        return o ? o->get_component<game::splash_screen>() : nullptr;
    }
    // Frames until the scene is the game (or the limit), and how many it took.
    int frames_to_game(int limit) {
        // Counting from 1 makes the result include the frame that switched scenes. A return of -1
        // means the limit ran out, so check the sign before adding it to other frame counts.
        for (int i = 1; i <= limit; ++i) {
            ctx.run_frame(1.0 / 60.0);
            if (scene().name() == "game") return i;
        }
        return -1;
    }
};

TEST_F(splash_run, HasNoRegistryAndWiresTheDemoCatTheNoticeAndTheFaderToTheSplashScreen) {
    load();
    EXPECT_EQ(scene().find("GAME"), nullptr);
    EXPECT_EQ(game::G::AME.get(), nullptr);
    game::splash_screen* sp = splash();
    ASSERT_NE(sp, nullptr);
    game::player* pl = scene().find("SPLASH")->get_component<game::player>();
    ASSERT_NE(pl, nullptr);
    EXPECT_EQ(sp->PL.get(), pl);
    ASSERT_TRUE(sp->CAT && sp->GDPR && sp->FADER && sp->MAT && sp->ITEMS);
    EXPECT_TRUE(sp->CAT->SPLASH);
    EXPECT_EQ(sp->GDPR->name(), "GDPR");
    EXPECT_FALSE(sp->GDPR->active_self());
    EXPECT_FALSE(sp->FADER->active_self());
    EXPECT_FALSE(sp->infinity_wait);
    // Keys stay on the accept button while the notice shows.
    auto* scope = sp->GDPR->get_component<engine::ui_focus_scope>();
    ASSERT_NE(scope, nullptr);
    ASSERT_TRUE(scope->first);
    EXPECT_EQ(scope->first->key_hint, "Enter");

    frames(2);
    // Dressed from the catalogue through the splash player: a whole dome.
    game::cat_items& worn = *sp->CAT->ITEMS;
    ASSERT_TRUE(worn.head && worn.body && worn.boat);
    // The worn boat is matched by object name and may be another object, while the search below
    // compares pointers: the player's boat must itself be an entry of the catalogue.
    EXPECT_EQ(worn.boat->object().name(), pl->boat->object().name());
    const auto& boats = sp->ITEMS->boat_line;
    EXPECT_NE(
        std::find_if(boats.begin(), boats.end(), [&](const auto& b) { return b.get() == pl->boat.get(); }),
        boats.end());
    EXPECT_TRUE(sp->CAT->alive());
    EXPECT_EQ(ctx.time.target_frame_rate, 60);
}

TEST_F(splash_run, TheDemoCatBobsInViewAndNeverStopsForLong) {
    load();
    frames(1);
    game::splash_screen& sp = *splash();
    const engine::rigid_body& rb = *sp.CAT->RB;
    float low = 1e9f, high = -1e9f, wide = 0;
    int still = 0, longest_still = 0;
    // 40 seconds at 60 frames each, 2400 samples.
    for (int i = 0; i < 40 * 60; ++i) {
        frames(1);
        const engine::vec3 p = rb.position();
        low = std::min(low, p.y);
        high = std::max(high, p.y);
        wide = std::max(wide, std::abs(p.x));
        // Counts frames in a row with almost no vertical speed; one faster frame resets it. Runs
        // of 12 and 5 slow frames give a longest of 12, so the brief rest at each turn of the bob
        // is allowed.
        still = std::abs(rb.velocity().y) < 0.01f ? still + 1 : 0;
        longest_still = std::max(longest_still, still);
    }
    // The camera sees about 6.9 by 12.4 units around its height; the boat
    // keeps clear of the edges by more than its size.
    EXPECT_GT(low, content::splash_camera_height - 5.3f);
    // Half of 12.4 is 6.2, so 5.3 leaves 0.9 units to the edge.
    EXPECT_LT(high, content::splash_camera_height + 5.3f);
    EXPECT_GT(high - low, 4.0f) << "it bobs";
    // Half of 6.9 is 3.45, leaving 0.85 units on either side, as the largest absolute x was kept.
    EXPECT_LT(wide, 2.6f);
    EXPECT_LT(longest_still, 30);
    EXPECT_EQ(scene().name(), "splash") << "the notice still waits";
}

TEST_F(splash_run, EnterAcceptsTheNoticeAndTheTitleFadesIntoTheGame) {
    // Enter at 2 s; the fade is due at 5 s and lasts 0.6 s.
    load("120:enter");
    // Stopping one frame short pins the key to frame 120: the notice is up after 119 frames and
    // gone one later.
    frames(119);
    ASSERT_TRUE(splash()->notice_shown());
    frames(1);
    EXPECT_FALSE(splash()->notice_shown());
    EXPECT_EQ(ctx.prefs().get_int("GDPR", 0), 1);
    const int more = frames_to_game(400);
    ASSERT_GT(more, 0);
    const int total = 120 + more;
    // 5 s is 300 frames and 0.6 s is 36, so 336 is the earliest total; the upper bound grants four
    // frames more.
    EXPECT_GE(total, 300 + 36);
    EXPECT_LE(total, 300 + 40);
    ASSERT_NE(game::G::AME.get(), nullptr);
    frames(3);
    EXPECT_TRUE(game::G::AME->catS && game::G::AME->catS->alive()) << "the level started";
}

TEST_F(splash_run, AClickOnTheButtonAcceptsAndStartsTheFadeAtOnce) {
    // The accept button's middle on the 540 x 960 screen, from the bottom left.
    load("100:tap@270,160");
    frames(100);
    ASSERT_TRUE(splash()->notice_shown()) << "a scripted tap lets go in the next frame";
    // The press falls on frame 100 and the release on 101, and the button acts on the release.
    frames(1);
    EXPECT_EQ(ctx.prefs().get_int("GDPR", 0), 1);
    EXPECT_FALSE(splash()->notice_shown());
    EXPECT_TRUE(splash()->FADER->active_self());
    const int more = frames_to_game(60);
    // The 36-frame fade alone fits between these bounds; waiting for the 5 s mark would overrun
    // them.
    EXPECT_GT(more, 30);
    EXPECT_LT(more, 42);
}

TEST_F(splash_run, ConsentGivenOnceIsNeverAskedAgainAndATapGoesStraightIn) {
    ctx.prefs().set_int("GDPR", 1);
    load("100:tap@60,900");
    bool asked = false;
    for (int i = 0; i < 100; ++i) {
        frames(1);
        // Sampled after every frame, so a notice that flashes up for a single frame still counts.
        asked = asked || splash()->notice_shown();
    }
    EXPECT_FALSE(asked);
    // Checked on the frame of the press itself, with no wait for the release that the button
    // needs.
    EXPECT_TRUE(splash()->FADER->active_self());
    EXPECT_GT(frames_to_game(60), 0);
}

} // namespace
