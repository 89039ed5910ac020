#include "engine/app/app.h"

#include "engine/app/instance_lock.h"
#include "engine/app/replay.h"
#include "engine/app/sdl_url_service.h"
#include "engine/app/sdl_window.h"
#include "engine/core/context.h"
#include "engine/core/json_writer.h"
#include "engine/core/log.h"
#include "engine/core/output_file.h"
#include "engine/core/scene.h"
#include "engine/core/state_digest.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"

#include <SDL.h>
#include <charconv>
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

// Writes the run as a replay. It sits between the app and the real input
// source, so it hears exactly what the game reads: every change fed into
// `input_state` while the source polls (window, pads, script alike), focus
// changes, and the screen size after the poll. Lines gather in a buffer that
// goes to the file now and then, never a write per frame.
class replay_recorder : public input_source, public input_listener {
public:
    explicit replay_recorder(context& ctx) : ctx_(ctx) {}
    ~replay_recorder() override {
        if (ctx_.input.listener() == this) ctx_.input.set_listener(nullptr);
    }
    replay_recorder(const replay_recorder&) = delete;
    replay_recorder& operator=(const replay_recorder&) = delete;

    bool open(const std::filesystem::path& file, std::string& error) {
        buffer_.reserve(flush_at + 4096);
        return out_.open(file, error);
    }
    bool is_open() const { return out_.is_open(); }
    // Takes the source's place; call once everything the run starts from is set.
    void begin(int level, std::string_view scene) {
        inner_ = ctx_.current_input_source();
        ctx_.set_input_source(this);
        ctx_.input.set_listener(this);
        screen_ = ctx_.screen;
        buffer_ += replay::header;
        buffer_ += '\n';
        buffer_ += replay::format_start(replay::capture(ctx_, level, scene));
    }
    void frame_time(std::int64_t frame, double seconds) {
        line_.clear();
        line_ += "t ";
        std::array<char, 40> number;
        auto [end, ec] = std::to_chars(number.data(), number.data() + number.size(), frame);
        line_.append(number.data(), end);
        line_ += ' ';
        line_ += format_frame_time(seconds, number); // with its line break
        add(line_);
    }
    void hash(std::int64_t frame) {
        char text[64];
        std::snprintf(text, sizeof text, "h %" PRId64 " %016" PRIx64 "\n", frame, digest_state(ctx_));
        add(text);
        hashed_ = frame;
    }
    std::int64_t last_hashed() const { return hashed_; }
    bool finish(std::string& error) {
        if (!out_.is_open()) return true;
        out_.write(buffer_);
        buffer_.clear();
        return out_.commit(error);
    }

    void poll(input_state& state, std::int64_t frame) override {
        frame_ = frame;
        polling_ = true;
        if (inner_) inner_->poll(state, frame);
        polling_ = false;
        const screen_state& now = ctx_.screen;
        if (now.width != screen_.width || now.height != screen_.height ||
            now.fullscreen != screen_.fullscreen) {
            add(replay::format_event(frame, {.what = input_event::type::screen,
                                             .flag = now.fullscreen,
                                             .width = now.width,
                                             .height = now.height}));
            screen_ = now;
        }
    }
    // Changes made outside a poll come from game code, which a replay runs
    // again by itself.
    void heard(const input_event& e) override {
        if (polling_) add(replay::format_event(frame_, e));
    }

private:
    static constexpr std::size_t flush_at = 1 << 16;
    void add(std::string_view text) {
        buffer_ += text;
        if (buffer_.size() >= flush_at) {
            out_.write(buffer_);
            buffer_.clear();
        }
    }

    context& ctx_;
    input_source* inner_ = nullptr;
    output_file out_;
    std::string buffer_;
    std::string line_;
    screen_state screen_;
    std::int64_t frame_ = 0;
    std::int64_t hashed_ = 0;
    bool polling_ = false;
};

// Feeds a recording's input back at the frames it was heard.
class replay_input : public input_source {
public:
    replay_input(context& ctx, const std::vector<replay::event>& events) : ctx_(ctx), events_(events) {}
    void poll(input_state& state, std::int64_t frame) override {
        while (next_ < events_.size() && events_[next_].frame <= frame) {
            const input_event& e = events_[next_++].e;
            if (e.what == input_event::type::focus) {
                ctx_.set_focus(e.flag);
            } else if (e.what == input_event::type::screen) {
                ctx_.screen.width = e.width;
                ctx_.screen.height = e.height;
                ctx_.screen.fullscreen = e.flag;
            } else {
                state.apply(e);
            }
        }
    }

private:
    context& ctx_;
    const std::vector<replay::event>& events_;
    std::size_t next_ = 0;
};

