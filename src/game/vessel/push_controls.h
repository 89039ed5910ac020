#pragma once

#include "engine/core/component.h"

namespace game {

// The two halves of the screen as push buttons: every press that begins on
// the left half pushes with side +1, on the right half with -1, one push per
// press and finger. Presses that land on an interface button are the
// button's, not a push.
class push_controls : public engine::component_of<push_controls> {
public:
    void update() override;
};

} // namespace game
