#include "engine/app/app.h"

#include "engine/app/instance_lock.h"
#include "engine/app/sdl_window.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/output_file.h"
#include "engine/core/scene.h"
#include "engine/core/state_digest.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/renderer.h"

#include <SDL.h>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace engine {
namespace {

constexpr double headless_frame_time = 1.0 / 60.0;

std::unique_ptr<preference_store> open_store(const std::filesystem::path& data_dir, bool read_only) {
    if (data_dir.empty()) {
        log_warning("prefs: no data folder; progress will not be kept after this run");
        return preference_store::open_in_memory();
    }
    return preference_store::open(data_dir / "prefs.db", read_only ? preference_store::access::read_only
                                                                   : preference_store::access::read_write);
}

// Sleeps off what is left of the frame when no vsync paces us (Xvfb and the
// offscreen driver have none).
void limit_frame_rate(std::chrono::steady_clock::time_point frame_start, int target_fps) {
    if (target_fps <= 0) return;
    auto budget = std::chrono::duration<double>(1.0 / target_fps);
    auto spent = std::chrono::steady_clock::now() - frame_start;
    if (spent < budget) std::this_thread::sleep_for(budget - spent);
}

// Each frame's elapsed time, one a line, exactly as the frame got it.
class frame_time_recorder {
public:
    bool open(const std::filesystem::path& file, std::string& error) { return out_.open(file, error); }
    void add(double seconds) {
        if (!out_.is_open()) return;
        std::array<char, 40> line;
        out_.write(format_frame_time(seconds, line));
    }
    bool finish(std::string& error) { return !out_.is_open() || out_.commit(error); }

private:
    output_file out_;
};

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
    if (options.read_only) return dir; // looked at, never made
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

    // Before the log and the store: a second copy must not rotate the first
    // one's log or write into its saves.
    instance_lock lock;
    bool folder_writable = !data_dir.empty() && !options.read_only;
    if (folder_writable) {
        switch (lock.acquire(data_dir / (description.application + ".lock"))) {
        case instance_lock::result::taken:
            log_error(description.title, " is already running with the data folder ", data_dir.string(),
                      lock.holder().empty() ? "" : " (process " + lock.holder() + ")",
                      "; close it first, or give this copy another folder with --data-dir");
            return 1;
        case instance_lock::result::unavailable:
            folder_writable = false; // the store says why, once
            break;
        case instance_lock::result::held:
            // A lock file that is writable says nothing of the folder around it.
            folder_writable = lock.folder_writable() && ::access(data_dir.c_str(), W_OK) == 0;
            break;
        }
    }
    if (!options.headless && folder_writable) log_to_file(data_dir / (description.application + ".log"));

    run_driver* driver = description.driver;
    context ctx(driver && driver->wants_fresh_store() ? preference_store::open_in_memory()
                                                      : open_store(data_dir, options.read_only));
    // Services that keep files there (analytics) must not write into a
    // folder the player asked to leave alone.
    if (!options.read_only) ctx.data_dir = data_dir;
    ctx.headless = options.headless;
    ctx.audio_disabled = options.headless || options.no_audio;
    ctx.screen.width = options.window_width;
    ctx.screen.height = options.window_height;
    ctx.screen.fullscreen = options.fullscreen;

    // Checked on the command line already; a failure here would be a bug.
    scripted_input script;
    if (!options.input_script.empty()) {
        std::string error;
        if (!scripted_input::parse(options.input_script, script, error)) {
            log_error("input: ", error);
            return 2;
        }
        ctx.set_input_source(&script);
    }

    frame_time_recorder recorder;
    if (!options.write_frame_times.empty()) {
        std::string error;
        if (!recorder.open(options.write_frame_times, error)) {
            log_error("frame times: ", error);
            return 1;
        }
    }

    sdl_window window(ctx);
    if (!options.headless) {
        std::string error;
        window_request request{options.window_width, options.window_height, options.window_size_given,
                               options.fullscreen};
        if (!window.open(description.title, request, error)) {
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

    if (driver) {
        driver->set_inner(ctx.current_input_source());
        ctx.set_input_source(driver);
        driver->begin(ctx);
    }

    description.register_scenes(ctx);
    if (!ctx.load_scene(description.first_scene)) return 1;

    // A track sets the length of the run as well as its frame times.
    std::optional<std::int64_t> frame_limit = options.frames;
    if (!options.frame_times.empty()) {
        const auto track = static_cast<std::int64_t>(options.frame_times.size());
        frame_limit = frame_limit ? std::min(*frame_limit, track) : track;
    }

    bool screenshot_taken = false, screenshot_failed = false;
    auto last = std::chrono::steady_clock::now();
    for (std::int64_t frame = 0; !frame_limit || frame < *frame_limit; ++frame) {
        if (ctx.quit_requested()) break;
        const bool from_track = !options.frame_times.empty();
        if (options.headless) {
            const double elapsed =
                from_track ? options.frame_times[static_cast<std::size_t>(frame)] : headless_frame_time;
            recorder.add(elapsed);
            const auto sim_start = std::chrono::steady_clock::now();
            ctx.run_frame(elapsed);
            if (driver)
                driver->frame_done(
                    ctx, std::chrono::duration<double>(std::chrono::steady_clock::now() - sim_start).count());
            continue;
        }
        auto start = std::chrono::steady_clock::now();
        double measured = std::chrono::duration<double>(start - last).count();
        last = start;
        window.note_frame_interval(measured);
        const double elapsed = from_track ? options.frame_times[static_cast<std::size_t>(frame)] : measured;
        recorder.add(elapsed);
        bool final_frame = frame_limit && frame + 1 == *frame_limit;
        std::chrono::steady_clock::duration drawing{};
        const auto sim_start = std::chrono::steady_clock::now();
        ctx.run_frame(elapsed, [&] {
            const auto draw_start = std::chrono::steady_clock::now();
            std::filesystem::path shot = final_frame ? options.screenshot : std::filesystem::path{};
            if (!window.present(shot)) screenshot_failed = true;
            if (!shot.empty()) screenshot_taken = true;
            drawing = std::chrono::steady_clock::now() - draw_start;
        });
        if (driver)
            driver->frame_done(
                ctx, std::chrono::duration<double>(std::chrono::steady_clock::now() - sim_start - drawing)
                         .count());
        if (window.closed()) break;
        if (!window.paced_by_vsync()) limit_frame_rate(start, ctx.time.target_frame_rate);
    }
    // A run that ended early (quit, closed window) still leaves its picture.
    if (!options.headless && !options.screenshot.empty() && !screenshot_taken &&
        !window.present(options.screenshot))
        screenshot_failed = true;
    bool frame_times_failed = false;
    if (std::string error; !recorder.finish(error)) {
        log_error("frame times: ", error);
        frame_times_failed = true;
    } else if (!options.write_frame_times.empty()) {
        log_info("frame times: ", ctx.time.frame_count, " written to ", options.write_frame_times.string());
    }
    char digest[20];
    std::snprintf(digest, sizeof digest, "%016" PRIx64, digest_state(ctx));
    // The digest lets two runs with the same start, input and frame times be
    // compared from outside.
    log_info("app: stopped after ", ctx.time.frame_count, " frames, state ", digest);
    const int driver_result = driver ? driver->end(ctx) : 0;
    log_close_file();
    if (screenshot_failed || frame_times_failed) return 1;
    return driver_result;
}

} // namespace engine
