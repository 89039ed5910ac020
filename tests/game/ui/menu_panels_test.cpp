// The menu's panels and keys: the back key's chain, the pause on focus loss,
// the settings switches and their saving, the frames-per-second counter and
// the menu's field of view.
#include "../run_fixture.h"
#include "engine/core/version.h"
#include "engine/prefs/preference_store.h"
#include "game/services/ad_controller.h"
#include "game/ui/dialog_screen.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using test::run_rig;
using back = game::menu::back_action;

constexpr double step = 1.0 / 64.0;

// Keys pressed at the start of the next frame and let go at the one after.
struct key_taps : engine::input_source {
    std::vector<engine::key> next, held;
    // Releasing comes before pressing, so a key queued on two polls in a row is let go and pressed
    // afresh, not simply held down.
    void poll(engine::input_state& state, std::int64_t) override {
        for (engine::key k : held)
            state.release(k);
        held.clear();
        for (engine::key k : next) {
            state.press(k);
            held.push_back(k);
        }
        next.clear();
    }
};

// A level in the menu state with the settings panel's pieces, a dialog, the
// advertisement holder, the counter and a camera.
struct MenuPanels : ::testing::Test {
    std::unique_ptr<run_rig> r;
    game::menu* ui = nullptr;
    game::dialog_screen* dialog = nullptr;
    game::ad_controller* ad = nullptr;
    engine::camera* cam = nullptr;
    key_taps taps;

    void SetUp() override { open(); }
    // Replaces the whole rig and renews the pointers into it, so a test may call this again for a
    // clean state, once per table row for example. The default store lives in memory; tests about
    // saving pass one on disk.
    void open(std::unique_ptr<engine::preference_store> store = engine::preference_store::open_in_memory()) {
        r = std::make_unique<run_rig>(
            false,
            [this](run_rig& rig) {
                engine::scene& s = rig.ui->object().owner_scene();
                engine::transform& sets = rig.ui->setsGO->transform();
                rig.ui->musicICO = &s.create("music", &sets).add_component<engine::ui_text>();
                rig.ui->soundICO = &s.create("sound", &sets).add_component<engine::ui_text>();
                rig.ui->hdICO = &s.create("hd", &sets).add_component<engine::ui_text>();
                rig.ui->version = &s.create("version", &sets).add_component<engine::ui_text>();
                rig.ui->FPST = &s.create("fps", &rig.ui->transform()).add_component<engine::ui_text>();
                engine::scene_object& d = s.create("DIALOG");
                dialog = &d.add_component<game::dialog_screen>();
                dialog->GO = &d;
                rig.g().DIALOG = dialog;
                engine::scene_object& a = s.create("AD");
                ad = &a.add_component<game::ad_controller>();
                ad->ad_holder = &s.create("ad_holder", &a.transform());
                rig.g().AD = ad;
                cam = &rig.camera->add_component<engine::camera>();
                rig.g().cam = cam;
            },
            std::move(store));
        r->ctx().set_input_source(&taps);
        r->frames(1);
        // Level 10 fixes the price of a skip at 100 coins, which the coin tests rely on.
        r->pl().cur_lvl = 10;
        r->pl().restart_world(false, false, false);
        ui = r->ui;
        // The dialog and the advertisement holder are put away here, so a test begins with nothing
        // over the menu and shows just what it needs.
        dialog->GO->set_active(false);
        ad->ad_holder->set_active(false);
        r->frames(2, step);
    }
    game::player& pl() { return r->pl(); }
    float time_scale() { return r->ctx().time.time_scale; }
    bool settings_open() const { return ui->setsGO->active_self(); }
    // Takes two frames: the first sees the press and the second the release, so the same key can
    // be tapped again straight away.
    void tap(engine::key k) {
        taps.next.push_back(k);
        r->frames(2, step);
    }
};

