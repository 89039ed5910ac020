#include "game/ui/twik_move.h"

#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/ui/rect_transform.h"

namespace game {

void twik_move::prepare() {
    // A UI element has not been laid out before its first frame; lay it out
    // now so the start is where it shows, not the transform's raw origin.
    if (auto* rt = object().get_component<engine::rect_transform>()) rt->apply_layout();
    start_pos = transform().local_position();
}

void twik_move::update_prop() {
    const float p = driver_phase();
    const engine::vec3 move{Xmove.evaluate(p), Ymove.evaluate(p), 0.0f};
    engine::transform& t = transform();
    if (use_startpos)
        t.set_local_position(start_pos + move);
    else
        t.set_local_position(t.local_position() + move * ctx().time.delta_time);
}

} // namespace game
