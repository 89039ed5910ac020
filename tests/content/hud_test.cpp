// The game scene's interface as a player meets it: the menu state's buttons
// along the bottom, the settings panel behind its corner button, and presses
// that count only on a button that is on.
#include "content/game_scene.h"
#include "content/level_viewer.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_focus_scope.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_text.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/hidebl_btn.h"
#include "game/ui/menu.h"
#include "game/vessel/cat_controller.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

// Taps and keys fed at the start of the next frame, let go at the one after.
struct feed : engine::input_source {
    // A screen position in pixels. Press and release go out in one poll, and the tap is then
    // cleared so that it is sent once.
    std::optional<glm::vec2> tap;
    // Tests fill the first list; poll moves its keys to the second, which remembers what to let go
    // at the next poll.
    std::vector<engine::key> keys, held;
    void poll(engine::input_state& in, std::int64_t) override {
        // Releases come before presses, so a key queued for two frames in a row is pressed anew
        // instead of being let go right after its second press.
        for (engine::key k : held)
            in.release(k);
        held.clear();
        for (engine::key k : keys) {
            in.press(k);
            held.push_back(k);
        }
        keys.clear();
        if (tap) {
            in.pointer_press(*tap);
            in.pointer_release(*tap);
            tap.reset();
        }
    }
};

// The game scene in its menu state on a fresh store, at a fixed 540 by 960 so that positions can
// be checked in pixels. The menu and player pointers belong to the loaded scene and hold only
// while it stays loaded.
struct stage {
    engine::context ctx{engine::preference_store::open_in_memory()};
    feed in;
    game::menu* m = nullptr;
    game::player* pl = nullptr;

    stage() {
        ctx.headless = true;
        ctx.audio_disabled = true;
        ctx.screen.width = 540;
        ctx.screen.height = 960;
        content::register_scenes(ctx);
        EXPECT_TRUE(ctx.load_scene("game"));
        ctx.set_input_source(&in);
        // The level viewer needs these frames to reach the first level; one more lets that level's
        // own first frame run.
        frames(content::frames_to_first_level + 1);
        m = game::G::AME->MENU.get();
        pl = game::G::AME->PL.get();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            ctx.run_frame(1.0 / 60);
    }
    engine::ui_input& ui() { return ctx.current_scene()->system<engine::ui_input>(); }
    // Where a button's centre is on the screen (the canvas is an overlay:
    // its units are pixels).
    static glm::vec2 centre(const engine::ui_button& b) {
        const engine::vec3 p = b.transform().position();
        return {p.x, p.y};
    }
    void tap(glm::vec2 at) {
        in.tap = at;
        // The first frame delivers the tap and the second lets its effects settle before the test
        // looks.
        frames(2);
    }
    void tap(const engine::ui_button& b) { tap(centre(b)); }
};

// Passes null through, so a missing object and an object without a button both end in the caller's
// null check.
engine::ui_button* button_of(engine::scene_object* o) {
    return o ? o->get_component<engine::ui_button>() : nullptr;
}

// The first button under an object whose own name is `name`.
engine::ui_button* button_named(engine::scene_object& under, std::string_view name) {
    // Searches depth first, starting with the object itself. An object with the right name but no
    // button does not end the search, which goes on into its children, and inactive objects are
    // visited too.
    if (under.name() == name)
        if (auto* b = under.get_component<engine::ui_button>()) return b;
    for (engine::transform* child : under.transform().children())
        if (engine::ui_button* b = button_named(child->object(), name)) return b;
    return nullptr;
}

} // namespace

TEST(Hud, TheMenuStateShowsOneSkipAndTheShopAlongTheBottomEachSlidingAwayWhenOff) {
    stage s;
    ASSERT_NE(s.m, nullptr);
    engine::ui_button* buttons[] = {s.m->skip_coinBTN.get(), s.m->skip_adBTN.get(), s.m->shopBTN.get()};
    for (engine::ui_button* b : buttons) {
        ASSERT_NE(b, nullptr);
        const auto* slide = b->object().get_component<game::hidebl_btn>();
        ASSERT_NE(slide, nullptr) << b->object().name();
        EXPECT_EQ(slide->BTN.get(), b);
        const auto* look = b->object().get_component<engine::ui_image>();
        ASSERT_NE(look, nullptr);
        EXPECT_GT(look->corner_radius, 0.0f);
        EXPECT_GT(look->shadow_color.w, 0.0f);
        EXPECT_FALSE(b->on_click.empty());
    }
    EXPECT_EQ(s.m->shopBTN->key_hint, "S");

    // One coin short of the price, so the menu must offer the ad skip in place of the coin skip.
    s.pl->coins.count = s.pl->skip4coins() - 1;
    s.m->update_menu_btns();
    s.frames(90); // the buttons slide in
    EXPECT_TRUE(s.m->skip_adBTN->enabled());
    EXPECT_FALSE(s.m->skip_coinBTN->enabled());
    EXPECT_TRUE(s.m->shopBTN->enabled());
    for (engine::ui_button* b : {s.m->skip_adBTN.get(), s.m->shopBTN.get()}) {
        // The bottom fifth of the screen, which is below 192 pixels because y grows upwards.
        EXPECT_LT(s.centre(*b).y, 0.2f * 960) << b->object().name();
        EXPECT_EQ(s.ui().hit_test(s.centre(*b)).button, b) << b->object().name();
    }
    // The price on the coin skip.
    EXPECT_EQ(s.m->skip_coinTXT->text, std::to_string(s.pl->skip4coins()) + " <color=#FFCF31>\u03D5</color>");
    // The hidden one waits below the screen.
    EXPECT_LT(s.centre(*s.m->skip_coinBTN).y, 0.0f);
}

