/*
 * Drives the UI's pointer handling with a scripted finger and checks who gets each press: a
 * button, a press-blocking image, or the game's push controls. Most tests share a fixture that
 * lays out five buttons, each with an int that counts its clicks. They queue a press, move or
 * release, let frames run, then read both the counters and the input system's per-frame answers
 * (claimed, unclaimed, side, position). Those answers describe the latest frame, so they must be
 * read before another frame runs. The last two tests build their own scenes, because they are
 * about having several canvases or none.
 */
#include "ui_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using engine::screen_side;
using test::painted;

namespace {

// A 1080 x 1920 screen (canvas units are pixels) with the game's layout in
// miniature: the push controls take whatever the UI leaves, a skip button at
// the bottom, a settings button in the top-left corner with a badge button
// inside it, and two overlapping cards.
struct UiInput : ::testing::Test {
    test::ui_scene u;
    // Click counts, one for each button made in SetUp. They start at zero in every test, since
    // gtest builds a new fixture for each.
    int skip = 0, settings = 0, badge = 0, back_card = 0, front_card = 0;
    engine::ui_button* skip_btn = nullptr;
    engine::ui_button* settings_btn = nullptr;
    engine::ui_button* front_btn = nullptr;

    void SetUp() override {
        u.build(1080, 1920, [this](test::ui_scene& self, engine::scene&) {
            skip_btn = &self.button("skip", {540, 150}, {400, 140}, &skip);
            settings_btn = &self.button("settings", {100, 1820}, {160, 160}, &settings);
            self.button("badge", {50, 50}, {40, 40}, &badge, &settings_btn->transform());
            // The back card spans x 150 to 450 and the front card 300 to 600, both at y 750 to
            // 1050. They share the strip from 300 to 450, where only the order of creation decides
            // which is on top.
            self.button("back card", {300, 900}, {300, 300}, &back_card);
            front_btn = &self.button("front card", {450, 900}, {300, 300}, &front_card);
        });
    }

