#pragma once

#include "engine/input/input.h"

#include <filesystem>
#include <string>

struct SDL_Window;
typedef void* SDL_GLContext;

namespace engine {

class context;
class renderer;

// The desktop window with its OpenGL 3.3 core context. As the input source it
// turns SDL events into input, focus and resize; a script, when attached,
// adds its events on top.
class sdl_window : public input_source {
public:
    explicit sdl_window(context& ctx) : ctx_(ctx) {}
    ~sdl_window() override;
    sdl_window(const sdl_window&) = delete;
    sdl_window& operator=(const sdl_window&) = delete;

    // On failure returns false with a message for the player in `error`.
    bool open(const std::string& title, int width, int height, bool fullscreen, std::string& error);
    void poll(input_state& state, std::int64_t frame) override;
    bool closed() const { return closed_; }
    void set_script(input_source* script) { script_ = script; }
    // Draws the current scene through the renderer (the water alone without
    // one), saves the frame when a screenshot file is given, then shows it.
    // False when the screenshot could not be written.
    bool present(const std::filesystem::path& screenshot = {});
    void set_renderer(renderer* r) { renderer_ = r; }
    void toggle_fullscreen();
    bool has_vsync() const { return vsync_; }

private:
    void refresh_size();
    context& ctx_;
    renderer* renderer_ = nullptr;
    input_source* script_ = nullptr;
    bool closed_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    bool vsync_ = false;
    bool sdl_started_ = false;
    long long primary_finger_ = -1;
};

} // namespace engine
