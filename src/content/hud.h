#pragma once

namespace engine {
class scene;
}
namespace game {
class G;
class menu;
} // namespace game

namespace content {

// The run's interface on the canvas: the coin counter, the bonus meter, the
// tap hints, the first level's how-to-play hint, the three faders, and in the
// world the title label and the "BONUS!" banner.
game::menu& build_hud(engine::scene& s, game::G& registry);

} // namespace content
