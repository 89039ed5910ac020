#include "../../engine/ui/ui_fixture.h"
#include "../game_fixture.h"
#include "engine/core/curve.h"
#include "engine/ui/ui_button.h"
#include "game/ui/hidebl_btn.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using game::hidebl_btn;

namespace {

constexpr double step = 1.0 / 64.0;

// A button resting at (100, 50) that hides 300 units below; the hide amount
// is the phase itself.
struct SlidingButton : ::testing::Test {
    std::unique_ptr<test::game_fixture> f;
    engine::scene_object* go = nullptr;
    engine::ui_button* btn = nullptr;
    hidebl_btn* hb = nullptr;

    void SetUp() override {
        f = std::make_unique<test::game_fixture>(engine::preference_store::open_in_memory(),
                                                 [this](test::game_fixture&, engine::scene& s) {
                                                     go = &s.create("shopBTN");
                                                     go->transform().set_local_position({100, 50, 0});
                                                     btn = &go->add_component<engine::ui_button>();
                                                     btn->set_enabled(false);
                                                     hb = &go->add_component<hidebl_btn>();
                                                     hb->TR = &go->transform();
                                                     hb->BTN = btn;
                                                     hb->hideoffset = {0, -300, 0};
                                                     hb->AC = engine::curve::linear(0, 0, 1, 1);
                                                 });
    }
    float y() const { return go->transform().local_position().y; }
    void frames(int n, double dt = step) { f->frames(n, dt); }
};

TEST_F(SlidingButton, StartsHiddenAndSlidesInWhileItsButtonIsEnabled) {
    frames(1);
    EXPECT_EQ(go->transform().local_position(), glm::vec3(100, -250, 0));
    EXPECT_FLOAT_EQ(hb->hide_phase(), 1);
    frames(30);
    EXPECT_FLOAT_EQ(y(), -250);

    btn->set_enabled(true);
    // Two chained eases: the first frame moves the target 18.75 units, the
    // follower 10/64 of that, the button 10/64 of the follower's lead.
    frames(1);
    EXPECT_NEAR(y(), -250 + 18.75f * (10.0f / 64) * (10.0f / 64), 1e-3f);
    float last = y();
    for (int i = 1; i < 128; ++i) {
        frames(1);
        // An ease: always toward the rest position, never past it.
        EXPECT_GE(y(), last);
        EXPECT_LE(y(), 50);
        last = y();
        // A quarter of a second of game time for the hide phase.
        if (i == 15) {
            EXPECT_FLOAT_EQ(hb->hide_phase(), 0);
        }
    }
    EXPECT_NEAR(y(), 50, 0.01f);
    EXPECT_FLOAT_EQ(go->transform().local_position().x, 100);
}

TEST_F(SlidingButton, DisablingTheButtonDuringTheSlideTurnsItBackSmoothly) {
    frames(1);
    btn->set_enabled(true);
    std::vector<float> ys{y()};
    for (int i = 0; i < 10; ++i) {
        frames(1);
        ys.push_back(y());
    }
    float fastest_in = 0;
    for (std::size_t i = 1; i < ys.size(); ++i)
        fastest_in = std::max(fastest_in, ys[i] - ys[i - 1]);
    btn->set_enabled(false);
    const float before = y();
    frames(1);
    // The chained smoothing carries it on a little before it turns.
    EXPECT_GT(y(), before);
    float prev = y(), lowest = y();
    for (int i = 0; i < 200; ++i) {
        frames(1);
        EXPECT_LE(std::abs(y() - prev), fastest_in * 1.5f);
        prev = y();
        lowest = std::min(lowest, y());
    }
    EXPECT_NEAR(y(), -250, 0.01f);
    EXPECT_GE(lowest, -250.001f);
}

TEST_F(SlidingButton, WhilePausedThePhaseHoldsAndThePositionStillEases) {
    frames(1);
    btn->set_enabled(true);
    frames(8); // hide phase 0.5
    EXPECT_FLOAT_EQ(hb->hide_phase(), 0.5f);
    f->ctx.time.time_scale = 0;
    const float before = y();
    frames(200);
    EXPECT_FLOAT_EQ(hb->hide_phase(), 0.5f);
    EXPECT_GT(y(), before);
    EXPECT_NEAR(y(), -100, 0.01f); // halfway, where the hide amount says
}

TEST_F(SlidingButton, AFrameOfATenthOfASecondOrMoreLandsOnTheTarget) {
    frames(1);
    btn->set_enabled(true);
    frames(1, 0.2); // hide phase 1 - 4 x 0.2
    EXPECT_FLOAT_EQ(hb->hide_phase(), 0.2f);
    EXPECT_NEAR(y(), 50 - 300 * 0.2f, 1e-3f);
}

TEST_F(SlidingButton, RestartJumpsToTheHiddenPosition) {
    frames(1);
    btn->set_enabled(true);
    frames(128);
    ASSERT_NEAR(y(), 50, 0.01f);
    hb->restart();
    EXPECT_FLOAT_EQ(y(), -250);
    EXPECT_FLOAT_EQ(hb->hide_phase(), 1);
    frames(128);
    EXPECT_NEAR(y(), 50, 0.01f);
}

TEST_F(SlidingButton, ARestartBeforeItsFirstFrameKeepsTheRestPosition) {
    // The level restart may run before this component's first frame.
    hb->restart();
    EXPECT_FLOAT_EQ(y(), -250);
    frames(1);
    EXPECT_FLOAT_EQ(y(), -250);
    btn->set_enabled(true);
    frames(128);
    EXPECT_NEAR(y(), 50, 0.01f);
}

TEST_F(SlidingButton, AButtonThatIsGoneCountsAsDisabled) {
    frames(1);
    btn->set_enabled(true);
    frames(128);
    ASSERT_NEAR(y(), 50, 0.01f);
    f->scene().destroy(*btn);
    frames(128);
    EXPECT_NEAR(y(), -250, 0.01f);
}

// On a canvas the rest position is where the layout puts the button, even
// though nothing has been laid out before the first frame.
TEST(SlidingUiButton, RestsWhereItsAnchorsPlaceIt) {
    test::ui_scene ui;
    engine::ui_button* btn = nullptr;
    engine::rect_transform* rt = nullptr;
    hidebl_btn* hb = nullptr;
    ui.build(1080, 1920, [&](test::ui_scene& u, engine::scene&) {
        btn = &u.button("skip_coinBTN", {200, 300}, {150, 80});
        btn->set_enabled(false);
        rt = btn->object().get_component<engine::rect_transform>();
        hb = &btn->object().add_component<hidebl_btn>();
        hb->TR = &btn->transform();
        hb->BTN = btn;
        hb->hideoffset = {-400, 0, 0};
        hb->AC = engine::curve::linear(0, 0, 1, 1);
    });
    // The first frame hid it: the layout took the jump into its anchors.
    EXPECT_NEAR(rt->anchored_position.x, -200, 1e-3f);
    EXPECT_NEAR(rt->anchored_position.y, 300, 1e-3f);
    ui.f.frames(120);
    EXPECT_NEAR(rt->anchored_position.x, -200, 1e-3f);
    EXPECT_NEAR(rt->anchored_position.y, 300, 1e-3f);
    btn->set_enabled(true);
    ui.f.frames(120);
    EXPECT_NEAR(rt->anchored_position.x, 200, 0.01f);
    EXPECT_NEAR(rt->anchored_position.y, 300, 1e-3f);
}

} // namespace
