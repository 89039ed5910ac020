/*
 * Runs the title label in a small scene and checks its fade, its switching off and its height on
 * the screen. The fixture's make builds the scene and must come first in a test; frames then
 * advances it, and restart_label replays the label's enabling. The tests steer the label through
 * the fields it reads (the player's restart flags, the vessel's start_playing, the menu's
 * shop_mode and the settings object) and read back the phase, the alpha trailing behind the curve
 * and the material's floats.
 */
#include "../game_fixture.h"
#include "engine/core/curve.h"
#include "engine/render/material.h"
#include "game/ui/lable_controller.h"
#include "game/ui/menu.h"
#include "game/vessel/cat_controller.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using game::lable_controller;

namespace {

// A power of two, so products such as 64 x 0.75 / 64 come out exact and a phase can be worked out
// from a frame count.
constexpr double step = 1.0 / 64.0;

// The title label with its material, a camera 2 units above the current
// part, and the menu and the vessel it reads (switched off: only their
// fields matter here).
struct TitleLabel : ::testing::Test {
    // Declared before f and so destroyed after it: the label in the scene points at this material
    // until the fixture is gone.
    engine::material mat{"title"};
    game::menu* ui = nullptr;
    game::cat_controller* cat = nullptr;

    std::unique_ptr<test::game_fixture> f;
    engine::scene_object* label = nullptr;
    engine::scene_object* sets = nullptr;
    engine::scene_object* cam = nullptr;
    lable_controller* lc = nullptr;

    // The default curve maps a phase from 0 to 1 onto itself, so the alpha's target equals the
    // phase. Calling make again builds a new scene and points all the members at it; pointers
    // taken from the earlier one are then dead.
    void make(engine::curve ac = engine::curve::linear(0, 0, 1, 1)) {
        f = std::make_unique<test::game_fixture>(
            engine::preference_store::open_in_memory(), [&](test::game_fixture& gf, engine::scene& s) {
                // The world is only read here, so it stays switched off.
                engine::scene_object& world = s.create("WORLD");
                world.set_active(false);
                auto& wc = world.add_component<game::world_controller>();
                engine::scene_object& part = s.create("part", &world.transform());
                part.transform().set_position({0, 10, 0});
                auto& wp = part.add_component<game::world_part>();
                wp.TR = &part.transform();
                wc.parts = {&wp};
                gf.g->WORLD = &wc;
                cam = &s.create("camera");
                cam->transform().set_position({0, 12, -10});
                gf.g->cam_t = &cam->transform();

                sets = &s.create("setsGO");
                sets->set_active(false);
                engine::scene_object& idle = s.create("idle");
                idle.set_active(false);
                ui = &s.create("MENU", &idle.transform()).add_component<game::menu>();
                ui->setsGO = sets;
                gf.g->MENU = ui;
                cat = &s.create("vessel", &idle.transform()).add_component<game::cat_controller>();
                gf.g->catS = cat;
                label = &s.create("LABLE");
                lc = &label->add_component<lable_controller>();
                lc->TR = &label->transform();
                lc->MAT = &mat;
                lc->AC = ac;
                gf.g->LABLE = label;
            });
    }
    void frames(int n, double dt = step) { f->frames(n, dt); }
    // Switching the object off and on sets the phase anew at once, without a frame, from the
    // restart flags as they stand at that moment. Set the flags first.
    void restart_label() {
        label->set_active(false);
        label->set_active(true);
    }
};

TEST_F(TitleLabel, ARestartStartsTheFadeAQuarterInAndABonusLevelWaits) {
    struct row {
        const char* name;
        bool restart_mode, bonus;
        float phase;
    };
    const std::vector<row> rows = {
        {"outside a restart", false, false, 0},
        {"outside a restart the bonus flag means nothing", false, true, 0},
        {"a restart", true, false, 0.25f},
        {"a restart into a bonus level", true, true, -0.5f},
    };
    make();
    // A second of fading leaves phase and alpha above 0, so the first row can tell a real reset
    // from values that were never touched.
    frames(64);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        f->pl->restart_world_mode = r.restart_mode;
        f->pl->BONUS = r.bonus;
        restart_label();
        EXPECT_FLOAT_EQ(lc->fade_phase(), r.phase);
        // From 0, one step of the trailing toward the curve (0 below phase 0).
        const float alpha = std::max(r.phase, 0.0f) * 5 * static_cast<float>(step);
        // A phase of 0.25 gives 0.25 x 5 / 64 = 0.0195, and the other starts give 0. No frame has
        // run since the restart, so enabling the label must itself have written the material.
        EXPECT_FLOAT_EQ(lc->alpha(), alpha);
        EXPECT_FLOAT_EQ(mat.get_float("_Fade"), alpha);
    }
}

