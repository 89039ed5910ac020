#pragma once

#include "engine/core/ref.h"
#include "engine/core/scene.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <span>
#include <vector>

namespace engine {

class canvas;
class input_state;
class ui_button;
class ui_focus_scope;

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
// controls.
//
// Keys and the pad move a focus among the buttons that can take it (enabled,
// active, on an enabled canvas and, while any `ui_focus_scope` is active,
// beneath the topmost one, the one drawn last): Tab steps through them in
// drawing order, Up/Down go to the nearest button above or below, and inside
// a scope with `arrows` so do Left/Right. Enter, Space and pad A click the
// focused button while the focus is shown. The focus shows after such a key
// and hides on a pointer press or a push of the boat. A key used here is
// consumed, so the game never also acts on it; Tab (the wreck's skip key)
// and Escape (the game's back key) never are, and outside a scope neither
// are the push keys.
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
    // The button drawn pressed: the held one, else one a key pressed in the
    // last moment (a key's press would otherwise leave no trace on screen).
    ui_button* looks_pressed() const;

    // The button keys and the pad act on; none when nothing has the focus.
    ui_button* focused() const;
    // Moves the focus there (none clears it) and shows it, or with `show`
    // false leaves the ring as it was. A button that cannot take it (behind a
    // panel, disabled) hands it to the nearest one that can at the next frame.
    void set_focus(ui_button* b, bool show = true);
    // Whether the focus ring is on screen: keys press the focused button
    // only then.
    bool focus_shown() const { return shown_ && focused_; }
    // Whether keys could move the focus to this button now.
    bool can_focus(const ui_button& b) const;

    // The topmost element that takes presses at a screen point, with the
    // layout as it stands.
    ui_hit hit_test(glm::vec2 screen) const;

    void begin_frame() override;
    void late_frame(float dt) override;

private:
    // A button that can take the focus, in drawing order, with the innermost
    // active scope above it (-1: none) and its canvas.
    struct focus_entry {
        ui_button* button = nullptr;
        canvas* on = nullptr;
        int scope = -1;
    };
    // The focus last held while a scope was topmost.
    struct scope_memory {
        ref<ui_focus_scope> scope;
        ref<ui_button> focus;
    };

    void layout_all();
    void press(glm::vec2 at);
    void release(glm::vec2 at);
    void route_pointer(const input_state& in);
    void ensure_layout();
    void collect(scene_object& o, canvas& on, int scope);
    void navigate(input_state& in);
    void keys(input_state& in, const ui_focus_scope* top);
    // Index among the focusable buttons; -1 when it is not one.
    int find(const ui_button* b) const;
    ui_button* first_under_scope() const;
    ui_button* nearest_to(glm::vec2 at) const;
    ui_button* step(glm::vec2 direction) const;
    void on_scope_changed(const input_state& in);
    void remember_focus();
    glm::vec2 centre_of(const focus_entry& e) const;

    static constexpr std::size_t max_remembered = 8;

    scene* scene_;
    std::vector<canvas*> canvases_; // drawing order
    ref<ui_button> pressed_;        // the button the current press went down on
    ref<ui_button> focused_;
    bool shown_ = false;
    bool had_focus_ = false; // a focus was set, so losing it (a destroy) moves it on
    ref<ui_button> key_pressed_;
    double key_pressed_until_ = 0;                 // unscaled clock: the look shows in a pause too
    static constexpr double key_press_look = 0.12; // seconds
    glm::vec2 focus_centre_{0.0f};                 // where the focus was last seen, for the nearest button
    std::vector<focus_entry> entries_;             // this frame's, in drawing order
    std::vector<ui_focus_scope*> scopes_;          // this frame's active scopes, in drawing order
    ref<ui_focus_scope> top_;                      // the topmost scope last frame
    bool had_top_ = false;                         // whether there was one
    std::vector<scope_memory> memory_;             // per scope still open
    ref<ui_button> unscoped_focus_;                // the focus before the first scope opened
    bool laid_out_ = false;                        // this frame, for hit tests and centres
    bool over_ = false;
    bool unclaimed_ = false;
    bool claimed_ = false;
    glm::vec2 press_position_{0.0f};
    screen_side side_ = screen_side::none;
};

} // namespace engine
