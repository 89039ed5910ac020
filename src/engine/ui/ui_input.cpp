#include "engine/ui/ui_input.h"

#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_focus_scope.h"
#include "engine/ui/ui_image.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <typeinfo>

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
    entries_.reserve(128);
    scopes_.reserve(16);
    memory_.reserve(max_remembered);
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
    input_state& in = scene_->ctx().input;
    unclaimed_ = claimed_ = false;
    side_ = screen_side::none;
    laid_out_ = false;
    route_pointer(in);
    navigate(in);
}

void ui_input::route_pointer(const input_state& in) {
    const bool down = in.pointer_went_down(), up = in.pointer_went_up();
    // Back on the pointer: the ring would only be in the way.
    if (down) shown_ = false;
    if (!down && !up && !pressed_) return;

    // Starts may have moved things since the last layout; hit what is there now.
    ensure_layout();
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

void ui_input::ensure_layout() {
    if (laid_out_) return;
    layout_all();
    laid_out_ = true;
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

ui_button* ui_input::looks_pressed() const {
    if (ui_button* held = pressed_button()) return held;
    if (scene_->ctx().time.unscaled_time < key_pressed_until_) return key_pressed_.get();
    return nullptr;
}

ui_button* ui_input::focused() const {
    return focused_.get();
}

void ui_input::set_focus(ui_button* b, bool show) {
    focused_ = b;
    shown_ = b != nullptr && (show || shown_);
    had_focus_ = b != nullptr;
}

bool ui_input::can_focus(const ui_button& b) const {
    return b.is_active_and_enabled() && find(&b) >= 0;
}

// --- keys and the pad ------------------------------------------------------

void ui_input::collect(scene_object& o, canvas& on, int scope) {
    if (!o.active_in_hierarchy()) return;
    // Every frame over the whole UI: exact types (neither class has
    // subclasses) are far cheaper to test than casts.
    const std::size_t first = entries_.size();
    for (const auto& c : o.components()) {
        const std::type_info& type = typeid(*c);
        if (type == typeid(ui_button)) {
            if (c->enabled()) entries_.push_back({static_cast<ui_button*>(c.get()), &on, scope});
        } else if (type == typeid(ui_focus_scope) && c->enabled()) {
            scopes_.push_back(static_cast<ui_focus_scope*>(c.get()));
            scope = static_cast<int>(scopes_.size()) - 1;
        }
    }
    // A scope takes in the buttons beside it on its own object.
    for (std::size_t i = first; i < entries_.size(); ++i)
        entries_[i].scope = scope;
    for (transform* child : o.transform().children())
        collect(child->object(), on, scope);
}

int ui_input::find(const ui_button* b) const {
    if (!b) return -1;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].button == b) return static_cast<int>(i);
    return -1;
}

glm::vec2 ui_input::centre_of(const focus_entry& e) const {
    const auto* rt = e.button->object().get_component<rect_transform>();
    glm::mat4 to_pixels{1.0f};
    if (!rt || !e.on->world_to_pixels(to_pixels)) return focus_centre_;
    const engine::rect r = rt->rect();
    const glm::vec4 local{r.x + r.width * 0.5f, r.y + r.height * 0.5f, 0.0f, 1.0f};
    return glm::vec2(to_pixels * e.button->transform().local_to_world() * local);
}

ui_button* ui_input::first_under_scope() const {
    if (!scopes_.empty())
        if (ui_button* first = scopes_.back()->first.get(); first && find(first) >= 0) return first;
    return entries_.empty() ? nullptr : entries_.front().button;
}

ui_button* ui_input::nearest_to(glm::vec2 at) const {
    ui_button* best = nullptr;
    float best_d = 0;
    for (const focus_entry& e : entries_) {
        const glm::vec2 d = centre_of(e) - at;
        const float dd = glm::dot(d, d);
        if (!best || dd < best_d) {
            best = e.button;
            best_d = dd;
        }
    }
    return best;
}

// The nearest centre on that side; what lies off to the side counts double,
// so a button straight above wins over a closer one far across.
ui_button* ui_input::step(glm::vec2 direction) const {
    const int from = find(focused_.get());
    if (from < 0) return nullptr;
    const glm::vec2 at = centre_of(entries_[static_cast<std::size_t>(from)]);
    ui_button* best = nullptr;
    float best_score = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (static_cast<int>(i) == from) continue;
        const glm::vec2 d = centre_of(entries_[i]) - at;
        const float along = glm::dot(d, direction);
        if (along < 0.5f) continue; // beside or behind: not that way
        const glm::vec2 side = d - along * direction;
        const float score = along * along + 4.0f * glm::dot(side, side);
        if (!best || score < best_score) {
            best = entries_[i].button;
            best_score = score;
        }
    }
    return best;
}

void ui_input::remember_focus() {
    const int i = find(focused_.get());
    if (i < 0) return;
    if (scopes_.empty()) {
        unscoped_focus_ = focused_;
        return;
    }
    ui_focus_scope* top = scopes_.back();
    for (scope_memory& m : memory_)
        if (m.scope.get() == top) {
            m.focus = focused_;
            return;
        }
    if (memory_.size() == max_remembered) memory_.erase(memory_.begin());
    memory_.push_back({top, focused_});
}

