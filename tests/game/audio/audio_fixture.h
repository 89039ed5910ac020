/*
 * Builds a small game scene around an audio manager so that tests can drive it frame by frame. A
 * test makes clips with sine_clip, wraps them in units with make_unit and hands pointers to those
 * units to launch, which creates the camera, the manager and its sources and wires them together.
 * The accessors read through f and AUDIO, so launch has to run before any of them. Units refer to
 * clips, and the manager to units, by raw pointer, so the test has to keep both alive while the
 * game uses them.
 */
#pragma once

#include "../game_fixture.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/audio_source.h"
#include "game/audio/audio.h"
#include "game/audio/audio_source_controller.h"
#include "game/audio/soundUnit.h"

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace test {

// `seconds` of a quiet sine at 8 kHz.
inline std::unique_ptr<engine::audio_clip> sine_clip(std::string_view name, float seconds, float hz = 440) {
    // The count is cut to whole samples: 3 seconds gives 24000 of them. The rate given to
    // from_float below has to stay the same 8000, or length and pitch would no longer be those
    // asked for.
    std::vector<float> s(static_cast<std::size_t>(seconds * 8000.0f));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = 0.3f * std::sin(6.2831853f * hz * static_cast<float>(i) / 8000.0f);
    return std::make_unique<engine::audio_clip>(engine::audio_clip::from_float(name, s, 1, 8000));
}

// A unit with one variant per clip.
inline game::soundUnit make_unit(std::string_view name, const std::vector<const engine::audio_clip*>& clips) {
    // Everything but the name and clips keeps its default. An empty list gives a unit without
    // variants, which the music tests use on purpose.
    game::soundUnit u;
    u.name = name;
    for (const engine::audio_clip* c : clips) {
        game::soundUnit::_units v;
        v.clip = c;
        u.units.push_back(v);
    }
    return u;
}

// The game fixture with an audio manager "AUDIO": `pooled` one-shot sources
// and `ambient` music sources as children, on the silent backend, with the
// registry's camera at (0, 1, -9). Units and clips belong to the test, as
// content owns them in the game.
struct audio_fixture {
    struct options {
        int pooled = 3;
        int ambient = 2;
        bool start_on_creation = true;
        std::vector<game::soundUnit*> units = {};
        game::soundUnit* click = nullptr;
        // Called last while the scene is built, when the manager is already in the registry, so
        // objects added here can rely on it.
        std::function<void(game_fixture&, engine::scene&)> extra = {};
    };

    // Owns the running game. AUDIO and camera point into its scene, so a new launch makes earlier
    // copies of them dangle.
    std::unique_ptr<game_fixture> f;
    game::audio* AUDIO = nullptr;
    engine::transform* camera = nullptr;

    void
    launch(options o,
           std::unique_ptr<engine::preference_store> store = engine::preference_store::open_in_memory()) {
        // Assigning a new fixture alone would construct it before the old one is destroyed, hence
        // the separate reset.
        AUDIO = nullptr;
        f.reset(); // one launch at a time: the registry is a single live instance
        f = std::make_unique<game_fixture>(std::move(store), [this, o](game_fixture& gf, engine::scene& s) {
            // Comes first because AUDIO_MIXER below takes the address of this service.
            gf.ctx.set_service(std::make_unique<engine::audio_engine>(gf.ctx, engine::audio_backend::silent));
            engine::scene_object& cam = s.create("camera");
            cam.transform().set_position({0, 1, -9});
            camera = &cam.transform();
            gf.g->cam_t = camera;
            engine::scene_object& obj = s.create("AUDIO");
            AUDIO = &obj.add_component<game::audio>();
            AUDIO->start_on_creation = o.start_on_creation;
            AUDIO->AUDIO_MIXER = &gf.ctx.service<engine::audio_engine>();
            AUDIO->sUnits = o.units;
            AUDIO->click_sound = o.click;
            for (int i = 0; i < o.pooled; ++i)
                AUDIO->AScontrollers.push_back(&add_source(s, obj, "sfx", false));
            for (int i = 0; i < o.ambient; ++i)
                AUDIO->ambientAS.push_back(&add_source(s, obj, "music", true));
            gf.g->AUDIO = AUDIO;
            if (o.extra) o.extra(gf, s);
        });
    }

    static game::audio_source_controller& add_source(engine::scene& s, engine::scene_object& parent,
                                                     std::string_view kind, bool music) {
        engine::scene_object& o = s.create(std::string(kind), &parent.transform());
        auto& src = o.add_component<engine::audio_source>();
        auto& c = o.add_component<game::audio_source_controller>();
        c.AS = &src;
        c.TR = &o.transform();
        if (music) {
            src.loop = true;
            c.ignore_add_to_ASlist = true;
        }
        return c;
    }

    engine::context& ctx() { return f->ctx; }
    game::player& pl() { return *f->pl; }
    engine::audio_source& pooled(std::size_t i) { return *AUDIO->AScontrollers[i]->AS; }
    game::audio_source_controller& pooled_controller(std::size_t i) { return *AUDIO->AScontrollers[i]; }
    engine::audio_source& ambient(std::size_t i) { return *AUDIO->ambientAS[i]->AS; }
    int playing_pooled() {
        int n = 0;
        for (const auto& c : AUDIO->AScontrollers)
            n += c->AS->is_playing() ? 1 : 0;
        return n;
    }
    // At the default step 60 frames make one second, the basis of the volumes the tests expect.
    void frames(int n, double dt = 1.0 / 60.0) { f->frames(n, dt); }
};

} // namespace test
