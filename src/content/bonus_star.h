#pragma once

namespace engine {
class scene;
}
namespace game {
class G;
}

namespace content {

// The bonus star a gate releases: it flies from the course to the bonus
// meter's corner of the view with its glow, and fills the meter.
void build_bonus_star(engine::scene& s, game::G& registry);

} // namespace content
