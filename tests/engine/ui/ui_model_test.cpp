// A small 3D view inside a UI element: what it gathers, how it projects, and
// (with a GL context) what lands on the screen.
#include "engine/app/sdl_window.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_model.h"
#include "support/leak_check_pause.h"
#include "ui_fixture.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Keeps what the last draw_meshes call passed in and counts the calls. The span doesn't own its
// elements, so they are copied out for the test to read after the draw.
struct mesh_painter : test::recording_painter {
    std::vector<engine::overlay_mesh> meshes;
    engine::overlay_view view;
    int views = 0;
    void draw_meshes(std::span<const engine::overlay_mesh> m, const engine::overlay_view& v) override {
        meshes.assign(m.begin(), m.end());
        view = v;
        ++views;
    }
};

// Applies the view's projection with the perspective divide. The results are in the element's
// units measured from its centre, not in the usual -1 to 1 range.
glm::vec2 project(const engine::overlay_view& v, glm::vec3 p) {
    glm::vec4 q = v.projection * glm::vec4(p, 1);
    return glm::vec2(q) / q.w;
}

// A model view in a 150 x 150 slot inside a viewport strip, with three boxes under a scaled root.
// Only one of them is drawn at first; the others are held back in two different ways, by an
// inactive object and by a disabled renderer.
struct UiModel : ::testing::Test {
    test::ui_scene ui;
    engine::mesh box = engine::make_box(glm::vec3(0.5f));
    engine::ui_model* model = nullptr;
    engine::scene_object* shown = nullptr;
    engine::scene_object* hidden = nullptr;
    engine::mesh_renderer* off = nullptr;
    engine::rect_transform* viewport = nullptr;

    void SetUp() override {
        ui.build(1080, 1920, [&](test::ui_scene& u, engine::scene& s) {
            viewport = &u.element("viewport", {0, 0}, {1, 0}, {0, 200}, {0, 300});
            engine::rect_transform& slot =
                u.element("slot", {0, 0}, {0, 0}, {0, 0}, {150, 150}, &viewport->transform());
            model = &slot.object().add_component<engine::ui_model>();
            // 1.5 model units over the slot's 150 units of height make 100 units for each model
            // unit, the factor behind the projected numbers below.
            model->view_height = 1.5f;
            model->field_of_view = 30;
            model->clip_to = viewport;
            engine::scene_object& root = s.create("root", &slot.transform());
            // Scale and offset combine: the child's 0.25 becomes 0.5 in the model view's space.
            root.transform().set_local_scale(glm::vec3{2.0f});
            shown = &s.create("shown", &root.transform());
            shown->transform().set_local_position({0.25f, 0, 0});
            shown->add_component<engine::mesh_renderer>().mesh = &box;
            hidden = &s.create("hidden", &root.transform());
            hidden->add_component<engine::mesh_renderer>().mesh = &box;
            hidden->set_active(false);
            engine::scene_object& disabled = s.create("disabled", &root.transform());
            off = &disabled.add_component<engine::mesh_renderer>();
            off->mesh = &box;
            off->set_enabled(false);
        });
    }
    // Each call draws the canvas into a new painter, so `views` counts this one draw only.
    mesh_painter paint() {
        mesh_painter p;
        ui.cv->draw_overlay(p);
        return p;
    }
    // Moves the slot along the strip. The frame lets the layout take up the new position before
    // the next paint.
    void place_slot(float x) {
        model->object().get_component<engine::rect_transform>()->anchored_position = {x, 150};
        ui.frame();
    }
};

