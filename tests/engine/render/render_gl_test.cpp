// Renders small scenes through the real window and renderer, offscreen when
// no video driver is chosen (SDL's offscreen driver gives Mesa's software GL
// through EGL with no display). Skips when no GL context can be had.
#include "../core_fixture.h"
#include "engine/app/sdl_window.h"
#include "engine/render/camera.h"
#include "engine/render/font.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/overlay.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/primitives.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "engine/render/text_label.h"
#include "support/leak_check_pause.h"

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <epoxy/gl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

using test::leak_check_pause;

// Tests pass literal pixel positions such as (95, 30) that assume this size, so changing either
// number means checking those positions again.
constexpr int width = 180;
constexpr int height = 320;

// One frame read back from the renderer, four bytes per pixel. The rows are stored from the top,
// while callers of at() count y from the bottom.
struct image {
    std::vector<std::uint8_t> rgba; // top row first
    int w = 0, h = 0;
    // Flips y to find the stored row, so a point from world_to_screen_point can be used as it is.
    // With w = 180 and h = 320, at(8, 4) reads row 315, and the byte index is (315 * 180 + 8) * 4
    // = 226832. x must lie in 0..w-1 and y in 0..h-1.
    glm::ivec3 at(int x, int y_from_bottom) const {
        std::size_t i = (static_cast<std::size_t>(h - 1 - y_from_bottom) * static_cast<std::size_t>(w) +
                         static_cast<std::size_t>(x)) *
                        4;
        // Alpha is dropped. The bytes widen to signed ints here, so later subtractions can go
        // below zero without wrapping.
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

// Sums the absolute channel differences, giving 0 for equal colours and at most 765. For example
// (10, 20, 30) against (15, 18, 30) gives 5 + 2 + 0 = 7.
int difference(glm::ivec3 a, glm::ivec3 b) {
    glm::ivec3 d = glm::abs(a - b);
    return d.x + d.y + d.z;
}

// Opens a real window and renderer for each test. A test calls build_scene() for the shared scene,
// changes one thing, and compares the images that frame() returns before and after.
class RenderGL : public testing::Test {
protected:
    // Declared first so that it is constructed before the other members and destroyed after them,
    // which spans the whole life of the window and its context.
    [[maybe_unused]] leak_check_pause pause;
    test::core_fixture fx;
    std::unique_ptr<engine::sdl_window> window;
    // Borrowed: fx.ctx owns the renderer as a service. It stays null when SetUp skips.
    engine::renderer* gfx = nullptr;

    // ABrokenShaderIsReportedAndDrawsFlatWithoutStopping expects this red and green on screen, so
    // a change of colour here has to be made there too.
    engine::mesh box = engine::make_box(glm::vec3(1.2f), {0.75f, 0.72f, 0.68f, 1});
    engine::mesh ball = engine::make_sphere(0.7f, 24, 12);
    engine::material rock{"rock"};
    engine::material dome =
        engine::material::transparent("dome", engine::shader_kind::glass, engine::blend_mode::alpha);
    // These three pointers are borrowed from the scene's objects and stay null until build_scene()
    // has run.
    engine::camera* cam = nullptr;
    engine::text_label* label = nullptr;
    engine::mesh_renderer* rock_renderer = nullptr;

    // The order matters: the driver hint comes before the window, and the window before the
    // renderer, which needs a GL context to work. A skip or a failed assertion here keeps the test
    // body from running.
    void SetUp() override {
        // A driver named in the environment wins, so the tests can also be run on a visible
        // display. The hint must be set before SDL starts its video subsystem.
        if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        window = std::make_unique<engine::sdl_window>(fx.ctx);
        std::string error;
        if (!window->open("render test", width, height, false, error))
            GTEST_SKIP() << "no OpenGL 3.3 context could be made here (" << error << ")";
        // The context is told the same size as the window, so screen coordinates and read-back
        // pixels agree one to one.
        fx.ctx.screen.width = width;
        fx.ctx.screen.height = height;
        fx.ctx.headless = false;
        // Ownership moves to the context, and the returned reference stays valid only as long as
        // the service does.
        gfx = &fx.ctx.set_service(std::make_unique<engine::renderer>(fx.ctx));
        ASSERT_TRUE(gfx->ok()) << gfx->error();
        window->set_renderer(gfx);
    }

    // Places the rock at upper left, the dome at upper right and the label below them, apart from
    // each other so a test can look at one alone. The camera sits at z = -10 and sees the objects
    // at z = 0. The label gets no text here, so each test sets what it needs.
    void build_scene() {
        fx.load([&](engine::scene& s) {
            auto& c = s.create("Main Camera");
            cam = &c.add_component<engine::camera>();
            c.transform().set_position({0, 0, -10});

            auto& r = s.create("rock");
            r.transform().set_position({-1.2f, 1.5f, 0});
            r.transform().set_euler_angles({20, 30, 0});
            rock_renderer = &r.add_component<engine::mesh_renderer>();
            // The component points at the fixture's own mesh, which is why a test can edit box in
            // place and see the result in the next frame.
            rock_renderer->mesh = &box;
            rock_renderer->material = &rock;

            auto& d = s.create("dome");
            d.transform().set_position({1.2f, 1.5f, 0});
            auto& dr = d.add_component<engine::mesh_renderer>();
            dr.mesh = &ball;
            dr.material = &dome;

            auto& l = s.create("label");
            l.transform().set_position({0, -1.8f, 0});
            label = &l.add_component<engine::text_label>();
            label->font_size = 150;
            label->color = {1, 1, 1, 1};
        });
    }

    // Advances the game by one frame, draws the current scene and reads the pixels back. Since
    // time moves on with each call, the water can differ slightly between two images, and
    // comparisons over it need a tolerance.
    image frame() {
        fx.frames(1);
        gfx->render(fx.ctx.current_scene());
        image img;
        EXPECT_TRUE(gfx->read_pixels(img.rgba, img.w, img.h));
        return img;
    }
};

TEST_F(RenderGL, DrawsAFrameThatIsNeitherBlankNorOneColour) {
    build_scene();
    label->text = "WD";
    image img = frame();
    ASSERT_EQ(img.w, width);
    ASSERT_EQ(img.h, height);
    std::set<int> colours;
    // The lowest starts at the largest possible sum, 765, and the highest at 0, so the first
    // sample replaces both.
    int lowest = 255 * 3, highest = 0;
    for (int y = 0; y < height; y += 2)
        for (int x = 0; x < width; x += 2) {
            glm::ivec3 c = img.at(x, y);
            // Packs the channels into one int so that equal colours collapse to one set entry: (1,
            // 2, 3) becomes 65536 + 512 + 3 = 66051.
            colours.insert(c.x << 16 | c.y << 8 | c.z);
            lowest = std::min(lowest, c.x + c.y + c.z);
            highest = std::max(highest, c.x + c.y + c.z);
        }
    // Taking every second pixel both ways gives 90 * 160 = 14400 samples. A flat clear or a few
    // solid shapes would stay well under 200 colours.
    EXPECT_GT(colours.size(), 200u);
    EXPECT_GT(highest - lowest, 150);
    // Water, not black: the background's blue and green outweigh its red.
    glm::ivec3 water = img.at(8, height / 2);
    EXPECT_GT(water.z, water.x);
    EXPECT_GT(water.y, water.x);
    // The water is brighter at the top than at the bottom.
    glm::ivec3 top = img.at(8, height - 4), bottom = img.at(8, 4);
    // The margin of 60 is on the summed scale, about 20 per channel, so slight noise cannot
    // satisfy it.
    EXPECT_GT(top.x + top.y + top.z, bottom.x + bottom.y + bottom.z + 60);
}

TEST_F(RenderGL, AMeshShowsWhereTheCameraProjectsIt) {
    build_scene();
    image with = frame();
    // Only the rock's visibility changes between the two frames, so a large difference at its
    // projected centre must come from the rock.
    rock_renderer->set_enabled(false);
    image without = frame();
    // This is the rock's position from build_scene() and must follow it if the rock moves.
    glm::vec3 p = cam->world_to_screen_point({-1.2f, 1.5f, 0});
    int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
    EXPECT_GT(difference(with.at(x, y), without.at(x, y)), 30);
    // Far from it nothing changed.
    EXPECT_EQ(difference(with.at(width - 5, 5), without.at(width - 5, 5)), 0);
}

TEST_F(RenderGL, LabelTextLandsWhereTheLabelStands) {
    build_scene();
    // The frame with no text serves as the background that the lettered frame is compared with.
    label->text = "";
    image empty = frame();
    label->text = "WD";
    image text = frame();

    // Where the glyphs should be: their quads around the label, projected.
    engine::font* f = fx.ctx.service<engine::text_system>().default_font();
    ASSERT_NE(f, nullptr);
    // The bounds start inside out, so the first glyph quad sets both corners and later quads only
    // widen them.
    glm::vec2 lo{1e9f}, hi{-1e9f};
    for (const auto& q : label->glyphs(*f)) {
        lo = glm::min(lo, q.min);
        hi = glm::max(hi, q.max);
    }
    glm::vec3 origin = label->transform().position();
    // Glyph quads are in the label's own units. Multiplying by character_size gives world units,
    // and since the label is not rotated, two opposite corners are enough to project: a is the
    // lower left and b the upper right.
    glm::vec3 a = cam->world_to_screen_point(origin + glm::vec3(lo * label->character_size, 0));
    glm::vec3 b = cam->world_to_screen_point(origin + glm::vec3(hi * label->character_size, 0));
    int changed = 0, changed_inside = 0, bright_inside = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int d = difference(text.at(x, y), empty.at(x, y));
            // Smaller differences are put down to the moving water. The limit of 24 is a sum over
            // three channels, about 8 in each.
            if (d < 24) continue;
            ++changed;
            // Two pixels of slack on each side allow for rounding and softened glyph edges.
            bool inside = x >= a.x - 2 && x <= b.x + 2 && y >= a.y - 2 && y <= b.y + 2;
            changed_inside += inside;
            glm::ivec3 c = text.at(x, y);
            bright_inside += inside && c.x > 200 && c.y > 200 && c.z > 200;
        }
    EXPECT_GT(changed, 300);
    EXPECT_EQ(changed_inside, changed); // nothing outside the label moved
    EXPECT_GT(bright_inside, 150);      // near-white glyph pixels
    // The middle of the label's box, between the letters' outlines, is where
    // the dark outline keeps the white text apart from the water: some
    // changed pixels are darker than the water behind them.
    int darker = 0;
    for (int y = static_cast<int>(a.y); y <= static_cast<int>(b.y); ++y)
        for (int x = static_cast<int>(a.x); x <= static_cast<int>(b.x); ++x) {
            glm::ivec3 t = text.at(x, y), e = empty.at(x, y);
            // Counts a pixel only when it is clearly darker: over a background summing to 300, the
            // text frame must sum to less than 280.
            darker += t.x + t.y + t.z + 20 < e.x + e.y + e.z;
        }
    EXPECT_GT(darker, 20);
}

// Labels fade by their colour's alpha (the gate's level label does): a label
// faded out must leave nothing, its dark outline included.
TEST_F(RenderGL, ALabelFadedOutLeavesNoOutlineBehind) {
    build_scene();
    label->text = "";
    image empty = frame();
    label->text = "WD";
    // The text is still set and only the alpha is zero, so the test exercises fading rather than
    // an empty label.
    label->color = engine::color{1, 1, 1, 0};
    image faded = frame();
    int changed = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            changed += difference(faded.at(x, y), empty.at(x, y)) >= 24; // as above: the water moves a little
    EXPECT_EQ(changed, 0);
}

// The emitter stands above the rock and dome, with open water behind it. The first image is taken
// after it exists but before it emits, so the particles are the only intended change.
TEST_F(RenderGL, ParticlesDrawAsSpritesAroundTheirEmitter) {
    engine::particle_emitter* emitter = nullptr;
    build_scene();
    auto& o = fx.ctx.current_scene()->create("bubbles");
    o.transform().set_position({0, 3.2f, 0});
    emitter = &o.add_component<engine::particle_emitter>();
    // With no speed the particles stay where they appear, and a lifetime of 10 outlasts the single
    // frame drawn after emit().
    emitter->start_speed = {0, 0};
    emitter->start_size = {0.6f, 0.6f};
    emitter->start_lifetime = {10, 10};
    // No particles come from the passage of time, so the count of exactly 5 below comes from
    // emit(5) alone.
    emitter->emission_rate = 0;
    emitter->material_name = "particles/additive";
    image before = frame();
    emitter->emit(5);
    image after = frame();
    glm::vec3 p = cam->world_to_screen_point({0, 3.2f, 0});
    glm::ivec3 c0 = before.at(static_cast<int>(p.x), static_cast<int>(p.y));
    glm::ivec3 c1 = after.at(static_cast<int>(p.x), static_cast<int>(p.y));
    // Added light only brightens.
    EXPECT_GT(c1.x + c1.y + c1.z, c0.x + c0.y + c0.z + 60);
    EXPECT_EQ(gfx->stats().particles, 5);
}

TEST_F(RenderGL, ScreenshotsArePngFilesOfTheFrame) {
    build_scene();
    label->text = "WD";
    // Only the game is stepped here, with no call to render(), because present() is the path under
    // test.
    fx.frames(1);
    std::filesystem::path file = std::filesystem::path(testing::TempDir()) / "render_gl_test_frame.png";
    // A file left by an earlier run would otherwise let the checks below pass without anything
    // being written.
    std::filesystem::remove(file);
    ASSERT_TRUE(window->present(file));
    std::ifstream in(file, std::ios::binary);
    // A PNG file starts with an eight-byte signature whose second to fourth bytes spell PNG. The
    // zeroed buffer makes a short or failed read compare unequal.
    char signature[8] = {};
    in.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    EXPECT_GT(std::filesystem::file_size(file), 2000u);
    EXPECT_FALSE(window->present(std::filesystem::path("/proc/no/such/dir/frame.png")));
}

TEST_F(RenderGL, ABrokenShaderIsReportedAndDrawsFlatWithoutStopping) {
    build_scene();
    std::string log;
    // The vertex source is valid and the fragment source is not, so the log has to name the
    // fragment stage.
    EXPECT_FALSE(gfx->rebuild_shader(engine::shader_kind::lit, "void main() { gl_Position = vec4(0.0); }",
                                     "this is not GLSL;", log));
    EXPECT_FALSE(log.empty());
    EXPECT_NE(log.find("fragment"), std::string::npos);
    image img = frame();
    glm::vec3 p = cam->world_to_screen_point({-1.2f, 1.5f, 0});
    // The rock is still drawn, in its flat vertex colour.
    glm::ivec3 c = img.at(static_cast<int>(p.x), static_cast<int>(p.y));
    // Flat drawing applies no lighting, so the box's own colour should arrive unchanged: 0.75 *
    // 255 = 191.25 for red and 0.72 * 255 = 183.6 for green, within 3 for rounding.
    EXPECT_NEAR(c.x, 0.75 * 255, 3);
    EXPECT_NEAR(c.y, 0.72 * 255, 3);
}

TEST_F(RenderGL, MeshEditsAreUploadedAgainWhenMarked) {
    build_scene();
    image first = frame();
    image again = frame();
    // The first frame had to send the meshes, yet the count is 0 after the second, so the
    // statistic covers the latest frame and not a running total.
    EXPECT_EQ(gfx->stats().uploads, 0); // nothing changed, nothing re-sent
    for (glm::vec4& c : box.colors)
        c = {0.9f, 0.1f, 0.1f, 1};
    // Writing to the colours does not by itself announce an edit; this call marks the mesh so that
    // the next frame sends it again.
    box.mark_changed();
    image red = frame();
    EXPECT_GE(gfx->stats().uploads, 1);
    glm::vec3 p = cam->world_to_screen_point({-1.2f, 1.5f, 0});
    glm::ivec3 c = red.at(static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_GT(c.x, c.y + 40);
    // Confirms that the rock's pixel is steady between two unedited frames, so the red seen above
    // comes from the edit.
    EXPECT_EQ(difference(first.at(static_cast<int>(p.x), static_cast<int>(p.y)),
                         again.at(static_cast<int>(p.x), static_cast<int>(p.y))),
              0);
}

// Paints a red button spanning x 10 to 90 and y 10 to 50, and a white digit in a separate box. It
// also keeps the painter's screen size for the test to check after the frame.
struct button_overlay : engine::overlay_layer {
    void draw_overlay(engine::overlay_painter& p) override {
        engine::rect_style style;
        style.fill = {0.9f, 0.1f, 0.1f, 1};
        // The corner's circle is centred at (25, 25). Pixel (11, 11) is about 19 away from it,
        // beyond the radius of 15, so the test expects background there.
        style.corner_radius = 15;
        p.draw_rect({10, 10, 80, 40}, style);
        engine::text_style text;
        text.font_size = 40;
        p.draw_text("<color=#FFFFFFFF>8</color>", {100, 200, 60, 60}, text);
        size = p.screen_size();
    }
    glm::vec2 size{0.0f};
};

TEST_F(RenderGL, OverlaysPaintOverTheSceneInDrawablePixels) {
    build_scene();
    image plain = frame();
    button_overlay ui;
    // The layer is registered by reference and lives on the stack, so it has to be removed again
    // before the test returns.
    fx.ctx.current_scene()->system<engine::render_world>().add(ui);
    image painted = frame();
    EXPECT_EQ(ui.size, glm::vec2(width, height));
    glm::ivec3 inside = painted.at(50, 30);
    EXPECT_GT(inside.x, 200);
    EXPECT_LT(inside.y, 60);
    // The rounded corner leaves the water showing.
    EXPECT_LT(difference(painted.at(11, 11), plain.at(11, 11)), 10);
    // x = 95 is five pixels past the button's right edge, so the overlay must leave it exactly as
    // it was.
    EXPECT_EQ(difference(painted.at(95, 30), plain.at(95, 30)), 0);
    // The digit sits in the middle of its box, white.
    int white = 0;
    // The loops cover just the digit's 60 by 60 box, so white pixels elsewhere cannot help the
    // count.
    for (int y = 200; y < 260; ++y)
        for (int x = 100; x < 160; ++x) {
            glm::ivec3 c = painted.at(x, y);
            white += c.x > 220 && c.y > 220 && c.z > 220;
        }
    EXPECT_GT(white, 60);
    fx.ctx.current_scene()->system<engine::render_world>().remove(ui);
}

// No frame is drawn first, so the count covers the shaders built while SetUp created the renderer.
TEST_F(RenderGL, EveryShaderOfTheGameBuilds) {
    EXPECT_EQ(gfx->shader_failures(), 0);
}

// The shaders are written in the subset GLSL ES 3.00 shares with desktop GLSL
// 3.30; a GL ES 3.0 context proves it, as phones will run them.
TEST(RenderGLES, EveryShaderAlsoBuildsAsGlslEs300) {
    // This test makes its own window and context instead of using the fixture, which asks for
    // desktop OpenGL.
    [[maybe_unused]] leak_check_pause pause;
    if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video: " << SDL_GetError();
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* w = SDL_CreateWindow("es", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext gl = w ? SDL_GL_CreateContext(w) : nullptr;
    if (!gl) {
        // The message is copied before the cleanup calls, which could replace SDL's current error.
        std::string why = SDL_GetError();
        if (w) SDL_DestroyWindow(w);
        SDL_Quit();
        GTEST_SKIP() << "no GL ES 3.0 context could be made here (" << why << ")";
    }
    {
        // The inner scope destroys the renderer while the context is still current, since its GL
        // objects can only be released then.
        test::core_fixture fx;
        ASSERT_FALSE(epoxy_is_desktop_gl()) << "SDL gave a desktop context";
        engine::renderer gfx(fx.ctx);
        EXPECT_TRUE(gfx.ok()) << gfx.error();
        EXPECT_EQ(gfx.shader_failures(), 0);
        fx.ctx.screen.width = fx.ctx.screen.height = 64;
        // A null scene is accepted and leaves just the background to draw.
        gfx.render(nullptr);
        // The byte checked below is the blue of pixel (32, 32): (32 * 64 + 32) * 4 + 2 = 8322.
        std::vector<std::uint8_t> rgba;
        int iw = 0, ih = 0;
        EXPECT_TRUE(gfx.read_pixels(rgba, iw, ih));
        // The water alone: blue-green, not the clear colour's black.
        EXPECT_GT(rgba[static_cast<std::size_t>(32 * 64 + 32) * 4 + 2], 40);
    }
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(w);
    SDL_Quit();
}

// No window is opened here, so the renderer is constructed without a context. Each later call must
// fail quietly or report false, and the reason must be readable from error().
TEST(RenderNoContext, TheRendererStaysInertAndSaysWhy) {
    test::core_fixture fx;
    engine::renderer gfx(fx.ctx);
    EXPECT_FALSE(gfx.ok());
    EXPECT_NE(gfx.error().find("no OpenGL context"), std::string::npos);
    gfx.render(nullptr); // does nothing, and does not crash
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_FALSE(gfx.read_pixels(rgba, w, h));
    std::string error;
    EXPECT_FALSE(gfx.save_screenshot(std::filesystem::path(testing::TempDir()) / "none.png", error));
    EXPECT_FALSE(error.empty());
}

} // namespace