void ui_input::on_scope_changed(const input_state& in) {
    ui_focus_scope* top = scopes_.empty() ? nullptr : scopes_.back();
    ui_button* target = nullptr;
    if (find(focused_.get()) >= 0) {
        target = focused_.get(); // placed there already, by the code that opened it
    } else if (top) {
        for (const scope_memory& m : memory_)
            if (m.scope.get() == top && find(m.focus.get()) >= 0) target = m.focus.get(); // back from above
        if (!target) target = first_under_scope();
    } else if (find(unscoped_focus_.get()) >= 0) {
        target = unscoped_focus_.get();
    }
    const bool by_key = in.last_device() == input_device::keyboard || in.last_device() == input_device::pad;
    focused_ = target;
    had_focus_ = target != nullptr;
    shown_ = target && (shown_ || by_key);
}

void ui_input::navigate(input_state& in) {
    // Last frame's walk still stands: note where the focus was in its scope.
    remember_focus();
    entries_.clear();
    scopes_.clear();
    for (canvas* c : canvases_)
        if (c->is_active_and_enabled()) collect(c->object(), *c, -1);
    // Only what lies beneath the topmost scope takes the focus.
    const int top_index = static_cast<int>(scopes_.size()) - 1;
    std::erase_if(entries_, [&](const focus_entry& e) { return e.scope != top_index; });
    std::erase_if(memory_, [&](const scope_memory& m) {
        return std::find(scopes_.begin(), scopes_.end(), m.scope.get()) == scopes_.end();
    });

    ui_focus_scope* top = top_index >= 0 ? scopes_.back() : nullptr;
    const bool changed = top != top_.get() || (!top && had_top_);
    top_ = top;
    had_top_ = top != nullptr;
    if (changed) {
        on_scope_changed(in);
    } else if (had_focus_ && find(focused_.get()) < 0) {
        // Hidden, switched off or gone: the closest that is left takes it.
        ensure_layout();
        focused_ = nearest_to(focus_centre_);
        had_focus_ = focused_.get() != nullptr;
        shown_ = shown_ && had_focus_;
    }

    keys(in, top);
    if (const int i = find(focused_.get()); i >= 0)
        focus_centre_ = centre_of(entries_[static_cast<std::size_t>(i)]);
}

void ui_input::keys(input_state& in, const ui_focus_scope* top) {
    if (entries_.empty()) return; // nothing to focus: every key is the game's
    const int at = find(focused_.get());

    const bool enter = in.went_down(key::enter), space = in.went_down(key::space);
    const bool pad_a = in.pad_went_down(pad_button::a);
    if (at >= 0 && shown_ && (enter || space || pad_a)) {
        if (enter) in.consume(key::enter);
        if (space) in.consume(key::space);
        if (pad_a) in.consume_pad(pad_button::a);
        ui_button* b = focused_.get();
        key_pressed_ = b;
        key_pressed_until_ = scene_->ctx().time.unscaled_time + key_press_look;
        // Clicks may change the whole UI; the next frame looks at it afresh.
        b->on_click.invoke();
        return;
    }
    // Inside a panel pad A first shows where it would press; it is never a
    // push of the boat or a step to the right there.
    const bool reveal = top && pad_a;
    if (reveal) in.consume_pad(pad_button::a);

    const bool tab = in.went_down(key::tab); // also the wreck's skip: left to the game as well
    const bool arrows = !top || top->arrows;
    const bool up = arrows && in.went_down(key::up), down = arrows && in.went_down(key::down);
    const bool left = top && top->arrows && in.went_down(key::left);
    const bool right = top && top->arrows && in.went_down(key::right);
    if (!(tab || up || down || left || right || reveal)) {
        // Outside any panel the side keys push the boat: the player is
        // playing, not choosing.
        if (!top && (in.went_down(key::left) || in.went_down(key::right) || in.went_down(key::a) ||
                     in.went_down(key::d)))
            shown_ = false;
        return;
    }
    if (up) in.consume(key::up);
    if (down) in.consume(key::down);
    if (left) in.consume(key::left);
    if (right) in.consume(key::right);

    if (at < 0 || !shown_) {
        // The first key shows where the focus is before moving it.
        if (at < 0) focused_ = first_under_scope();
        had_focus_ = shown_ = focused_.get() != nullptr;
        return;
    }
    ui_button* next = nullptr;
    if (tab) {
        next = entries_[(static_cast<std::size_t>(at) + 1) % entries_.size()].button;
    } else {
        ensure_layout();
        const glm::vec2 dir = up     ? glm::vec2{0, 1}
                              : down ? glm::vec2{0, -1}
                              : left ? glm::vec2{-1, 0}
                                     : glm::vec2{1, 0};
        next = step(dir);
    }
    if (next) focused_ = next;
}

} // namespace engine
