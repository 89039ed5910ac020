#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {
class rigid_body;
class collider;
class scene;
} // namespace engine

namespace game {

class cat_controller;

// A cosmetic head, body or boat. The template's scene object name is the
// item's identity in the shop, in saved data and in analytics.
class item : public engine::component_of<item> {
public:
    enum class _type { head = 0, body = 1, boat = 2 };

    // A pose relative to a parent; no parent means the vessel's item root.
    struct _local {
        engine::vec3 pos{0.0f};
        engine::vec3 eul{0.0f};
        engine::vec3 scl{1.0f};
        engine::ref<engine::transform> parent;
    };

    _type TYPE = _type::head;
    bool disabled = false;
    int lvl_lock = 0;
    int coin_lock = 0;
    int ad_lock = 0;
    int ad_lock_progress = 0;
    bool pre_purchased = false;
    bool purchased = false;
    _local local;
    _local local_glass;
    engine::ref<engine::transform> TR;
    engine::ref<engine::scene_object> GO;
    engine::ref<engine::scene_object> helmet;
    engine::ref<engine::transform> glassTR;
    engine::ref<engine::rigid_body> glassRB;
    engine::ref<engine::collider> glassCOL;
    engine::ref<engine::scene_object> broken_glassGO;
    engine::ref<engine::scene_object> broken_glass_backGO;
    engine::ref<engine::transform> broken_glassTR;

    // Into the worn pose; a shop or gift display copy (`shop`) keeps its
    // parent and its visibility.
    void RESET(bool shop);
    // The crack overlay is on: the dome is cracked, or broken away.
    bool crack_shown() const;

    static void set_local(engine::transform& tTR, const _local& LOCAL);
    static _local get_local(const engine::transform& tTR);

    // The vessel that wears the items: the registry's; in a scene without a
    // registry (the title screen) the demo cat of the splash screen on the
    // object named "SPLASH"; none otherwise.
    static cat_controller* CAT(const engine::scene& s);
    cat_controller* CAT() const;

    void remap(const engine::ref_remapper& r) override;
};

} // namespace game
