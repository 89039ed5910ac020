#include "game/ui/hidebl_btn.h"

#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"

#include <algorithm>

namespace game {

namespace {

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

} // namespace

void hidebl_btn::take_startpos() {
    if (startpos_taken || !TR) return;
    // Before its first frame a UI element stands where its anchors say only
    // after a layout; take the rest position from there.
    if (auto* rt = TR->object().get_component<engine::rect_transform>()) rt->apply_layout();
    startpos = TR->local_position();
    startpos_taken = true;
}

void hidebl_btn::start() {
    take_startpos();
    restart();
}

void hidebl_btn::restart() {
    take_startpos();
    phase = 1;
    posgo = startpos + hideoffset;
    if (TR) TR->set_local_position(posgo);
}

void hidebl_btn::update() {
    if (!TR) return;
    const engine::time_state& t = ctx().time;
    // A button that is gone cannot be tapped: it stays away.
    const bool shown = BTN && BTN->enabled();
    phase = clamp01(phase + t.delta_time * (shown ? -4.0f : 4.0f));
    const float h = clamp01(AC.evaluate(phase));
    const engine::vec3 target = startpos + hideoffset * h;
    const float k = clamp01(t.unscaled_delta_time * 10.0f);
    posgo += (target - posgo) * k;
    const engine::vec3 at = TR->local_position();
    TR->set_local_position(at + (posgo - at) * k);
}

void hidebl_btn::remap(const engine::ref_remapper& r) {
    r(TR);
    r(BTN);
}

void hidebl_btn::digest(engine::state_digest& d) const {
    d.add(phase);
    d.add(posgo);
}

} // namespace game
