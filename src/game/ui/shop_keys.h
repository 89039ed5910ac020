#pragma once

#include "engine/core/component.h"

namespace engine {
class ui_button;
class ui_input;
} // namespace engine

namespace game {

class slot_item;

// The shop's keys and the pad's shop button. In the menu state S (or pad Y)
// opens the shop. In the shop the arrows walk the focus over the slots (Left
// and Right along a line, Up and Down from line to line), B buys the
// previewed item for coins and W asks for an advertisement toward it, each
// only while its button is shown. Enter, the focus system's key, previews or
// wears the focused slot; Escape belongs to the menu's back chain.
class shop_keys : public engine::component_of<shop_keys> {
public:
    void awake() override;
    void update() override;

private:
    void open_from_menu();
    void in_shop();
    // The slot whose button has the focus, with its line (0 heads, 1 bodies,
    // 2 boats) and place in it; none when the focus is elsewhere.
    slot_item* focused_slot(int& line, int& index) const;
    slot_item* slot_at(int line, int index) const;
    int line_length(int line) const;
    // Where the walk starts (the first arrow since the shop opened or since a
    // pointer press, or no slot focused): the previewed slot, else the worn
    // head, else the first slot.
    slot_item* home() const;
    void focus(slot_item* slot);

    engine::ui_input* ui_ = nullptr;
    // The focus was moved by these keys since the last pointer press, so it
    // is shown and Enter may press it.
    bool armed_ = false;
    bool was_open_ = false;
};

} // namespace game
