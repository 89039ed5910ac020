#pragma once

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace game {

// One audio source of the audio manager: it holds back a delayed start, keeps
// the sound on a moving transform and puts its source in the register that the
// sound switch mutes. The source's reverb filter is its `reverb` setting.
class audio_source_controller : public engine::component_of<audio_source_controller> {
public:
    engine::ref<engine::audio_source> AS;
    engine::ref<engine::transform> TR;
    engine::ref<engine::transform> linkTR;
    // Seconds of game time left before a delayed start; busy while positive.
    float delay = 0;
    // Music sources stay out of the register, so the sound switch leaves them alone.
    bool ignore_add_to_ASlist = false;

    void on_enable() override;
    void on_disable() override;
    void update() override;
    void remap(const engine::ref_remapper& r) override;
    void digest(engine::state_digest& d) const override;

    // Free for a one-shot: nothing playing and no start pending.
    bool is_free() const;
};

} // namespace game
