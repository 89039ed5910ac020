// The course as a player sees it, rendered offscreen through the real window
// and renderer (SDL's offscreen driver gives Mesa's software GL with no
// display). Skips when no GL context can be had.
#include "content/catalogue.h"
#include "content/game_scene.h"
#include "content/level_viewer.h"
#include "engine/app/sdl_window.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/vessel/coin.h"
#include "game/world/atmosphere_preset.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"
#include "support/gl_child.h"
#include "support/leak_check_pause.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using test::leak_check_pause;

struct rgb {
    int r = 0, g = 0, b = 0;
    float luma() const {
        return 0.299f * static_cast<float>(r) + 0.587f * static_cast<float>(g) +
               0.114f * static_cast<float>(b);
    }
};

struct image {
    std::vector<std::uint8_t> rgba; // top row first
    int w = 0, h = 0;
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    rgb at(int x, int y_from_bottom) const {
        const std::size_t i = (static_cast<std::size_t>(h - 1 - y_from_bottom) * static_cast<std::size_t>(w) +
                               static_cast<std::size_t>(x)) *
                              4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

int difference(rgb a, rgb b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Hue in degrees, saturation and value in 0..1.
void hsv(rgb c, float& hue, float& sat, float& val) {
    const float r = static_cast<float>(c.r) / 255, g = static_cast<float>(c.g) / 255,
                b = static_cast<float>(c.b) / 255;
    const float hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
    val = hi;
    sat = hi > 0 ? d / hi : 0;
    if (d <= 0) {
        hue = 0;
    } else if (hi == r) {
        hue = 60 * std::fmod((g - b) / d + 6, 6.0f);
    } else if (hi == g) {
        hue = 60 * ((b - r) / d + 2);
    } else {
        hue = 60 * ((r - g) / d + 4);
    }
}

class course_look : public testing::Test {
protected:
    [[maybe_unused]] leak_check_pause pause;
    engine::context ctx{engine::preference_store::open_in_memory()};
    std::unique_ptr<engine::sdl_window> window;
    engine::renderer* gfx = nullptr;
    game::G* g = nullptr;

    // A level in the level viewer, in a window of this size.
    void open(int width, int height, int level = 28) {
        if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        window = std::make_unique<engine::sdl_window>(ctx);
        std::string error;
        if (!window->open("course look", width, height, false, error))
            GTEST_SKIP() << "no OpenGL 3.3 context could be made here (" << error << ")";
        ctx.screen.width = width;
        ctx.screen.height = height;
        ctx.headless = false;
        ctx.audio_disabled = true;
        gfx = &ctx.set_service(std::make_unique<engine::renderer>(ctx));
        ASSERT_TRUE(gfx->ok()) << gfx->error();
        window->set_renderer(gfx);
        content::register_scenes(ctx);
        content::register_level_viewer(ctx, level, false);
        ASSERT_TRUE(ctx.load_scene("level_viewer"));
        // The viewer opens its level after the player's own first level start.
        for (int i = 0; i < content::frames_to_first_level + 2; ++i)
            ctx.run_frame(1.0 / 60);
        g = game::G::AME.get();
        ASSERT_TRUE(g && g->cam && g->WORLD && g->WORLD->parts.size() == 2 && g->PL);
    }

    image frame() {
        ctx.run_frame(1.0 / 60);
        gfx->render(ctx.current_scene());
        image img;
        EXPECT_TRUE(gfx->read_pixels(img.rgba, img.w, img.h));
        return img;
    }

    void wide_window();
    void every_atmosphere();

    // The atmosphere at rest, as a level start leaves it.
    void show_atmosphere(game::atmosphere_preset* a) {
        g->PL->atmosphere = a;
        g->WORLD->start_atmosphere();
    }

    // Where a world point lands in the frame, in pixels from the bottom left.
    bool pixel_of(engine::vec3 world, const image& img, int& x, int& y) const {
        const glm::vec3 p = g->cam->world_to_screen_point(world);
        x = static_cast<int>(p.x);
        y = static_cast<int>(p.y);
        return p.z > 0 && x >= 2 && y >= 2 && x < img.w - 2 && y < img.h - 2;
    }
};

using test::in_child;

} // namespace

// In a 21:9 window the world reaches both side edges: rock, not the bare
// water gradient a course drawn as a narrow panel would leave there.
TEST_F(course_look, AWideWindowIsFilledByRockToItsSideEdges) {
    in_child([&] { wide_window(); });
}

void course_look::wide_window() {
    open(420, 180);
    if (!gfx) return;
    const image world = frame();
    g->cam->culling_mask = 0; // the water background alone
    const image water = frame();
    g->cam->culling_mask = 0xffffffffu;
    for (int x : {0, 1, world.w - 2, world.w - 1}) {
        int rock_rows = 0;
        for (int y = 0; y < world.h; ++y)
            if (difference(world.at(x, y), water.at(x, y)) > 24) ++rock_rows;
        EXPECT_GE(rock_rows, world.h * 95 / 100) << "column " << x;
    }
}

// Coins stay a saturated gold and the rocks the boat can hit stay lighter
// than the back wall behind them, in every water, the darkest included.
TEST_F(course_look, CoinsStayGoldAndRocksStandOutFromTheWallInEveryAtmosphere) {
    in_child([&] { every_atmosphere(); });
}

void course_look::every_atmosphere() {
    open(180, 320, 30);
    if (!gfx) return;
    // Up the course to where level 30 has a run of coins.
    const engine::vec3 cam = g->cam_t->position();
    g->cam_t->set_position({cam.x, cam.y + 4, cam.z});
    // Coins face the camera for the look; their spin would show some edge-on.
    for (const auto& part : g->WORLD->parts)
        for (const auto& o : part->pool)
            if (o && o->name() == "coin")
                if (auto* c = o->get_component<game::coin>()) {
                    c->set_enabled(false);
                    o->transform().set_euler_angles({0, 0, 0});
                }
    const auto& atmospheres = content::shared_assets().items.atmospheres;
    ASSERT_GE(atmospheres.size(), 6u);
    for (game::atmosphere_preset* a : atmospheres) {
        SCOPED_TRACE(a->name);
        show_atmosphere(a);
        const image img = frame();

        // Most of each coin's face, star included, reads gold.
        int coins = 0, gold = 0;
        for (const auto& part : g->WORLD->parts)
            for (const auto& o : part->pool) {
                if (!o || !o->active_in_hierarchy() || o->name() != "coin") continue;
                int x = 0, y = 0;
                const engine::vec3 at = o->transform().position();
                if (!pixel_of(at, img, x, y)) continue;
                int edge_x = 0, edge_y = 0;
                pixel_of(at + engine::vec3(0.15f, 0, 0), img, edge_x, edge_y);
                const int r = std::max(1, edge_x - x);
                int pixels = 0, golden = 0;
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx) {
                        if (dx * dx + dy * dy > r * r || !img.inside(x + dx, y + dy)) continue;
                        float hue = 0, sat = 0, val = 0;
                        hsv(img.at(x + dx, y + dy), hue, sat, val);
                        ++pixels;
                        if (hue >= 36 && hue <= 54 && sat >= 0.5f && val >= 0.6f) ++golden;
                    }
                ++coins;
                if (golden * 10 >= pixels * 7) ++gold;
            }
        ASSERT_GE(coins, 3);
        EXPECT_GE(gold * 10, coins * 8) << gold << " of " << coins << " coins gold";

        // The same pixels with the rocks taken away show what stands behind them.
        std::vector<engine::scene_object*> rocks;
        for (const auto& part : g->WORLD->parts)
            for (const auto& w : part->walls)
                if (w && w->object().active_in_hierarchy()) rocks.push_back(&w->object());
        for (engine::scene_object* r : rocks)
            r->set_active(false);
        const image behind = frame();
        for (engine::scene_object* r : rocks)
            r->set_active(true);
        std::vector<float> lighter;
        for (engine::scene_object* r : rocks) {
            int x = 0, y = 0;
            if (!pixel_of(r->transform().position(), img, x, y)) continue;
            lighter.push_back(img.at(x, y).luma() - behind.at(x, y).luma());
        }
        ASSERT_GE(lighter.size(), 5u);
        std::sort(lighter.begin(), lighter.end());
        const float median = lighter[lighter.size() / 2];
        // About 10 when the wall is drawn like the rocks; 24 and more now.
        EXPECT_GE(median, 18.0f) << "rocks lighter than what stands behind them by " << median;
    }
}
