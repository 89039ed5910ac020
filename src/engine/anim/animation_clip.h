#pragma once

#include "engine/core/curve.h"
#include "engine/core/ref.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class material;
class animation_player;

// What a clip does when its time runs past its length: `once` shows the end
// pose and stops, `loop` starts over, `hold` keeps the end pose and goes on
// playing until stopped.
enum class wrap_mode { once, loop, hold };

enum class anim_property {
    local_position_x,
    local_position_y,
    local_position_z,
    local_euler_x,
    local_euler_y,
    local_euler_z,
    local_scale_x,
    local_scale_y,
    local_scale_z,
    material_float,   // the track's `parameter`
    material_color_r, // a channel of the colour `parameter`
    material_color_g,
    material_color_b,
    material_color_a,
    main_texture_offset_x, // "_MainTex"
    main_texture_offset_y,
};

bool is_material_property(anim_property p);

// One animated value. Transforms are named by a path below the player's object
// ("" is the object itself, "boat/cat" a grandchild), never by reference: a
// clip is shared by every copy of a template, and each copy's player must move
// its own pieces. Materials are data assets, so a track holds one directly.
struct animation_track {
    std::string path;
    ref<engine::material> material;
    std::string parameter;
    anim_property property = anim_property::local_position_x;
    engine::curve curve;
};

// Fired once each time the play head passes `time`. The callback gets the
// player that fired it, so content can reach the components of whichever copy
// is playing.
struct animation_event {
    float time = 0;
    std::string name;
    std::function<void(animation_player&)> callback;
};

// A data asset built in code: tracks and events over `length` seconds.
class animation_clip : public tracked {
public:
    std::string name;
    wrap_mode wrap = wrap_mode::once;

    animation_clip(std::string_view clip_name, float length, wrap_mode mode = wrap_mode::once);

    // A length that is negative or not a number is refused with a log line
    // and counts as 0.
    float length() const { return length_; }

    animation_clip& animate(std::string_view path, anim_property property, engine::curve c);
    animation_clip& animate_material(engine::material& m, std::string_view parameter, anim_property property,
                                     engine::curve c);
    // Events keep time order; events at the same time fire in the order added.
    animation_clip& add_event(float time, std::string_view event_name,
                              std::function<void(animation_player&)> callback);

    const std::vector<animation_track>& tracks() const { return tracks_; }
    const std::vector<animation_event>& events() const { return events_; }

private:
    float length_ = 0;
    std::vector<animation_track> tracks_;
    std::vector<animation_event> events_;
};

} // namespace engine