TEST_F(MenuPanels, TheBackKeyClosesTheSettingsFirstThenTheShopThenAnswersTheDialogElseAsksToExit) {
    struct row {
        const char* name;
        std::function<void(MenuPanels&)> set;
        back want;
    };
    // Together the rows fix an order. An advertisement blocks the key even over the settings or a
    // gift's answers; the gift's answers come before the awaited parcel, which alone blocks the
    // key too; the settings come before the shop, the shop before the dialog, and asking to exit
    // is last. That last step needs a dialog, so without one the answer is none.
    const std::vector<row> rows = {
        {"nothing open", [](MenuPanels&) {}, back::ask_exit},
        {"dialog", [](MenuPanels& t) { t.dialog->GO->set_active(true); }, back::answer_dialog},
        {"shop and dialog",
         [](MenuPanels& t) {
             t.ui->shop_mode = true;
             t.dialog->GO->set_active(true);
         },
         back::leave_shop},
        {"settings over the shop and a dialog",
         [](MenuPanels& t) {
             t.ui->shop_mode = true;
             t.dialog->GO->set_active(true);
             t.ui->setsGO_active(true);
         },
         back::close_settings},
        {"an advertisement", [](MenuPanels& t) { t.ad->ad_holder->set_active(true); }, back::none},
        {"settings under an advertisement",
         [](MenuPanels& t) {
             t.ui->setsGO_active(true);
             t.ad->ad_holder->set_active(true);
         },
         back::none},
        {"a parcel awaited", [](MenuPanels& t) { t.r->part[0]->parcelGO = t.r->star; }, back::none},
        {"a star gift's answers, the world waiting on its parcel",
         [](MenuPanels& t) {
             t.r->part[0]->parcelGO = t.r->star;
             t.ui->bonus_parcel_BTNGO->set_active(true);
         },
         back::decline_gift},
        {"a star gift's answers under an advertisement",
         [](MenuPanels& t) {
             t.ui->bonus_parcel_BTNGO->set_active(true);
             t.ad->ad_holder->set_active(true);
         },
         back::none},
        {"no dialog in the scene", [](MenuPanels& t) { t.r->g().DIALOG = nullptr; }, back::none},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each row, since a panel or parcel left over from the row before would
        // change the answer.
        open();
        c.set(*this);
        // Asking for the step directly tests the choice alone; the next test goes through the key
        // itself.
        EXPECT_EQ(ui->back_step(), c.want);
    }
}

TEST_F(MenuPanels, EscapeWithTheSettingsOpenClosesThemAndTheGameRunsAgain) {
    ui->setsGO_active(true);
    ASSERT_TRUE(settings_open());
    ASSERT_EQ(time_scale(), 0.0f);
    // The key has to be handled while the scaled clock stands at 0, or the panel could not be
    // closed this way.
    tap(engine::key::escape);
    EXPECT_FALSE(settings_open());
    EXPECT_EQ(time_scale(), 1.0f);

    // Under an advertisement the key does nothing at all.
    ui->setsGO_active(true);
    ad->ad_holder->set_active(true);
    tap(engine::key::escape);
    EXPECT_TRUE(settings_open());
    EXPECT_EQ(time_scale(), 0.0f);
}

TEST_F(MenuPanels, LosingFocusPausesARunButNotTheMenuStateAndRegainingItDoesNotResume) {
    struct row {
        const char* name;
        std::function<void(MenuPanels&)> set;
        bool pauses;
    };
    // Apart from the menu state, each row that must not pause adds one thing to a run that
    // otherwise would. The slowed run shows that a time scale already changed by something else is
    // left alone.
    const std::vector<row> rows = {
        {"menu state", [](MenuPanels&) {}, false},
        {"run", [](MenuPanels& t) { t.r->cat->start_playing = true; }, true},
        {"run in the shop",
         [](MenuPanels& t) {
             t.r->cat->start_playing = true;
             t.ui->shop_mode = true;
         },
         false},
        {"run under an advertisement",
         [](MenuPanels& t) {
             t.r->cat->start_playing = true;
             t.ad->ad_holder->set_active(true);
         },
         false},
        {"run already slowed",
         [](MenuPanels& t) {
             t.r->cat->start_playing = true;
             t.r->ctx().time.time_scale = 0.5f;
         },
         false},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.name);
        open();
        c.set(*this);
        // Kept because the rows do not share one value: where nothing pauses, the scale must stay
        // at 1, or at 0.5 for the slowed run.
        const float before = time_scale();
        // The pause is checked before another frame runs, so it must happen in the focus change
        // itself.
        r->ctx().set_focus(false);
        EXPECT_EQ(settings_open(), c.pauses);
        EXPECT_EQ(time_scale(), c.pauses ? 0.0f : before);
        r->ctx().set_focus(true);
        // Three frames give a wrongly resumed game time to show itself; the panel and the stopped
        // clock must both outlast them.
        r->frames(3, step);
        EXPECT_EQ(settings_open(), c.pauses);
        EXPECT_EQ(time_scale(), c.pauses ? 0.0f : before);
    }
}

