// The advertisement panel as a player sees it, rendered offscreen through the
// real window and renderer. Skips when no GL context can be had. With
// WD_SHOT_DIR set it also leaves the picture there (advertisement-panel.png).
#include "content/game_scene.h"
#include "engine/app/sdl_window.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/renderer.h"
#include "engine/services/ad_service.h"
#include "game/core/G.h"
#include "game/services/ad_controller.h"
#include "support/gl_child.h"
#include "support/leak_check_pause.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct rgb {
    int r = 0, g = 0, b = 0;
};

rgb pixel(const std::vector<std::uint8_t>& rgba, int w, int h, int x, int y_from_bottom) {
    const std::size_t i = (static_cast<std::size_t>(h - 1 - y_from_bottom) * static_cast<std::size_t>(w) +
                           static_cast<std::size_t>(x)) *
                          4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

using test::in_child;

void panel_look() {
    [[maybe_unused]] test::leak_check_pause pause;
    engine::log_set_min_level(engine::log_level::warning);
    const int w = 540, h = 960;
    engine::context ctx{engine::preference_store::open_in_memory()};
    if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    engine::sdl_window window(ctx);
    std::string error;
    if (!window.open("advertisement", w, h, false, error)) GTEST_SKIP() << error;
    ctx.screen.width = w;
    ctx.screen.height = h;
    ctx.headless = false;
    ctx.audio_disabled = true;
    auto& gfx = ctx.set_service(std::make_unique<engine::renderer>(ctx));
    ASSERT_TRUE(gfx.ok()) << gfx.error();
    window.set_renderer(&gfx);
    content::register_scenes(ctx);
    ASSERT_TRUE(ctx.load_scene("game"));
    for (int i = 0; i < 10; ++i)
        ctx.run_frame(1.0 / 60);
    auto* local = dynamic_cast<engine::local_ad_service*>(&engine::ads(ctx));
    ASSERT_NE(local, nullptr);
    game::G::AME->AD->show("coins for AD", [] {});
    for (int i = 0; i < 31; ++i)
        ctx.run_frame(1.0 / 60);
    ASSERT_TRUE(local->panel_open());
    for (int i = 0; i < 100; ++i) // 1.7 s in: "Reward in 4"
        ctx.run_frame(1.0 / 60);

    gfx.render(ctx.current_scene());
    std::vector<std::uint8_t> rgba;
    int iw = 0, ih = 0;
    ASSERT_TRUE(gfx.read_pixels(rgba, iw, ih));
    ASSERT_EQ(iw, w);
    if (const char* dir = std::getenv("WD_SHOT_DIR")) {
        std::string why;
        EXPECT_TRUE(engine::write_png(std::filesystem::path(dir) / "advertisement-panel.png", rgba.data(), iw,
                                      ih, why))
            << why;
    }

    const auto l = engine::local_ad_service::layout_for({static_cast<float>(w), static_cast<float>(h)});
    // The dark cover hides the game in the corners.
    const rgb corner = pixel(rgba, iw, ih, 4, 4);
    EXPECT_LT(corner.r + corner.g + corner.b, 3 * 40);
    // The card's blue just inside its left edge, beside the little scene.
    const rgb card = pixel(rgba, iw, ih, static_cast<int>(l.card.x + 10 * l.unit),
                           static_cast<int>(l.card.y + l.card.height / 2));
    EXPECT_NEAR(card.r, 13, 12);
    EXPECT_NEAR(card.g, 69, 12);
    EXPECT_NEAR(card.b, 102, 12);
    // The close button stands out from the cover around it.
    const rgb button = pixel(rgba, iw, ih, static_cast<int>(l.close_button.x + l.close_button.width * 0.2f),
                             static_cast<int>(l.close_button.y + l.close_button.height / 2));
    EXPECT_GT(button.r + button.g + button.b, corner.r + corner.g + corner.b + 60);
}

TEST(ad_panel_look, the_panel_covers_the_game_with_its_card_and_close_button) {
    in_child(panel_look);
}

} // namespace
