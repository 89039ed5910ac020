#pragma once

#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/transform.h"

#include <vector>

namespace engine {
class animation_player;
class collider;
class mesh_renderer;
class particle_emitter;
class rigid_body;
} // namespace engine

namespace game {

class cat_items;
class grab_target;
struct soundUnit;

// The vessel: the round boat with its dome and the cat, driven by pushes.
// It also drives the claw under the boat and takes the dome's hits.
class cat_controller : public engine::component_of<cat_controller> {
public:
    bool SPLASH = false;
    engine::ref<engine::rigid_body> RB;
    engine::ref<engine::transform> CAM;
    engine::ref<engine::transform> TR;
    engine::ref<engine::animation_player> ANIM;
    engine::ref<cat_items> ITEMS;
    engine::ref<engine::transform> arrowTR;
    engine::curve arrowSC;
    float hit_culldown = 0;
    engine::ref<engine::mesh_renderer> boatglowMR;
    bool start_playing = false;
    float arrowPHASE = 0;
    float camYpos = 0;
    float camYvel = 0;
    soundUnit* add_forceSU = nullptr;
    soundUnit* hit_wallSU = nullptr;
    soundUnit* magnit = nullptr;
    float control_side = -1;
    // Index 0 fires on a push toward +x, index 1 toward -x.
    std::vector<engine::ref<engine::particle_emitter>> PS;
    std::vector<float> PStime;
    engine::ref<engine::particle_emitter> brokenFX;

    // The claw.
    engine::ref<engine::scene_object> gripperGO;
    engine::curve gripperLength;
    engine::ref<engine::transform> gripperTR;
    engine::ref<engine::transform> gripper_ropeTR;
    engine::vec3 gripperPOS{0.0f};
    float gripperHIDE = 0;
    float gripperSHOW = 0;
    float gripperPHASE = 0;
    engine::ref<grab_target> CARGO;
    engine::ref<engine::collider> CARGO_COL;

    // The cat figure: a child of the item root while the dome holds.
    engine::ref<engine::transform> catTR;
    engine::vec3 catVEL{0.0f};
    engine::vec3 catANGVEL{0.0f};
    float dead_timer = 3;
    float old_dead_timer = 3;
    float catYborder = 0.5f;
    float border_pos = 2;
    engine::vec3 delta{0.0f};

    void update() override;
    void fixed_update() override;
    void on_collision(const engine::collision& c) override;
    void remap(const engine::ref_remapper& r) override;
    void digest(engine::state_digest& d) const override;

    // One push; side +1 is the left half of the screen with the default
    // `control_side`.
    void add_force(float side);
    static engine::vec3 force(float side);
    // -1 or +1 from the shared generator.
    float side();
    // The run is on while the dome sits on the boat (its body is kinematic).
    bool alive() const;
    // The worn boat shows its crack (cracked, or broken away).
    bool dome_cracked() const;
    void reset_CAM();

    // Damage.
    void add_hit();
    void set_broken_glass(bool broken);
    // For the end fader's completion.
    void restart_lvl();

    // The claw.
    void set_gripper();
    void show_gripper();
    void set_gripper_rope();

private:
    void wreck_steps(float dt);
    void update_arrow(float dt);
    // The vessel root in the registry (the frame the claw works in), else our own.
    engine::transform& root() const;
};

} // namespace game
