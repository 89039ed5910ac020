#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_reverb.h"
#include "engine/core/component.h"
#include "engine/core/transform.h"

#include <cstdint>

namespace engine {

class audio_engine;

// Where a source's signal goes: through the one mixer, whose "timescale"
// scales its pitch, or straight out, untouched by the mixer.
enum class audio_output_group { mixer, none };

// Plays a clip at its object's position. All sources play through the audio
// engine (`ctx().service<audio_engine>()`), which moves them every frame. The
// play state (playing, waiting, position) runs on the frame clock alone, the
// same whether a device is open or not; the device only follows it.
//
// A source whose object deactivates (or that is disabled) stops; enabling it
// again does not resume it, but a `play_on_awake` source starts afresh.
class audio_source : public component_of<audio_source> {
public:
    ref<const audio_clip> clip;
    float volume = 1;        // 0..1
    float pitch = 1;         // playback rate; times the mixer's timescale
    float spatial_blend = 0; // 0 plain stereo at the listener, 1 fully positioned in 3D
    bool mute = false;       // keeps playing, unheard
    bool loop = false;
    bool play_on_awake = false; // play whenever the source becomes enabled
    audio_output_group output_group = audio_output_group::mixer;
    audio_reverb_preset reverb = audio_reverb_preset::off;
    // Distance loss when positioned: full volume up to `min_distance`, then
    // falling as min_distance / distance, no further loss past `max_distance`.
    float min_distance = 1;
    float max_distance = 500;

    // Starts the clip from the beginning, or from a position set with
    // `set_time` while stopped. Restarts a playing source.
    void play();
    // Counts as playing at once; the clip starts after `seconds` of real time.
    void play_delayed(float seconds);
    void stop();
    // Playing, or waiting out a start delay.
    bool is_playing() const { return run_.phase != state::stopped; }
    bool is_waiting() const { return run_.phase == state::waiting; }
    // Play position in seconds. While stopped it is where the next play starts.
    float time() const;
    void set_time(float seconds);

    void on_enable() override;
    void on_disable() override;
    void digest(state_digest& d) const override;
    ~audio_source() override;

private:
    friend class audio_engine;
    enum class state { stopped, waiting, playing };

    // What the engine's OpenAL side last sent, so a frame only sends changes.
    struct voice_cache {
        float gain = -1, pitch = -1, min_distance = -1, max_distance = -1;
        vec3 position{0.0f};
        int looping = -1;
        int reverb = -1;
        bool has_position = false;
    };

    // Run-time state. A copy (template instantiation) starts with none of it.
    struct runtime {
        runtime() = default;
        runtime(const runtime&) : runtime() {}
        runtime& operator=(const runtime&) = delete;

        audio_engine* engine = nullptr;
        unsigned voice = 0; // the OpenAL source, 0 when there is none
        // The device's side of this play: told to play it, or refused it (no
        // second try until the next play). Never read by the play state.
        bool sounding = false;
        bool refused = false;
        state phase = state::stopped;
        double position = 0;   // while playing
        double delay_left = 0; // while waiting
        float cue = 0;         // where the next play starts
        std::int64_t start_frame = -1;
        ref<const audio_clip> playing_clip;
        voice_cache sent;
        bool warned_inactive = false, warned_no_clip = false;
    };

    audio_engine* bound_engine();
    bool ready_to_play(const char* what);

    runtime run_;
};

} // namespace engine
