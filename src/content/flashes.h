#pragma once

namespace engine {
class scene;
}

namespace game {
class G;
}

namespace content {

// The full-screen flash: its image stretched over the registry's canvas,
// the flash manager and every flash preset, wired into the registry. Build it
// after the rest of the interface, so the flash covers it.
void build_flashes(engine::scene& s, game::G& registry);

} // namespace content