TEST_F(UiModel, GathersTheDrawnMeshesBeneathItInModelUnits) {
    place_slot(300);
    mesh_painter p = paint();
    ASSERT_EQ(p.views, 1);
    ASSERT_EQ(p.meshes.size(), 1u) << "inactive objects and disabled renderers are left out";
    EXPECT_EQ(p.meshes[0].geometry, &box);
    // Relative to the element: the root's scale and the child's offset, in
    // model units, whatever the canvas's own scale and place.
    glm::vec4 centre = p.meshes[0].model * glm::vec4(0, 0, 0, 1);
    EXPECT_NEAR(centre.x, 0.5f, 1e-4);
    EXPECT_NEAR(centre.y, 0.0f, 1e-4);
    // The length of the matrix's first column is the scale along x, here the root's 2.
    EXPECT_NEAR(glm::length(glm::vec3(p.meshes[0].model[0])), 2.0f, 1e-4);
    // No frame runs between these switches and the paint, so the meshes have to be gathered anew
    // at each draw.
    hidden->set_active(true);
    off->set_enabled(true);
    EXPECT_EQ(paint().meshes.size(), 3u);
}

TEST_F(UiModel, ThePlaneOfItsOriginMatchesTheRectangleAndDepthShrinksTowardTheCentre) {
    place_slot(300);
    const engine::overlay_view v = paint().view;
    // 150 units show 1.5 model units: 100 units a model unit, from the centre.
    EXPECT_NEAR(project(v, {0.5f, 0, 0}).x, 50.0f, 1e-3);
    // 0.75 is half the view height, so this point falls on the slot's lower edge, 75 units below
    // its centre.
    EXPECT_NEAR(project(v, {0, -0.75f, 0}).y, -75.0f, 1e-3);
    // Half as large again as far away from the camera.
    const float d = v.eye.z * -1;
    // The eye sits at negative z. A point as far behind the origin's plane as the eye is in front
    // of it is twice as distant, so 50 units shrink to 25.
    EXPECT_NEAR(project(v, {0.5f, 0, d}).x, 25.0f, 1e-3);
    // Nearer is in front, and the whole box lies inside the depth range.
    const auto depth = [&](float z) {
        glm::vec4 q = v.projection * glm::vec4(0, 0, z, 1);
        return q.z / q.w;
    };
    // The smaller z is nearer the eye and must get the smaller depth. The two limits of -1 and 1
    // are the near and far planes in OpenGL's convention; geometry beyond them would be cut off.
    EXPECT_LT(depth(-0.5f), depth(0.5f));
    EXPECT_GT(depth(-0.5f), -1.0f);
    EXPECT_LT(depth(0.5f), 1.0f);
    EXPECT_NEAR(v.eye.x, 0, 1e-5) << "the camera is in front of the rectangle's centre";
}

TEST_F(UiModel, IsCutToItsViewportAndSkippedOutsideIt) {
    place_slot(300);
    mesh_painter in = paint();
    ASSERT_EQ(in.views, 1);
    // The viewport spans the canvas's width, 300 high, in the slot's units.
    EXPECT_NEAR(in.view.clip.width, 1080.0f, 1e-2);
    EXPECT_NEAR(in.view.clip.height, 300.0f, 1e-2);
    // The slot now spans x -475 to -325, left of the viewport's edge at 0. The painter must not be
    // called at all, rather than be given an empty clip.
    place_slot(-400); // scrolled wholly out of the line's view
    EXPECT_EQ(paint().views, 0);
}

