#pragma once

#include "engine/audio/audio_clip.h"
#include "game/audio/soundUnit.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {
class scene;
}
namespace game {
class G;
}

namespace content {

namespace sounds {
struct music_recipe;
class music_renderer;
enum class effect;
} // namespace sounds

// Every sound of the game: the synthesized clips and the sound units that
// play them, made once per run and shared by every scene.
//
// Made, the library holds every clip by its length alone, so the units and
// the play state behave exactly as they will with sound, at no cost. The
// samples come from `make_sounds`, which only runs that play through a
// device ask for: the short clips are made then, the music loops on worker
// threads started then. A loop is given to its clip on the main thread when
// it is done (`install_music`), so the hand-over is at a known moment and the
// workers never touch anything the game can see; a source already playing
// it goes on from where its clock has got to.
class sound_library {
public:
    sound_library();
    ~sound_library();
    sound_library(const sound_library&) = delete;
    sound_library& operator=(const sound_library&) = delete;

    // A unit by its asset name, or none. Names: "push", "wall_hit",
    // "glass_break", "claw_catch", "coin", "extra_coin", "garbage_take",
    // "garbage_bubbles", "gate_close", "star_progress", "star_progress_collect",
    // "new_parcel", "heal", "purchase_item", "click", "save_timer",
    // "particle_pop", and one per atmosphere, named after it.
    game::soundUnit* unit(std::string_view name) const;
    // The music of an atmosphere, or none.
    game::soundUnit* music(std::string_view atmosphere) const;
    bool is_music(const game::soundUnit* unit) const;

    // The audio manager's table: every unit, so all of them are reset when
    // a game scene starts and any of them can be played by name.
    const std::vector<game::soundUnit*>& named_units() const { return named_; }
    // The short clips, each effect's variants together, in table order.
    const std::vector<std::unique_ptr<engine::audio_clip>>& clips() const { return clips_; }

    // Makes the samples of every short clip and starts the music workers.
    // Once; later calls do nothing. Main thread only.
    void make_sounds();
    bool sounds_made() const { return made_; }

    // Gives a music unit's clip its samples once its loop is made. With
    // `wait`, makes the loop here if no worker has begun it, or waits for the
    // worker; without, returns false while it is not ready. False before
    // `make_sounds`. Main thread only.
    bool install_music(const game::soundUnit* unit, bool wait);
    bool music_installed(const game::soundUnit* unit) const;
    // Installs the loops that are done; true once every one is in.
    bool install_ready_music();
    // Makes every sound and installs every loop (tests, tools, and before
    // forking a process).
    void finish_music();

private:
    enum job_state : int { pending, running, done, abandoned };
    struct music_job {
        const sounds::music_recipe* recipe = nullptr;
        game::soundUnit* unit = nullptr;
        std::unique_ptr<engine::audio_clip> clip; // by its length until installed
        std::vector<std::int16_t> pcm;            // filled by whoever renders it
        std::atomic<int> state{pending};
    };
    struct worker_slot {
        std::unique_ptr<sounds::music_renderer> renderer;
        std::vector<float> mix;
    };

    void make_effect_clips();
    void make_effect_units();
    void make_music_units();
    std::vector<const engine::audio_clip*> clips_of(sounds::effect id) const;
    void start_music();
    music_job* job_of(const game::soundUnit* unit) const;
    bool claim(music_job& job);
    void render(music_job& job, worker_slot& slot);
    void work(worker_slot slot);

    std::vector<std::unique_ptr<engine::audio_clip>> clips_;
    std::vector<std::unique_ptr<game::soundUnit>> units_;
    std::vector<game::soundUnit*> named_;
    std::vector<std::unique_ptr<music_job>> jobs_;
    bool made_ = false;
    int installed_ = 0;
    std::atomic<bool> stop_{false};
    // Last, so the workers are joined before anything they use goes.
    std::vector<std::thread> workers_;
};

sound_library& sound_assets();

// The audio manager "AUDIO" with its pooled one-shot sources, its ring of
// music sources and the music hand-over; sets the registry's AUDIO. Call it
// after the course is built: it also gives the bubble bursts their pops.
// When the scene's audio engine plays through a device, the sounds are made.
void build_audio(engine::scene& s, game::G& registry);

} // namespace content