// The scene names are the game's: they are known once it registers them, so
// a probe context with nothing in it hears them before anything is opened.
bool check_scene(const app_description& description, const std::string& name, const char* what) {
    context probe(preference_store::open_in_memory());
    description.register_scenes(probe);
    if (probe.has_scene(name)) return true;
    std::string known;
    for (const std::string& n : probe.scene_names())
        known += (known.empty() ? "" : ", ") + n;
    log_error(what, ": no scene named '", name, "' (the scenes are: ", known, ")");
    return false;
}

int start_level_of(const app_description& description, context& ctx) {
    return description.start_level ? description.start_level(ctx.prefs()) : 0;
}

bool write_state_report(context& ctx, const app_description& description, const std::filesystem::path& file) {
    json_writer w;
    w.begin_object();
    w.key("scene");
    if (const scene* s = ctx.current_scene())
        w.value(s->name());
    else
        w.null();
    w.key("frame").value(ctx.time.frame_count);
    w.key("game_time").value(ctx.time.time);
    w.key("time_scale").value(ctx.time.time_scale);
    if (description.state_report) description.state_report(ctx, w);
    w.end_object();
    std::string error;
    if (!write_whole_file(file, w.text() + "\n", error)) {
        log_error("state: ", error);
        return false;
    }
    log_info("state: written to ", file.string());
    return true;
}

