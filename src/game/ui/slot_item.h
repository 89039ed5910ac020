#pragma once

#include "engine/core/component.h"
#include "engine/core/gradient.h"
#include "engine/core/transform.h"

#include <functional>

namespace engine {
class ui_button;
class ui_image;
class ui_text;
} // namespace engine

namespace game {

class item;

// One slot of the shop: a catalogue item's own model, its lock text and the
// worn and previewed markers.
class slot_item : public engine::component_of<slot_item> {
public:
    engine::ref<item> ITEM;
    engine::color back_lock{1.0f};
    engine::color back_open{1.0f};
    engine::ref<engine::ui_image> backIM;
    engine::ref<engine::transform> head_root;
    engine::ref<engine::transform> body_root;
    engine::ref<engine::transform> boat_root;
    engine::ref<engine::ui_text> info;
    engine::ref<engine::scene_object> selected;
    engine::ref<engine::scene_object> to_buy;
    // The slot's button: what keys focus when they walk the lines.
    engine::ref<engine::ui_button> BTN;
    // How fast the model turns about its upright axis, degrees per second.
    float turn_speed = 0;

    void set_item(item* I);
    void update_info();
    void press_this();

    // One watched advertisement toward this slot's item: unlocks it at the
    // last step (worn at once while the shop is open). Nothing when the item
    // is owned by now or has no advertisement lock.
    void ad_watched();

    // The model the slot shows (its own clone of the item); none for none.
    engine::scene_object* model() const { return newGO.get(); }
    bool worn() const;

    // Binds the slot's button to `press_this`: each copy of the template
    // binds its own.
    void awake() override;
    void update() override;
    void remap(const engine::ref_remapper& r) override;

private:
    engine::ref<engine::scene_object> newGO;
    float turn_ = 0;
};

// What an advertisement asked for from the shop pays when it completes: one
// watched advertisement toward the item previewed when it was asked for,
// whatever is previewed (or whether the shop is still open) by then.
std::function<void()> shop_ad_reward(slot_item* target);

} // namespace game
