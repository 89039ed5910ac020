// The size the game asks to render at, through the real window: the picture is
// drawn at that size and scaled to the window, pointer positions arrive in
// the drawn picture's pixels, and the window mode stays the player's. The
// offscreen driver stands in for the display when none is chosen.

#include "../core_fixture.h"
#include "engine/app/sdl_window.h"
#include "engine/core/scene_object.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_input.h"
#include "support/gl_child.h"
#include "support/leak_check_pause.h"

#include <SDL.h>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(RenderSize, TheRequestWithinTheWindowsPixelsAndInTheWindowsShape) {
    struct row {
        const char* what;
        int requests, rw, rh; // the request
        int ww, wh;           // the window's drawable size
        int w, h;             // the image
    };
    const std::vector<row> rows = {
        {"no request", 0, 0, 0, 540, 960, 540, 960},
        {"half of the window", 1, 270, 480, 540, 960, 270, 480},
        {"the window itself", 1, 540, 960, 540, 960, 540, 960},
        {"a display larger than the window", 1, 1080, 1920, 540, 960, 540, 960},
        {"a landscape display's half, portrait window", 1, 480, 270, 540, 960, 270, 480},
        {"a landscape display, portrait window", 1, 1920, 1080, 540, 960, 540, 960},
        {"half of a full-screen desktop", 1, 960, 540, 1920, 1080, 960, 540},
        {"a phone's half on a desktop", 1, 540, 1200, 1920, 1080, 1073, 604},
        {"a nonsense request", 1, 0, -5, 540, 960, 540, 960},
        {"a tiny request", 1, 1, 1, 540, 960, 1, 1},
    };
    for (const row& r : rows) {
        engine::screen_state s;
        s.resolution_requests = r.requests;
        s.requested_width = r.rw;
        s.requested_height = r.rh;
        const glm::ivec2 got = engine::render_size(s, r.ww, r.wh);
        EXPECT_EQ(got.x, r.w) << r.what;
        EXPECT_EQ(got.y, r.h) << r.what;
    }
}

constexpr int window_w = 200, window_h = 400;

// A real window with the renderer and a canvas holding one red button a
// quarter across and three quarters up.
class RenderScale : public testing::Test {
protected:
    [[maybe_unused]] test::leak_check_pause pause;
    test::core_fixture fx;
    std::unique_ptr<engine::sdl_window> window;
    engine::renderer* gfx = nullptr;
    engine::ui_button* button = nullptr;
    int clicks = 0;

    // In the child each test runs in (test::in_child): Mesa's threads and
    // the leak check at the process's exit do not mix.
    void open_window() {
        if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        window = std::make_unique<engine::sdl_window>(fx.ctx);
        std::string error;
        if (!window->open("render scale test", window_w, window_h, false, error))
            GTEST_SKIP() << "no OpenGL 3.3 context could be made here (" << error << ")";
        fx.ctx.headless = false;
        gfx = &fx.ctx.set_service(std::make_unique<engine::renderer>(fx.ctx));
        ASSERT_TRUE(gfx->ok()) << gfx->error();
        window->set_renderer(gfx);
        fx.ctx.set_input_source(window.get());
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        fx.load([&](engine::scene& s) {
            engine::scene_object& c = s.create("canvas");
            auto& root = c.add_component<engine::rect_transform>();
            c.add_component<engine::canvas>();
            engine::scene_object& b = s.create("button", &root.transform());
            auto& rt = b.add_component<engine::rect_transform>();
            rt.anchor_min = rt.anchor_max = {0.25f, 0.75f};
            rt.size_delta = {200, 200};
            b.add_component<engine::ui_image>().color = {1, 0, 0, 1};
            button = &b.add_component<engine::ui_button>();
            button->on_click.add([this] { ++clicks; });
        });
    }
    void TearDown() override { window.reset(); }
    // Runs `body` in a child with the window open.
    void with_window(const std::function<void()>& body) {
        test::in_child([&] {
            open_window();
            if (!testing::Test::IsSkipped() && !testing::Test::HasFatalFailure()) body();
            window.reset();
        });
    }