// Plays a recording back: a fresh store in memory holds its entries, nothing
// of the data folder is used, and its hashes are checked as the frames run.
int run_replay(const launch_options& options, const app_description& description) {
    const replay::file& rec = *options.replay;
    context ctx(preference_store::open_in_memory());
    ctx.headless = true;
    ctx.audio_disabled = true;
    replay::restore(rec.start, ctx); // the advertisements' answers too
    if (const int level = start_level_of(description, ctx); level != rec.start.level) {
        log_error("replay: ", options.replay_path.string(),
                  ": line 2: the recording says it starts at level ", rec.start.level,
                  " but its saved entries start at level ", level);
        return 2;
    }
    const std::string& scene = rec.start.scene.empty() ? description.unrecorded_first_scene : rec.start.scene;
    if (!check_scene(description, scene, ("replay: " + options.replay_path.string() + ": line 2").c_str()))
        return 2;
    replay_input input(ctx, rec.events);
    ctx.set_input_source(&input);
    description.register_scenes(ctx);
    if (!ctx.load_scene(scene)) return 1;

    frame_time_recorder times;
    if (!options.write_frame_times.empty()) {
        std::string error;
        if (!times.open(options.write_frame_times, error)) {
            log_error("frame times: ", error);
            return 1;
        }
    }
    std::size_t next_hash = 0;
    std::optional<std::int64_t> diverged;
    for (double elapsed : rec.frame_times) {
        if (ctx.quit_requested()) break;
        times.add(elapsed);
        ctx.run_frame(elapsed);
        if (next_hash < rec.hashes.size() && rec.hashes[next_hash].frame == ctx.time.frame_count) {
            const std::uint64_t now = digest_state(ctx);
            if (now != rec.hashes[next_hash].value) {
                diverged = ctx.time.frame_count;
                char detail[80];
                std::snprintf(detail, sizeof detail, "recorded %016" PRIx64 ", replayed %016" PRIx64,
                              rec.hashes[next_hash].value, now);
                log_info("replay: state at frame ", *diverged, ": ", detail);
                break;
            }
            ++next_hash;
        }
    }
    // A run that quit before the recording did differs at its next hash.
    if (!diverged && next_hash < rec.hashes.size()) diverged = rec.hashes[next_hash].frame;
    bool failed = false;
    if (std::string error; !times.finish(error)) {
        log_error("frame times: ", error);
        failed = true;
    }
    if (!options.state_file.empty() && !write_state_report(ctx, description, options.state_file))
        failed = true;
    if (diverged) {
        std::fprintf(stderr, "replay diverged at frame %" PRId64 "\n", *diverged);
        return 1;
    }
    log_info("replay: ", ctx.time.frame_count, " frames, all ", rec.hashes.size(), " state hashes match");
    return failed ? 1 : 0;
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
    if (options.replay) return run_replay(options, description);
    const std::string& first_scene =
        options.first_scene.empty() ? description.first_scene : options.first_scene;
    // Before the data folder is touched: a mistyped name leaves nothing behind.
    if (!check_scene(description, first_scene, "--scene")) return 2;
    run_driver* driver = description.driver;
    // A driver's fresh store leaves the data folder alone altogether: no
    // lock, no log, no analytics file, nothing read or written there.
    const bool fresh_store = driver && driver->wants_fresh_store();
    std::filesystem::path data_dir =
        fresh_store ? std::filesystem::path{} : resolve_data_dir(options, description);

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

    context ctx(fresh_store ? preference_store::open_in_memory() : open_store(data_dir, options.read_only));
    // Services that keep files there (analytics) must not write into a
    // folder the player asked to leave alone.
    if (!options.read_only) ctx.data_dir = data_dir;
    ctx.headless = options.headless;
    ctx.audio_disabled = options.headless || options.no_audio;
    ctx.ad_answers = options.ad_answers;
    // A player's launch looks different each time (the title screen's water
    // and dress); the seed is part of the start a recording keeps, so its
    // replay draws the same. Tests, tools and the bot keep the fixed default.
    if (options.seed) {
        ctx.random.seed(*options.seed);
    } else if (!options.headless && options.input_script.empty() && options.frame_times.empty() && !driver) {
        const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
        ctx.random.seed(static_cast<std::int32_t>(static_cast<std::uint32_t>(ticks ^ (ticks >> 32))));
    }
    ctx.screen.width = options.window_width;
    ctx.screen.height = options.window_height;
    ctx.screen.fullscreen = options.fullscreen;
    // No display to ask: the image size the run starts with stands for it
    // (the window opened below reads the desktop's own mode).
    ctx.screen.display_width = options.window_width;
    ctx.screen.display_height = options.window_height;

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
        // Only a player's run opens links in the browser; headless, scripted
        // and driven runs (tests, tours, the autopilot) record them instead.
        if (options.input_script.empty() && !driver)
            install_url_opener(ctx, std::make_unique<sdl_url_service>(ctx));
        // The renderer needs the window's GL context, so it comes after it.
        renderer& gfx = ctx.set_service(std::make_unique<renderer>(ctx));
        if (!gfx.ok()) return 1; // it has said why
        // Menus, prices and dialogs nobody can read are no game: stop with
        // the font's own error rather than play on without text.
        if (!ctx.service<text_system>().default_font()) return 1;
        window.set_renderer(&gfx);
    }

    if (driver) {
        driver->set_inner(ctx.current_input_source());
        ctx.set_input_source(driver);
        driver->begin(ctx);
    }

    replay_recorder recording(ctx);
    if (!options.record.empty()) {
        std::string error;
        if (!recording.open(options.record, error)) {
            log_error("record: ", error);
            return 1;
        }
        recording.begin(start_level_of(description, ctx), first_scene);
    }

    description.register_scenes(ctx);
    if (!ctx.load_scene(first_scene)) return 1;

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
            if (recording.is_open()) recording.frame_time(ctx.time.frame_count + 1, elapsed);
            const auto sim_start = std::chrono::steady_clock::now();
            ctx.run_frame(elapsed);
            if (driver)
                driver->frame_done(
                    ctx, std::chrono::duration<double>(std::chrono::steady_clock::now() - sim_start).count());
            if (recording.is_open() && ctx.time.frame_count % replay::hash_interval == 0)
                recording.hash(ctx.time.frame_count);
            continue;
        }
        auto start = std::chrono::steady_clock::now();
        double measured = std::chrono::duration<double>(start - last).count();
        last = start;
        window.note_frame_interval(measured);
        const double elapsed = from_track ? options.frame_times[static_cast<std::size_t>(frame)] : measured;
        recorder.add(elapsed);
        if (recording.is_open()) recording.frame_time(ctx.time.frame_count + 1, elapsed);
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
        if (recording.is_open() && ctx.time.frame_count % replay::hash_interval == 0)
            recording.hash(ctx.time.frame_count);
        // Closing the window quits as the game's own exit does, so the game
        // keeps on the way out what it keeps then.
        if (window.closed()) {
            ctx.quit();
            break;
        }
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
    // The last frame's state closes every recording, whatever its length.
    if (recording.is_open() && ctx.time.frame_count > 0 && recording.last_hashed() != ctx.time.frame_count)
        recording.hash(ctx.time.frame_count);
    bool record_failed = false;
    if (std::string error; !recording.finish(error)) {
        log_error("record: ", error);
        record_failed = true;
    } else if (!options.record.empty()) {
        log_info("record: ", ctx.time.frame_count, " frames written to ", options.record.string());
    }
    const bool state_failed =
        !options.state_file.empty() && !write_state_report(ctx, description, options.state_file);
    char digest[20];
    std::snprintf(digest, sizeof digest, "%016" PRIx64, digest_state(ctx));
    // The digest lets two runs with the same start, input and frame times be
    // compared from outside.
    log_info("app: stopped after ", ctx.time.frame_count, " frames, state ", digest);
    const int driver_result = driver ? driver->end(ctx) : 0;
    log_close_file();
    if (screenshot_failed || frame_times_failed || record_failed || state_failed) return 1;
    return driver_result;
}

} // namespace engine
