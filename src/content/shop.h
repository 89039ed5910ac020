#pragma once

namespace engine {
class scene;
}
namespace game {
class G;
class menu;
} // namespace game

namespace content {

// The shop's three lines of slots, the slot template, the buy and
// advertisement buttons and the exit button, wired into the menu.
void build_shop(engine::scene& s, game::G& registry, game::menu& ui);

} // namespace content
