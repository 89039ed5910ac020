/*
 * Runs the frame loop and owns what one run of the game needs: clocks, services, preferences and
 * the current scene. `run_frame` polls input, advances the clocks, runs the scene's fixed steps,
 * updates and drawing, and carries out a requested scene change last. The scene is replaced only
 * by `load_scene`, which postpones itself while a frame or another load is under way, so code
 * called from a scene never loses it midway.
 */
#include "engine/core/context.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/text_escape.h"
#include "engine/prefs/preference_store.h"
#include "engine/services/url_service.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

context::context(std::unique_ptr<preference_store> prefs) : prefs_(std::move(prefs)) {
    if (!prefs_) prefs_ = preference_store::open_in_memory();
}

context::~context() {
    loading_ = true; // a scene asked for while this one is torn down is never built
    scene_.reset();
}

void context::register_scene(std::string_view name, scene_builder builder) {
    builders_[std::string(name)] = std::move(builder);
}

bool context::has_scene(std::string_view name) const {
    return builders_.find(name) != builders_.end();
}

std::vector<std::string> context::scene_names() const {
    std::vector<std::string> names;
    names.reserve(builders_.size());
    for (const auto& [name, builder] : builders_)
        names.push_back(name);
    return names;
}

bool context::load_scene(std::string_view name) {
    auto it = builders_.find(name);
    if (it == builders_.end()) {
        log_error("scene: no scene named '", name, "'");
        return false;
    }
    // Freeing the scene now would pull it from under the caller.
    if (in_frame_ || loading_) {
        request_load(name);
        return true;
    }
    loading_ = true;
    scene_.reset();
    // Time left over from the old scene must not cause physics steps in the new one.
    fixed_accumulator_ = 0;
    scene_ = std::make_unique<scene>(*this, name);
    // Set before the builder runs, so tasks started during the build see the current time.
    scene_->tasks().set_clock(time.time, time.frame_count);
    scene_->begin_build();
    it->second(*scene_);
    scene_->finish_build();
    loading_ = false;
    return true;
}

void context::request_load(std::string_view name) {
    pending_load_ = name;
}

float context::fixed_step_fraction() const {
    const double step = time.fixed_delta_time;
    // Written as a negation so that NaN fails too.
    if (!(step > 0)) return 0;
    return static_cast<float>(std::clamp(fixed_accumulator_ / step, 0.0, 1.0));
}

void context::run_fixed_steps(scene& s) {
    const float step = time.fixed_delta_time;
    if (!(step > 0) || !std::isfinite(step)) {
        if (!bad_step_logged_)
            log_error("frame: fixed step of ", step,
                      " s; the physics tick does not run until it is positive");
        bad_step_logged_ = true;
        fixed_accumulator_ = 0;
        return;
    }
    const float frame_dt = time.delta_time;
    time.delta_time = step; // what fixed_update sees
    time.in_fixed_step = true;
    for (int steps = 0; fixed_accumulator_ >= step; ++steps) {
        if (steps == max_fixed_steps_per_frame) {
            // With a step of 0.02 and 0.25 s due, eight steps leave 0.09; 0.01 is kept and 0.08
            // dropped. Keeping the remainder preserves the fraction that drawing uses.
            const double kept = std::fmod(fixed_accumulator_, static_cast<double>(step));
            if (!drop_logged_)
                log_warning("frame: ", fixed_accumulator_ - kept, " s of physics time dropped (more than ",
                            max_fixed_steps_per_frame, " fixed steps in one frame); later drops go unlogged");
            drop_logged_ = true;
            fixed_accumulator_ = kept;
            break;
        }
        s.poses().before_step();
        s.run_fixed_updates();
        s.fixed_step_systems(step);
        s.poses().after_step();
        fixed_accumulator_ -= step;
    }
    time.in_fixed_step = false;
    // Updates after the physics must see the frame's own delta again.
    time.delta_time = frame_dt;
}

