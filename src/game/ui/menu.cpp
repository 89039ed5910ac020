#include "game/ui/menu.h"

namespace game {

// Filled in with the run's interface.
void menu::start() {}
void menu::late_update() {}
void menu::remap(const engine::ref_remapper&) {}
void menu::digest(engine::state_digest&) const {}
void menu::update_menu_btns() {}
void menu::update_bonus_score() {}
void menu::show_bonus_info() {}
float menu::cam_fov() const {
    return 0;
}
void menu::roll_coins(float) {}
void menu::refresh_gates() {}
void menu::update_hints(float) {}
void menu::check_menu_state() {}

} // namespace game
