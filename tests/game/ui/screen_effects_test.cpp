#include "../game_fixture.h"
#include "engine/render/material.h"
#include "engine/ui/ui_image.h"
#include "game/ui/screen_effects.h"
#include "game/ui/screen_effects_preset.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using game::screen_effects;
using game::screen_effects_preset;

namespace {

// The flash manager on its own object, the flash image on another, and a few
// presets. Events write "preset@phase" to the log.
struct ScreenEffects : ::testing::Test {
    // Content first: the presets are data assets that outlive the scene.
    engine::material additive =
        engine::material::transparent("add", engine::shader_kind::unlit, engine::blend_mode::additive);
    screen_effects_preset parcel, shop_action, plain;
    std::vector<std::string> log;

    std::unique_ptr<test::game_fixture> f;
    screen_effects* fx = nullptr;
    engine::ui_image* im = nullptr;
    engine::scene_object* go = nullptr;

    void SetUp() override {
        make(parcel, "parcel", 2, {0.0f, 0.3f, 0.8f, 1.0f});
        make(shop_action, "shop_action", 4, {0.0f});
        make(plain, "plain", 1, {});
        plain.additive_mat = false;
        f = std::make_unique<test::game_fixture>(
            engine::preference_store::open_in_memory(), [this](test::game_fixture&, engine::scene& s) {
                go = &s.create("flash");
                im = &go->add_component<engine::ui_image>();
                go->set_active(false);
                fx = &s.create("SCREENFX").add_component<screen_effects>();
                fx->IM = im;
                fx->GO = go;
                fx->additive_mat = &additive;
                fx->se_presets = {&parcel, &shop_action, &plain, &parcel};
            });
    }

    // Red rising with the phase, alpha falling, so a colour tells its phase.
    void make(screen_effects_preset& p, const char* name, float hide_speed, std::vector<float> at) {
        p.name = name;
        p.hide_speed = hide_speed;
        p.color = engine::gradient::between({0, 0, 1, 1}, {1, 0, 1, 0});
        for (float phase : at) {
            screen_effects_preset::_event e;
            e.phase = phase;
            e.EV.add([this, name, phase] {
                log.push_back(std::string(name) + "@" + std::to_string(phase).substr(0, 3));
            });
            p.events.push_back(std::move(e));
        }
    }