TEST_F(MenuPanels, TheSettingsPanelDoesNotOpenWhileAParcelIsAwaited) {
    r->part[0]->parcelGO = r->star;
    ui->setsGO_active(true);
    EXPECT_FALSE(settings_open());
    // A refusal must leave the clock alone as well: stopped with no panel on show, the game would
    // stand frozen.
    EXPECT_EQ(time_scale(), 1.0f);
}

TEST_F(MenuPanels, TheSwitchesShowTheirStateInGlyphsAndThePanelTheVersion) {
    // The part the three switches have in common. The one glyph after it tells on from off, so
    // each expectation below is this prefix plus that glyph.
    const std::string frame = "<color=#FFFFFFFF>\u03D7</color>";
    ui->setsGO_active(true);
    EXPECT_EQ(ui->musicICO->text, frame + "\u03DA");
    EXPECT_EQ(ui->soundICO->text, frame + "\u03DC");
    EXPECT_EQ(ui->hdICO->text, frame + "\u0377"); // HD starts off
    EXPECT_EQ(ui->version->text, std::string(engine::application_version()));
    EXPECT_FALSE(ui->version->text.empty());

    // A press flips the player's flag and rewrites the icon's text at once; no frame runs between
    // the press and the checks.
    ui->press_music();
    EXPECT_FALSE(pl().enable_music);
    EXPECT_EQ(ui->musicICO->text, frame + "\u03DB");
    ui->press_sound();
    EXPECT_FALSE(pl().enable_sound);
    EXPECT_EQ(ui->soundICO->text, frame + "\u03DD");
    ui->press_hdICO();
    EXPECT_TRUE(pl().enable_HD);
    EXPECT_EQ(ui->hdICO->text, frame + "\u0376");
    // A switch keeps the game paused behind the panel.
    EXPECT_TRUE(settings_open());
    EXPECT_EQ(time_scale(), 0.0f);

    ui->press_music();
    EXPECT_TRUE(pl().enable_music);
    EXPECT_EQ(ui->musicICO->text, frame + "\u03DA");
    EXPECT_TRUE(ui->musicICO->object().active_self());
}

TEST_F(MenuPanels, TheHdSwitchRequestsTheFullOrTheHalfRenderSizeAtOnce) {
    // The full size comes from these two preferences, not from the window's present size.
    r->ctx().prefs().set_float("default_resolution_x", 1080);
    r->ctx().prefs().set_float("default_resolution_y", 1920);
    const engine::screen_state& screen = r->ctx().screen;
    // Counted from here, because opening the level may already have asked for a size.
    const int requests = screen.resolution_requests;
    ui->setsGO_active(true);
    // HD starts off, so the first press asks for the full 1080 x 1920 and the second for half of
    // each side, 540 x 960.
    ui->press_hdICO();
    EXPECT_EQ(screen.resolution_requests, requests + 1);
    EXPECT_EQ(screen.requested_width, 1080);
    EXPECT_EQ(screen.requested_height, 1920);
    ui->press_hdICO();
    EXPECT_EQ(screen.resolution_requests, requests + 2);
    EXPECT_EQ(screen.requested_width, 540);
    EXPECT_EQ(screen.requested_height, 960);
}

