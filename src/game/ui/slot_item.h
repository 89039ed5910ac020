#pragma once

#include "engine/core/component.h"
#include "engine/core/gradient.h"
#include "engine/core/transform.h"

namespace engine {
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

    void set_item(item* I);
    void update_info();
    void press_this();

    void remap(const engine::ref_remapper& r) override;

private:
    engine::ref<engine::scene_object> newGO;
};

} // namespace game