    // Asks the hit test directly, without a press, and gives the object's name, or an empty string
    // when nothing takes the point.
    std::string claimed_by(glm::vec2 at) {
        engine::ui_hit hit = u.input().hit_test(at);
        return hit.object ? hit.object->name() : "";
    }
};

TEST_F(UiInput, APressGoesToTheTopmostEnabledButtonElseToThePushControls) {
    struct row {
        glm::vec2 at;
        const char* taker; // "" for the push controls
        screen_side side;
    };
    // The skip button spans x 340 to 740 and y 80 to 220, so 345 is just inside it and 330 just
    // outside. The side depends on the position alone: 345 is left of the centre line at 540
    // although the button straddles it.
    const std::vector<row> rows = {
        {{540, 150}, "skip", screen_side::right},
        {{345, 100}, "skip", screen_side::left},
        {{330, 150}, "", screen_side::left},      // just beside the skip button
        {{900, 150}, "", screen_side::right},     // the push area on the right
        {{60, 1770}, "badge", screen_side::left}, // the child is drawn over its parent
        {{150, 1850}, "settings", screen_side::left},
        {{200, 900}, "back card", screen_side::left},
        {{400, 900}, "front card", screen_side::left}, // the overlap: the later sibling is on top
        {{560, 900}, "front card", screen_side::right},
        {{540, 1400}, "", screen_side::right}, // exactly the centre line counts as right
        {{539.5f, 1400}, "", screen_side::left},
    };
    for (const row& r : rows) {
        u.tap(r.at);
        std::string where = std::to_string(r.at.x) + "," + std::to_string(r.at.y);
        EXPECT_EQ(claimed_by(r.at), r.taker) << where;
        // Exactly one of the two flags must hold after a tap. An empty taker means that the push
        // controls get the press.
        bool pushes = std::string(r.taker).empty();
        EXPECT_EQ(u.input().unclaimed_press(), pushes) << where;
        EXPECT_EQ(u.input().claimed_press(), !pushes) << where;
        EXPECT_EQ(u.input().press_side(), r.side) << where;
        EXPECT_EQ(u.input().press_position(), r.at) << where;
    }
    // The totals follow from the table: two rows name the skip button and two the front card, the
    // other buttons have one each. A tap that clicked a second button as well would show up here.
    EXPECT_EQ(skip, 2);
    EXPECT_EQ(badge, 1);
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(back_card, 1);
    EXPECT_EQ(front_card, 2);

    // The press is news for its own frame only.
    u.frame();
    EXPECT_FALSE(u.input().unclaimed_press());
    EXPECT_FALSE(u.input().claimed_press());
    EXPECT_EQ(u.input().press_side(), screen_side::none);
}

TEST_F(UiInput, ADisabledOrHiddenButtonLetsThePressThrough) {
    // Only the interactable flag changes. The object stays active, and still the press falls
    // through to the push controls.
    skip_btn->set_interactable(false);
    EXPECT_FALSE(skip_btn->interactable());
    u.tap({540, 150});
    EXPECT_TRUE(u.input().unclaimed_press());
    EXPECT_EQ(skip, 0);

    // To whatever lies below it: here the back card under the front one.
    front_btn->set_interactable(false);
    // x 400 lies in the strip that both cards cover, so the back card is next in line.
    u.tap({400, 900});
    EXPECT_EQ(front_card, 0);
    EXPECT_EQ(back_card, 1);

    // Interactable is switched back on so that the inactive object alone is what lets the press
    // through. x 560 is beyond the back card's edge at 450, which leaves nothing else to claim it.
    front_btn->object().set_active(false);
    front_btn->set_interactable(true);
    u.tap({560, 900});
    EXPECT_TRUE(u.input().unclaimed_press());
    EXPECT_EQ(front_card, 0);
}

TEST_F(UiInput, APressBlockingImageTakesPressesWithoutClicking) {
    // Anchors from 0,0 to 1,1 with no size of its own stretch the shade over the whole canvas. It
    // is created after the fixture's buttons and so lies on top of them.
    engine::rect_transform& shade = u.element("dialog shade", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto& im = shade.object().add_component<engine::ui_image>();
    im.blocks_presses = true;
    // No button lies at this point, so the claim can only come from the shade.
    u.tap({900, 150});
    EXPECT_FALSE(u.input().unclaimed_press());
    EXPECT_TRUE(u.input().claimed_press());
    u.tap({540, 150});
    EXPECT_EQ(skip, 0); // under the shade

    // A plain image (a flash, a decoration) takes nothing.
    im.blocks_presses = false;
    u.tap({900, 150});
    EXPECT_TRUE(u.input().unclaimed_press());
    u.tap({540, 150});
    EXPECT_EQ(skip, 1);
}

TEST_F(UiInput, AClickNeedsTheReleaseOverTheButtonItWentDownOn) {
    struct step {
        test::finger::act act;
        glm::vec2 at;
    };
    using act = test::finger::act;
    struct row {
        const char* what;
        std::vector<step> steps;
        int clicks;
    };
    // The skip button ends at x 740, so 900 is off it and over nothing. The third point is the
    // centre of the front card, a button that could wrongly take the click.
    const glm::vec2 on{540, 150}, beside{900, 150}, other{450, 900};
    const std::vector<row> rows = {
        {"press and release", {{act::press, on}, {act::release, on}}, 1},
        {"held for frames, moved within",
         {{act::press, on}, {act::move, on + glm::vec2(100, 20)}, {act::release, on}},
         1},
        {"slid off", {{act::press, on}, {act::move, beside}, {act::release, beside}}, 0},
        {"slid off and back",
         {{act::press, on}, {act::move, beside}, {act::move, on}, {act::release, on}},
         1},
        {"went down elsewhere", {{act::press, beside}, {act::move, on}, {act::release, on}}, 0},
        {"released over another button", {{act::press, on}, {act::move, other}, {act::release, other}}, 0},
    };
    for (const row& r : rows) {
        // The rows share one scene, so the counts start again for each of them.
        skip = front_card = 0;
        for (const step& s : r.steps) {
            if (s.act == act::press)
                u.press(s.at);
            else if (s.act == act::move)
                u.move(s.at);
            else
                u.release(s.at);
            // Checked after every step but the release, so a click that fires on the press or on a
            // move fails here even if the final count is right.
            if (s.act != act::release) {
                EXPECT_EQ(skip, 0) << r.what << ": clicks wait for the release";
            }
        }
        EXPECT_EQ(skip, r.clicks) << r.what;
        EXPECT_EQ(front_card, 0) << r.what;
    }
}

TEST_F(UiInput, AButtonSwitchedOffOrCoveredWhileHeldDoesNotClick) {
    u.press({540, 150});
    skip_btn->set_interactable(false);
    // This frame lets the UI run with the button off. Without it the flag would be back on before
    // any frame had seen the change. The press must then stay dropped, although the button is
    // enabled again at the release.
    u.frame();
    skip_btn->set_interactable(true);
    u.release({540, 150});
    EXPECT_EQ(skip, 0);

    // A dialog that opens over the button while the finger is down.
    u.press({540, 150});
    // Spans x 240 to 840 and y 0 to 300, which hides the skip button completely. Created last, it
    // is on top when the finger lifts.
    engine::ui_button& cover = u.button("popup", {540, 150}, {600, 300});
    (void)cover;
    u.release({540, 150});
    EXPECT_EQ(skip, 0);
}

// Listeners are added behind the one that counts in `skip`. The last of them disables its own
// button while the click is still being delivered, which must not upset the list.
TEST_F(UiInput, ClickListsRunInOrderOncePerTapAndMayChangeTheUi) {
    std::vector<std::string> log;
    skip_btn->on_click.add([&] { log.push_back("first"); });
    skip_btn->on_click.add([&] {
        log.push_back("hide");
        skip_btn->set_interactable(false); // the menu hides its buttons on a tap
    });
    u.tap({540, 150});
    EXPECT_EQ(skip, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "hide"}));
    // The button is now off: the log keeps its two entries and the press goes to the push
    // controls.
    u.tap({540, 150});
    EXPECT_EQ(log.size(), 2u);
    EXPECT_TRUE(u.input().unclaimed_press());
}

