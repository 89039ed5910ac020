#include "game/ui/cat_items.h"

#include "engine/anim/animation_player.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/item.h"
#include "game/vessel/cat_controller.h"

namespace game {

namespace {

// Hidden at once, gone at the end of the frame: the old set never shows
// next to the new one in the frame of a reload.
void drop(engine::scene& s, engine::ref<item>& worn) {
    if (item* it = worn.get()) {
        engine::scene_object& o = it->object();
        o.set_active(false);
        s.destroy(o);
    }
    worn.reset();
}

item* wear(engine::scene& s, const item* source) {
    if (!source) return nullptr;
    engine::scene_object& copy = s.instantiate(source->object());
    return copy.get_component<item>();
}

} // namespace

void cat_items::remap(const engine::ref_remapper& r) {
    r(root);
    r(head);
    r(body);
    r(boat);
}

player* cat_items::PL() const {
    if (G::AME) return G::AME->PL.get();
    // The title screen has no registry: its player only lends the demo cat
    // the items it wears.
    const engine::scene_object* holder = owner_scene().find("SPLASH");
    return holder ? holder->get_component<player>() : nullptr;
}

void cat_items::reload(item* ITEM, bool keep_broken_glass) {
    if (keep_broken_glass) {
        broken_glass = boat && boat->crack_shown();
    }
    engine::scene& s = owner_scene();
    drop(s, head);
    drop(s, body);
    drop(s, boat);

    const player* pl = PL();
    const item* source_head = pl ? pl->head.get() : nullptr;
    const item* source_body = pl ? pl->body.get() : nullptr;
    const item* source_boat = pl ? pl->boat.get() : nullptr;
    if (ITEM) {
        switch (ITEM->TYPE) {
        case item::_type::head:
            source_head = ITEM;
            break;
        case item::_type::body:
            source_body = ITEM;
            break;
        case item::_type::boat:
            source_boat = ITEM;
            break;
        }
    }
    head = wear(s, source_head);
    body = wear(s, source_body);
    boat = wear(s, source_boat);

    for (item* it : {head.get(), body.get(), boat.get()})
        if (it) it->RESET(false);

    if (G::AME) {
        const cat_controller* cat = G::AME->catS.get();
        if (engine::animation_player* anim = cat ? cat->ANIM.get() : nullptr) {
            anim->stop();
            anim->play();
        }
    }
    if (keep_broken_glass && boat && boat->broken_glassGO) boat->broken_glassGO->set_active(broken_glass);
}

} // namespace game
