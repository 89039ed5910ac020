/*
 * Runs the play state of the bound sources on the frame clock and passes the results to OpenAL
 * when a device is open. A source is bound once and keeps its place until it is destroyed; begin
 * then starts a play, end_frame moves it on, and halt ends it. The state itself sits in each
 * source's run_, while the engine holds the timescale, the listeners and the listener position
 * that the sources are blended against. end_frame refreshes that position first, because every
 * parameter update after it reads it.
 */
#include "engine/audio/audio_engine.h"

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_math.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/openal_output.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr std::string_view timescale_name = "timescale";

// NaN reads as 0.
float clamp01(float v) {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

} // namespace

audio_engine::audio_engine(context& ctx) : ctx_(&ctx) {
    if (ctx.audio_disabled || ctx.headless) {
        log_info("audio: silent backend (",
                 ctx.audio_disabled ? "audio is disabled for this run" : "headless run", ")");
        return;
    }
    open_openal();
}

audio_engine::audio_engine(context& ctx, audio_backend wanted) : ctx_(&ctx) {
    if (wanted == audio_backend::silent) {
        log_info("audio: silent backend (requested)");
        return;
    }
    open_openal();
}

void audio_engine::open_openal() {
    std::string why_not;
    out_ = detail::openal_output::open(why_not);
    if (!out_) {
        log_warning("audio: silent backend (", why_not, "); the game runs on without sound",
                    detail::openal_output::library_quiet() ? " (ALSOFT_LOGLEVEL=3 shows OpenAL's own report)"
                                                           : "");
        return;
    }
    backend_ = audio_backend::openal;
    log_info("audio: OpenAL Soft backend on '", out_->device_name(), "' at ", out_->sample_rate(), " Hz, ",
             out_->has_efx() ? "EFX reverb available" : "no EFX (reverb presets are ignored)");
}

audio_engine::~audio_engine() {
    // Sources and listeners hold a plain pointer back to the engine and call it from their
    // destructors, so the pointers are cleared here for those that outlive it. Voices are given
    // back while out_ still exists.
    for (audio_source* s : sources_) {
        halt(*s);
        if (out_ && s->run_.voice) out_->destroy_voice(s->run_.voice);
        s->run_.voice = 0;
        s->run_.engine = nullptr;
    }
    for (audio_listener* l : listeners_)
        l->run_.engine = nullptr;
    out_.reset();
}

bool audio_engine::reverb_available() const {
    return out_ && out_->has_efx();
}

std::string audio_engine::device_name() const {
    return out_ ? out_->device_name() : std::string();
}

void audio_engine::warn_once(std::string_view key, std::string_view text) const {
    // Each key is logged once in the life of the engine. Callers that share a key share that one
    // line, as set_reverb and send_parameters do with "reverb".
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
    warned_.emplace_back(key);
    log_warning(text);
}

bool audio_engine::set_mixer_float(std::string_view name, float value) {
    if (name != timescale_name) {
        warn_once(std::string("mixer:").append(name), std::string("audio: the mixer has no parameter '")
                                                          .append(name)
                                                          .append("' (it exposes 'timescale')"));
        return false;
    }
    // Zero and negative values are accepted here; effective_pitch deals with them.
    if (!std::isfinite(value)) {
        log_warning("audio: mixer parameter 'timescale' refused ", value, "; kept ", timescale_);
        return false;
    }
    timescale_ = value;
    return true;
}

bool audio_engine::get_mixer_float(std::string_view name, float* out) const {
    if (name != timescale_name) {
        warn_once(std::string("mixer:").append(name), std::string("audio: the mixer has no parameter '")
                                                          .append(name)
                                                          .append("' (it exposes 'timescale')"));
        return false;
    }
    if (out) *out = timescale_;
    return true;
}

float audio_engine::effective_pitch(const audio_source& s) const {
    // The result is held between 0.01 and 8, so a timescale of 0 does not freeze mixer sources: at
    // pitch 1, a second of frame time still moves the clip on by 0.01 seconds.
    return audio_math::effective_pitch(s.pitch, timescale_, s.output_group == audio_output_group::mixer);
}

void audio_engine::set_reverb(audio_reverb_preset preset) {
    for (audio_source* s : sources_)
        s->reverb = preset;
    if (preset == audio_reverb_preset::off) return;
    if (!out_) {
        warn_once("reverb",
                  "audio: reverb is not rendered on the silent backend; presets are kept but unheard");
    } else if (!out_->has_efx()) {
        warn_once("reverb", "audio: the device has no EFX; reverb presets are ignored");
    }
}

