#include "game/ui/menu.h"
#include "game/ui/slot_item.h"

namespace game {

void menu::prepare_shop() {}
void menu::set_shop_mode(bool) {}
void menu::set_shop_cam() {}
void menu::update_slot_items() {}
void menu::press_purchase_4coin() {}
void menu::purchase_4coin() {}
void menu::press_purchase_4ad() {}
void menu::purchase_4ad() {}

} // namespace game