    // Frames until the flash's object goes off, at most `limit`.
    int frames_until_off(double dt, int limit = 1000) {
        for (int i = 1; i <= limit; ++i) {
            f->frames(1, dt);
            if (!go->active_self()) return i;
        }
        return -1;
    }
};

TEST_F(ScreenEffects, AFrameAdvancesTheFlashByAtMostTwoHundredthsOfASecond) {
    struct row {
        double fps;
        float hide_speed;
        double seconds; // from the start until the flash goes off
    };
    const std::vector<row> rows = {
        {60, 2, 0.5},          {20, 2, 1.25},                       // each 0.05 s frame counts as 0.02 s
        {60, 1.9f, 32 / 60.0}, {20, 1.9f, 27 / 20.0}, {50, 2, 0.5}, // the cap itself: real time still
    };
    for (const row& r : rows) {
        plain.hide_speed = r.hide_speed;
        fx->show_se("plain");
        int frames = frames_until_off(1.0 / r.fps);
        EXPECT_NEAR(frames / r.fps, r.seconds, 0.25 / r.fps) << r.fps << " fps, speed " << r.hide_speed;
    }
}

TEST_F(ScreenEffects, EventsFireOnceAsThePhasePassesThemIncludingBothEnds) {
    fx->show_se("parcel");
    EXPECT_TRUE(log.empty()); // the start fires nothing itself
    // Exact binary steps of 1/32: frame 16 lands right on 1, frame 10 just past 0.3.
    const double dt = 1.0 / 64;
    std::vector<std::pair<int, std::string>> when;
    for (int frame = 1; frame <= 40; ++frame) {
        std::size_t before = log.size();
        f->frames(1, dt);
        for (std::size_t i = before; i < log.size(); ++i)
            when.push_back({frame, log[i]});
    }
    EXPECT_EQ(when, (std::vector<std::pair<int, std::string>>{
                        {1, "parcel@0.0"}, {10, "parcel@0.3"}, {26, "parcel@0.8"}, {32, "parcel@1.0"}}));
    EXPECT_FALSE(go->active_self());
}

TEST_F(ScreenEffects, AnEventOnAFramesExactPhaseFiresOnlyOnce) {
    // 1/64 s at speed 4: phases 1/16, 2/16, ... so 0.5 is reached exactly
    // on frame 8 and is the lower bound of frame 9.
    plain.hide_speed = 4;
    screen_effects_preset::_event e;
    e.phase = 0.5f;
    e.EV.add([this] { log.push_back("half"); });
    plain.events.push_back(std::move(e));
    fx->show_se("plain");
    f->frames(8, 1.0 / 64);
    EXPECT_EQ(fx->phase, 0.5f);
    EXPECT_EQ(log.size(), 1u);
    f->frames(20, 1.0 / 64);
    EXPECT_EQ(log, std::vector<std::string>{"half"});
}

TEST_F(ScreenEffects, TheImageShowsThePhaseBeforeEachFramesAdvance) {
    f->frames(3);
    fx->show_se("plain"); // between frames: before any tick of the flash
    ASSERT_TRUE(go->active_self());
    EXPECT_EQ(im->color, plain.color.evaluate(0)); // the first frame of a flash shows phase 0
    EXPECT_EQ(im->material.get(), nullptr);        // not additive: the image's own look

    const double dt = 1.0 / 64; // 1/64 of a phase per frame
    f->frames(1, dt);
    EXPECT_EQ(im->color, plain.color.evaluate(0));
    EXPECT_EQ(fx->phase, 1.0f / 64);
    f->frames(1, dt);
    EXPECT_EQ(im->color, plain.color.evaluate(1.0f / 64));
    EXPECT_EQ(fx->old_phase, 2.0f / 64);

    fx->show_se("parcel");
    EXPECT_EQ(im->material.get(), &additive);
}

TEST_F(ScreenEffects, ANewFlashReplacesThePlayingOneAtOnce) {
    fx->show_se("parcel");
    f->frames(15, 1.0 / 64); // phase 15/32, past 0.3
    ASSERT_EQ(log, (std::vector<std::string>{"parcel@0.0", "parcel@0.3"}));
    fx->show_se("shop_action");
    EXPECT_EQ(fx->se_preset, &shop_action);
    EXPECT_EQ(fx->phase, 0);
    EXPECT_EQ(im->color, shop_action.color.evaluate(0));
    f->frames(60, 1.0 / 64);
    EXPECT_EQ(log, (std::vector<std::string>{"parcel@0.0", "parcel@0.3", "shop_action@0.0"}));
    EXPECT_FALSE(go->active_self());

    // Replaying runs the current one again from the start.
    fx->show_se();
    EXPECT_TRUE(go->active_self());
    f->frames(1);
    EXPECT_EQ(log.back(), "shop_action@0.0");
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(ScreenEffects, AFlashStartedByAnEventOwnsThePhaseFromThere) {
    screen_effects_preset::_event chain;
    chain.phase = 1;
    chain.EV.add([this] { fx->show_se("shop_action"); });
    plain.hide_speed = 4;
    plain.events.push_back(std::move(chain));
    fx->show_se("plain");
    f->frames(16, 1.0 / 64); // reaches 1 on the last of these
    EXPECT_EQ(fx->se_preset, &shop_action);
    EXPECT_TRUE(go->active_self());
    EXPECT_TRUE(log.empty());
    f->frames(1, 1.0 / 64);
    EXPECT_EQ(log, std::vector<std::string>{"shop_action@0.0"});
}

TEST_F(ScreenEffects, AnUnknownNameChangesNothing) {
    fx->show_se("no such flash");
    EXPECT_EQ(fx->se_preset, nullptr);
    EXPECT_FALSE(go->active_self());
    f->frames(5);
    EXPECT_FALSE(go->active_self());

    fx->show_se("parcel");
    f->frames(5, 1.0 / 64);
    float phase = fx->phase;
    fx->show_se("Parcel");
    fx->show_se(nullptr);
    EXPECT_EQ(fx->se_preset, &parcel);
    EXPECT_EQ(fx->phase, phase);
    EXPECT_TRUE(go->active_self());
}

TEST_F(ScreenEffects, SetColorWorksOnlyWhileTheFlashShows) {
    const engine::color untouched{0.25f, 0.5f, 0.75f, 1};
    im->color = untouched;
    fx->set_color(0.5f); // idle
    EXPECT_EQ(fx->phase, 0);
    EXPECT_EQ(im->color, untouched);

    fx->show_se("plain");
    fx->set_color(0.5f);
    EXPECT_EQ(fx->phase, 0.5f);
    EXPECT_EQ(im->color, plain.color.evaluate(0.5f));

    f->frames(40); // over
    ASSERT_FALSE(go->active_self());
    im->color = untouched;
    float phase = fx->phase;
    fx->set_color(0.25f);
    EXPECT_EQ(fx->phase, phase);
    EXPECT_EQ(im->color, untouched);
    // The phase keeps growing after the end, so nothing fires again.
    f->frames(3);
    EXPECT_GT(fx->phase, phase);
    EXPECT_FALSE(go->active_self());
}

TEST_F(ScreenEffects, GameTimeFlashesStandStillWhileThePlayFlashesGoOn) {
    plain.unscaled_time = false;
    fx->show_se("plain");
    f->ctx.time.time_scale = 0;
    f->frames(10);
    EXPECT_EQ(fx->phase, 0);
    fx->show_se("parcel"); // runs on the unscaled clock
    f->frames(10, 1.0 / 64);
    EXPECT_EQ(fx->phase, 10 * 2.0f / 64);
}

TEST_F(ScreenEffects, EndingABonusBanksTheRunningCoinsAndSaves) {
    f->pl->coins.count = 40;
    f->pl->coins_temp.count = 25;
    parcel.fin_bonus();
    EXPECT_EQ(f->pl->coins.count, 65);
    EXPECT_EQ(f->pl->coins_temp.count, 0);
    EXPECT_EQ(f->prefs().get_int("cur_coins", 0), 65);
}

} // namespace
