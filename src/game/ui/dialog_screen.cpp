#include "game/ui/dialog_screen.h"

#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_focus_scope.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_text.h"
#include "game/core/G.h"
#include "game/core/save_load.h"
#include "game/ui/web_link.h"

#include <utility>

namespace game {

void dialog_screen::show(std::string_view msg, std::string_view yes, std::string_view no,
                         std::function<void()> yes_callback, std::function<void()> no_callback) {
    last_ID = msg;
    if (LABLE) LABLE->text = msg;
    if (YES) YES->text = yes;
    if (NO) NO->text = no;
    yesEV.clear();
    if (yes_callback) yesEV.add(std::move(yes_callback));
    noEV.clear();
    if (no_callback) noEV.add(std::move(no_callback));
    back_answers_no_ = false;
    if (GO) GO->set_active(true);
}

void dialog_screen::open(kind k, std::string_view msg, std::function<void()> yes_callback,
                         std::function<void()> no_callback) {
    engine::ui_button* escape = nullptr;
    engine::ui_button* first = nullptr;
    switch (k) {
    case kind::plain:
        break;
    case kind::exit_question:
        escape = noBTN.get(); // stay
        first = noBTN.get();
        break;
    case kind::rate_ask:
        first = noBTN.get();
        break;
    case kind::rate_why:
        escape = yesBTN.get(); // the cross closes, as the back key does
        first = yesBTN.get();  // an accidental Enter must not open a browser
        break;
    }
    for (engine::ui_button* b : {yesBTN.get(), noBTN.get()})
        if (b) b->key_hint = b == escape ? "Esc" : "";
    // Set before the panel opens: the focus goes there when its scope does.
    if (SCOPE) SCOPE->first = first;
    // An answer may open the next question on the same panel within its
    // frame, and the scope never looks closed: the focus would stay on the
    // button just pressed, and a second Enter would answer "why not rate it?"
    // by opening the store page. The new question's first button takes it.
    if (auto* ui = owner_scene().find_system<engine::ui_input>(); ui && first) {
        const engine::ui_button* at = ui->focused();
        if (at && (at == yesBTN.get() || at == noBTN.get())) ui->set_focus(first, false);
    }
    ctx().time.time_scale = 0;
    show(msg, cross_glyph, tick_glyph, std::move(yes_callback), std::move(no_callback));
    back_answers_no_ = k == kind::exit_question;
}

void dialog_screen::show_exit() {
    open(
        kind::exit_question, exit_message, [this] { exit_yes(); }, [this] { exit_no(); });
}

void dialog_screen::rate_game1() {
    open(
        kind::rate_ask, rate_message1, [this] { rate_game2(); }, [this] { rate_game2(); });
}

void dialog_screen::rate_game2() {
    open(
        kind::rate_why, rate_message2, [this] { exit_no(); },
        [] {
            if (G* g = G::AME.get(); g && g->RATE_LINK) g->RATE_LINK->open_link();
        });
}

void dialog_screen::exit_yes() {
    ctx().time.time_scale = 1;
    // A switch set this session must not revert at the next launch.
    if (G* g = G::AME.get(); g && g->SL) g->SL->save_sets();
    ctx().quit();
}

void dialog_screen::exit_no() {
    close();
}

void dialog_screen::close() {
    ctx().time.time_scale = 1;
    if (GO) GO->set_active(false);
}

void dialog_screen::press_yes() {
    // A press on a closed dialog (a second press in the same frame, a stale
    // binding) would run an answer nobody gave.
    if (!is_open()) return;
    // The answer may show the next dialog, which refills the lists.
    const engine::event_list answer = yesEV;
    close();
    answer.invoke();
}

void dialog_screen::press_no() {
    if (!is_open()) return;
    const engine::event_list answer = noEV;
    close();
    answer.invoke();
}

void dialog_screen::back() {
    if (!is_open()) return;
    if (back_answers_no_)
        press_no();
    else
        close();
}

bool dialog_screen::is_open() const {
    return GO && GO->active_self();
}

void dialog_screen::remap(const engine::ref_remapper& r) {
    r(GO);
    r(LABLE);
    r(YES);
    r(NO);
    r(yesBTN);
    r(noBTN);
    r(SCOPE);
    yesEV.remap(r);
    noEV.remap(r);
}

} // namespace game
