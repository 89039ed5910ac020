#pragma once

#include "engine/audio/audio_reverb.h"
#include "engine/core/context.h"
#include "engine/core/transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class audio_source;
class audio_listener;
class audio_clip;
namespace detail {
class openal_output;
}

enum class audio_backend { silent, openal };

// The audio service: the device, the listener, the one mixer and every source.
// It runs on OpenAL Soft when a device opens; otherwise (no device, headless
// runs, --no-audio) on a silent backend. The play state is the same on both:
// it lives in the sources and runs on the frame clock alone, and the device is
// only told to play, stop and seek, never asked what it did. So game logic,
// which reads it, cannot tell the two apart.
//
// All play state moves on at the end of each frame (`end_frame`), by the
// unscaled frame time times the effective pitch: sources started during a
// frame begin counting at the next one.
class audio_engine : public context_service {
public:
    // Picks the backend: silent for headless runs and when audio is disabled,
    // else OpenAL, falling back to silent when no device opens.
    explicit audio_engine(context& ctx);
    // Asks for one backend (tests). OpenAL still falls back to silent when no
    // device opens.
    audio_engine(context& ctx, audio_backend wanted);
    ~audio_engine() override;
    audio_engine(const audio_engine&) = delete;
    audio_engine& operator=(const audio_engine&) = delete;

    audio_backend backend() const { return backend_; }
    // EFX reverb is available on this device.
    bool reverb_available() const;
    // The OpenAL device in use, empty on the silent backend.
    std::string device_name() const;

    // The mixer's exposed parameters; there is one, "timescale", which scales
    // the pitch of every source routed through the mixer. Unknown names, and
    // values that are not finite, are refused with a log line.
    bool set_mixer_float(std::string_view name, float value);
    bool get_mixer_float(std::string_view name, float* out) const;
    float timescale() const { return timescale_; }

    // The pitch a source actually plays at, never 0.
    float effective_pitch(const audio_source& s) const;

    // Sets the reverb of every source the engine knows now.
    void set_reverb(audio_reverb_preset preset);

    // Sources bound to the engine: every one that has been enabled and not
    // destroyed since.
    std::size_t source_count() const { return sources_.size(); }
    const audio_listener* current_listener() const {
        return listeners_.empty() ? nullptr : listeners_.front();
    }

    void end_frame(float unscaled_dt) override;

private:
    friend class audio_source;
    friend class audio_listener;

    void open_openal();
    void bind(audio_source& s);
    void unbind(audio_source& s);
    void add_listener(audio_listener& l);
    void remove_listener(audio_listener& l);

    // Starts `s` from its cue after `late` seconds of clip time already gone.
    void begin(audio_source& s, double late);
    // Has the device play `s` from its play position, when it can be heard.
    void sound(audio_source& s);
    void halt(audio_source& s);
    void seek(audio_source& s, double seconds);
    void send_parameters(audio_source& s, bool force);
    void warn_once(std::string_view key, std::string_view text) const;

    context* ctx_;
    audio_backend backend_ = audio_backend::silent;
    std::unique_ptr<detail::openal_output> out_;
    std::vector<audio_source*> sources_;
    std::vector<audio_listener*> listeners_;
    float timescale_ = 1;
    mutable std::vector<std::string> warned_;
    vec3 listener_position_{0.0f};
};

} // namespace engine
