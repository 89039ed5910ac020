#pragma once

namespace engine {
class scene;
class transform;
} // namespace engine
namespace game {
class G;
class cat_controller;
} // namespace game

namespace content {

// How far the level start lifts the cat above the item root.
inline constexpr float cat_lift = 0.247f;

// The boat as a whole: the root body "CAT" with the vessel, the item root
// and the cat figure, the jets, the leak bubbles, the claw on its rope, the
// cargo collider, the direction arrow and the boat's glow. It stands in the
// registry as `catTR` and `catS`; the camera rig is the registry's camera.
game::cat_controller& build_vessel(engine::scene& s, game::G& registry);

// The same boat for the title screen, in splash mode: no registry, no
// damage, no claw or arrow at work, no camera to follow, its gravity on from
// the start.
game::cat_controller& build_demo_vessel(engine::scene& s);

} // namespace content