TEST_F(MenuPanels, ClosingTheSettingsSavesThemSoTheNextLaunchKeepsThem) {
    test::temp_dir dir;
    open(engine::preference_store::open(dir.store()));
    ui->setsGO_active(true);
    ui->press_music();
    ui->press_hdICO();
    // Switching alone writes nothing yet.
    EXPECT_FALSE(r->ctx().prefs().has("enable_music"));
    tap(engine::key::escape);
    ASSERT_FALSE(settings_open());
    const engine::preference_store& raw = r->ctx().prefs();
    // The default of -1 tells a key never written from a stored 0. Sound and vibration were not
    // touched, yet they are stored too: closing the panel writes the settings as a group.
    EXPECT_EQ(raw.get_int("enable_music", -1), 0);
    EXPECT_EQ(raw.get_int("enable_sound", -1), 1);
    EXPECT_EQ(raw.get_int("enable_HD", -1), 1);
    EXPECT_EQ(raw.get_int("enable_VIBRO", -1), 1);

    // The old rig has to go before the store is opened again. The argument of open is evaluated
    // first, so the second store would otherwise be read while the first is still in use.
    r.reset();
    open(engine::preference_store::open(dir.store()));
    EXPECT_FALSE(pl().enable_music);
    EXPECT_TRUE(pl().enable_HD);
}

TEST_F(MenuPanels, QuittingSavesTheSettingsOnTheWayOutAndOnlyThen) {
    // The run without quit is the control: tearing the rig down alone must write nothing, so the
    // key reads back as -1.
    for (bool quit : {false, true}) {
        SCOPED_TRACE(quit);
        test::temp_dir dir;
        open(engine::preference_store::open(dir.store()));
        pl().enable_sound = false; // switched, the panel never closed
        if (quit) r->ctx().quit();
        r.reset(); // the program ends
        // Opened anew after the rig is gone, so the check sees what reached the disk and not a
        // value held in memory.
        auto raw = engine::preference_store::open(dir.store());
        EXPECT_EQ(raw->get_int("enable_sound", -1), quit ? 0 : -1);
    }
}

TEST_F(MenuPanels, TheFpsCounterShowsWithF3AndCountsFramesOfTheLastQuarterSecond) {
    ASSERT_FALSE(ui->FPST->object().active_self()); // hidden at first
    tap(engine::key::f3);
    ASSERT_TRUE(ui->FPST->object().active_self());
    EXPECT_EQ(r->ctx().prefs().get_int("show_fps", -1), 1);
    // At 64 frames a second each quarter second holds 16 frames.
    r->frames(40, step);
    EXPECT_EQ(ui->FPST->text, "fps 64");
    // At this step 8 frames fill a quarter second, and 8 x 4 = 32. Forty frames last 1.25 s, long
    // enough for the quarter that mixes both steps to drop out of the reading.
    r->frames(40, 1.0 / 32.0);
    EXPECT_EQ(ui->FPST->text, "fps 32");
    // The clock stands still behind the panel: the reading stays, and the
    // paused frames do not count toward the next one.
    ui->setsGO_active(true);
    r->frames(100, step);
    EXPECT_EQ(ui->FPST->text, "fps 32");
    ui->setsGO_active(false);
    // Each frame is checked, because a wrong reading might show only briefly. A quarter begun
    // before the pause mixes both steps and reads between 32 and 64; 68 allows one frame more, 17
    // x 4. Had the 100 paused frames counted, the reading would pass 400.
    for (int i = 0; i < 40; ++i) {
        r->frames(1, step);
        // Skips the four characters of "fps " to reach the number.
        const int shown = std::stoi(ui->FPST->text.substr(4));
        EXPECT_GE(shown, 32) << i;
        EXPECT_LE(shown, 68) << i;
    }
    EXPECT_EQ(ui->FPST->text, "fps 64");
    tap(engine::key::f3);
    EXPECT_FALSE(ui->FPST->object().active_self());
    EXPECT_EQ(r->ctx().prefs().get_int("show_fps", -1), 0);
}

TEST_F(MenuPanels, TheFpsCounterChoiceIsKeptForTheNextLaunch) {
    test::temp_dir dir;
    open(engine::preference_store::open(dir.store()));
    tap(engine::key::f3);
    // There is no quit and no closing of the settings before this, so the key press must have
    // stored the choice by itself.
    r.reset();
    open(engine::preference_store::open(dir.store()));
    EXPECT_TRUE(ui->FPST->object().active_self());
}