    // Frames run with the window as the input source, so the requested size
    // takes effect at the next poll.
    void frame() { fx.frames(1); }
    std::vector<std::uint8_t> picture(int& w, int& h) {
        gfx->render(fx.ctx.current_scene());
        std::vector<std::uint8_t> rgba;
        EXPECT_TRUE(gfx->read_pixels(rgba, w, h));
        return rgba;
    }
    // Window points, y down, as SDL gives them.
    void click(int x, int y) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x;
            e.button.y = y;
            SDL_PushEvent(&e);
        }
        frame();
    }
};

bool red_at(const std::vector<std::uint8_t>& rgba, int w, int x, int y_from_top) {
    const std::size_t i =
        (static_cast<std::size_t>(y_from_top) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) *
        4;
    return rgba[i] > 200 && rgba[i + 1] < 60 && rgba[i + 2] < 60;
}

TEST_F(RenderScale, HalfTheSizeDrawsAHalfSizeImageScaledToTheWindowAndTheClicksStillLand) {
    with_window([&] {
        struct row {
            const char* what;
            int rw, rh;           // requested
            int image_w, image_h; // what the game then renders
        };
        for (const row& r :
             std::vector<row>{{"half", window_w / 2, window_h / 2, window_w / 2, window_h / 2},
                              {"full", window_w, window_h, window_w, window_h},
                              {"a quarter", window_w / 4, window_h / 4, window_w / 4, window_h / 4}}) {
            fx.ctx.request_resolution(r.rw, r.rh, true);
            frame();
            EXPECT_EQ(fx.ctx.screen.width, r.image_w) << r.what;
            EXPECT_EQ(fx.ctx.screen.height, r.image_h) << r.what;
            EXPECT_EQ(fx.ctx.screen.window_width, window_w) << r.what;
            EXPECT_EQ(fx.ctx.screen.window_height, window_h) << r.what;
            // The request's full-screen flag is not the window mode.
            EXPECT_FALSE(fx.ctx.screen.fullscreen) << r.what;

            // The window's whole picture, with the button where the layout put
            // it on the window (a quarter across, three quarters up).
            int w = 0, h = 0;
            std::vector<std::uint8_t> rgba = picture(w, h);
            ASSERT_EQ(w, window_w) << r.what;
            ASSERT_EQ(h, window_h) << r.what;
            EXPECT_TRUE(red_at(rgba, w, window_w / 4, window_h / 4)) << r.what;
            EXPECT_FALSE(red_at(rgba, w, window_w * 3 / 4, window_h * 3 / 4)) << r.what;
            if (r.image_w * 4 == window_w) {
                // Scaled up smoothly: the button's left edge blends over several
                // window pixels instead of jumping in blocks of four.
                std::set<int> between;
                const int y = window_h / 4;
                for (int x = 0; x < window_w / 2; ++x) {
                    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                           static_cast<std::size_t>(x)) *
                                          4;
                    // Water has more green than red; the button is all red.
                    const int redness = rgba[i] - rgba[i + 1];
                    if (redness > -30 && redness < 220) between.insert(redness);
                }
                EXPECT_GE(between.size(), 3u) << r.what;
            }

            // A click where the button shows lands on it, in image pixels.
            const int before = clicks;
            click(window_w / 4, window_h / 4);
            EXPECT_EQ(clicks, before + 1) << r.what;
            const glm::vec2 at = fx.ctx.input.pointer_position();
            EXPECT_NEAR(at.x, r.image_w * 0.25f, 0.01f) << r.what;
            EXPECT_NEAR(at.y, r.image_h * 0.75f, 0.01f) << r.what;
            click(window_w * 3 / 4, window_h * 3 / 4);
            EXPECT_EQ(clicks, before + 1) << r.what << ": a click beside it";
        }
    });
}

