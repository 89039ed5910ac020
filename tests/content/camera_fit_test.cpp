#include "content/camera_fit.h"
#include "content/game_scene.h"
#include "engine/core/context.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/camera.h"
#include "game/core/G.h"

#include <cmath>
#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

namespace {

constexpr float camera_distance = content::designed_camera_distance; // from the game camera to the course plane

struct view {
    float half_width, half_height; // at the course plane
};

view seen(float aspect) {
    const float half_h = camera_distance * std::tan(glm::radians(content::fit_field_of_view(aspect)) * 0.5f);
    return {half_h * aspect, half_h};
}

} // namespace

// The corridor (|x| <= 1.8) and the borders around it (out to 2.7) are always
// wholly in view; the height seen never drops below the designed frame's, so
// the next obstacle and the gate's plate stay in, and a wide window only adds
// rock at the sides.
TEST(camera_fit, EveryWindowShapeSeesTheCorridorItsBordersAndTheDesignedHeight) {
    struct shape {
        const char* name;
        float aspect;
    };
    const shape shapes[] = {
        {"9:19.5", 9 / 19.5f}, {"9:16", 9 / 16.0f}, {"3:4", 3 / 4.0f},
        {"16:9", 16 / 9.0f},   {"21:9", 21 / 9.0f}, {"32:9", 32 / 9.0f},
    };
    for (const shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const view v = seen(s.aspect);
        EXPECT_GE(v.half_width, 2.75f);
        EXPECT_GE(v.half_height, 5.3f);
        // Wider than the designed frame: the same height, not a zoomed-out course.
        if (s.aspect >= content::designed_aspect) {
            EXPECT_NEAR(v.half_height, 5.34f, 0.01f);
        }
    }
    // The designed frame: about 6 units across.
    EXPECT_NEAR(seen(9 / 16.0f).half_width, 3.0f, 0.02f);
    // A narrow phone sees the designed width, taller.
    EXPECT_NEAR(seen(9 / 19.5f).half_width, 3.0f, 0.02f);
    EXPECT_EQ(content::fit_field_of_view(0), content::designed_field_of_view);
    EXPECT_EQ(content::fit_field_of_view(std::nanf("")), content::designed_field_of_view);
}

TEST(camera_fit, TheGameCameraFollowsTheWindowWhenItChangesShape) {
    engine::context ctx{engine::preference_store::open_in_memory()};
    ctx.screen.width = 2520;
    ctx.screen.height = 1080;
    content::register_scenes(ctx);
    ASSERT_TRUE(ctx.load_scene("game"));
    ctx.run_frame(1.0 / 60);
    engine::camera* cam = game::G::AME->cam.get();
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->field_of_view, content::designed_field_of_view);
    ctx.screen.width = 1080;
    ctx.screen.height = 2340;
    ctx.run_frame(1.0 / 60);
    EXPECT_NEAR(cam->field_of_view, content::fit_field_of_view(1080.0f / 2340), 1e-4f);
    EXPECT_GT(cam->field_of_view, content::designed_field_of_view * 1.1f); // widened for the narrow screen
}
