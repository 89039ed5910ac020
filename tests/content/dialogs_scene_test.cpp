// The dialog, the store link and the star-saving offer as the game scene
// builds them: hidden at start, the dialog covering and blocking the whole
// screen, its buttons and the offer's reachable by a finger.
#include "content/game_scene.h"
#include "content/level_viewer.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/services/url_service.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_focus_scope.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_text.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/dialog_screen.h"
#include "game/ui/menu.h"
#include "game/ui/save_stars.h"
#include "game/ui/web_link.h"
#include "game/vessel/cat_controller.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Feeds input into a single frame: poll runs at_frame only when the frame number it is given
// equals frame, and leaves the input untouched on the others. The number starts at -1, so nothing
// is fed until a test names a frame.
struct presses : engine::input_source {
    std::function<void(engine::input_state&)> at_frame;
    std::int64_t frame = -1;
    void poll(engine::input_state& in, std::int64_t f) override {
        if (f == frame && at_frame) at_frame(in);
    }
};

// The game scene run headless to its first level on a 540 x 960 screen. Once it is built, tests
// drive it through input and tap, which run the frames themselves, and read the outcome through g.
struct stage {
    engine::context ctx{engine::preference_store::open_in_memory()};
    presses feed;
    game::G* g = nullptr;

    stage() {
        ctx.headless = true;
        ctx.audio_disabled = true;
        ctx.screen.width = 540;
        ctx.screen.height = 960;
        content::register_scenes(ctx);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the enclosing
        // function and cannot be used in a constructor.
        EXPECT_TRUE(ctx.load_scene("game"));
        ctx.set_input_source(&feed);
        frames(content::frames_to_first_level + 1);
        g = game::G::AME.get();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            ctx.run_frame(1.0 / 60);
    }
    void input(std::function<void(engine::input_state&)> what) {
        // The callback is aimed at the frame run next, whose number is one above the current
        // count. It stays stored afterwards but does not fire again, since later frames have other
        // numbers.
        feed.frame = ctx.time.frame_count + 1;
        feed.at_frame = std::move(what);
        ctx.run_frame(1.0 / 60);
    }
    // Press and release go into separate frames, so a tap costs two frames of game time.
    void tap(glm::vec2 at) {
        input([at](engine::input_state& in) { in.pointer_press(at); });
        input([at](engine::input_state& in) { in.pointer_release(at); });
    }
    engine::ui_input& ui() { return ctx.current_scene()->system<engine::ui_input>(); }
    // A screen point over the button, found on a coarse grid.
    std::optional<glm::vec2> spot_of(const engine::ui_button* b) {
        // Tries points 10 apart from (5, 5), 96 rows of 54, and returns the first whose hit test
        // reports b. A button the hit test reports at none of them gives nullopt, so a found spot
        // also shows that a finger can reach the button.
        for (float y = 5; y < 960; y += 10)
            for (float x = 5; x < 540; x += 10)
                if (ui().hit_test({x, y}).button == b) return glm::vec2{x, y};
        return std::nullopt;
    }
};

TEST(DialogsScene, TheDialogTheLinkAndTheOfferAreBuiltHidden) {
    stage st;
    ASSERT_TRUE(st.g && st.g->DIALOG && st.g->RATE_LINK && st.g->MENU);
    game::dialog_screen& d = *st.g->DIALOG;
    EXPECT_FALSE(d.is_open());
    EXPECT_EQ(d.GO.get(), &d.object());
    ASSERT_TRUE(d.LABLE && d.YES && d.NO && d.yesBTN && d.noBTN && d.SCOPE);
    const auto* backdrop = d.object().get_component<engine::ui_image>();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_TRUE(backdrop->blocks_presses);
    EXPECT_TRUE(engine::is_web_url(st.g->RATE_LINK->android_link));

    engine::scene_object* offer = st.g->MENU->save_starsGO.get();
    ASSERT_NE(offer, nullptr);
    EXPECT_FALSE(offer->active_self());
    const auto* stars = offer->get_component<game::save_stars>();
    ASSERT_NE(stars, nullptr);
    EXPECT_TRUE(stars->TWIK && stars->back && stars->condition && stars->timerTXT);
    // The offer can be paid in two ways, and these must differ or the player could not tell which
    // one is being asked for.
    EXPECT_NE(stars->conditionAD, stars->conditionCOIN);
    const auto* scope = offer->get_component<engine::ui_focus_scope>();
    ASSERT_NE(scope, nullptr);
    EXPECT_FALSE(scope->arrows); // Left and Right still push the wreck away
    EXPECT_TRUE(scope->first);
}

