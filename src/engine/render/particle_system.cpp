#include "engine/render/particle_system.h"

#include "engine/render/particle_emitter.h"

#include <algorithm>

namespace engine {

// Enough room that pooled emitters switching on and off never grow the list.
particle_system::particle_system(scene&) {
    emitters_.reserve(64);
}

void particle_system::add(particle_emitter& emitter) {
    if (std::find(emitters_.begin(), emitters_.end(), &emitter) == emitters_.end())
        emitters_.push_back(&emitter);
}

void particle_system::remove(particle_emitter& emitter) {
    emitters_.erase(std::remove(emitters_.begin(), emitters_.end(), &emitter), emitters_.end());
}

void particle_system::late_frame(float dt) {
    for (std::size_t i = 0; i < emitters_.size(); ++i)
        emitters_[i]->simulate(dt);
}

} // namespace engine
