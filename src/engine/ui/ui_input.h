#pragma once

#include "engine/core/ref.h"
#include "engine/core/scene.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <span>
#include <vector>

namespace engine {

class canvas;
class ui_button;

enum class screen_side : std::uint8_t { none, left, right };

// What a screen point lands on: the topmost element that takes presses (an
// enabled button or a press-blocking image) and its button, if it has one.
struct ui_hit {
    scene_object* object = nullptr;
    ui_button* button = nullptr;
};

// The scene's UI: lays out every enabled canvas each frame after the late
// updates and routes the primary pointer before any tick. A press that went
// down this frame goes to the topmost element under it, canvases in drawing
// order and each canvas in hierarchy order (later draws lie on top); a press
// that no element takes is the frame's unclaimed press, the game's push
// controls. Keys never pass through here.
class ui_input : public scene_system {
public:
    explicit ui_input(scene& owner);

    void add(canvas& c);
    void remove(canvas& c);
    std::span<canvas* const> canvases() const { return canvases_; }

    // This frame's press went down on no element that takes presses.
    bool unclaimed_press() const { return unclaimed_; }
    // This frame's press went down on a button or a press blocker.
    bool claimed_press() const { return claimed_; }
    // Where this frame's press went down (drawable pixels, origin bottom left)
    // and on which half of the screen; none without a press.
    glm::vec2 press_position() const { return press_position_; }
    screen_side press_side() const { return side_; }

    // The button holding the finger that went down on it, while the finger
    // is still over it (its pressed look); none otherwise.
    ui_button* pressed_button() const { return over_ ? pressed_.get() : nullptr; }

    // The button keys and the pad act on; none when nothing has the focus.
    ui_button* focused() const;
    // Moves the focus there (none clears it) and shows it.
    void set_focus(ui_button* b);

    // The topmost element that takes presses at a screen point, with the
    // layout as it stands.
    ui_hit hit_test(glm::vec2 screen) const;

    void begin_frame() override;
    void late_frame(float dt) override;

private:
    void layout_all();
    void press(glm::vec2 at);
    void release(glm::vec2 at);

    scene* scene_;
    std::vector<canvas*> canvases_; // drawing order
    ref<ui_button> pressed_;        // the button the current press went down on
    ref<ui_button> focused_;
    bool over_ = false;
    bool unclaimed_ = false;
    bool claimed_ = false;
    glm::vec2 press_position_{0.0f};
    screen_side side_ = screen_side::none;
};

} // namespace engine
