/*
 * Exercises how a canvas turns its element tree into painter calls. The tests build a headless
 * scene through the fixture, call draw, and compare the recorded boxes, styles and order with
 * values worked out by hand. Layout is brought up to date by running a frame, which build does
 * once, while changes to colour or text alone show at the next draw. Expected boxes are pixels
 * with y upward from the lower-left corner; element sizes are reference units on a 1080 x 1920
 * layout, so a 540 x 960 screen halves them.
 */
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "ui_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using test::painted;

namespace {

// Checks the axes separately so that a failure names the one that is off. The tolerance is
// absolute, in whatever unit the caller passes.
void expect_near(glm::vec2 got, glm::vec2 want, float tolerance, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what << " x";
    EXPECT_NEAR(got.y, want.y, tolerance) << what << " y";
}

TEST(Canvas, ScalesTheReferenceResolutionToTheScreen) {
    struct row {
        int width, height;
        float match;
        float scale;
    };
    // The expected scales fit (width / 1080) to the power 1 - match, times (height / 1920) to the
    // power match. For 1080 x 2400 the ratios are 1 and 1.25, so match 0.5 gives about 1.118. For
    // 1920 x 1080 they are about 1.778 and 0.5625, whose product is 1, so match 0.5 gives 1.
    const std::vector<row> rows = {
        {1080, 1920, 0.5f, 1.0f},
        {540, 960, 0.5f, 0.5f},
        {1440, 2560, 0.5f, 4.0f / 3.0f},
        // A taller phone: halfway (in octaves) between matching width and height.
        {1080, 2400, 0.5f, std::sqrt(1.25f)},
        {1080, 2400, 0.0f, 1.0f},
        {1080, 2400, 1.0f, 1.25f},
        // Landscape: too wide by the factor the height falls short.
        {1920, 1080, 0.5f, 1.0f},
        {1920, 1080, 1.0f, 0.5625f},
    };
    for (const row& r : rows) {
        test::ui_scene u;
        // The match value is set inside the builder, ahead of the frame that build runs, so the
        // scale read afterwards already reflects it.
        u.build(r.width, r.height, [&](test::ui_scene& self, engine::scene&) {
            self.cv->match_width_or_height = r.match;
            self.element("full", {0, 0}, {1, 1}, {0, 0}, {0, 0}).object().add_component<engine::ui_image>();
        });
        std::string what =
            std::to_string(r.width) + "x" + std::to_string(r.height) + " match " + std::to_string(r.match);
        EXPECT_NEAR(u.cv->scale_factor(), r.scale, 1e-4f) << what;
        // Whatever the scale, the canvas is the screen: a stretched image covers it exactly.
        glm::vec2 screen{static_cast<float>(r.width), static_cast<float>(r.height)};
        // The root's size is in reference units: on a 540 x 960 screen it is 1080 x 1920, and
        // times 0.5 that is the screen again.
        expect_near(u.root->size() * r.scale, screen, 0.05f, what);
        std::vector<painted> calls = u.draw();
        ASSERT_EQ(calls.size(), 1u) << what;
        expect_near(calls[0].lo, {0, 0}, 0.05f, what);
        expect_near(calls[0].hi, screen, 0.05f, what);
    }
}

TEST(Canvas, FollowsAScreenThatChangesSize) {
    test::ui_scene u;
    u.build(1080, 1920, [](test::ui_scene& self, engine::scene&) {
        self.element("corner", {1, 1}, {1, 1}, {-50, -50}, {100, 100})
            .object()
            .add_component<engine::ui_image>();
    });
    u.f.ctx.screen.width = 540;
    u.f.ctx.screen.height = 960;
    // This frame lets the canvas take up the new screen size before anything is drawn.
    u.frame();
    std::vector<painted> calls = u.draw();
    ASSERT_EQ(calls.size(), 1u);
    // In reference units the box spans 980 to 1080 across and 1820 to 1920 up; at scale 0.5 that
    // becomes 490 to 540 and 910 to 960.
    expect_near(calls[0].lo, {490, 910}, 0.01f, "corner at half size");
    expect_near(calls[0].hi, {540, 960}, 0.01f, "corner at half size");
}

TEST(Canvas, DrawsItsTreeInHierarchyOrderSkippingWhatIsOff) {
    test::ui_scene u;
    engine::ui_text* hidden_text = nullptr;
    u.build(1080, 1920, [&](test::ui_scene& self, engine::scene& s) {
        auto& back = self.element("back", {0, 0}, {1, 1}, {0, 0}, {0, 0});
        back.object().add_component<engine::ui_image>().color = {0.1f, 0.1f, 0.1f, 1};
        auto& panel = self.element("panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 300});
        panel.object().add_component<engine::ui_image>().color = {0.2f, 0.2f, 0.2f, 1};
        auto& title = self.element("title", {0, 1}, {1, 1}, {0, -40}, {0, 80}, &panel.transform());
        title.object().add_component<engine::ui_text>().text = "title";
        auto& off = self.element("off", {0, 0}, {1, 1}, {0, 0}, {0, 0}, &panel.transform());
        off.object().add_component<engine::ui_image>();
        self.element("inside off", {0, 0}, {1, 1}, {0, 0}, {0, 0}, &off.transform())
            .object()
            .add_component<engine::ui_text>()
            .text = "never";
        // Only the parent is switched off, yet its child must fall silent too, or "never" would
        // turn up in the order below.
        off.object().set_active(false);
        auto& hint = self.element("hint", {0.5f, 0}, {0.5f, 0}, {0, 100}, {300, 60});
        // Kept so that this one component can be disabled later while its object, and the second
        // text on it, stay active.
        hidden_text = &hint.object().add_component<engine::ui_text>();
        hidden_text->text = "hint";
        hint.object().add_component<engine::ui_text>().text = "second text";
        // An object without a rectangle draws nothing, but its children do.
        engine::scene_object& group = s.create("group", &self.root->transform());
        self.element("in group", {0, 0}, {0, 0}, {50, 50}, {10, 10}, &group.transform())
            .object()
            .add_component<engine::ui_image>()
            .color = {0.3f, 0.3f, 0.3f, 1};
    });
    hidden_text->set_enabled(false);
    std::vector<painted> calls = u.draw();
    std::vector<std::string> order;
    // Images carry no characters, so each is identified by its red channel cut to three
    // characters: 0.2f prints as 0.200000 and becomes "0.2".
    for (const painted& p : calls)
        order.push_back(p.what == painted::kind::text ? p.chars : std::to_string(p.rect.fill.x).substr(0, 3));
    // Parents come before their children, and a whole subtree before the next sibling, so "title"
    // inside the panel precedes the hint created after it.
    EXPECT_EQ(order, (std::vector<std::string>{"0.1", "0.2", "title", "second text", "0.3"}));
}

TEST(Canvas, AnImageDrawsItsColourTextureMaterialCornersAndShadow) {
    engine::texture tex("sprite", 4, 4);
    engine::material mat("look", engine::shader_kind::unlit);
    engine::material dressed("dressed", engine::shader_kind::unlit);
    // Tint and fade multiply the image's own colour: red 0.8 times 0.5 gives 0.4, and alpha 1
    // times 0.25 gives 0.25.
    dressed.set_color("_TintColor", {0.5f, 1, 1, 1});
    dressed.set_float("_Fade", 0.25f);
    dressed.main_texture = &tex;
    engine::material glow =
        engine::material::transparent("glow", engine::shader_kind::unlit, engine::blend_mode::additive);

    struct row {
        const char* what;
        engine::color color;
        const engine::texture* sprite;
        const engine::material* material;
        engine::color fill;
        const engine::texture* image;
        engine::blend_mode blend = engine::blend_mode::alpha;
    };
    // In the tint row the sprite is null and the material's main texture is expected in its place.
    // The default material must leave both colour and image as they were.
    const std::vector<row> rows = {
        {"plain", {1, 0.5f, 0.25f, 0.8f}, nullptr, nullptr, {1, 0.5f, 0.25f, 0.8f}, nullptr},
        {"sprite", {1, 1, 1, 1}, &tex, nullptr, {1, 1, 1, 1}, &tex},
        {"default material", {1, 1, 1, 0.5f}, nullptr, &mat, {1, 1, 1, 0.5f}, nullptr},
        {"tint, fade, texture", {0.8f, 0.8f, 0.8f, 1}, nullptr, &dressed, {0.4f, 0.8f, 0.8f, 0.25f}, &tex},
        {"additive material",
         {1, 1, 1, 1},
         nullptr,
         &glow,
         {1, 1, 1, 1},
         nullptr,
         engine::blend_mode::additive},
    };
    // The texture and materials are locals of the test, so the pointers held in the rows outlive
    // the scenes built here.
    for (const row& r : rows) {
        test::ui_scene u;
        u.build(1080, 1920, [&](test::ui_scene& self, engine::scene&) {
            auto& im = self.element("img", {0, 0}, {0, 0}, {100, 100}, {120, 60})
                           .object()
                           .add_component<engine::ui_image>();
            im.color = r.color;
            im.sprite = r.sprite;
            im.material = r.material;
            im.corner_radius = 18;
            im.shadow_color = {0, 0, 0, 0.5f};
            im.shadow_softness = 12;
            im.shadow_offset = {0, -6};
        });
        std::vector<painted> calls = u.draw();
        ASSERT_EQ(calls.size(), 1u) << r.what;
        const engine::rect_style& st = calls[0].rect;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(st.fill[i], r.fill[i], 1e-5f) << r.what << " channel " << i;
        EXPECT_EQ(st.image, r.image) << r.what;
        EXPECT_EQ(st.blend, r.blend) << r.what;
        EXPECT_EQ(st.corner_radius, 18) << r.what;
        EXPECT_EQ(st.shadow_softness, 12) << r.what;
        EXPECT_EQ(st.shadow_offset, glm::vec2(0, -6)) << r.what;
        // The shadow fades with the image.
        EXPECT_NEAR(st.shadow.w, 0.5f * r.fill.w, 1e-5f) << r.what;
        // The bounds are those of the image alone: a centre of 100, 100 less half of 120 x 60
        // gives 40, 70. Shadow softness and offset travel in the style and do not widen the box.
        expect_near(calls[0].lo, {40, 70}, 1e-3f, r.what);
        expect_near(calls[0].hi, {160, 130}, 1e-3f, r.what);
    }
}

TEST(Canvas, AnInvisibleImageIsNotDrawn) {
    test::ui_scene u;
    engine::ui_image* im = nullptr;
    u.build(1080, 1920, [&](test::ui_scene& self, engine::scene&) {
        im = &self.element("img", {0, 0}, {1, 1}, {0, 0}, {0, 0}).object().add_component<engine::ui_image>();
    });
    // Colour is read when drawing, so no frame is run between these changes.
    im->color = {1, 1, 1, 0};
    EXPECT_TRUE(u.draw().empty());
    im->shadow_color = {0, 0, 0, 1}; // a shadow alone still fades with the image
    EXPECT_TRUE(u.draw().empty());
    // Alpha 0.01 is under 3 steps of 255 but still has to reach the painter; skipping is for
    // images that are fully transparent.
    im->color = {1, 1, 1, 0.01f};
    EXPECT_EQ(u.draw().size(), 1u);
}

TEST(Canvas, TextKeepsItsRichRunsSizeAlignmentAndLegibilityEdge) {
    test::ui_scene u;
    engine::ui_text* t = nullptr;
    u.build(540, 960, [&](test::ui_scene& self, engine::scene&) {
        t = &self.element("coins", {1, 1}, {1, 1}, {-150, -50}, {300, 100})
                 .object()
                 .add_component<engine::ui_text>();
        // The tag splits this into two runs: "120 " without a colour of its own, and "X" with one.
        t->text = "120 <color=#FFCF31FF>X</color>";
        t->font_size = 64;
        t->color = {0.95f, 0.97f, 1, 1};
        t->alignment = engine::text_alignment::right;
        t->vertical = engine::text_vertical::top;
    });
    std::vector<painted> calls = u.draw();
    ASSERT_EQ(calls.size(), 1u);
    const painted& p = calls[0];
    ASSERT_EQ(p.what, painted::kind::text);
    EXPECT_EQ(p.chars, "120 X");
    // An assertion that stops the test, because the next check indexes the second run.
    ASSERT_EQ(p.run_has_color, (std::vector<bool>{false, true}));
    // Green is the second pair of hex digits: CF is 207, and 207 / 255 is about 0.812.
    EXPECT_NEAR(p.run_tints[1].y, 0xCF / 255.0f, 1e-5f);
    // Sizes are reference pixels; the painter's transform scales them (half here).
    EXPECT_EQ(p.text.font_size, 64);
    EXPECT_NEAR(p.transform[0][0], 0.5f, 1e-6f);
    EXPECT_EQ(p.text.alignment, engine::text_alignment::right);
    EXPECT_EQ(p.text.vertical, engine::text_vertical::top);
    EXPECT_EQ(p.text.tint, t->color);
    // The test asks for no outline, so a visible edge has to be there by default.
    EXPECT_GT(p.text.outline, 0);
    EXPECT_GT(p.text.outline_color.w, 0);
    // In reference units the box runs from 780, 1820 to 1080, 1920; halved, it ends at the top
    // right corner of the screen.
    expect_near(p.lo, {390, 910}, 1e-3f, "box");
    expect_near(p.hi, {540, 960}, 1e-3f, "box");

    // Plain text shows its tags as written; a shadow is drawn first, under it,
    // in one colour but with the same runs.
    t->rich_text = false;
    t->shadow_color = {0, 0, 0, 0.5f};
    t->shadow_offset = {2, -3};
    // This replaces the contents that p refers into, so p must not be read from here on.
    calls = u.draw();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].chars, t->text);
    EXPECT_EQ(calls[0].text.tint, engine::color(0, 0, 0, 0.5f));
    EXPECT_EQ(calls[0].text.outline, 0);
    // The recorded box is taken before the transform, so the offset reads 2 and -3 in reference
    // units; on this half-scale screen it moves the shadow by 1 and -1.5 pixels.
    EXPECT_EQ(calls[0].box.x - calls[1].box.x, 2);
    EXPECT_EQ(calls[0].box.y - calls[1].box.y, -3);
    EXPECT_EQ(calls[1].chars, t->text);

