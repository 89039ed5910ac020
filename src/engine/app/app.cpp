#include "engine/app/app.h"

#include "engine/app/sdl_window.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/renderer.h"

#include <SDL.h>
#include <chrono>
#include <system_error>
#include <thread>

namespace engine {
namespace {

constexpr double headless_frame_time = 1.0 / 60.0;

std::unique_ptr<preference_store> open_store(const std::filesystem::path& data_dir) {
    if (data_dir.empty()) {
        log_warning("prefs: no data folder; progress will not be kept after this run");
        return preference_store::open_in_memory();
    }
    return preference_store::open(data_dir / "prefs.db");
}

// Sleeps off what is left of the frame when no vsync paces us (Xvfb has none).
void limit_frame_rate(std::chrono::steady_clock::time_point frame_start, int target_fps) {
    if (target_fps <= 0) return;
    auto budget = std::chrono::duration<double>(1.0 / target_fps);
    auto spent = std::chrono::steady_clock::now() - frame_start;
    if (spent < budget) std::this_thread::sleep_for(budget - spent);
}

} // namespace

std::filesystem::path resolve_data_dir(const launch_options& options, const app_description& description) {
    std::filesystem::path dir = options.data_dir;
    if (dir.empty()) {
        char* pref = SDL_GetPrefPath(description.organisation.c_str(), description.application.c_str());
        if (!pref) {
            log_warning("prefs: the user's data folder is unavailable (", SDL_GetError(), ")");
            return {};
        }
        dir = pref;
        SDL_free(pref);
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        log_warning("prefs: cannot create the data folder ", dir.string(), ": ", ec.message());
        return {};
    }
    return dir;
}

int run_app(const launch_options& options, const app_description& description) {
    std::filesystem::path data_dir = resolve_data_dir(options, description);
    if (!options.headless && !data_dir.empty()) log_to_file(data_dir / (description.application + ".log"));

    context ctx(open_store(data_dir));
    ctx.data_dir = data_dir;
    ctx.headless = options.headless;
    ctx.audio_disabled = options.headless || options.no_audio;
    ctx.screen.width = options.window_width;
    ctx.screen.height = options.window_height;
    ctx.screen.fullscreen = options.fullscreen;

    scripted_input script;
    if (!options.input_script.empty()) {
        std::string error;
        if (!scripted_input::parse(options.input_script, script, error)) {
            log_error("input: ", error);
            return 2;
        }
        ctx.set_input_source(&script);
    }

    sdl_window window(ctx);
    if (!options.headless) {
        std::string error;
        if (!window.open(description.title, options.window_width, options.window_height, options.fullscreen,
                         error)) {
            log_error(error);
            return 1;
        }
        window.set_script(ctx.current_input_source());
        ctx.set_input_source(&window);
        // The renderer needs the window's GL context, so it comes after it.
        renderer& gfx = ctx.set_service(std::make_unique<renderer>(ctx));
        if (!gfx.ok()) return 1; // it has said why
        window.set_renderer(&gfx);
    }

    description.register_scenes(ctx);
    if (!ctx.load_scene(description.first_scene)) return 1;

    bool screenshot_taken = false, screenshot_failed = false;
    auto last = std::chrono::steady_clock::now();
    for (std::int64_t frame = 0; !options.frames || frame < *options.frames; ++frame) {
        if (ctx.quit_requested()) break;
        if (options.headless) {
            ctx.run_frame(headless_frame_time);
            continue;
        }
        auto start = std::chrono::steady_clock::now();
        double elapsed = std::chrono::duration<double>(start - last).count();
        last = start;
        bool final_frame = options.frames && frame + 1 == *options.frames;
        ctx.run_frame(elapsed, [&] {
            std::filesystem::path shot = final_frame ? options.screenshot : std::filesystem::path{};
            if (!window.present(shot)) screenshot_failed = true;
            if (!shot.empty()) screenshot_taken = true;
        });
        if (window.closed()) break;
        if (!window.has_vsync()) limit_frame_rate(start, ctx.time.target_frame_rate);
    }
    // A run that ended early (quit, closed window) still leaves its picture.
    if (!options.headless && !options.screenshot.empty() && !screenshot_taken &&
        !window.present(options.screenshot))
        screenshot_failed = true;
    log_info("app: stopped after ", ctx.time.frame_count, " frames");
    log_close_file();
    return screenshot_failed ? 1 : 0;
}

} // namespace engine
