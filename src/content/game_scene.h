#pragma once

namespace engine {
class context;
class scene;
} // namespace engine

namespace content {

// Registers every scene of the game with the platform.
void register_scenes(engine::context& ctx);

void build_game_scene(engine::scene& s);

} // namespace content
