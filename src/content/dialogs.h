#pragma once

namespace engine {
class scene;
}
namespace game {
class G;
class menu;
} // namespace game

namespace content {

// The dialog (exit and rating questions), the store link and the
// star-saving offer.
void build_dialogs(engine::scene& s, game::G& registry, game::menu& ui);

} // namespace content
