#pragma once

#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/transform.h"

namespace engine {
class animation_player;
class particle_emitter;
} // namespace engine

namespace game {

class cat_controller;
class grab_target;
struct soundUnit;

// The collecting machine of a world part: it lights up for carried garbage,
// takes it, holds the boat above itself while it swallows it, and pays.
class garbage_collector : public engine::component_of<garbage_collector> {
public:
    engine::ref<engine::transform> TR;
    float phase = 0;
    float grab_phase = 0;
    engine::ref<engine::transform> lightTR;
    engine::ref<engine::particle_emitter> lightPS;
    engine::curve AC;
    engine::ref<grab_target> GT;
    engine::ref<engine::animation_player> ANIM;
    engine::curve grab_pos;
    engine::curve grab_scale;
    soundUnit* collect_soundSU = nullptr;
    soundUnit* collect_bubbles_soundSU = nullptr;
    float delta = 0;

    void on_enable() override;
    void start() override;
    void update() override;
    void remap(const engine::ref_remapper& r) override;
    void digest(engine::state_digest& d) const override;

private:
    void light_out();
    void set_light();
    void swallow(cat_controller& cat, float dt);
};

} // namespace game
