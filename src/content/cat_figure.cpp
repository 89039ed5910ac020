/*
 * Assembles the cat as a tree of scene objects: body, head and paws under a root, eyes and ears
 * under the head, and a jointed tail. The springs, their reset and the animation player all sit on
 * that root. Parts are placed in their rest pose first, then the spring chains are filled and
 * record that pose, and the clips are added last. The returned struct points at the pieces a
 * caller may need.
 */
#include "content/cat_figure.h"

#include "content/cat_clips.h"
#include "content/models/models.h"
#include "content/vessel_look.h"
#include "engine/anim/animation_player.h"
#include "engine/anim/spring_bone_chain.h"
#include "engine/core/scene.h"
#include "engine/render/mesh_renderer.h"
#include "game/ui/reset_jiggle_bones.h"
#include "game/world/npc_eye.h"

namespace content {

namespace {

// Without a mesh the part gets no renderer and serves as a pivot or the end of a bone chain. The
// clips find parts by path, so the name and parent given here must agree with cat_paths.
engine::transform& part(engine::scene& s, std::string_view name, engine::transform* parent, glm::vec3 at,
                        const engine::mesh* look, engine::material* mat, glm::vec3 euler = glm::vec3(0)) {
    engine::scene_object& o = s.create(name, parent);
    o.transform().set_local_position(at);
    o.transform().set_local_euler_angles(euler);
    if (look) {
        auto& r = o.add_component<engine::mesh_renderer>();
        r.mesh = look;
        r.material = mat;
    }
    return o.transform();
}

// Ears: quick and light, barely leaving their place. The tail: slower and
// heavier, swinging further.
engine::spring_bone_chain::chain ear_chain(std::initializer_list<engine::transform*> bones) {
    // Bones are listed from the base outward, each one the parent of the next.
    engine::spring_bone_chain::chain c;
    for (engine::transform* b : bones)
        c.bones.emplace_back().target = b;
    c.rotation_stiffness = 170;
    c.rotation_damping = 9;
    c.inertia = 0.8f;
    c.max_offset = 0.004f;
    c.max_angle = 28;
    return c;
}

engine::spring_bone_chain::chain tail_chain(std::initializer_list<engine::transform*> bones) {
    engine::spring_bone_chain::chain c;
    for (engine::transform* b : bones)
        c.bones.emplace_back().target = b;
    c.rotation_stiffness = 80;
    c.rotation_damping = 6;
    c.inertia = 1;
    c.gravity = {0, -1.5f, 0};
    c.max_offset = 0.006f;
    c.max_angle = 35;
    return c;
}

} // namespace

cat_figure build_cat_figure(engine::scene& s, engine::transform* parent) {
    models::vessel_models& m = models::library().vessel;
    vessel_look& look = vessel_materials();
    engine::material* fur = &look.cat;
    cat_figure f;
    f.root = &part(s, "cat", parent, glm::vec3(0), nullptr, nullptr);
    f.body = &part(s, cat_paths::body, f.root, glm::vec3(0), &m.cat_body, fur);
    f.head = &part(s, cat_paths::head, f.root, models::vessel_frame::head_centre, &m.cat_head, fur);

    // The eyes hang under the head with no offset of their own, so they follow its movement.
    f.eyes = &part(s, "eyes", f.head, glm::vec3(0), &m.cat_eyes, &look.eyes);
    // Each figure glances and blinks through its own copy of the eye look.
    f.eye_material = &f.eyes->object().get_component<engine::mesh_renderer>()->instance_material();
    f.eye = &f.eyes->object().add_component<game::npc_eye>();
    f.eye->eyemat = f.eye_material;
    f.eye->close_pos = eye_closed_offset;

    // Kept outside the loop because the spring chains below need the flaps and tips of both sides.
    engine::transform* flaps[2] = {};
    engine::transform* tips[2] = {};
    for (int side = 0; side < 2; ++side) {
        const bool left = side == 0;
        // The ear is a bare pivot that the clips turn, and the flap below it carries the mesh. The
        // tilt changes sign with the side, so the two ears mirror each other.
        engine::transform& ear =
            part(s, left ? "ear_L" : "ear_R", f.head, left ? cat_rest::ear_L : cat_rest::ear_R, nullptr,
                 nullptr, {0, 0, left ? cat_rest::ear_tilt : -cat_rest::ear_tilt});
        (left ? f.ear_L : f.ear_R) = &ear;
        flaps[side] = &part(s, "flap", &ear, glm::vec3(0), &m.cat_ear, fur);
        // An empty part 0.1 above the flap's origin, there to end the ear's chain.
        tips[side] = &part(s, "tip", flaps[side], {0, 0.1f, 0}, nullptr, nullptr);
    }

    f.paw_L = &part(s, cat_paths::paw_L, f.root, cat_rest::paw_L, &m.cat_paw_L, fur);
    f.paw_R = &part(s, cat_paths::paw_R, f.root, cat_rest::paw_R, &m.cat_paw_R, fur);

    f.tail = &part(s, cat_paths::tail, f.root, cat_rest::tail, nullptr, nullptr, {0, 0, cat_rest::tail_turn});
    engine::transform& tail_root = part(s, "root", f.tail, glm::vec3(0), &m.cat_tail_root, fur);
    engine::transform& tail_tip = part(s, "tip", &tail_root, {0.07f, 0.14f, 0}, &m.cat_tail_tip, fur);
    // Has no mesh; it closes the tail's chain beyond the last visible piece.
    engine::transform& tail_end = part(s, "end", &tail_tip, {-0.055f, 0.125f, 0}, nullptr, nullptr);

    engine::scene_object& root = f.root->object();
    f.springs = &root.add_component<engine::spring_bone_chain>();
    f.springs->chains = {ear_chain({f.ear_L, flaps[0], tips[0]}), ear_chain({f.ear_R, flaps[1], tips[1]}),
                         tail_chain({f.tail, &tail_root, &tail_tip, &tail_end})};
    // Must come after the chains are assigned and while the parts still stand in their rest pose,
    // since that is the pose recorded.
    f.springs->capture_rest();
    f.jiggle_reset = &root.add_component<game::reset_jiggle_bones>();
    f.jiggle_reset->chain = f.springs;

    // The player belongs on the root because the clips' paths start there; their empty path is the
    // root itself, so scaling it squashes the whole cat.
    f.anim = &root.add_component<engine::animation_player>();
    for (auto& clip : make_cat_clips())
        f.anim->add_clip(clip);
    // Starting on the push still leads to the idle, through the event at the push's end.
    f.anim->default_clip = std::string(cat_push_clip);
    return f;
}

} // namespace content
