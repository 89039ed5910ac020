/*
 * Turns keyboard and pad input into shop actions once a frame: update opens the shop from the menu
 * state, or hands over to in_shop while it is open. The slots have no grid of their own. A line is
 * one of the menu's three root transforms and an index is the child's place under it, so the walk
 * turns the focused button into a line and index, steps, and turns the result back into a slot.
 * The focus itself lives in ui_input; armed_ only records whether the walk may continue from it.
 */
#include "game/ui/shop_keys.h"

#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_input.h"
#include "game/core/G.h"
#include "game/services/ad_controller.h"
#include "game/ui/dialog_screen.h"
#include "game/ui/item.h"
#include "game/ui/menu.h"
#include "game/ui/slot_item.h"

#include <algorithm>

namespace game {

namespace {

menu* the_menu() {
    return G::AME ? G::AME->MENU.get() : nullptr;
}

bool shown(const engine::scene_object* o) {
    return o && o->active_in_hierarchy();
}

// Matches the direct parent only, so a slot nested deeper gives -1. The order of the roots must
// stay the same as in slot_at and line_length, which read the number back.
int line_of(const menu& m, const slot_item& slot) {
    const engine::transform* parent = slot.transform().parent();
    if (!parent) return -1;
    const engine::rect_transform* lines[] = {m.head_line_root.get(), m.body_line_root.get(),
                                             m.boat_line_root.get()};
    for (int i = 0; i < 3; ++i)
        if (lines[i] && &lines[i]->transform() == parent) return i;
    return -1;
}

} // namespace

void shop_keys::awake() {
    ui_ = &owner_scene().system<engine::ui_input>();
}

void shop_keys::update() {
    const engine::input_state& in = ctx().input;
    if (in.pointer_went_down()) armed_ = false;
    menu* m = the_menu();
    if (!m) return;
    // Catches the frame in which the shop opens, whichever way it was opened, because was_open_
    // still holds the previous value here.
    if (m->shop_mode && !was_open_) armed_ = false;
    was_open_ = m->shop_mode;
    if (m->shop_mode)
        in_shop();
    else
        open_from_menu();
}

void shop_keys::open_from_menu() {
    const engine::input_state& in = ctx().input;
    if (!in.went_down(engine::key::s) && !in.pad_went_down(engine::pad_button::y)) return;
    // update calls this and in_shop only after finding a menu through G::AME, so both use m and g
    // unchecked.
    menu* m = the_menu();
    G* g = G::AME.get();
    // The menu state, with nothing in front of it: the shop button's own rule,
    // and no paused game, open panel, dialog or advertisement.
    if (!m->show_menu_btns || ctx().time.time_scale == 0) return;
    if (shown(m->setsGO.get())) return;
    if (g->DIALOG && g->DIALOG->is_open()) return;
    if (g->AD && g->AD->busy()) return;
    m->set_shop_mode(true);
    armed_ = false;
}

void shop_keys::in_shop() {
    const engine::input_state& in = ctx().input;
    menu* m = the_menu();
    G* g = G::AME.get();
    if (g->AD && g->AD->busy()) return;

    // Opposite keys pressed in one frame cancel out, while one key of each axis moves diagonally.
    int step_x = 0, step_y = 0;
    if (in.went_down(engine::key::left)) step_x -= 1;
    if (in.went_down(engine::key::right)) step_x += 1;
    if (in.went_down(engine::key::up)) step_y -= 1;
    if (in.went_down(engine::key::down)) step_y += 1;
    if (step_x != 0 || step_y != 0) {
        int line = 0, index = 0;
        // The first arrow since the shop opened (or since a pointer press)
        // starts at home, wherever the focus system put the focus.
        if (!armed_ || !focused_slot(line, index)) {
            focus(home());
        } else {
            if (step_y != 0) {
                // Lines without slots are stepped over.
                int to = line;
                do
                    to += step_y;
                while (to >= 0 && to < 3 && line_length(to) == 0);
                if (to >= 0 && to < 3) {
                    line = to;
                    // A shorter line pulls the index in: place 5 moved to a line of three becomes
                    // 2.
                    index = std::min(index, line_length(to) - 1);
                }
            }
            // The sideways step applies on the line just reached. The inner max keeps the upper
            // bound from dropping below 0, which std::clamp does not allow.
            index = std::clamp(index + step_x, 0, std::max(0, line_length(line) - 1));
            focus(slot_at(line, index));
        }
    }

    // Enter is the focus system's: a focused button it presses, it takes the
    // key. One it left (none of its own handling in this build) still
    // previews the slot these keys walked to.
    if (armed_ && (in.went_down(engine::key::enter) || in.went_down(engine::key::space))) {
        int line = 0, index = 0;
        if (slot_item* slot = focused_slot(line, index);
            slot && slot->BTN && slot->BTN->is_active_and_enabled())
            slot->BTN->on_click.invoke();
    }

    if (in.went_down(engine::key::b) && shown(m->btn_buy.get())) m->press_purchase_4coin();
    if (in.went_down(engine::key::w) && shown(m->btn_ad.get())) m->press_purchase_4ad();
}

// line and index mean something only when a slot is returned: a focused slot outside the three
// lines sets line to -1 and gives null.
slot_item* shop_keys::focused_slot(int& line, int& index) const {
    const menu* m = the_menu();
    const engine::ui_button* at = ui_ ? ui_->focused() : nullptr;
    if (!m || !at) return nullptr;
    for (const engine::ref<slot_item>& entry : m->slot_items) {
        slot_item* slot = entry.get();
        if (!slot || slot->BTN.get() != at) continue;
        line = line_of(*m, *slot);
        if (line < 0) return nullptr;
        index = slot->transform().sibling_index();
        return slot;
    }
    return nullptr;
}

slot_item* shop_keys::slot_at(int line, int index) const {
    const menu* m = the_menu();
    if (!m) return nullptr;
    const engine::rect_transform* lines[] = {m->head_line_root.get(), m->body_line_root.get(),
                                             m->boat_line_root.get()};
    if (line < 0 || line > 2 || !lines[line]) return nullptr;
    const engine::transform* child = lines[line]->transform().child(index);
    return child ? child->object().get_component<slot_item>() : nullptr;
}

int shop_keys::line_length(int line) const {
    const menu* m = the_menu();
    if (!m) return 0;
    const engine::rect_transform* lines[] = {m->head_line_root.get(), m->body_line_root.get(),
                                             m->boat_line_root.get()};
    return line >= 0 && line < 3 && lines[line] ? lines[line]->transform().child_count() : 0;
}

slot_item* shop_keys::home() const {
    const menu* m = the_menu();
    if (!m) return nullptr;
    if (slot_item* previewed = m->selected_slot.get()) return previewed;
    slot_item* first = nullptr;
    for (const engine::ref<slot_item>& entry : m->slot_items) {
        slot_item* slot = entry.get();
        if (!slot) continue;
        if (!first) first = slot;
        if (line_of(*m, *slot) == 0 && slot->worn()) return slot;
    }
    return first;
}

// armed_ is set only when the focus is handed over; a null slot or one without a button leaves
// both as they were.
void shop_keys::focus(slot_item* slot) {
    if (!slot || !slot->BTN || !ui_) return;
    ui_->set_focus(slot->BTN.get());
    armed_ = true;
}

} // namespace game
