#pragma once

namespace engine {
class context;
class scene;
} // namespace engine

namespace content {

// Registers every scene of the game with the platform: "splash", the title
// screen the program opens on, and "game".
void register_scenes(engine::context& ctx);

void build_game_scene(engine::scene& s);

} // namespace content