TEST(Hud, APressOnTheCoinSkipCountsInTheMenuStateAndNotOnceTheRunHasBegun) {
    for (bool started : {false, true}) {
        SCOPED_TRACE(started);
        stage s;
        // Exactly the price: an accepted press leaves 0 coins and moves one level on.
        s.pl->coins.count = s.pl->skip4coins();
        s.m->update_menu_btns();
        s.frames(90);
        engine::ui_button& skip = *s.m->skip_coinBTN;
        ASSERT_TRUE(skip.enabled());
        // Taken while the button is in place, because it slides away once the run starts and the
        // tap must land where it was.
        const glm::vec2 at = s.centre(skip);
        const int lvl = s.pl->cur_lvl, coins = s.pl->coins.count;
        if (started) {
            s.in.keys.push_back(engine::key::right);
            s.frames(1);
            ASSERT_TRUE(game::G::AME->catS->start_playing);
            ASSERT_FALSE(skip.enabled());
            // Switched off, it takes no press: the tap is the boat's.
            EXPECT_NE(s.ui().hit_test(at).button, &skip);
        }
        s.tap(at);
        EXPECT_EQ(s.pl->cur_lvl, started ? lvl : lvl + 1);
        EXPECT_EQ(s.pl->coins.count, started ? coins : 0);
    }
}

TEST(Hud, TheCornerButtonOpensTheSettingsWhoseSwitchesAndCloseButtonWork) {
    stage s;
    s.frames(60);
    engine::ui_button* open = button_of(s.m->sets_btnGO.get());
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(s.ui().hit_test(s.centre(*open)).button, open);
    s.tap(*open);
    ASSERT_TRUE(s.m->setsGO->active_self());
    // The game clock stands still while the panel is open, but frames go on, so the taps below
    // still reach the interface.
    EXPECT_EQ(s.ctx.time.time_scale, 0.0f);

    engine::scene_object& panel = *s.m->setsGO;
    const auto* scope = panel.get_component<engine::ui_focus_scope>();
    ASSERT_NE(scope, nullptr);
    const auto* backdrop = panel.get_component<engine::ui_image>();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_TRUE(backdrop->blocks_presses);
    engine::ui_button* close = button_named(panel, "close");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->key_hint, "Esc");
    EXPECT_EQ(scope->first.get(), close);
    EXPECT_EQ(s.m->btn_coinsTXT->text, "+100");
    EXPECT_FALSE(s.m->version->text.empty());
    // Each switch icon is two glyphs: this frame, then one glyph that depends on whether the
    // setting is on.
    const std::string frame = "<color=#FFFFFFFF>\u03D7</color>";
    EXPECT_EQ(s.m->musicICO->text, frame + "\u03DA");
    EXPECT_EQ(s.m->soundICO->text, frame + "\u03DC");
    EXPECT_EQ(s.m->hdICO->text, frame + (s.pl->enable_HD ? "\u0376" : "\u0377"));

    s.frames(30); // the panel has been laid out
    // The backdrop takes a press that would otherwise push the boat.
    s.tap(glm::vec2{60, 300});
    EXPECT_FALSE(game::G::AME->catS->start_playing);

    engine::ui_button* music = button_named(panel, "music");
    ASSERT_NE(music, nullptr);
    s.tap(*music);
    // The switch changes the player at once, but the store gets the key only when the panel is
    // closed, as the checks after the close button show.
    EXPECT_FALSE(s.pl->enable_music);
    EXPECT_EQ(s.m->musicICO->text, frame + "\u03DB");
    EXPECT_FALSE(s.ctx.prefs().has("enable_music"));

    s.tap(*close);
    EXPECT_FALSE(s.m->setsGO->active_self());
    EXPECT_EQ(s.ctx.time.time_scale, 1.0f);
    // A fallback of -1 tells a stored 0, meaning off, from a key that was never written.
    EXPECT_EQ(s.ctx.prefs().get_int("enable_music", -1), 0);
}

TEST(Hud, TheStarGiftButtonsAndTheCounterWaitHidden) {
    stage s;
    ASSERT_TRUE(s.m->bonus_parcel_BTNGO);
    EXPECT_FALSE(s.m->bonus_parcel_BTNGO->active_self());
    // Can be found although its parent is hidden, since the search does not look at active flags.
    engine::ui_button* accept = button_named(*s.m->bonus_parcel_BTNGO, "accept");
    engine::ui_button* decline = button_named(*s.m->bonus_parcel_BTNGO, "decline");
    ASSERT_TRUE(accept && decline);
    const auto* scope = s.m->bonus_parcel_BTNGO->get_component<engine::ui_focus_scope>();
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->first.get(), accept) << "Enter wears the gift";
    EXPECT_EQ(accept->key_hint, "Enter");
    EXPECT_EQ(decline->key_hint, "Esc");
    ASSERT_TRUE(s.m->FPST);
    EXPECT_FALSE(s.m->FPST->object().active_self());
    s.in.keys.push_back(engine::key::f3);
    s.frames(40); // past the first quarter second, which also holds the F3 frame
    EXPECT_TRUE(s.m->FPST->object().active_self());
    // Frames are run in steps of 1/60 second, so the counter has to settle at 60 whatever the real
    // speed of the test.
    EXPECT_EQ(s.m->FPST->text, "fps 60");
}
