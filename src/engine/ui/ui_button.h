#pragma once

#include "engine/core/component.h"
#include "engine/core/event_list.h"
#include "engine/core/gradient.h"

#include <string>

namespace engine {

// A tappable element: its rect_transform's rectangle takes presses. A tap
// counts when the finger goes down on the button and comes up over it again,
// the way phone buttons work (slide off to cancel). While the finger is down
// on it the button and everything under it in the hierarchy darken and
// shrink a little. The component's enabled flag is the button's
// interactability: a disabled button lets presses through to what lies below.
class ui_button : public component_of<ui_button> {
public:
    event_list on_click;
    engine::color pressed_tint{0.78f, 0.78f, 0.78f, 1.0f};
    float pressed_scale = 0.95f; // about the button's pivot
    // The key that presses it too ("Esc", "S", "B"...), drawn as a small
    // badge on the button; empty: none.
    std::string key_hint;

    bool interactable() const { return enabled(); }
    void set_interactable(bool on) { set_enabled(on); }

    // The finger that went down on it is still down and over it.
    bool is_pressed() const;
    // Keys and the pad act on it, and its ring shows.
    bool has_focus() const;
};

} // namespace engine