void audio_engine::bind(audio_source& s) {
    if (s.run_.engine == this) return;
    s.run_.engine = this;
    // A new voice has been sent nothing yet, so the record of sent values starts over with it.
    s.run_.sent = {};
    sources_.push_back(&s);
    if (!out_) return;
    // Without a voice the source stays in the list and its play state still runs on the clock.
    s.run_.voice = out_->create_voice();
    if (!s.run_.voice)
        log_warning("audio: OpenAL has no source left for '", s.object().name(), "'; it plays unheard");
}

void audio_engine::unbind(audio_source& s) {
    if (s.run_.engine != this) return;
    // Halting comes first because it may still need the voice to stop the sound.
    halt(s);
    if (out_ && s.run_.voice) out_->destroy_voice(s.run_.voice);
    s.run_.voice = 0;
    s.run_.engine = nullptr;
    sources_.erase(std::remove(sources_.begin(), sources_.end(), &s), sources_.end());
}

void audio_engine::add_listener(audio_listener& l) {
    // The front of the list is the listener in use, so adding one that is already there must not
    // change the order.
    if (std::find(listeners_.begin(), listeners_.end(), &l) != listeners_.end()) return;
    l.run_.engine = this;
    listeners_.push_back(&l);
    if (listeners_.size() > 1)
        warn_once("listeners", "audio: more than one audio listener is enabled; the first one is used");
}

void audio_engine::remove_listener(audio_listener& l) {
    // The order of the rest is kept, so when the first listener goes, the one enabled next after
    // it takes over.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &l), listeners_.end());
    l.run_.engine = nullptr;
}

void audio_engine::begin(audio_source& s, double late) {
    auto& r = s.run_;
    // The clip must not be null: ready_to_play checks it before a play, and end_frame before a
    // delayed start.
    const audio_clip& c = *s.clip.get();
    // `late` is real time and becomes clip time through the pitch: 0.006 seconds late at pitch 2
    // starts the clip 0.012 seconds after the cue. The cue serves one play and is then cleared.
    audio_math::playhead head =
        audio_math::advance_playhead(r.cue, late * effective_pitch(s), c.length(), s.loop);
    r.cue = 0;
    if (!head.playing) { // the start delay outlasted the whole clip
        halt(s);
        return;
    }
    r.phase = audio_source::state::playing;
    r.position = head.position;
    r.delay_left = 0;
    // Remembered apart from `clip`, so end_frame can tell when the source has been given another
    // one.
    r.playing_clip = s.clip;
    r.refused = false;
    sound(s);
}

void audio_engine::sound(audio_source& s) {
    auto& r = s.run_;
    if (!out_ || !r.voice) return;
    const audio_clip* c = r.playing_clip.get();
    // A clip still waiting for its samples is heard once they come.
    if (!c || !c->has_samples()) {
        // A restart does not halt first, so the voice may still be playing the clip from before.
        if (r.sounding) out_->stop(r.voice);
        r.sounding = false;
        return;
    }
    // Sent in full before the start, so the voice does not begin with settings left from an
    // earlier play.
    send_parameters(s, true);
    r.sounding = out_->start(r.voice, *c, static_cast<float>(r.position));
    if (!r.sounding) {
        // Keeps end_frame from trying, and logging, again on every frame; begin clears it for the
        // next play.
        r.refused = true;
        log_warning("audio: '", s.object().name(), "' plays clip '", c->name(), "' unheard");
    }
}

// Leaves the cue alone, which lets play_delayed halt a source and still start from a position set
// earlier. Halting a stopped source is harmless, as the device is told only when the voice is
// sounding.
void audio_engine::halt(audio_source& s) {
    auto& r = s.run_;
    if (out_ && r.voice && r.sounding) out_->stop(r.voice);
    r.sounding = false;
    r.phase = audio_source::state::stopped;
    r.position = 0;
    r.delay_left = 0;
    r.playing_clip.reset();
}

void audio_engine::seek(audio_source& s, double seconds) {
    s.run_.position = seconds;
    // Started again at the new place: a voice that has run out by itself
    // comes back as well.
    if (s.run_.sounding) sound(s);
}

