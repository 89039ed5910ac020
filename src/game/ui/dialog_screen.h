#pragma once

#include "engine/core/component.h"
#include "engine/core/event_list.h"

#include <functional>
#include <string>
#include <string_view>

namespace engine {
class ui_button;
class ui_focus_scope;
class ui_text;
} // namespace engine

namespace game {

// A modal question with two icon buttons that pauses the game while it is
// open: the exit question and the two-step rating prompt.
class dialog_screen : public engine::component_of<dialog_screen> {
public:
    static constexpr std::string_view exit_message = "Stay in the game?";
    static constexpr std::string_view rate_message1 = "Like the game?";
    static constexpr std::string_view rate_message2 = "Tell us why?";
    static constexpr std::string_view cross_glyph = "\u03A7";
    static constexpr std::string_view tick_glyph = "\u03A5";

    engine::ref<engine::scene_object> GO;
    std::string last_ID;
    engine::ref<engine::ui_text> LABLE;
    engine::ref<engine::ui_text> YES;
    engine::ref<engine::ui_text> NO;
    engine::event_list yesEV;
    engine::event_list noEV;
    // The two buttons and the panel's focus scope: each dialog puts the
    // "Esc" badge on the button the back key stands for and focuses the
    // answer that is safe to press by accident.
    engine::ref<engine::ui_button> yesBTN;
    engine::ref<engine::ui_button> noBTN;
    engine::ref<engine::ui_focus_scope> SCOPE;

    void show(std::string_view msg, std::string_view yes, std::string_view no,
              std::function<void()> yes_callback, std::function<void()> no_callback);
    void show_exit();
    void rate_game1();
    void rate_game2();
    void exit_yes();
    void exit_no();
    void press_yes();
    void press_no();
    // The back key (Escape, pad B) while the dialog is open. On the exit
    // question it answers the second button (stay); on any other dialog it
    // only closes it, running neither button's callback, so the back key never
    // opens the store page. Nothing while the dialog is closed.
    void back();
    // The dialog is on screen.
    bool is_open() const;

    void remap(const engine::ref_remapper& r) override;

private:
    enum class kind { plain, exit_question, rate_ask, rate_why };
    void open(kind k, std::string_view msg, std::function<void()> yes_callback,
              std::function<void()> no_callback);
    void close();

    bool back_answers_no_ = false;
};

} // namespace game
