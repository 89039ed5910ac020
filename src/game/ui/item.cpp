#include "game/ui/item.h"

#include "engine/core/scene_object.h"

namespace game {

void item::set_local(engine::transform& tTR, const _local& LOCAL) {
    tTR.set_local_position(LOCAL.pos);
    tTR.set_local_euler_angles(LOCAL.eul);
    tTR.set_local_scale(LOCAL.scl);
}

item::_local item::get_local(const engine::transform& tTR) {
    _local out;
    out.pos = tTR.local_position();
    out.eul = tTR.local_euler_angles();
    out.scl = tTR.local_scale();
    engine::transform* parent = tTR.parent();
    // Poses on the item root are stored without it: every vessel has its own.
    if (parent && parent->object().name() != "root") out.parent = parent;
    return out;
}

void item::remap(const engine::ref_remapper& r) {
    r(local.parent);
    r(local_glass.parent);
    r(TR);
    r(GO);
    r(helmet);
    r(glassTR);
    r(glassRB);
    r(glassCOL);
    r(broken_glassGO);
    r(broken_glass_backGO);
    r(broken_glassTR);
}

} // namespace game