TEST_F(MenuPanels, TheMenuFieldOfViewFollowsTheWindowUpToAPortraitPhone) {
    struct row {
        int w, h;
        float fov;
    };
    // The view is 12.316 times height over width, with the ratio held at 16/9 or more. A window of
    // 1080 x 2400 gives 2.2222 x 12.316 = 27.3689 and 500 x 1500 gives 3 x 12.316 = 36.948; square
    // and wide windows fall under the limit and get the phone's 21.895.
    const float phone = 16.0f / 9.0f * 12.316f; // 21.895
    for (const row c : {row{1080, 2400, 27.3689f}, row{540, 960, phone}, row{1080, 1920, phone},
                        row{1920, 1080, phone}, row{1000, 1000, phone}, row{500, 1500, 36.948f}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        r->ctx().screen.width = c.w;
        r->ctx().screen.height = c.h;
        EXPECT_NEAR(ui->cam_fov(), c.fov, 1e-3f);
        // Recomputed when the window changes shape.
        r->frames(1, step);
        EXPECT_NEAR(cam->field_of_view, c.fov, 1e-3f);
    }
    // A window with no width leaves the view as it was.
    r->ctx().screen.width = 500;
    r->ctx().screen.height = 1500;
    r->frames(1, step);
    r->ctx().screen.width = 0;
    r->frames(1, step);
    EXPECT_NEAR(cam->field_of_view, 36.948f, 1e-3f);
    // Asked directly with a width of 0, the function must still return a usable angle and not the
    // result of a division by zero.
    EXPECT_TRUE(std::isfinite(ui->cam_fov()));
    EXPECT_GT(ui->cam_fov(), 0.0f);
}

TEST_F(MenuPanels, WithoutItsOwnFieldOfViewTheMenuLeavesTheCameraAlone) {
    ui->set_cam_fov = false;
    // Differs from the 27.3689 that this window would give, so a write by the menu would show.
    cam->field_of_view = 25.09f;
    r->ctx().screen.width = 1080;
    r->ctx().screen.height = 2400;
    r->frames(2, step);
    EXPECT_EQ(cam->field_of_view, 25.09f);
}

TEST_F(MenuPanels, CoinsForAnAdvertisementCloseTheSettingsSoTheClockRunsForTheAdvertisement) {
    ui->setsGO_active(true);
    ui->press_add_coin();
    EXPECT_FALSE(settings_open());
    EXPECT_EQ(time_scale(), 1.0f);
}

TEST_F(MenuPanels, TheCoinSkipNeverTakesTheCoinsBelowZero) {
    // Level 10 costs 100.
    pl().coins.count = 99;
    const int lvl = pl().cur_lvl;
    ui->request_skip_lvl(true);
    EXPECT_EQ(pl().coins.count, 99);
    EXPECT_EQ(pl().cur_lvl, lvl);
    // Exactly the price is enough: the coins go to 0 and the level moves on by one, while at 99
    // neither changes.
    pl().coins.count = 100;
    ui->request_skip_lvl(true);
    EXPECT_EQ(pl().coins.count, 0);
    EXPECT_EQ(pl().cur_lvl, lvl + 1);
}

TEST_F(MenuPanels, TheStarGiftsCloseHidesTheParcelTheFaderAndTheButtonsAndSaves) {
    test::temp_dir dir;
    open(engine::preference_store::open(dir.store()));
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        // A new parcel for each pass, as the answer in the pass before has hidden the last one.
        engine::scene_object& parcel = ui->object().owner_scene().create("bonus_parcel");
        r->part[0]->parcelGO = &parcel;
        ui->MIDFADER->set_active(true);
        ui->bonus_parcel_BTNGO->set_active(true);
        // The two passes use different amounts, so the second cannot succeed on what the first one
        // stored. The answers do not alter the count here; they only have to save it.
        pl().coins.count = accept ? 321 : 123;
        accept ? ui->bonus_parcel_accept() : ui->bonus_parcel_decline();
        EXPECT_FALSE(parcel.active_self());
        EXPECT_FALSE(ui->MIDFADER->active_self());
        EXPECT_FALSE(ui->bonus_parcel_BTNGO->active_self());
        EXPECT_EQ(r->ctx().prefs().get_int("cur_coins", -1), accept ? 321 : 123);
    }
}

} // namespace
