#pragma once

#include "engine/core/scene.h"

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

class particle_emitter;

// Steps every active emitter of a scene once per frame, after the late
// updates. Emitters register themselves while enabled; the renderer draws
// the same list.
class particle_system : public scene_system {
public:
    explicit particle_system(scene& owner);

    void add(particle_emitter& emitter);
    void remove(particle_emitter& emitter);
    std::span<particle_emitter* const> emitters() const { return emitters_; }
    // Numbers the emitters' random streams in the order they ask, so a scene
    // built the same way gives every emitter the same stream again.
    std::int32_t next_stream_seed() { return ++streams_; }

    void late_frame(float dt) override;

private:
    std::vector<particle_emitter*> emitters_; // registration order
    std::int32_t streams_ = 0;
};

} // namespace engine