TEST_F(RenderScale, F11AndAltEnterSwitchTheWindowModeAndAResolutionRequestDoesNot) {
    with_window([&] {
        fx.ctx.request_resolution(window_w / 2, window_h / 2, true);
        frame();
        EXPECT_FALSE(fx.ctx.screen.fullscreen);
        auto key = [&](SDL_Keycode k, Uint16 mod) {
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.state = SDL_PRESSED;
            e.key.keysym.sym = k;
            e.key.keysym.mod = mod;
            SDL_PushEvent(&e);
            e.type = SDL_KEYUP;
            e.key.state = SDL_RELEASED;
            SDL_PushEvent(&e);
            frame();
            frame(); // the mode change arrives as window events
        };
        key(SDLK_F11, KMOD_NONE);
        if (!fx.ctx.screen.fullscreen) GTEST_SKIP() << "this video driver has no full screen";
        const int full_w = fx.ctx.screen.window_width, full_h = fx.ctx.screen.window_height;
        EXPECT_FALSE(fx.ctx.input.went_down(engine::key::f11));
        key(SDLK_F11, KMOD_NONE);
        EXPECT_FALSE(fx.ctx.screen.fullscreen);
        key(SDLK_RETURN, KMOD_LALT);
        EXPECT_TRUE(fx.ctx.screen.fullscreen);
        EXPECT_FALSE(fx.ctx.input.held(engine::key::enter)) << "Alt+Enter is not an Enter press";
        EXPECT_EQ(fx.ctx.screen.window_width, full_w);
        EXPECT_EQ(fx.ctx.screen.window_height, full_h);
        key(SDLK_RETURN, KMOD_RALT);
        EXPECT_FALSE(fx.ctx.screen.fullscreen);
        // (The size a window returns to is the window manager's; the offscreen
        // driver keeps the full-screen one.)
        // Whatever the window does, the image keeps the window's shape and the
        // requested number of pixels.
        const engine::screen_state& sc = fx.ctx.screen;
        EXPECT_NEAR(static_cast<double>(sc.width) / sc.height,
                    static_cast<double>(sc.window_width) / sc.window_height, 0.01);
        EXPECT_LE(sc.width * sc.height, (window_w / 2) * (window_h / 2) + sc.width + sc.height);
    });
}

} // namespace

namespace {

TEST_F(RenderScale, TheFocusRingIsAHollowAmberBandAroundTheButton) {
    with_window([&] {
        // A canvas scale near 1, so the ring is several pixels wide.
        engine::scene& s = *fx.ctx.current_scene();
        s.find("canvas")->get_component<engine::canvas>()->reference_resolution = {window_w, window_h};
        button->object().get_component<engine::ui_image>()->color = {1, 0, 0, 0}; // see-through
        button->object().get_component<engine::rect_transform>()->size_delta = {100, 100};
        frame();
        int w = 0, h = 0;
        std::vector<std::uint8_t> before = picture(w, h);
        s.system<engine::ui_input>().set_focus(button);
        frame();
        std::vector<std::uint8_t> after = picture(w, h);
        auto at = [&](const std::vector<std::uint8_t>& rgba, int x, int y_from_top) {
            const std::size_t i = (static_cast<std::size_t>(y_from_top) * static_cast<std::size_t>(w) +
                                   static_cast<std::size_t>(x)) *
                                  4;
            return glm::ivec3(rgba[i], rgba[i + 1], rgba[i + 2]);
        };
        // The button spans 100 units about (50, 100 from the top) at a scale of
        // one: the ring runs 10 to 20 units outside its right edge at x = 100.
        const int cx = window_w / 4, cy = window_h / 4;
        const glm::ivec3 ring = at(after, cx + 50 + 15, cy), water = at(before, cx + 50 + 15, cy);
        EXPECT_GT(ring.x, 200) << "warm: strong red";
        EXPECT_LT(ring.z, water.z - 60) << "and little blue, unlike the water";
        EXPECT_EQ(at(after, cx, cy), at(before, cx, cy)) << "hollow: the button's middle is untouched";
        EXPECT_EQ(at(after, cx + 50 + 5, cy), at(before, cx + 50 + 5, cy)) << "a gap between edge and ring";
    });
}

} // namespace
