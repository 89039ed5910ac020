#pragma once

#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/services/ad_outcome.h"

#include <filesystem>
#include <functional>
#include <glm/vec2.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class scene;
class preference_store;

// A platform service the context owns for the whole run (audio, rendering,
// analytics...), made on first use with the context.
class context_service {
public:
    virtual ~context_service() = default;
    // Once at the start of every frame, after the input is polled and the
    // clocks are set, before any tick, with the real (unscaled) frame time.
    virtual void begin_frame(float /*unscaled_dt*/) {}
    // Once at the end of every frame, with the real (unscaled) frame time.
    virtual void end_frame(float /*unscaled_dt*/) {}
    // True while the service has the whole screen (an advertisement): asked
    // before each frame, and for that frame the game clock stands still and
    // the scene gets no ticks, only its drawing, as if the game were in the
    // background.
    virtual bool holds_game_clock() const { return false; }
};

// What the game sees of the screen: `width` x `height` is the image the game
// renders, in the pixels every screen position is given in. On the desktop a
// resolution request sets that size (see `render_size`) and the picture is
// scaled up to the window, whose mode stays the player's.
struct screen_state {
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    // The window's drawable size the picture is shown at; 0: the image's own
    // (headless runs, tests without a window).
    int window_width = 0;
    int window_height = 0;
    int requested_width = 0;
    int requested_height = 0;
    bool requested_fullscreen = false;
    int resolution_requests = 0;
    // The display's own (desktop) mode, whatever the window or a request
    // made of the picture: what the game keeps as its full resolution. The
    // windowed app reads it from the desktop; headless runs and drivers with
    // no real display take the image size the run was started with.
    int display_width = 540;
    int display_height = 960;
};

// The image size for a window of this drawable size: the requested size, but
// never more pixels than the window has, and always the window's shape (a
// request of another shape, such as a landscape display's for a portrait
// window, keeps its number of pixels). The window's own size without a
// request.
glm::ivec2 render_size(const screen_state& s, int window_width, int window_height);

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
    layer_table layers;
    std::filesystem::path data_dir;
    bool headless = true;
    bool audio_disabled = false;               // headless runs and --no-audio use the silent backend
    ad_outcome ad_answers = ad_outcome::panel; // how the local advertisement service answers

    preference_store& prefs() { return *prefs_; }

    // Polled at the start of every frame, after the last frame's "went down"
    // flags are cleared.
    void set_input_source(input_source* source) { input_source_ = source; }
    engine::input_source* current_input_source() const { return input_source_; }

    // Scenes by name. Loading destroys the current scene and builds the new
    // one. Called during a frame (a button, a task, a tick) or while a scene is
    // built or torn down, it waits for the end of the frame like
    // `request_load`, since the caller still runs inside the old scene. False
    // for a name no builder was registered under.
    void register_scene(std::string_view name, scene_builder builder);
    bool has_scene(std::string_view name) const;
    // Every registered name, sorted.
    std::vector<std::string> scene_names() const;
    bool load_scene(std::string_view name);
    void request_load(std::string_view name);
    scene* current_scene() const { return scene_.get(); }
    bool in_frame() const { return in_frame_; }

    // A frame runs at most this many fixed steps; physics time beyond them is
    // dropped (logged the first time), so a slow frame cannot make the next
    // one slower still.
    static constexpr int max_fixed_steps_per_frame = 8;

    // One whole frame; `real_elapsed` is the wall time since the last frame.
    // `render` runs between the late updates and the end-of-frame tasks, with
    // the drawn poses swapped in.
    void run_frame(double real_elapsed, const std::function<void()>& render = {});
    void set_focus(bool focused);
    // How far this frame's time has run past the last fixed step, in steps
    // (0..1): where drawing stands between the last two steps.
    float fixed_step_fraction() const;

    // The service of type T, made with `T(context&)` on first use.
    template <class T> T& service() {
        if (T* found = find_service<T>()) return *found;
        auto made = std::make_unique<T>(*this);
        T& result = *made;
        services_.push_back(std::move(made));
        return result;
    }
    template <class T> T* find_service() const {
        for (const auto& s : services_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }
    // Replaces (or installs) the service of T's type, e.g. a test double.
    template <class T> T& set_service(std::unique_ptr<T> made) {
        for (auto& s : services_)
            if (dynamic_cast<T*>(s.get())) {
                s = std::move(made);
                return static_cast<T&>(*s);
            }
        services_.push_back(std::move(made));
        return static_cast<T&>(*services_.back());
    }

    void request_resolution(int width, int height, bool fullscreen);
    // Hands a web link (http or https only) to the installed link service:
    // the desktop's browser in the windowed app, a recording one elsewhere.
    // Any other text is refused with a log line. False when nothing opened.
    bool open_url(std::string_view url);
    void quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }

private:
    std::unique_ptr<preference_store> prefs_;
    std::vector<std::unique_ptr<context_service>> services_; // destroyed after the scene
    input_source* input_source_ = nullptr;
    std::map<std::string, scene_builder, std::less<>> builders_;
    std::unique_ptr<scene> scene_;
    std::string pending_load_;
    double fixed_accumulator_ = 0;
    bool in_frame_ = false;
    bool loading_ = false; // a scene is being torn down or built
    bool drop_logged_ = false;
    bool bad_step_logged_ = false;
    bool quit_requested_ = false;

    void run_fixed_steps(scene& s);
    bool game_clock_held() const;
};

} // namespace engine
