#include "game/ui/web_link.h"

namespace game {

void web_link::open_link() {}

} // namespace game
