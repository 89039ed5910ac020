#pragma once

#include "content/sounds/sound_assets.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "game/core/G.h"
#include "game/core/player.h"

namespace test {

// The least of the game scene that plays the game's sounds: the registry with
// a player, the camera where the game puts it (the listener rides on it) and
// the audio content.
inline game::G& build_audio_scene(engine::scene& s) {
    engine::scene_object& game_obj = s.create("GAME");
    auto& g = game_obj.add_component<game::G>();
    g.PL = &game_obj.add_component<game::player>();
    engine::scene_object& cam = s.create("Main Camera");
    cam.transform().set_position({0, 0.8f, -9.25f});
    g.cam_t = &cam.transform();
    content::build_audio(s, g);
    return g;
}

} // namespace test
