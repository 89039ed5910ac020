#include "content/shop.h"

#include "engine/core/scene.h"
#include "game/core/G.h"
#include "game/ui/menu.h"

namespace content {

void build_shop(engine::scene&, game::G&, game::menu&) {}

} // namespace content