// Runs at the very start of the frame, so every tick sees the outcome.
class press_reader : public engine::component_of<press_reader> {
public:
    // Owned by the test and written without a null check, so it has to be set before the first
    // frame runs.
    std::vector<int>* log = nullptr;
    void fixed_update() override { note(); }
    void update() override { note(); }

private:
    void note() {
        engine::ui_input& in = owner_scene().system<engine::ui_input>();
        // 1 is a press left to the push controls, 2 a press the UI took, 0 no press in this frame.
        log->push_back(in.unclaimed_press() ? 1 : in.claimed_press() ? 2 : 0);
    }
};

TEST_F(UiInput, TicksOfThePressFrameSeeItRouted) {
    std::vector<int> log;
    u.s->create("reader").add_component<press_reader>().log = &log;
    u.frame();
    // Drops the entries of the warm-up frame, so the log starts with the press.
    log.clear();
    u.press({900, 150});
    u.release({900, 150});
    u.press({540, 150});
    // Three frames with two entries each, one from the fixed tick and one from update. Both must
    // agree: 1,1 for the press beside the button, 0,0 for the release and 2,2 for the press on the
    // button.
    EXPECT_EQ(log, (std::vector<int>{1, 1, 0, 0, 2, 2}));
}

TEST_F(UiInput, AHeldButtonLooksPressedWhileTheFingerIsOverIt) {
    // A child stretched over the button, so its text has the same bounds and shows that the
    // pressed look reaches children too.
    auto& label = u.element("label", {0, 0}, {1, 1}, {0, 0}, {0, 0}, &skip_btn->transform());
    label.object().add_component<engine::ui_text>().text = "SKIP";
    skip_btn->pressed_tint = {0.5f, 0.5f, 0.5f, 1};
    skip_btn->pressed_scale = 0.9f;

    // Only the skip button and its label reach below y 300; the lowest of the others, the cards,
    // start at 750.
    auto skip_draws = [&] {
        std::vector<painted> mine;
        for (const painted& p : u.draw())
            if (p.lo.y < 300) mine.push_back(p);
        return mine;
    };
    auto check = [&](bool pressed, const char* when) {
        std::vector<painted> d = skip_draws();
        ASSERT_EQ(d.size(), 2u) << when;
        EXPECT_EQ(skip_btn->is_pressed(), pressed) << when;
        float shade = pressed ? 0.5f : 1.0f;
        // The button's half size, 200 by 70, times the pressed scale of 0.9 gives 180 by 63.
        float half_w = pressed ? 180.0f : 200.0f, half_h = pressed ? 63.0f : 70.0f;
        EXPECT_NEAR(d[0].rect.fill.x, shade, 1e-5f) << when;
        EXPECT_NEAR(d[0].rect.fill.w, 1.0f, 1e-5f) << when;
        EXPECT_NEAR(d[1].text.tint.x, shade, 1e-5f) << when;
        for (const painted& p : d) {
            // Shrunk about the button's pivot, its centre stays put.
            EXPECT_NEAR(p.lo.x, 540 - half_w, 1e-2f) << when;
            EXPECT_NEAR(p.hi.y, 150 + half_h, 1e-2f) << when;
        }
    };
    check(false, "idle");
    u.press({540, 150});
    check(true, "held");
    u.move({900, 150});
    check(false, "slid off");
    u.move({700, 150});
    check(true, "back on");
    // The look is only drawn: hit tests keep the full size.
    u.move({735, 150});
    // While pressed the button is drawn only up to x 720, its real edge is at 740. Testing against
    // the drawn shape would lose the press at 735 and with it the click.
    check(true, "near the edge");
    u.release({735, 150});
    check(false, "released");
    EXPECT_EQ(skip, 1);
    EXPECT_EQ(settings + back_card + front_card, 0);
}

