#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {

class ui_button;

// A modal part of the UI (a panel, a dialog, the shop): while it is active,
// keyboard and pad focus moves only among the buttons beneath the topmost
// scope, so nothing behind it can be pressed by keys either.
class ui_focus_scope : public component_of<ui_focus_scope> {
public:
    // The arrow keys (and the d-pad) move the focus; off where the game
    // gives them a meaning of its own (the shop's lines).
    bool arrows = true;
    // Focused when the scope opens; none: the first button in hierarchy order.
    ref<ui_button> first;

    void remap(const ref_remapper& r) override { r(first); }
};

} // namespace engine
