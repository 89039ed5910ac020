#pragma once

#include "engine/core/component.h"
#include "engine/core/event_list.h"

#include <functional>
#include <string>
#include <string_view>

namespace engine {
class ui_text;
}

namespace game {

// A modal question with two icon buttons that pauses the game while it is
// open: the exit question and the two-step rating prompt.
class dialog_screen : public engine::component_of<dialog_screen> {
public:
    engine::ref<engine::scene_object> GO;
    std::string last_ID;
    engine::ref<engine::ui_text> LABLE;
    engine::ref<engine::ui_text> YES;
    engine::ref<engine::ui_text> NO;
    engine::event_list yesEV;
    engine::event_list noEV;

    void show(std::string_view msg, std::string_view yes, std::string_view no, std::function<void()> yes_callback,
              std::function<void()> no_callback);
    void show_exit();
    void rate_game1();
    void rate_game2();
    void exit_yes();
    void exit_no();
    void press_yes();
    void press_no();
    // The dialog is on screen.
    bool is_open() const;

    void remap(const engine::ref_remapper& r) override;
};

} // namespace game
