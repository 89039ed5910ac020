#pragma once

namespace engine {
class scene;
}
namespace game {
class G;
}

namespace content {

// The advertisement flow: the holder on screen, the service controller and
// its placement.
void build_ads(engine::scene& s, game::G& registry);

} // namespace content
