#pragma once

// Opens a real window with the renderer on a context, for the look tests:
// SDL's offscreen driver unless one is chosen. Null when no OpenGL 3.3
// context can be made here (the test then skips).

#include "engine/app/sdl_window.h"
#include "engine/core/context.h"
#include "engine/render/renderer.h"

#include <SDL.h>
#include <cstdint>
#include <cstdlib>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace test {

inline engine::renderer* open_gl_window(engine::context& ctx, std::unique_ptr<engine::sdl_window>& window,
                                        const char* title, int width, int height) {
    if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    window = std::make_unique<engine::sdl_window>(ctx);
    std::string error;
    if (!window->open(title, width, height, false, error)) return nullptr;
    ctx.screen.width = width;
    ctx.screen.height = height;
    ctx.headless = false;
    ctx.audio_disabled = true;
    engine::renderer* gfx = &ctx.set_service(std::make_unique<engine::renderer>(ctx));
    EXPECT_TRUE(gfx->ok()) << gfx->error();
    window->set_renderer(gfx);
    return gfx;
}

// A frame read back from the window.
struct frame_image {
    std::vector<std::uint8_t> rgba; // top row first
    int w = 0, h = 0;
    glm::ivec3 at(int x, int y_from_bottom) const {
        return at((static_cast<std::size_t>(h - 1 - y_from_bottom) * static_cast<std::size_t>(w) +
                   static_cast<std::size_t>(x)));
    }
    glm::ivec3 at(std::size_t pixel) const {
        return {rgba[pixel * 4], rgba[pixel * 4 + 1], rgba[pixel * 4 + 2]};
    }
    std::size_t pixels() const { return static_cast<std::size_t>(w) * static_cast<std::size_t>(h); }
};

// Runs one frame, draws it and reads it back. When the environment variable
// `shots_env` names a folder and the shot has a name, the frame is kept
// there as NAME.png, for looking at.
inline frame_image draw_frame(engine::context& ctx, engine::renderer& gfx, const char* shots_env,
                              std::string_view shot) {
    ctx.run_frame(1.0 / 60);
    gfx.render(ctx.current_scene());
    frame_image img;
    EXPECT_TRUE(gfx.read_pixels(img.rgba, img.w, img.h));
    const char* dir = std::getenv(shots_env);
    if (dir && !shot.empty()) {
        std::string error;
        EXPECT_TRUE(engine::write_png(std::string(dir) + "/" + std::string(shot) + ".png", img.rgba.data(),
                                      img.w, img.h, error))
            << error;
    }
    return img;
}

} // namespace test
