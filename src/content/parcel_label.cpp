#include "content/parcel_label.h"

#include "content/vessel_dress.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/text_label.h"
#include "game/vessel/impact_show.h"
#include "game/vessel/parcel_label.h"

namespace content {

parcel_coin_label build_parcel_coin_label(engine::scene& s, engine::transform& parent) {
    // A template piece under a template, so it comes with every clone.
    engine::scene_object& go = create_child(s, "coin_info", parent);
    auto& text = go.add_component<engine::text_label>();
    text.font_size = game::parcel_coin_font_size;
    text.character_size = 0.012f;
    text.sorting_order = 10; // over the bursts and the course
    auto& show = go.add_component<game::impact_show>();
    show.reset_z_on_show = true;
    show.VELMUL = {1.0f, 1.0f, -6.0f};
    // A text reads from the front only: it settles facing the camera with a
    // small wobble, and tumbles less on the way there than a thrown object.
    show.EULER = {0.25f, 0.0f, 0.25f};
    show.EULMUL = {0.25f, 0.25f, 0.25f};
    auto& fade = go.add_component<game::label_fade>();
    fade.TM = &text;
    go.set_active(false);
    return {&go, &text, &fade};
}

} // namespace content
