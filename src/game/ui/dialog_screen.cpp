#include "game/ui/dialog_screen.h"

#include "engine/core/scene_object.h"
#include "engine/ui/ui_text.h"

namespace game {

void dialog_screen::show(std::string_view, std::string_view, std::string_view, std::function<void()>,
                         std::function<void()>) {}
void dialog_screen::show_exit() {}
void dialog_screen::rate_game1() {}
void dialog_screen::rate_game2() {}
void dialog_screen::exit_yes() {}
void dialog_screen::exit_no() {}
void dialog_screen::press_yes() {}
void dialog_screen::press_no() {}

bool dialog_screen::is_open() const { return GO && GO->active_self(); }

void dialog_screen::remap(const engine::ref_remapper& r) {
    r(GO);
    r(LABLE);
    r(YES);
    r(NO);
    yesEV.remap(r);
    noEV.remap(r);
}

} // namespace game
