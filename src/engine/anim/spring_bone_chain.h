#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"

#include <vector>

namespace engine {

// Soft parts that swing: the cat's ears and tail, a pompom. Each chain is a
// list of bone transforms, root first. The root is carried by the model as it
// is; every later bone follows the bone before it through two damped springs
// in world space, one on its position and one on its rotation, toward the
// pose it had relative to that bone when the component first woke. Because
// the springs hold world poses, a root that accelerates leaves the rest
// behind, and they swing back.
//
// Visual only: the springs run in `late_update` on the scaled frame time and
// only write the bones' poses; nothing in the game reads them back. A
// teleported model (the world shift, a level restart, a pooled object taken
// out again) must be `reset`, else it would swing across the jump.
class spring_bone_chain : public component_of<spring_bone_chain> {
public:
    // Velocities are measured against the chain root's own motion, so a bone
    // at rest moves along with a moving root: resetting one on a boat that
    // is under way gives it no kick. The root bone's springs hold the root's
    // pose and motion of the last step instead.
    struct position_spring {
        vec3 position{0.0f};
        vec3 velocity{0.0f};
        bool fresh = true; // the root's motion is not known yet
        // At rest at `p`.
        void reset(vec3 p) {
            position = p;
            velocity = vec3(0.0f);
            fresh = true;
        }
    };
    struct rotation_spring {
        quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        vec3 angular_velocity{0.0f}; // world axis times radians per second
        void reset(quat q) {
            rotation = q;
            angular_velocity = vec3(0.0f);
        }
    };

    struct bone {
        ref<engine::transform> target;
        position_spring position;
        rotation_spring rotation;

        // Taken from the bone's pose when it is first seen: its place and turn
        // in the previous bone's space, and its arm (toward the next bone, or
        // for the last one the way the chain runs) in its own space.
        vec3 rest_position{0.0f};
        quat rest_rotation{1.0f, 0.0f, 0.0f, 0.0f};
        vec3 arm{0.0f};
        bool has_rest = false;
    };

    struct chain {
        std::vector<bone> bones;
        // Per second squared per unit of distance, and per second.
        float position_stiffness = 300.0f;
        float position_damping = 20.0f;
        float rotation_stiffness = 120.0f;
        float rotation_damping = 8.0f;
        // How much the root's acceleration (and gravity) turns a bone about its
        // base, 1 being a pendulum.
        float inertia = 1.0f;
        // Units per second squared, in world space, on both springs.
        vec3 gravity{0.0f};
        // How far a bone may leave its rest place (units) and turn from its
        // rest turn (degrees) relative to the bone before it.
        float max_offset = 0.05f;
        float max_angle = 45.0f;

        // An empty slot: no bones, or a root that is gone.
        bool missing() const { return bones.empty() || !bones.front().target; }
    };

    // A chain list ends at its first missing chain and a chain at its first
    // missing bone: what follows is neither moved nor reset.
    std::vector<chain> chains;

    // Springs are stepped at least this often; a frame longer than
    // `max_frame_time` is simulated as that long, so a hitch slows the swing
    // down rather than blowing it up.
    static constexpr float max_substep = 1.0f / 120.0f;
    static constexpr float max_frame_time = 1.0f / 15.0f;

    spring_bone_chain() = default;
    // Copies carry the bones and settings and the rest poses taken so far,
    // never spring state.
    spring_bone_chain(const spring_bone_chain& other);

    // Every bone at rest where it stands now: springs on its current world
    // pose, velocities zero.
    void reset();
    // Takes the bones' current poses as their rest poses (and resets).
    void capture_rest();
    // One step of the springs by `dt` seconds, then the bones are written. The
    // frame tick calls it; tests may too.
    void simulate(float dt);

    void awake() override;
    void on_enable() override;
    void late_update() override;
    void remap(const ref_remapper& r) override;

private:
    void step_chain(chain& c, float h, int substeps);
};

} // namespace engine