void audio_engine::send_parameters(audio_source& s, bool force) {
    auto& sent = s.run_.sent;
    unsigned v = s.run_.voice;

    float gain = s.mute ? 0.0f : clamp01(s.volume);
    // The cached value is assigned inside the call, so it changes only when something is sent. The
    // cache starts at -1, which no clamped gain or pitch can equal.
    if (force || gain != sent.gain) out_->set_gain(v, sent.gain = gain);

    float pitch = effective_pitch(s);
    if (force || pitch != sent.pitch) out_->set_pitch(v, sent.pitch = pitch);

    int looping = s.loop ? 1 : 0;
    if (force || looping != sent.looping) out_->set_looping(v, (sent.looping = looping) != 0);

    // With a blend below 1 this moves with the listener too, so a source standing still is sent
    // again when the listener walks. A play started during a frame uses the position from the last
    // end_frame.
    vec3 at = audio_math::blended_position(s.transform().position(), listener_position_, s.spatial_blend);
    if (force || !sent.has_position || at != sent.position) {
        out_->set_position(v, at);
        sent.position = at;
        sent.has_position = true;
    }

    // An unusable minimum becomes 1 and the maximum is never below the minimum: 10 and 5 are sent
    // as 10 and 10. A maximum that is not finite becomes 500, or the minimum if that is larger.
    float near = std::isfinite(s.min_distance) && s.min_distance > 0.0f ? s.min_distance : 1.0f;
    float far = std::isfinite(s.max_distance) ? std::max(near, s.max_distance) : std::max(near, 500.0f);
    if (force || near != sent.min_distance || far != sent.max_distance) {
        out_->set_distances(v, near, far);
        sent.min_distance = near;
        sent.max_distance = far;
    }

    int reverb = static_cast<int>(s.reverb);
    if (force || reverb != sent.reverb) {
        // Recorded before the device answers, so a preset it turns down is not sent again each
        // frame.
        sent.reverb = reverb;
        if (!out_->set_reverb(v, s.reverb) && s.reverb != audio_reverb_preset::off)
            warn_once("reverb", "audio: the device has no EFX; reverb presets are ignored");
    }
}

void audio_engine::end_frame(float unscaled_dt) {
    const std::int64_t frame = ctx_->time.frame_count;
    // A negative or NaN frame time counts as 0, so the clock never runs backwards.
    const double dt = unscaled_dt > 0.0f ? unscaled_dt : 0.0;

    const audio_listener* ears = current_listener();
    quat ears_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    listener_position_ = vec3(0.0f);
    if (ears) {
        listener_position_ = ears->transform().position();
        ears_rotation = ears->transform().rotation();
    }
    if (out_) out_->set_listener(listener_position_, ears_rotation);

    for (std::size_t i = 0; i < sources_.size(); ++i) {
        audio_source& s = *sources_[i];
        auto& r = s.run_;
        if (r.phase == audio_source::state::stopped) continue;
        // A source whose clip was changed or went away stops, as a player would expect.
        const audio_clip* playing = r.playing_clip.get();
        if (!playing || s.clip.get() != playing) {
            halt(s);
            continue;
        }
        // A play or delay begun in this frame gets none of its time, since the frame's dt covers
        // time before the call.
        double step = r.start_frame == frame ? 0.0 : dt;
        if (r.phase == audio_source::state::waiting) {
            // Delays run in real time, without pitch. With 0.010 left and a step of 0.016 the
            // result is -0.006, and begin receives the 0.006 seconds of overshoot, so the start
            // does not depend on where frames fall.
            r.delay_left -= step;
            if (r.delay_left > 0.0) continue;
            begin(s, -r.delay_left);
            continue;
        }
        // The clock alone moves the play on, whatever the device is doing.
        audio_math::playhead head =
            audio_math::advance_playhead(r.position, step * effective_pitch(s), playing->length(), s.loop);
        // A looping clip wraps inside advance_playhead, so only one that does not loop ends here.
        if (!head.playing) {
            halt(s);
            continue;
        }
        r.position = head.position;
        if (!out_ || !r.voice) continue;
        if (r.sounding) {
            // Changes made to the source's public fields during the frame reach the device here.
            send_parameters(s, false);
        } else if (!r.refused && playing->has_samples()) {
            sound(s); // its samples came while it played unheard
        }
    }
    if (out_) out_->collect_buffers();
}

} // namespace engine
