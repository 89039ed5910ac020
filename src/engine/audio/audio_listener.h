#pragma once

#include "engine/core/component.h"

namespace engine {

class audio_engine;

// The ears of the scene, put on the camera: positioned sounds are heard from
// its transform, looking along +z with +y up. With no listener the ears sit at
// the world origin; with several, the first one enabled is used.
class audio_listener : public component_of<audio_listener> {
public:
    void on_enable() override;
    void on_disable() override;
    ~audio_listener() override;

private:
    friend class audio_engine;
    struct runtime {
        runtime() = default;
        runtime(const runtime&) : runtime() {}
        runtime& operator=(const runtime&) = delete;
        audio_engine* engine = nullptr;
    };
    runtime run_;
};

} // namespace engine
