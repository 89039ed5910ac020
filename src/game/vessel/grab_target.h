#pragma once

#include "engine/core/component.h"
#include "engine/core/event_list.h"
#include "engine/core/transform.h"

namespace engine {
class animation_player;
class collider;
class rigid_body;
} // namespace engine

namespace game {

struct soundUnit;

// Something the claw can take: garbage to deliver, or a pickup whose event
// lists pay coins or heal the dome. Its collider is on while it can be claimed.
class grab_target : public engine::component_of<grab_target> {
public:
    static constexpr int layer = 6;

    bool is_garbage = false;
    engine::ref<engine::scene_object> GO;
    engine::ref<engine::rigid_body> RB;
    engine::ref<engine::transform> TR;
    engine::ref<engine::collider> COL;
    engine::ref<engine::animation_player> ANIM;
    float find_dist = 2.5f;
    int stack = 0;
    float release_ev_timer = 0;
    float release_ev_timerGO = 0;
    engine::event_list release_ev;
    engine::event_list update_ev;
    int min_stack = 1;
    int max_stack = 5;
    float stack_deep_step = 0.03f;
    soundUnit* SOUND = nullptr;
    bool set_stack = false;
    engine::vec3 eulerFROM{0.0f};
    engine::vec3 eulerTO{0.0f};

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void start() override;
    void update() override;
    void remap(const engine::ref_remapper& r) override;
    void digest(engine::state_digest& d) const override;

    void rnd_turn();
    // Operations for event lists.
    void collect_coin();
    void collect_heal();
    void hide_if_alive();

private:
    // A piece swallowed by a machine is left shrunk there; the pool hands it
    // out again at the size it was made.
    engine::vec3 rest_scale_{1.0f};
};

} // namespace game
