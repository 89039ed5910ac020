#pragma once

namespace engine {
class scene;
class scene_object;
} // namespace engine

namespace content {

// The names of the parcel's clips, which the world and the parcel play.
inline constexpr const char* idle_parcel_clip = "idle_parcel";
inline constexpr const char* open_parcel_clip = "open_parcel";
inline constexpr const char* show_garbage_clip = "show_garbage";

// Makes the pool template `t` a gift parcel: the box on its root, its
// bubbles, the idle sway and the opening with its events, and the three
// reward displays (the coin label, the paint splash, the garbage look on a
// turntable), each of which ends the parcel when it is over.
void build_gift_parcel(engine::scene& s, engine::scene_object& t);

} // namespace content
