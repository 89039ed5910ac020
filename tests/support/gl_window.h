#pragma once

// Opens a real window with the renderer on a context, for the look tests:
// SDL's offscreen driver unless one is chosen. Null when no OpenGL 3.3
// context can be made here (the test then skips).

#include "engine/app/sdl_window.h"
#include "engine/core/context.h"
#include "engine/render/renderer.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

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

} // namespace test
