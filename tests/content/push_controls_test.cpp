// The two halves of the screen push the boat: every finger that lands counts,
// the left half toward -x and the right half toward +x; a press on an
// interface button is the button's.
#include "content/game_scene.h"
#include "content/level_viewer.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "game/core/G.h"
#include "game/vessel/cat_controller.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Presses fed at the start of one frame, as a window would.
struct presses : engine::input_source {
    std::function<void(engine::input_state&)> at_frame;
    std::int64_t frame = -1;
    void poll(engine::input_state& in, std::int64_t f) override {
        if (f == frame && at_frame) at_frame(in);
    }
};

struct stage {
    engine::context ctx{engine::preference_store::open_in_memory()};
    presses feed;
    game::cat_controller* cat = nullptr;

    stage() {
        ctx.headless = true;
        ctx.audio_disabled = true;
        ctx.screen.width = 540;
        ctx.screen.height = 960;
        content::register_scenes(ctx);
        EXPECT_TRUE(ctx.load_scene("game"));
        ctx.set_input_source(&feed);
        for (int i = 0; i < content::frames_to_first_level + 1; ++i)
            ctx.run_frame(1.0 / 60);
        cat = game::G::AME ? game::G::AME->catS.get() : nullptr;
    }
    // The boat's velocity right after the frame with these presses.
    engine::vec3 after(std::function<void(engine::input_state&)> what) {
        feed.frame = ctx.time.frame_count + 1;
        feed.at_frame = std::move(what);
        ctx.run_frame(1.0 / 60);
        return cat->RB->velocity();
    }
};

} // namespace

TEST(PushControls, EachHalfOfTheScreenPushesItsWayAndEveryFingerCounts) {
    {
        stage s;
        ASSERT_NE(s.cat, nullptr);
        EXPECT_LT(s.after([](engine::input_state& in) { in.pointer_press({60, 300}); }).x, -1.0f);
        EXPECT_TRUE(s.cat->start_playing);
    }
    {
        stage s;
        EXPECT_GT(s.after([](engine::input_state& in) { in.pointer_press({500, 300}); }).x, 1.0f);
    }
    {
        // Two fingers in one frame, right then left: two pushes, blended in
        // that order, so the second (left) one wins three quarters of the way.
        // (One game at a time: the registry is the one live scene's.)
        engine::vec3 single, both;
        {
            stage one;
            single = one.after([](engine::input_state& in) { in.pointer_press({500, 300}); });
        }
        {
            stage two;
            both = two.after([](engine::input_state& in) {
                in.pointer_press({500, 300});
                in.touch_press({40, 500});
            });
        }
        EXPECT_GT(single.x, 0.0f);
        EXPECT_LT(both.x, 0.0f);
        EXPECT_GT(both.y, single.y); // the second push blended on from the first
    }
}

TEST(PushControls, APressOnAnInterfaceButtonDoesNotPush) {
    stage s;
    ASSERT_NE(s.cat, nullptr);
    engine::scene& sc = *s.ctx.current_scene();
    // A button over the lower left of the screen.
    engine::scene_object& b = sc.create("test_button", &game::G::AME->CANVAS->transform());
    auto& rt = b.add_component<engine::rect_transform>();
    rt.anchor_min = {0, 0};
    rt.anchor_max = {0.5f, 0.5f};
    rt.size_delta = {0, 0};
    b.add_component<engine::ui_image>();
    b.add_component<engine::ui_button>();
    s.ctx.run_frame(1.0 / 60); // laid out
    const engine::vec3 v = s.after([](engine::input_state& in) { in.touch_press({60, 100}); });
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_FALSE(s.cat->start_playing);
    // Beside the button the same half pushes.
    EXPECT_LT(s.after([](engine::input_state& in) { in.touch_press({60, 900}); }).x, -1.0f);
}
