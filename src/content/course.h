#pragma once

#include <glm/vec2.hpp>
#include <vector>

namespace engine {
class context;
class scene;
} // namespace engine

namespace game {
class G;
}

namespace content {

// Outlines of the platform pieces in the piece's unit square (the builder
// scales and turns them). Convex, at most 8 points. The rock meshes are built
// on the same outlines, so what the player sees is what the vessel hits.
const std::vector<std::vector<glm::vec2>>& piece_outlines();

// The physics layers of the game, set once per run.
// The boat and its cargo stand-in, off the layout's casts (which see only
// "Default"), so a level is laid out the same wherever the boat is.
inline constexpr int vessel_layer = 8;
inline constexpr int loose_glass_layer = 9;
inline constexpr int gate_door_layer = 10;
void setup_layers(engine::context& ctx);

// Pools, their templates, the two world parts, the world controller with its
// builder box and side colliders, and the effects root with every emitter the
// course uses. Wires them into the registry.
void build_course(engine::scene& s, game::G& registry);

} // namespace content