TEST(DialogsScene, AnOpenDialogTakesEveryPressAndItsTickCloses) {
    stage st;
    game::dialog_screen& d = *st.g->DIALOG;
    d.show_exit();
    st.frames(1); // laid out
    // This point lies on neither button: the dialog has to claim the press all the same, and still
    // be open after the release.
    st.input([](engine::input_state& in) { in.pointer_press({60, 300}); });
    EXPECT_TRUE(st.ui().claimed_press());
    EXPECT_FALSE(st.ui().unclaimed_press());
    st.input([](engine::input_state& in) { in.pointer_release({60, 300}); });
    EXPECT_TRUE(d.is_open());

    const std::optional<glm::vec2> stay = st.spot_of(d.noBTN.get());
    const std::optional<glm::vec2> quit = st.spot_of(d.yesBTN.get());
    ASSERT_TRUE(stay && quit);
    EXPECT_LT(quit->x, stay->x); // the cross on the left, the tick on the right
    // For the exit question the tick is noBTN and means stay, so the tap closes the dialog, leaves
    // time at normal speed and requests no quit.
    st.tap(*stay);
    EXPECT_FALSE(d.is_open());
    EXPECT_EQ(st.ctx.time.time_scale, 1.0f);
    EXPECT_FALSE(st.ctx.quit_requested());
}

TEST(DialogsScene, TheOffersButtonTakesItsTapAndATapBesideItGoesToThePushControls) {
    stage st;
    game::player& pl = *st.g->PL;
    pl.bonus_progress = 2;
    pl.coins.count = 0;
    engine::scene_object& offer = *st.g->MENU->save_starsGO;
    // Switched on directly, without a wreck, so the vessel's delay plays no part; the 30 frames
    // that follow are 0.5 s.
    offer.set_active(true);
    st.frames(30); // past the first 0.35 s
    auto* button = offer.get_component<engine::ui_button>();
    const std::optional<glm::vec2> on = st.spot_of(button);
    ASSERT_TRUE(on);
    st.input([](engine::input_state& in) { in.pointer_press({30, 30}); });
    // Unlike the open dialog, the offer leaves a press beside its button unclaimed.
    EXPECT_TRUE(st.ui().unclaimed_press());
    st.input([](engine::input_state& in) { in.pointer_release({30, 30}); });
    st.tap(*on);
    EXPECT_TRUE(offer.get_component<game::save_stars>()->PAUSE);
}

TEST(DialogsScene, AfterAWreckWithStarsTheOfferComesAndATapBesideItEndsTheRun) {
    stage st;
    game::G& g = *st.g;
    g.PL->bonus_progress = 2;
    engine::scene_object& offer = *g.MENU->save_starsGO;
    g.catS->add_hit();
    g.catS->add_hit();
    ASSERT_FALSE(g.catS->alive());
    int frames = 0;
    // Gives up after 120 frames, 2 s, so an offer that fails to appear ends in a failed assertion
    // and not in an endless loop.
    while (!offer.active_self() && frames < 120) {
        st.frames(1);
        ++frames;
    }
    ASSERT_TRUE(offer.active_self());
    // Accepts 35, 36 or 37 frames: 36 / 60 is exactly 0.6, while 34 gives 0.567 and 38 gives
    // 0.633, both more than 0.03 away.
    EXPECT_NEAR(frames / 60.0, 0.6, 0.03);
    // 3.2 s after the break: past the vessel's own three seconds, held open.
    st.frames(156);
    EXPECT_TRUE(offer.active_self());
    // The end fader has to wait for as long as the offer is up; the tap beside the offer is what
    // lets it start.
    EXPECT_FALSE(g.MENU->ENDFADER->active_self());
    st.tap({30, 30});
    EXPECT_FALSE(offer.active_self());
    EXPECT_TRUE(g.MENU->ENDFADER->active_self());
    EXPECT_EQ(g.PL->save_stars_used, 0);
}

} // namespace
