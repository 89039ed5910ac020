#pragma once

#include "engine/core/transform.h"

#include <cmath>

namespace engine::audio_math {

// OpenAL refuses a pitch of 0 and resamples badly far above a few octaves.
inline constexpr float min_pitch = 0.01f;
inline constexpr float max_pitch = 8.0f;

// The game's world is left-handed with +z away from the camera; OpenAL's is
// right-handed with -z ahead of the listener. Flipping z maps one onto the
// other and keeps right as right.
inline vec3 to_openal(vec3 v) {
    return {v.x, v.y, -v.z};
}

struct openal_orientation {
    vec3 forward;
    vec3 up;
};
// The listener looks along its transform's +z with +y up.
inline openal_orientation listener_orientation(quat rotation) {
    return {to_openal(rotation * vec3(0, 0, 1)), to_openal(rotation * vec3(0, 1, 0))};
}

// Where a source sounds, in the game's world: blend 0 puts it on the listener
// (no panning, no distance loss), 1 at its own position, and anything between
// on the line joining them, so panning and distance loss fade in together.
inline vec3 blended_position(vec3 source, vec3 listener, float blend) {
    if (!(blend > 0.0f)) return listener;
    if (blend >= 1.0f) return source;
    return listener + (source - listener) * blend;
}

// The rate a source plays at: its own pitch, times the mixer's timescale when
// it goes through the mixer, kept where OpenAL can follow.
inline float effective_pitch(float pitch, float timescale, bool through_mixer) {
    float p = std::isfinite(pitch) ? pitch : 1.0f;
    if (through_mixer) p *= timescale;
    if (!(p >= min_pitch)) return min_pitch;
    return p > max_pitch ? max_pitch : p;
}

struct playhead {
    double position; // seconds into the clip
    bool playing;
};
// Moves a play position on by `step` seconds of clip time: a looping clip
// wraps, any other stops at its end (and reads 0 again, as a stopped source does).
inline playhead advance_playhead(double position, double step, double length, bool loop) {
    if (!(length > 0.0)) return {0.0, false};
    double next = position + (step > 0.0 ? step : 0.0);
    if (next < length) return {next, true};
    if (!loop) return {0.0, false};
    return {std::fmod(next, length), true};
}

} // namespace engine::audio_math
