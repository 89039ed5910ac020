#pragma once

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class scene;
class preference_store;

// What the game sees of the screen. On the desktop a resolution request sets
// the size the game renders at, never the window.
struct screen_state {
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    int requested_width = 0;
    int requested_height = 0;
    bool requested_fullscreen = false;
    int resolution_requests = 0;
};

// The platform services of one run: time, the shared random generator, input,
// the preference store, the screen and the scene by name. The app owns it;
// everything else reaches it through its scene.
class context {
public:
    using scene_builder = std::function<void(scene&)>;

    explicit context(std::unique_ptr<preference_store> prefs);
    ~context();
    context(const context&) = delete;
    context& operator=(const context&) = delete;

    time_state time;
    engine::random random;
    input_state input;
    screen_state screen;
    std::filesystem::path data_dir;
    bool headless = true;

    preference_store& prefs() { return *prefs_; }

    // Polled at the start of every frame, after the last frame's "went down"
    // flags are cleared.
    void set_input_source(input_source* source) { input_source_ = source; }
    engine::input_source* current_input_source() const { return input_source_; }

    // Scenes by name. Loading destroys the current scene and builds the new
    // one; `request_load` does it at the end of the current frame.
    void register_scene(std::string_view name, scene_builder builder);
    bool has_scene(std::string_view name) const;
    bool load_scene(std::string_view name);
    void request_load(std::string_view name);
    scene* current_scene() const { return scene_.get(); }

    // One whole frame; `real_elapsed` is the wall time since the last frame.
    // `render` runs between the late updates and the end-of-frame tasks.
    void run_frame(double real_elapsed, const std::function<void()>& render = {});
    void set_focus(bool focused);

    void request_resolution(int width, int height, bool fullscreen);
    void quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }

private:
    std::unique_ptr<preference_store> prefs_;
    input_source* input_source_ = nullptr;
    std::map<std::string, scene_builder, std::less<>> builders_;
    std::unique_ptr<scene> scene_;
    std::string pending_load_;
    double fixed_accumulator_ = 0;
    bool quit_requested_ = false;
};

} // namespace engine
