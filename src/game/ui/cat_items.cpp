#include "game/ui/cat_items.h"

namespace game {

// Filled in with the worn set.
void cat_items::remap(const engine::ref_remapper&) {}
void cat_items::reload(item*, bool) {}
player* cat_items::PL() const {
    return nullptr;
}

} // namespace game
