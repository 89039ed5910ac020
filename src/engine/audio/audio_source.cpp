/*
 * Turns play, stop and seek calls into changes of the source's run-time state, mostly by way of
 * the engine. A play first passes ready_to_play, which binds the source if needed; from then on
 * the engine's end_frame moves it. The cue holds the start position while nothing plays, and
 * run_.position takes over during a play.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_engine.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"

#include <cmath>

namespace engine {

audio_engine* audio_source::bound_engine() {
    if (!run_.engine) ctx().service<audio_engine>().bind(*this);
    return run_.engine;
}

bool audio_source::ready_to_play(const char* what) {
    if (!is_active_and_enabled()) {
        // The flag is not cleared again, so a source called every frame logs this once.
        if (!run_.warned_inactive) {
            run_.warned_inactive = true;
            log_warning("audio: ", what, " on '", object().name(), "' ignored: the source is not active");
        }
        return false;
    }
    const audio_clip* c = clip.get();
    // empty() looks at the frame count, so a clip that has a length but no samples yet still
    // plays.
    if (!c || c->empty()) {
        // Asked to play nothing: whatever played before stops.
        stop();
        if (!run_.warned_no_clip) {
            run_.warned_no_clip = true;
            if (c) {
                log_warning("audio: '", object().name(), "' cannot play clip '", c->name(),
                            "': it has no samples");
            } else {
                log_warning("audio: '", object().name(), "' has no clip to play");
            }
        }
        return false;
    }
    return bound_engine() != nullptr;
}

void audio_source::play() {
    if (!ready_to_play("play")) return;
    // Tells end_frame to add no time in the frame the play began.
    run_.start_frame = ctx().time.frame_count;
    run_.engine->begin(*this, 0.0);
}

void audio_source::play_delayed(float seconds) {
    if (!std::isfinite(seconds)) {
        log_warning("audio: play_delayed(", seconds, ") on '", object().name(),
                    "': not a delay; playing now");
        seconds = 0;
    }
    if (!(seconds > 0.0f)) {
        play();
        return;
    }
    if (!ready_to_play("play_delayed")) return;
    // Ends any current play but keeps the cue, so a position set while stopped still applies after
    // the delay.
    run_.engine->halt(*this);
    run_.phase = state::waiting;
    run_.delay_left = seconds;
    run_.playing_clip = clip;
    run_.start_frame = ctx().time.frame_count;
}

void audio_source::stop() {
    if (run_.engine) run_.engine->halt(*this);
    // halt does not touch the cue, so the rewind to 0 is done here.
    run_.cue = 0;
}

float audio_source::time() const {
    return run_.phase == state::playing ? static_cast<float>(run_.position) : run_.cue;
}

void audio_source::set_time(float seconds) {
    if (!std::isfinite(seconds)) {
        log_warning("audio: set_time(", seconds, ") on '", object().name(), "' ignored");
        return;
    }
    // During a play the limit comes from the clip being played, even if `clip` has just been
    // changed.
    const audio_clip* c = run_.phase == state::playing ? run_.playing_clip.get() : clip.get();
    // A position equal to the length would count as ended. For 100 frames at 50 Hz the limit is 99
    // / 50 = 1.98 seconds, not 2.
    double t = seconds > 0.0f ? seconds : 0.0;
    // The last frame is the furthest a play position can stand.
    if (c && !c->empty()) t = std::fmin(t, static_cast<double>(c->frames() - 1) / c->sample_rate());
    if (run_.phase == state::playing && run_.engine) {
        run_.engine->seek(*this, t);
    } else {
        run_.cue = static_cast<float>(t);
    }
}

void audio_source::on_enable() {
    // Bound even when nothing plays, so the engine's set_reverb reaches this source.
    bound_engine();
    if (play_on_awake && clip && !clip->empty()) play();
}

void audio_source::on_disable() {
    // The source stays bound and keeps its voice; only the destructor unbinds it.
    stop();
}

void audio_source::digest(state_digest& d) const {
    // What game code can read back or set; never what the device did.
    d.add(volume);
    d.add(pitch);
    d.add(spatial_blend);
    d.add(mute);
    d.add(loop);
    d.add(static_cast<int>(run_.phase));
    d.add(run_.position);
    d.add(run_.delay_left);
    d.add(run_.cue);
    const audio_clip* c = clip.get();
    d.add(std::string_view(c ? c->name() : std::string_view{}));
}

audio_source::~audio_source() {
    // The engine lists sources by plain pointer and would go on using this one after it is gone.
    if (run_.engine) run_.engine->unbind(*this);
}

} // namespace engine
