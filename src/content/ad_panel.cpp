#include "content/ad_panel.h"

#include "engine/core/scene.h"
#include "game/core/G.h"

namespace content {

void build_ads(engine::scene&, game::G&) {}

} // namespace content
