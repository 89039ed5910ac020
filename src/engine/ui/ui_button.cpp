/*
 * Buttons store no press or focus state: both queries ask the scene's ui_input each time,
 * answering false when there is none.
 */
#include "engine/ui/ui_button.h"

#include "engine/core/scene.h"
#include "engine/ui/ui_input.h"

namespace engine {

bool ui_button::is_pressed() const {
    const ui_input* input = owner_scene().find_system<ui_input>();
    return input && input->pressed_button() == this;
}

bool ui_button::has_focus() const {
    const ui_input* input = owner_scene().find_system<ui_input>();
    return input && input->focus_shown() && input->focused() == this;
}

} // namespace engine
