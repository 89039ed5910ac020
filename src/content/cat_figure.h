#pragma once

// The cat as a tree of scene objects, posed to sit in any boat. Its
// animation player sits on the figure's root, so the clips (cat_clips.h) name
// its parts by these paths below the root:
//
//   cat                      the root: `catTR`, the parent of the worn head
//   |                        and body items; the clips squash it as a whole
//   +- body                  the sitting body
//   +- head                  the head (muzzle, nose, whiskers)
//   |  +- eyes               both eyes, drawn through the eye atlas
//   |  +- ear_L, ear_R       spring roots at the ear bases (tilted outward)
//   |     +- flap            the ear itself, swung by the springs
//   |        +- tip          an empty end bone: the flap's arm points at it
//   +- paw_L, paw_R          shoulders, each with its leg and paw on the ledge
//   +- tail                  spring root low behind the body
//      +- root               the tail's first piece
//         +- tip             the curled end piece
//            +- end          an empty end bone
//
// The root's origin is the vessel's: put it at the item root with no offset.

#include "engine/core/transform.h"

#include <glm/vec3.hpp>
#include <string_view>

namespace engine {
class animation_player;
class material;
class scene;
class spring_bone_chain;
} // namespace engine

namespace game {
class npc_eye;
class reset_jiggle_bones;
} // namespace game

namespace content {

namespace cat_paths {
inline constexpr std::string_view body = "body", head = "head", eyes = "head/eyes", ear_L = "head/ear_L",
                                  ear_R = "head/ear_R", ear_L_flap = "head/ear_L/flap",
                                  ear_R_flap = "head/ear_R/flap", paw_L = "paw_L", paw_R = "paw_R",
                                  tail = "tail", tail_root = "tail/root", tail_tip = "tail/root/tip";
}

// The figure's rest pose, which the clips move about.
namespace cat_rest {
inline constexpr glm::vec3 paw_L{-0.115f, 0.04f, -0.1f}, paw_R{0.115f, 0.04f, -0.1f};
inline constexpr float ear_tilt = 16; // degrees outward, about z
inline constexpr glm::vec3 ear_L{-0.105f, 0.11f, 0.0f}, ear_R{0.105f, 0.11f, 0.0f}; // on the head
inline constexpr glm::vec3 tail{0.1f, 0.03f, 0.17f};
inline constexpr float tail_turn = -20; // degrees about z: leaning out to +x
} // namespace cat_rest

struct cat_figure {
    engine::transform* root = nullptr;
    engine::transform* body = nullptr;
    engine::transform* head = nullptr;
    engine::transform* eyes = nullptr;
    engine::transform* ear_L = nullptr;
    engine::transform* ear_R = nullptr;
    engine::transform* paw_L = nullptr;
    engine::transform* paw_R = nullptr;
    engine::transform* tail = nullptr;
    engine::animation_player* anim = nullptr;     // holds the cat's clips; "push" is its default
    engine::spring_bone_chain* springs = nullptr; // ears then the tail
    game::reset_jiggle_bones* jiggle_reset = nullptr;
    game::npc_eye* eye = nullptr;             // glances and blinks
    engine::material* eye_material = nullptr; // this figure's own copy, which `eye` drives
};

// Builds the figure under `parent` (or as a root when it is null), with its
// mesh renderers, the animation player, the spring chains and the eyes.
cat_figure build_cat_figure(engine::scene& s, engine::transform* parent);

} // namespace content
