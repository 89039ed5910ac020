#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
class rect_transform;
class scene;
class scene_object;
class ui_button;
class ui_input;
} // namespace engine
namespace game {
class G;
class menu;
} // namespace game

namespace content {

// The slots' own models are drawn inside their slots by the UI; the world's
// camera leaves this layer out.
inline constexpr int ui_model_layer = 5;

// The shop's three lines of slots, the slot template, the buy and
// advertisement buttons and the exit button, wired into the menu.
void build_shop(engine::scene& s, game::G& registry, game::menu& ui);

// Shows the shop's panel while the shop is open or its blend runs, sliding it
// up from below the screen with the blend.
class shop_panel : public engine::component_of<shop_panel> {
public:
    engine::ref<engine::rect_transform> panel;
    float hidden_y = -1100; // canvas units below its open place

    void late_update() override;
    void remap(const engine::ref_remapper& r) override { r(panel); }
};

// One line of slots in its viewport: lays the slots out side by side,
// scrolls the line by dragging and by the wheel, keeps it within reach of
// its ends, and follows the focus so a slot walked to by keys comes into
// view (once per move of the focus, so it never fights a drag). A
// drag takes the press from the slots, so letting go does not tap one.
class shop_line : public engine::component_of<shop_line> {
public:
    engine::ref<engine::rect_transform> line;
    engine::ref<engine::rect_transform> viewport;
    float spacing = 5;
    float margin = 100;     // how far the line's ends may come in from the viewport's
    float keep_in = 24;     // a focused slot stays this far inside the viewport
    float drag_start = 18;  // how far a finger moves before it drags
    float wheel_step = 110; // canvas units per wheel notch
    float follow_rate = 14; // how fast the line eases to a focused slot

    void awake() override;
    void on_enable() override;
    void late_update() override;
    void remap(const engine::ref_remapper& r) override {
        r(line);
        r(viewport);
    }

    // The lowest and highest local x the line may take in its viewport.
    void scroll_range(float& lo, float& hi) const;

private:
    void lay_out();
    void set_slots_pressable(bool on);
    bool pointer_in_viewport(float& local_x) const;

    engine::ui_input* ui_ = nullptr;
    int laid_out_count_ = -1;
    bool shown_before_ = false;
    engine::ref<const engine::ui_button> last_focus_;
    bool following_ = false;
    bool pressing_ = false;
    bool dragging_ = false;
    float press_x_ = 0;
    float press_line_x_ = 0;
};

} // namespace content
