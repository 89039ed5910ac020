#pragma once

#include "engine/audio/audio_reverb.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "game/audio/audio_source_controller.h"
#include "game/audio/soundUnit.h"

#include <string_view>
#include <vector>

namespace engine {
class audio_engine;
}

namespace game {

// The audio manager (the registry's AUDIO): a pool of one-shot sources for the
// sound units, a ring of music sources it cross-fades between, the units that
// are played by name, and the register of sources the sound switch mutes.
class audio : public engine::component_of<audio> {
public:
    bool start_on_creation = true;
    bool started = false;
    std::vector<engine::ref<audio_source_controller>> ambientAS;
    soundUnit* currentAMBIENT = nullptr;
    int cur_ambient = 0;
    float fade_ambient_speed = 1;
    // The one mixer, whose "timescale" follows the game's time scale.
    engine::audio_engine* AUDIO_MIXER = nullptr;
    soundUnit* click_sound = nullptr;
    std::vector<engine::ref<audio_source_controller>> AScontrollers;
    std::vector<soundUnit*> sUnits;
    std::vector<engine::ref<engine::audio_source>> ASS;

    void awake() override;
    void start() override;
    void update() override;
    void remap(const engine::ref_remapper& r) override;

    void ManualStart();

    void play_ambient(soundUnit* SU, float speed);
    void play_ambient(soundUnit* SU, float speed, bool random_place);

    // The first pooled source that is free, or none.
    audio_source_controller* free_source() const;
    void play(soundUnit* sU, engine::vec3 pos, engine::transform* TR);
    void play(soundUnit* sU);
    void play(soundUnit* sU, engine::vec3 pos);
    void play(soundUnit* sU, engine::transform* TR);
    void play(std::string_view STR);
    void play(std::string_view STR, engine::transform* TR);
    void play(std::string_view STR, engine::vec3 pos);
    soundUnit* get_soundUnit(std::string_view name) const;
    void click();

    void mute(bool mute_all);
    void update_audio_enable();
    void update_sound_enable();
    void update_music_enable();
    void ASS_add(engine::audio_source* source);
    void ASS_remove(engine::audio_source* source);
    void set_audio_filter(engine::audio_reverb_preset preset);
    std::vector<soundUnit::_units> shuffle_soundUnits(std::vector<soundUnit::_units>& list);

    // The manager on the object named "AUDIO", for scenes without a registry.
    static audio* named();

private:
    float old_timescale = 0;
    bool warned_no_ambient = false;
    bool warned_no_variants = false;
};

} // namespace game
