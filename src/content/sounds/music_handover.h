#pragma once

#include "engine/core/component.h"

namespace game {
class audio;
struct soundUnit;
} // namespace game

namespace content {

class sound_library;

// Sits on the audio manager and hands it the music loops that the sound
// library makes in the background. A loop asked for before it is made plays
// its unit's silent stand-in; once made it takes over on that source from the
// top of the piece, fading in like any other change.
//
// Headless runs wait on creation for the loop of the player's atmosphere, so
// their frames never take the hand-over and stay the same from run to run; a
// windowed start goes on at once and lets the music arrive a moment later.
class music_handover : public engine::component_of<music_handover> {
public:
    engine::ref<game::audio> AUDIO;
    sound_library* library = nullptr;

    void awake() override;
    void update() override;
    void remap(const engine::ref_remapper& r) override;

private:
    // The music last seen with its clip, so a steady frame costs one compare.
    const game::soundUnit* settled_ = nullptr;
};

} // namespace content
