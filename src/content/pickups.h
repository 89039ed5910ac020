#pragma once

#include <string_view>

namespace engine {
class scene;
class scene_object;
} // namespace engine

namespace content {

// Gives a pooled template what makes it a thing to take: coins spin and are
// collected in passing; garbage, extra coins and healing items are claw
// targets; the collecting machine gets its light, its bubbles and its gulp.
void dress_pickup(engine::scene& s, engine::scene_object& t, std::string_view pool);

} // namespace content