void context::run_frame(double real_elapsed, const std::function<void()>& render) {
    in_frame_ = true;
    input.begin_frame();
    if (input_source_) input_source_->poll(input, time.frame_count + 1);

    const bool held = game_clock_held();
    float real = static_cast<float>(std::max(0.0, real_elapsed));
    time.unscaled_delta_time = real;
    // The cap applies before the scale: 0.5 s real with a maximum of 0.1 and a scale of 0.5 gives
    // 0.05. The unscaled clock takes the full 0.5.
    time.delta_time = held ? 0.0f : std::min(real, time.maximum_delta_time) * time.time_scale;
    time.time += time.delta_time;
    time.unscaled_time += real;
    ++time.frame_count;

    if (scene_) scene_->tasks().set_clock(time.time, time.frame_count);
    // By index, because a service may be created during the loop and the vector may reallocate.
    for (std::size_t i = 0; i < services_.size(); ++i)
        services_[i]->begin_frame(time.unscaled_delta_time);

    // Callbacks cannot swap the scene: a load asked for in a frame waits for its end.
    scene* s = scene_.get();
    // While held, the accumulator is untouched, so the drawn poses stay at the same fraction.
    if (s && held) {
        if (render) {
            s->poses().begin_draw(fixed_step_fraction());
            render();
            s->poses().end_draw();
        }
        s->flush_destroys();
    } else if (s) {
        s->run_starts();
        s->begin_frame_systems();

        // Runs before the updates; time short of a full step carries over to the next frame.
        fixed_accumulator_ += time.delta_time;
        run_fixed_steps(*s);

        s->run_updates();
        s->run_late_updates();
        if (render) {
            s->poses().begin_draw(fixed_step_fraction());
            render();
            s->poses().end_draw();
        }
        s->run_end_of_frame();
        s->flush_destroys();
    }

    for (std::size_t i = 0; i < services_.size(); ++i)
        services_[i]->end_frame(time.unscaled_delta_time);
    in_frame_ = false;

    if (!pending_load_.empty()) {
        std::string name;
        // Emptied before loading, so a request made by the new scene's builder survives until the
        // end of the next frame.
        name.swap(pending_load_);
        load_scene(name);
    }
}

bool context::game_clock_held() const {
    for (const auto& s : services_)
        if (s->holds_game_clock()) return true;
    return false;
}

void context::set_focus(bool focused) {
    if (input_listener* l = input.listener()) l->heard({.what = input_event::type::focus, .flag = focused});
    if (scene_) scene_->broadcast_focus(focused);
}

glm::ivec2 render_size(const screen_state& s, int window_width, int window_height) {
    const int ww = std::max(1, window_width), wh = std::max(1, window_height);
    const int rw = s.requested_width, rh = s.requested_height;
    if (s.resolution_requests == 0 || rw < 1 || rh < 1) return {ww, wh};
    // The window's shape already: exact, the usual case (half of the window).
    if (static_cast<std::int64_t>(rw) * wh == static_cast<std::int64_t>(rh) * ww && rw <= ww) return {rw, rh};
    const double pixels = static_cast<double>(rw) * rh, window = static_cast<double>(ww) * wh;
    // Scaling both sides by the square root keeps the requested pixel count. A 960x540 request for
    // a 1080x1920 window has a quarter of its pixels, so the scale is 0.5 and the image 540x960.
    const double scale = std::min(1.0, std::sqrt(pixels / window));
    return {std::clamp(static_cast<int>(std::lround(ww * scale)), 1, ww),
            std::clamp(static_cast<int>(std::lround(wh * scale)), 1, wh)};
}

void context::request_resolution(int width, int height, bool fullscreen) {
    screen.requested_width = width;
    screen.requested_height = height;
    screen.requested_fullscreen = fullscreen;
    // Only records the wish; a count above 0 is what makes `render_size` use it.
    ++screen.resolution_requests;
    log_info("screen: resolution ", width, "x", height, fullscreen ? " full screen" : " windowed",
             " requested");
}

bool context::open_url(std::string_view url) {
    if (!is_web_url(url)) {
        log_warning("link: refused to open ", quote_text(url, escape_style::json),
                    ": only http and https links are opened");
        return false;
    }
    return url_opener(*this).open(url);
}

} // namespace engine