    t->rich_text = true;
    calls = u.draw();
    ASSERT_EQ(calls.size(), 2u);
    // The shadow keeps both runs but drops their colours, otherwise the X would cast a yellow
    // shadow.
    EXPECT_EQ(calls[0].run_has_color, (std::vector<bool>{false, false}));
    EXPECT_EQ(calls[1].run_has_color, (std::vector<bool>{false, true}));

    // With no characters left, the shadow pass has to disappear as well as the text itself.
    t->text.clear();
    EXPECT_TRUE(u.draw().empty());
}

TEST(Canvas, RotatedAndScaledParentsCarryTheirChildrenOnScreen) {
    test::ui_scene u;
    u.build(1080, 1920, [](test::ui_scene& self, engine::scene&) {
        auto& spin = self.element("spin", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
        spin.transform().set_local_euler_angles({0, 0, 90});
        spin.transform().set_local_scale({2, 2, 1});
        // The position is in the parent's frame: the centre at 50, 0 turns to 0, 50 and doubles to
        // 0, 100, which puts it at 540, 1060 on screen. The parent has no image, so the bar is the
        // only call.
        self.element("bar", {0.5f, 0.5f}, {0.5f, 0.5f}, {50, 0}, {100, 20}, &spin.transform())
            .object()
            .add_component<engine::ui_image>();
    });
    std::vector<painted> calls = u.draw();
    ASSERT_EQ(calls.size(), 1u);
    // 100 x 20 to the right of the centre, turned a quarter and doubled:
    // 40 wide and 200 tall above it.
    expect_near(calls[0].lo, {520, 960}, 1e-2f, "bar");
    expect_near(calls[0].hi, {560, 1160}, 1e-2f, "bar");
}

// A camera canvas fills the camera's view: it draws and hits where an
// overlay canvas would, whatever the camera's pose.
TEST(Canvas, CameraModeLinesUpWithTheOverlay) {
    // The same pixels are expected at both distances, so the canvas has to grow in the world as
    // its plane moves away from the camera.
    for (float distance : {5.0f, 100.0f}) {
        test::ui_scene u;
        engine::camera* cam = nullptr;
        u.build(540, 960, [&](test::ui_scene& self, engine::scene& s) {
            engine::scene_object& c = s.create("camera");
            // An off-origin, tilted pose exposes mistakes in position or rotation that would
            // cancel out for a camera at the origin.
            c.transform().set_position({3, 1, -9});
            c.transform().set_euler_angles({10, 20, 0});
            cam = &c.add_component<engine::camera>();
            self.cv->render_mode = engine::canvas::mode::screen_camera;
            self.cv->world_camera = cam;
            self.cv->plane_distance = distance;
            self.element("corner", {1, 0}, {1, 0}, {-60, 60}, {120, 120})
                .object()
                .add_component<engine::ui_image>();
        });
        const engine::transform& eye = cam->transform();
        glm::vec3 plane = u.cv->transform().position();
        // The dot product with forward measures depth along the view axis, which is what
        // plane_distance sets; a sideways shift would not show here.
        EXPECT_NEAR(glm::dot(plane - eye.position(), eye.forward()), distance, 1e-3f);

        std::vector<painted> calls = u.draw();
        ASSERT_EQ(calls.size(), 1u);
        expect_near(calls[0].lo, {480, 0}, 0.05f, "corner");
        expect_near(calls[0].hi, {540, 60}, 0.05f, "corner");

        glm::vec2 local{0.0f};
        // The canvas is 1080 x 1920 units at scale 0.5, so its corner lies 540, 960 from the
        // centre. The result equals the pixel input only because of that half scale.
        ASSERT_TRUE(u.cv->screen_to_canvas({540, 960}, local));
        expect_near(local, {540, 960}, 0.05f, "top right corner in canvas units from the centre");
    }
}

} // namespace