TEST_F(UiInput, HitTestsFollowRotationAndScaleOfParents) {
    // The centre lands at 540,1260: the middle of the canvas, 300 up.
    auto& spin = u.element("spin", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 300}, {10, 10});
    spin.transform().set_local_euler_angles({0, 0, 90});
    spin.transform().set_local_scale({2, 2, 1});
    int turned = 0;
    // 100 x 20 right of the spin's centre: on screen 40 wide, 200 tall above it.
    auto& bar = u.element("turned", {0.5f, 0.5f}, {0.5f, 0.5f}, {50, 0}, {100, 20}, &spin.transform());
    bar.object().add_component<engine::ui_button>().on_click.add([&] { ++turned; });
    u.frame();
    struct row {
        glm::vec2 at;
        bool hit;
    };
    // The hits are near the ends and sides of the turned bar, the misses 5 units beyond them.
    // 640,1270 is where the bar would be if the rotation were ignored.
    for (const row& r : std::vector<row>{{{540, 1300}, true},
                                         {{555, 1450}, true},
                                         {{525, 1265}, true},
                                         {{540, 1255}, false},
                                         {{565, 1300}, false},
                                         {{640, 1270}, false},
                                         {{540, 1465}, false}}) {
        int before = turned;
        u.tap(r.at);
        EXPECT_EQ(turned - before, r.hit ? 1 : 0) << r.at.x << "," << r.at.y;
        EXPECT_EQ(u.input().unclaimed_press(), !r.hit) << r.at.x << "," << r.at.y;
    }
}

TEST(UiInputCanvases, TheCanvasDrawnLastIsOnTop) {
    test::ui_scene u;
    int low = 0, high = 0;
    engine::canvas* top = nullptr;
    u.build(1080, 1920, [&](test::ui_scene& self, engine::scene& s) {
        // Made first but drawn later: its order is higher.
        engine::scene_object& o = s.create("popup canvas");
        auto& rt = o.add_component<engine::rect_transform>();
        top = &o.add_component<engine::canvas>();
        // Both buttons cover the same square, so the canvas order alone decides which gets the
        // tap.
        top->overlay_order = 10;
        self.button("high", {540, 960}, {200, 200}, &high, &rt.transform());
        self.button("low", {540, 960}, {200, 200}, &low);
    });
    u.tap({540, 960});
    EXPECT_EQ(high, 1);
    EXPECT_EQ(low, 0);
    // A disabled canvas takes its buttons out of the hit test, and the same tap now reaches the
    // lower one.
    top->set_enabled(false);
    u.tap({540, 960});
    EXPECT_EQ(low, 1);
}

TEST(UiInputCanvases, WithoutAnyCanvasEveryPressIsThePushControls) {
    test::core_fixture f;
    test::finger touch;
    // The width is what the side is judged by: 100 is left of the middle at 540.
    f.ctx.screen.width = 1080;
    f.ctx.set_input_source(&touch);
    engine::scene& s = f.load([](engine::scene& sc) { sc.system<engine::ui_input>(); });
    touch.queue(test::finger::act::press, {100, 100});
    f.frames(1);
    EXPECT_TRUE(s.system<engine::ui_input>().unclaimed_press());
    EXPECT_EQ(s.system<engine::ui_input>().press_side(), screen_side::left);
}

} // namespace
