/*
 * Checks WP2SP from end to end on a 720 by 1560 screen: a world point goes through WP2SP to a
 * marker's anchored position, and the marker's place on the screen is compared with the camera's
 * own projection of the point. Both canvas modes run the same points, each in a fresh fixture.
 */
#include "../game_fixture.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// The game's camera and canvas on a phone-sized screen. A marker placed at
// WP2SP(p) under the canvas (anchored at its centre) must land on the
// screen exactly where the camera shows p, in either canvas mode.
TEST(RegistryWorldToCanvasOnTheRealCanvas, AMarkerAtTheResultCoversTheWorldPoint) {
    for (auto mode : {engine::canvas::mode::screen_overlay, engine::canvas::mode::screen_camera}) {
        engine::camera* cam = nullptr;
        engine::canvas* cv = nullptr;
        engine::rect_transform* marker = nullptr;
        test::game_fixture f(
            engine::preference_store::open_in_memory(), [&](test::game_fixture& gf, engine::scene& s) {
                // Screen size, camera and canvas are set while the scene is built, so they are in
                // place before the first frame runs.
                gf.ctx.screen.width = 720;
                gf.ctx.screen.height = 1560;
                engine::scene_object& c = s.create("Main Camera");
                c.transform().set_position({0.4f, 0.8f, -9.25f});
                c.transform().set_euler_angles({4, -3, 0});
                cam = &c.add_component<engine::camera>();
                engine::scene_object& ui = s.create("Canvas");
                auto& rt = ui.add_component<engine::rect_transform>();
                cv = &ui.add_component<engine::canvas>();
                cv->render_mode = mode;
                cv->world_camera = cam;
                gf.g->cam = cam;
                gf.g->CANVAS = &rt;
                gf.g->CANVASs = cv;
                marker = &s.create("marker", &ui.transform()).add_component<engine::rect_transform>();
            });
        f.frames(1);
        const char* name = mode == engine::canvas::mode::screen_overlay ? "overlay" : "camera";
        for (glm::vec3 p :
             std::vector<glm::vec3>{{0, 0.8f, 0}, {1.8f, 4, 0}, {-1.5f, -2, 0.5f}, {0.3f, 6, -3}}) {
            marker->anchored_position = f.g->WP2SP(p);
            // The frame lets the layout carry the new anchored position into the marker's
            // transform before it is read.
            f.frames(1);
            glm::vec3 want = cam->world_to_screen_point(p);
            glm::vec3 at = marker->transform().position();
            // An overlay canvas lives in screen pixels, so the position is compared as it is; a
            // camera canvas stands in the world, so its marker is projected first.
            glm::vec3 got =
                mode == engine::canvas::mode::screen_overlay ? at : cam->world_to_screen_point(at);
            EXPECT_NEAR(got.x, want.x, 0.05f) << name << " " << p.x << "," << p.y << "," << p.z;
            EXPECT_NEAR(got.y, want.y, 0.05f) << name << " " << p.x << "," << p.y << "," << p.z;
        }
        // Canvas units, not pixels: the screen is 2/3 of the reference.
        marker->anchored_position = {0, 0};
        // This is the right edge at mid-height. With a scale factor of 2/3 the expected x is 720 /
        // (2/3) / 2 = 540 canvas units, where pixels would give 360.
        glm::vec3 right_edge = cam->screen_to_world_point({720, 780, 10});
        EXPECT_NEAR(f.g->WP2SP(right_edge).x, 720 / cv->scale_factor() / 2, 0.05f) << name;
    }
}

} // namespace
