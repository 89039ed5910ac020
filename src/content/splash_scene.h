#pragma once

namespace engine {
class scene;
}

namespace content {

// Where the title screen's camera looks from: the demo cat bobs between
// about 1.5 below and 8.2 above its start, so the view is centred above it
// and stands back a little further than the course's.
inline constexpr float splash_camera_height = 3.3f;
inline constexpr float splash_camera_distance = 28.0f;

// The title screen ("splash"), the scene the program opens on. There is no
// registry ("GAME") here: the object "SPLASH" carries the splash screen and
// the player that lends the demo cat its items; the camera, the demo cat in
// splash mode, the water and rocks behind it, the title, the consent notice
// ("GDPR") and the fade into the game are wired to it directly.
void build_splash_scene(engine::scene& s);

} // namespace content
