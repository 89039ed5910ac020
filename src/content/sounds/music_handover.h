#pragma once

#include "engine/core/component.h"

namespace game {
class audio;
} // namespace game

namespace content {

class sound_library;

// Sits on the audio manager and gives the music clips their loops as the
// sound library's workers finish them, between frames on the main thread. A
// music clip is as long as its loop from the start, so a source playing it
// before the loop is made keeps the same play state and is simply heard from
// where it has got to once the samples are in.
class music_handover : public engine::component_of<music_handover> {
public:
    engine::ref<game::audio> AUDIO;
    sound_library* library = nullptr;

    void update() override;
    void remap(const engine::ref_remapper& r) override;

private:
    bool all_in_ = false; // a steady frame then costs one test
};

} // namespace content
