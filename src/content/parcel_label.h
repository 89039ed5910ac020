#pragma once

namespace engine {
class scene;
class scene_object;
class text_label;
class transform;
} // namespace engine

namespace game {
class label_fade;
}

namespace content {

// A parcel's floating coin label, built hidden under `parent`: a 3D text that
// is thrown toward the camera when shown (impact_show) and fades out
// (label_fade); the parcel binds the fade's `faded` list to its end.
struct parcel_coin_label {
    engine::scene_object* go = nullptr;
    engine::text_label* text = nullptr;
    game::label_fade* fade = nullptr;
};
parcel_coin_label build_parcel_coin_label(engine::scene& s, engine::transform& parent);

} // namespace content
