#include "engine/ui/ui_input.h"

#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"

#include <algorithm>

namespace engine {
namespace {

// Depth first in drawing order, so the last element hit is the topmost.
void visit(scene_object& o, glm::vec2 screen, const camera* cam, ui_hit& best) {
    if (!o.active_in_hierarchy()) return;
    if (const rect_transform* rt = o.get_component<rect_transform>()) {
        ui_button* button = nullptr;
        bool takes = false;
        for (const auto& c : o.components()) {
            if (!c->enabled()) continue;
            if (auto* b = dynamic_cast<ui_button*>(c.get())) {
                button = b;
                takes = true;
            } else if (auto* im = dynamic_cast<const ui_image*>(c.get()); im && im->blocks_presses) {
                takes = true;
            }
        }
        glm::vec2 local{0.0f};
        if (takes && screen_point_to_local_point(*rt, screen, cam, local) && rt->contains(local))
            best = {&o, button};
    }
    for (transform* child : o.transform().children())
        visit(child->object(), screen, cam, best);
}

} // namespace

ui_input::ui_input(scene& owner) : scene_(&owner) {
    canvases_.reserve(8);
}

void ui_input::add(canvas& c) {
    if (std::find(canvases_.begin(), canvases_.end(), &c) != canvases_.end()) return;
    canvases_.push_back(&c);
    // The renderer's overlay order: lower orders first, then registration.
    std::stable_sort(canvases_.begin(), canvases_.end(),
                     [](const canvas* a, const canvas* b) { return a->overlay_order < b->overlay_order; });
}

void ui_input::remove(canvas& c) {
    canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), &c), canvases_.end());
}

void ui_input::layout_all() {
    for (std::size_t i = 0; i < canvases_.size(); ++i)
        canvases_[i]->layout();
}

ui_hit ui_input::hit_test(glm::vec2 screen) const {
    ui_hit best;
    for (canvas* c : canvases_)
        if (c->is_active_and_enabled()) visit(c->object(), screen, c->event_camera(), best);
    return best;
}

void ui_input::begin_frame() {
    const input_state& in = scene_->ctx().input;
    unclaimed_ = claimed_ = false;
    side_ = screen_side::none;
    const bool down = in.pointer_went_down(), up = in.pointer_went_up();
    if (!down && !up && !pressed_) return;

    // Starts may have moved things since the last layout; hit what is there now.
    layout_all();
    // A button switched off or hidden under the finger lets the press go.
    if (pressed_ && !pressed_->is_active_and_enabled()) {
        pressed_.reset();
        over_ = false;
    }
    const glm::vec2 at = in.pointer_position();
    // Several changes in one frame: an earlier press ends before a new one.
    if (pressed_ && up) release(at);
    if (down) {
        press(at);
        if (!in.pointer_held()) release(at); // down and up within the frame: a quick tap
    } else if (pressed_) {
        over_ = hit_test(at).button == pressed_.get();
    }
}

void ui_input::late_frame(float) {
    layout_all();
}

void ui_input::press(glm::vec2 at) {
    press_position_ = at;
    side_ =
        at.x < static_cast<float>(scene_->ctx().screen.width) * 0.5f ? screen_side::left : screen_side::right;
    ui_hit hit = hit_test(at);
    claimed_ = hit.object != nullptr;
    unclaimed_ = !claimed_;
    pressed_ = hit.button;
    over_ = hit.button != nullptr;
}

void ui_input::release(glm::vec2 at) {
    ui_button* b = pressed_.get();
    pressed_.reset();
    over_ = false;
    // Still the topmost button under the finger: nothing covered it meanwhile.
    if (b && b->is_active_and_enabled() && hit_test(at).button == b) b->on_click.invoke();
}

ui_button* ui_input::focused() const {
    return focused_.get();
}

void ui_input::set_focus(ui_button* b) {
    focused_ = b;
}

} // namespace engine
