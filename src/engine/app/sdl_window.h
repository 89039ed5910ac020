#pragma once

#include "engine/input/input.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

struct SDL_Window;
struct _SDL_GameController;
typedef void* SDL_GLContext;

namespace engine {

class context;
class renderer;

struct window_request {
    int width = 540;
    int height = 960;
    bool exact = false; // asked for on the command line: never resized to fit
    bool fullscreen = false;
};

// A rectangle of the desktop in screen coordinates.
struct desktop_rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Where the window goes in `usable` (the display minus task bars). A size that
// was not asked for exactly and does not fit shrinks to the largest one of the
// same aspect ratio that does, and sits in the middle of `usable`. `borders`
// is what the window manager adds around the window (zero before it is known).
desktop_rect fit_window(const window_request& request, desktop_rect usable, desktop_rect borders = {});

// Checks a driver's claim that swaps wait for the display against the
// measured frame intervals: when most of a run of frames comes in under half
// a refresh, nothing is waiting and the claim is dropped for good.
class vsync_check {
public:
    explicit vsync_check(double refresh_interval) : refresh_interval_(refresh_interval) {}
    // False once the claim is dropped.
    bool note(double frame_interval);
    bool believed() const { return believed_; }

private:
    static constexpr int settle = 10; // start-up work and window mapping
    static constexpr int window = 60;
    double refresh_interval_;
    int seen_ = 0;
    int fast_ = 0;
    bool believed_ = true;
};

// The desktop window with its OpenGL 3.3 core context. As the input source it
// turns SDL events into input, focus and resize; a script, when attached,
// adds its events on top. Game controllers are opened as they are plugged in
// (those present at start arrive the same way) and closed when pulled out.
class sdl_window : public input_source {
public:
    explicit sdl_window(context& ctx) : ctx_(ctx) {}
    ~sdl_window() override;
    sdl_window(const sdl_window&) = delete;
    sdl_window& operator=(const sdl_window&) = delete;

    // On failure returns false with a message for the player in `error`.
    bool open(const std::string& title, const window_request& request, std::string& error);
    // An exact size, as tests and benchmarks need.
    bool open(const std::string& title, int width, int height, bool fullscreen, std::string& error) {
        return open(title, window_request{width, height, true, fullscreen}, error);
    }
    void poll(input_state& state, std::int64_t frame) override;
    bool closed() const { return closed_; }
    void set_script(input_source* script) { script_ = script; }
    // Draws the current scene through the renderer (the water alone without
    // one), saves the frame when a screenshot file is given, then shows it.
    // False when the screenshot could not be written.
    bool present(const std::filesystem::path& screenshot = {});
    void set_renderer(renderer* r) { renderer_ = r; }
    void toggle_fullscreen();
    // Whether swaps wait for the display. The driver's word is not enough
    // (the offscreen driver accepts a swap interval and never waits), so the
    // app reports every frame's interval and a run of frames far shorter than
    // a refresh takes the claim back.
    bool paced_by_vsync() const { return vsync_; }
    void note_frame_interval(double seconds);

private:
    void refresh_size();
    void pad_added(int device_index, input_state& in);
    void pad_removed(std::int32_t instance_id, input_state& in);
    void close_pads();

    struct open_pad {
        _SDL_GameController* controller = nullptr;
        std::int32_t id = -1;
    };
    context& ctx_;
    renderer* renderer_ = nullptr;
    input_source* script_ = nullptr;
    bool closed_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    bool vsync_ = false;
    vsync_check vsync_check_{1.0 / 60.0};
    bool sdl_started_ = false;
    long long primary_finger_ = -1;
    bool scaled_ = false;   // the picture is smaller than the window
    int requests_seen_ = 0; // resolution requests already in force
    std::array<open_pad, input_state::max_pads> pads_{};
    bool pads_full_logged_ = false;
};

} // namespace engine
