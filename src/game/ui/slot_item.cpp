#include "game/ui/slot_item.h"

#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/ui/item.h"

namespace game {

void slot_item::set_item(item* I) { ITEM = I; }
void slot_item::update_info() {}
void slot_item::press_this() {}

void slot_item::remap(const engine::ref_remapper& r) {
    r(ITEM);
    r(backIM);
    r(head_root);
    r(body_root);
    r(boat_root);
    r(info);
    r(selected);
    r(to_buy);
    r(newGO);
}

} // namespace game
