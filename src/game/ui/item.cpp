#include "game/ui/item.h"

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/core/G.h"
#include "game/core/splash_screen.h"
#include "game/ui/cat_items.h"
#include "game/vessel/cat_controller.h"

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

cat_controller* item::CAT(const engine::scene& s) {
    if (G::AME) return G::AME->catS.get();
    const engine::scene_object* holder = s.find("SPLASH");
    const splash_screen* splash = holder ? holder->get_component<splash_screen>() : nullptr;
    return splash ? splash->CAT.get() : nullptr;
}

cat_controller* item::CAT() const {
    return CAT(owner_scene());
}

bool item::crack_shown() const {
    return broken_glassGO && broken_glassGO->active_self();
}

void item::RESET(bool shop) {
    if (!shop) {
        const cat_controller* cat = CAT();
        engine::transform* parent = nullptr;
        if (cat)
            parent = TYPE == _type::boat ? (cat->ITEMS ? cat->ITEMS->root.get() : nullptr) : cat->catTR.get();
        if (TR && parent) TR->set_parent(parent, false);
        // In play the body shows only once the dome is gone.
        if (TYPE == _type::body && GO) GO->set_active(false);
    }
    if (TR) set_local(*TR, local);
    if (glassTR) {
        // A dome recorded without a parent sits on its own boat, so every
        // copy of the boat, worn or on display, keeps its dome.
        engine::transform* parent = local_glass.parent ? local_glass.parent.get() : TR.get();
        if (parent && parent != glassTR.get()) glassTR->set_parent(parent, false);
        set_local(*glassTR, local_glass);
        if (glassRB) glassRB->set_is_kinematic(true);
        if (glassCOL) glassCOL->set_enabled(false);
    }
    if (broken_glassGO) broken_glassGO->set_active(false);
    if (broken_glass_backGO) broken_glass_backGO->set_active(false);
    if (helmet) helmet->set_active(false);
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