TEST_F(TitleLabel, FadesInInTheMenuStateAndOutOnceTheRunStarts) {
    make();
    frames(64);
    // The phase rises by 0.75 a second from 0. The alpha closes in at a rate of 5, which leaves it
    // about 0.75 / 5 = 0.15 behind, a little over 0.6 here.
    EXPECT_FLOAT_EQ(lc->fade_phase(), 0.75f);
    EXPECT_GT(lc->alpha(), 0.6f);
    EXPECT_LT(lc->alpha(), 0.75f); // it trails the curve
    EXPECT_FLOAT_EQ(mat.get_float("_Fade"), lc->alpha());
    // Two more seconds would take the phase to 2.25; it stops at 1 and the alpha catches up.
    frames(128);
    EXPECT_FLOAT_EQ(lc->fade_phase(), 1);
    EXPECT_NEAR(lc->alpha(), 1, 1e-3f);

    cat->start_playing = true;
    int frames_on = 0;
    // The label switches itself off; the cap of 1000 frames ends the loop if it does not.
    while (label->active_self() && frames_on < 1000) {
        frames(1);
        ++frames_on;
        if (label->active_self()) {
            // Still being on means that the phase or the alpha has not run out yet; either one is
            // enough to keep the label.
            EXPECT_TRUE(lc->fade_phase() > 0 || lc->alpha() > 0.01f);
        }
    }
    EXPECT_FALSE(label->active_self());
    EXPECT_LE(lc->fade_phase(), 0);
    EXPECT_LE(lc->alpha(), 0.01f);
    // 1 / 0.825 s down to phase 0, then the trailing alpha.
    EXPECT_GE(frames_on, 78);
    // The alpha is still about 0.15 when the phase reaches 0. Losing 5/64 of itself a frame, it
    // needs some 34 frames more to fall to 0.01, about 112 in all.
    EXPECT_LE(frames_on, 120);
}

TEST_F(TitleLabel, TheShopAndTheSettingsPanelHideItAsTheRunDoes) {
    struct row {
        const char* name;
        bool playing, shop, settings;
        float rate;
    };
    const std::vector<row> rows = {
        {"menu state", false, false, false, 0.75f},
        {"run started", true, false, false, -0.825f},
        {"shop open", false, true, false, -0.825f},
        {"settings open", false, false, true, -0.825f},
    };
    make();
    // Restart mode starts each row at phase 0.25, which leaves room to move either way: one frame
    // gives 0.2617 when fading in and 0.2371 when fading out.
    f->pl->restart_world_mode = true;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        cat->start_playing = r.playing;
        ui->shop_mode = r.shop;
        sets->set_active(r.settings);
        restart_label();
        frames(1);
        EXPECT_FLOAT_EQ(lc->fade_phase(), 0.25f + r.rate * static_cast<float>(step));
    }
}

TEST_F(TitleLabel, ItStaysOnWhileThePhaseIsPositiveAndABonusLevelWaitsBeforeFadingIn) {
    // A curve that keeps it invisible: only the phase decides.
    make(engine::curve::constant(0));
    frames(64);
    EXPECT_TRUE(label->active_self());
    cat->start_playing = true;
    frames(58); // phase 0.75 - 58 x 0.825 / 64 > 0
    EXPECT_GT(lc->fade_phase(), 0);
    EXPECT_TRUE(label->active_self());
    // The 59th frame takes the phase to about -0.011. With the alpha already at 0 nothing is left
    // to wait for, so the label goes off.
    frames(2);
    EXPECT_FALSE(label->active_self());

    // The bonus level's wait: two thirds of a second below 0, still there.
    make();
    f->pl->restart_world_mode = true;
    f->pl->BONUS = true;
    restart_label();
    // The start of -0.5 was fixed by the restart, so clearing the flags now does not shorten the
    // wait.
    f->pl->restart_world_mode = false;
    f->pl->BONUS = false;
    frames(42);
    // After 42 frames the phase is -0.5 + 42 x 0.75 / 64 = -0.008 and the alpha is 0. These values
    // would end a fade-out, but must not switch off a label that is about to fade in.
    EXPECT_TRUE(label->active_self());
    EXPECT_LT(lc->fade_phase(), 0);
    EXPECT_FLOAT_EQ(lc->alpha(), 0);
    frames(64);
    EXPECT_GT(lc->alpha(), 0.3f);
}

TEST_F(TitleLabel, ItRidesWithTheCourseAndRunsWhilePaused) {
    make();
    frames(1);
    // 70 units down per unit the camera stands above the part.
    EXPECT_EQ(label->transform().local_position(), glm::vec3(0, 2 * -70.0f + 275, 0));
    // The camera is now 1 below the part, so the offset changes sign: 70 + 275 = 345, against -140
    // + 275 = 135 before.
    cam->transform().set_position({0, 9, -10});
    frames(1);
    EXPECT_EQ(label->transform().local_position(), glm::vec3(0, -1 * -70.0f + 275, 0));

    // The fade has to go by unscaled time: with the scaled clock stopped, 32 frames still add 32 x
    // 0.75 / 64 = 0.375.
    f->ctx.time.time_scale = 0;
    const float before = lc->fade_phase();
    frames(32);
    EXPECT_FLOAT_EQ(lc->fade_phase(), before + 32 * 0.75f * static_cast<float>(step));
    EXPECT_FLOAT_EQ(mat.get_float("_UnscaledTime"), static_cast<float>(f->ctx.time.unscaled_time * 0.2));
    EXPECT_GT(mat.get_float("_UnscaledTime"), 0);
}

TEST_F(TitleLabel, MissingPiecesAreQuiet) {
    make();
    lc->MAT.reset();
    lc->TR.reset();
    f->g->catS.reset();
    f->g->MENU.reset();
    f->g->WORLD.reset();
    frames(10);
    EXPECT_TRUE(label->active_self());
    // The phase started at 0, so being above it shows that a missing menu and vessel count as the
    // menu state, not as a run.
    EXPECT_GT(lc->fade_phase(), 0);
}

} // namespace