// The same view through the real renderer.
TEST(UiModelGL, DrawsInsideItsRectangleOverWhatCameBeforeAndUnderWhatComesAfter) {
    // Declared first and so destroyed last: it lasts until the window and the renderer are torn
    // down.
    [[maybe_unused]] test::leak_check_pause pause;
    test::core_fixture fx;
    // A driver chosen in the environment wins. The hint has to be set before the window opens, as
    // SDL picks its video driver when video starts.
    if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    engine::sdl_window window(fx.ctx);
    std::string error;
    constexpr int w = 200, h = 200;
    // A machine without OpenGL skips the test. Once the window is open, a renderer that doesn't
    // come up is a real failure.
    if (!window.open("ui model test", w, h, false, error))
        GTEST_SKIP() << "no OpenGL context here (" << error << ")";
    fx.ctx.screen.width = w;
    fx.ctx.screen.height = h;
    fx.ctx.headless = false;
    auto& gfx = fx.ctx.set_service(std::make_unique<engine::renderer>(fx.ctx));
    ASSERT_TRUE(gfx.ok()) << gfx.error();
    window.set_renderer(&gfx);

    engine::mesh box = engine::make_box(glm::vec3(1.6f), {0.95f, 0.1f, 0.1f, 1});
    engine::material flat{"red", engine::shader_kind::flat};
    fx.load([&](engine::scene& s) {
        // The camera leaves out layer 5, the cube's layer. Any red on the screen must therefore
        // come from the model view and not from the scene's own pass.
        s.create("camera").add_component<engine::camera>().culling_mask = ~(1u << 5);
        engine::scene_object& c = s.create("canvas");
        c.add_component<engine::rect_transform>();
        engine::canvas& cv = c.add_component<engine::canvas>();
        // The same size as the window, so canvas units are pixels and the positions below can be
        // read straight from the image.
        cv.reference_resolution = {w, h};
        auto element = [&](const char* name, glm::vec2 pos, glm::vec2 size) -> engine::scene_object& {
            engine::scene_object& o = s.create(name, &c.transform());
            auto& rt = o.add_component<engine::rect_transform>();
            rt.anchor_min = rt.anchor_max = {0, 0};
            rt.anchored_position = pos;
            rt.size_delta = size;
            return o;
        };
        // Blue over the whole window, so wherever neither the box nor the strip is drawn, blue
        // must show.
        element("under", {100, 100}, {200, 200}).add_component<engine::ui_image>().color = {0.1f, 0.1f, 0.9f,
                                                                                            1};
        // Covers 60 to 140 on both axes. The box would spill past that if it were not cut.
        engine::scene_object& slot = element("slot", {100, 100}, {80, 80});
        slot.add_component<engine::ui_model>().view_height = 1.0f; // the box is larger than the view
        engine::scene_object& cube = s.create("cube", &slot.transform());
        cube.set_layer(5);
        auto& r = cube.add_component<engine::mesh_renderer>();
        r.mesh = &box;
        r.material = &flat;
        // A green strip from y 65 to 75 that crosses the slot. It is created after the slot and so
        // is drawn over it.
        element("over", {100, 70}, {200, 10}).add_component<engine::ui_image>().color = {0.1f, 0.9f, 0.1f, 1};
    });
    fx.frames(2);
    gfx.render(fx.ctx.current_scene());
    std::vector<std::uint8_t> rgba;
    int iw = 0, ih = 0;
    ASSERT_TRUE(gfx.read_pixels(rgba, iw, ih));
    auto at = [&](int x, int y_up) {
        // The rows come top first while the test counts y from the bottom, hence the flip. For
        // 100,100 in a 200 x 200 image that is row 99, pixel 19900, byte 79600.
        const std::size_t i = (static_cast<std::size_t>(ih - 1 - y_up) * static_cast<std::size_t>(iw) +
                               static_cast<std::size_t>(x)) *
                              4;
        return glm::ivec3(rgba[i], rgba[i + 1], rgba[i + 2]);
    };
    // One point in the slot, one 10 pixels above its edge, one 10 pixels to its right, and one
    // where the strip crosses it.
    const glm::ivec3 centre = at(100, 100), outside = at(100, 150), beside = at(150, 100), over = at(100, 70);
    // The limits of 150 and 100 only tell a strong channel from a weak one, so small differences
    // in the exact colour don't matter.
    EXPECT_GT(centre.x, 150) << "the box, inside the slot";
    EXPECT_LT(centre.z, 100);
    EXPECT_GT(outside.z, 150) << "cut at the slot's edge: the image below shows";
    EXPECT_LT(outside.x, 100);
    EXPECT_GT(beside.z, 150);
    EXPECT_GT(over.y, 150) << "a later element covers the view";
    EXPECT_LT(over.x, 100);
}

} // namespace
