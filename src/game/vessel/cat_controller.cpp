#include "game/vessel/cat_controller.h"

#include "engine/anim/animation_player.h"
#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particle_emitter.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/cat_items.h"
#include "game/ui/item.h"
#include "game/vessel/grab_target.h"
#include "game/vessel/push_force.h"

namespace game {

void cat_controller::remap(const engine::ref_remapper& r) {
    r(RB);
    r(CAM);
    r(TR);
    r(ANIM);
    r(ITEMS);
    r(arrowTR);
    r(boatglowMR);
    for (auto& p : PS)
        r(p);
    r(brokenFX);
    r(gripperGO);
    r(gripperTR);
    r(gripper_ropeTR);
    r(CARGO);
    r(CARGO_COL);
    r(catTR);
}

void cat_controller::digest(engine::state_digest& d) const {
    d.add(start_playing);
    d.add(hit_culldown);
    d.add(camYpos);
    d.add(camYvel);
    d.add(dead_timer);
}

engine::vec3 cat_controller::force(float side) {
    return game::force(side);
}

float cat_controller::side() {
    return static_cast<float>(ctx().random.range(0, 2) * 2 - 1);
}

bool cat_controller::alive() const {
    const item* boat = ITEMS ? ITEMS->boat.get() : nullptr;
    return boat && boat->glassRB && boat->glassRB->is_kinematic();
}

void cat_controller::reset_CAM() {
    if (!TR) return;
    const float y = TR->position().y + 1;
    camYpos = y;
    camYvel = 0;
    if (CAM) {
        engine::vec3 p = CAM->position();
        p.y = y;
        CAM->set_position(p);
    }
}

// Filled in with the vessel's behaviour.
void cat_controller::update() {}
void cat_controller::fixed_update() {}
void cat_controller::on_collision(const engine::collision&) {}
void cat_controller::add_force(float) {}
void cat_controller::add_hit() {}
void cat_controller::set_broken_glass(bool) {}
void cat_controller::restart_lvl() {}
void cat_controller::set_gripper() {}
void cat_controller::show_gripper() {}
void cat_controller::set_gripper_rope() {}
void cat_controller::wreck_steps(float) {}
void cat_controller::update_arrow(float) {}

} // namespace game
