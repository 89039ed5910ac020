#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

#include <string>
#include <vector>

namespace engine {
class scene;
}

namespace game {

class audio;
class audio_source_controller;

// A sound: one or more clip variants with the rules for how they rotate, how
// often the sound may be heard and how its pitch climbs when it repeats. A data
// asset of the content library; the cooldown clock, the rotation and the rise
// are kept in it, so every user of one unit shares them.
struct soundUnit {
    struct _units {
        bool enable = true;
        engine::ref<const engine::audio_clip> clip;
        float volume = 1;
        float pitch_min = 1;
        float pitch_max = 1;
    };

    std::string name;

    std::vector<_units> units;
    float spatial = 1;
    bool share_pitch = false;
    bool share_volume = false;
    float culldown = 0;
    float pitch_culldown = 0;
    float pitch_culldown_add = 0;
    float pitch_culldown_multiply = 0;
    float pitch_culldown_multiply_max = 0;
    float start_delay = 0;
    float TIME = 0;
    bool randomize_on_start = false;
    bool shuffle_playback = true;
    bool vibro_Selection = false;
    int cur_playback = 0;

    // On the first free pooled source of the audio manager: at the camera, at
    // a point, or following a transform. Dropped when every source is busy.
    void play();
    void play(engine::vec3 pos);
    void play(engine::transform* TR);
    // On the given source: at the world origin, at a point, or following TR.
    void play(audio_source_controller* ASc);
    void play(audio_source_controller* ASc, engine::vec3 pos);
    void play(audio_source_controller* ASc, engine::transform* TR);
    // Follows TR when it is given, else sounds at pos.
    void play(audio_source_controller* ASc, engine::vec3 pos, engine::transform* TR);

    // The variant playing `clip`, or the first one. The unit must have one.
    _units& get_unit(const engine::audio_clip* clip);
    const _units& get_unit(const engine::audio_clip* clip) const;

    // The start-up reset of the run-time state; a unit that asks for it gets
    // its variants shuffled by `manager` (by default the one AUDIO() finds).
    void reset_time(audio* manager = nullptr);

    // The registry's audio manager; without a registry (the splash), the one
    // on the object named "AUDIO".
    static audio* AUDIO();
    static audio* AUDIO(const engine::scene& scene);
};

} // namespace game
