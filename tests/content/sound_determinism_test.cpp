// Sound must never steer the game: the same scene, input and frame-time track
// give the same state frame by frame, on the silent backend and through
// OpenAL Soft (its null device and its wave writer). Each run happens in a
// forked child, because OpenAL reads its configuration once per process and
// the sound library's run-time state lives as long as the process.
#include "content/game_scene.h"
#include "content/sounds/sound_assets.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "engine/prefs/preference_store.h"
#include "game/audio/audio.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "support/audio_scene.h"
#include "support/wave_recording.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace test::recording;

// Game code that leans on the pool: every frame it asks for a few sounds, most
// of which find every pooled source still playing, switches the music now and
// then, and draws from the shared generator for its own ends, as the game's
// components do. What it saw of the pool steers where it goes.
class sound_storm : public engine::component_of<sound_storm> {
public:
    std::vector<game::soundUnit*> effects;
    std::vector<game::soundUnit*> music;
    int busy = 0;
    int asked = 0, dropped = 0;

    void update() override {
        engine::random& r = ctx().random;
        game::audio* au = game::soundUnit::AUDIO();
        const int asks = r.range(1, 4);
        for (int i = 0; i < asks; ++i) {
            game::soundUnit* u = effects[static_cast<std::size_t>(
                r.range(std::int32_t{0}, static_cast<std::int32_t>(effects.size())))];
            ++asked;
            if (!au->free_source()) ++dropped;
            switch (r.range(0, 3)) {
            case 0:
                u->play();
                break;
            case 1:
                u->play(engine::vec3{r.range(-2.0f, 2.0f), 1, 0});
                break;
            default:
                u->play(&transform());
                break;
            }
        }
        if (r.value() < 0.01f)
            au->play_ambient(music[static_cast<std::size_t>(
                                 r.range(std::int32_t{0}, static_cast<std::int32_t>(music.size())))],
                             0.25f);
        busy = 0;
        for (const auto& c : au->AScontrollers)
            busy += c->is_free() ? 0 : 1;
        transform().set_position({r.range(-1.0f, 1.0f), static_cast<float>(busy), 0});
    }
    void digest(engine::state_digest& d) const override {
        d.add(busy);
        d.add(asked);
        d.add(dropped);
    }
};

enum class backend { silent, openal_null, openal_wave };
enum class scene_kind { storm, game };

// Frame times of a windowed run with an uneven frame rate, the same on every call.
std::vector<double> jittered_track(int frames) {
    std::vector<double> t;
    std::uint32_t x = 0x9e3779b9u;
    for (int i = 0; i < frames; ++i) {
        x = x * 1664525u + 1013904223u;
        t.push_back(1.0 / 120 + (x >> 8) * (1.0 / 16777216.0) * (1.0 / 30 - 1.0 / 120));
    }
    return t;
}

void register_storm(engine::context& ctx, sound_storm*& storm) {
    ctx.register_scene("storm", [&storm](engine::scene& s) {
        test::build_audio_scene(s);
        content::sound_library& lib = content::sound_assets();
        storm = &s.create("storm").add_component<sound_storm>();
        for (game::soundUnit* u : lib.named_units())
            (lib.is_music(u) ? storm->music : storm->effects).push_back(u);
    });
}

// Runs one scene on one backend in a child and reports the digest of every
// frame, then the storm's counts.
child_outcome run(backend b, scene_kind kind, const std::vector<double>& track, const fs::path& dir) {
    return run_in_child(
        [&](std::string& msg) {
            if (b == backend::openal_wave) {
                use_wave_writer(dir, dir / (kind == scene_kind::storm ? "storm.wav" : "game.wav"));
            } else if (b == backend::openal_null) {
                const fs::path conf = dir / "null.conf";
                std::ofstream(conf) << "[general]\ndrivers = null\n";
                setenv("ALSOFT_CONF", conf.c_str(), 1);
                setenv("ALSOFT_DRIVERS", "null", 1);
            }
            engine::context ctx(engine::preference_store::open_in_memory());
            ctx.headless = b == backend::silent;
            ctx.audio_disabled = b == backend::silent;
            sound_storm* storm = nullptr;
            if (kind == scene_kind::storm) {
                register_storm(ctx, storm);
            } else {
                content::register_scenes(ctx);
            }
            if (!ctx.load_scene(kind == scene_kind::storm ? "storm" : "game")) {
                msg = "the scene did not load";
                return 1;
            }
            const bool openal =
                ctx.service<engine::audio_engine>().backend() == engine::audio_backend::openal;
            if (openal != (b != backend::silent)) {
                msg = "OpenAL Soft's device did not open; nothing to compare";
                return child_skipped;
            }
            std::ostringstream out;
            for (double dt : track) {
                ctx.run_frame(dt);
                char hex[24];
                std::snprintf(hex, sizeof hex, "%016" PRIx64 " ", engine::digest_state(ctx));
                out << hex;
            }
            if (storm) out << "| " << storm->asked << " " << storm->dropped;
            msg = out.str();
            return 0;
        },
        60000);
}

struct outcome {
    std::vector<std::string> digests;
    int asked = 0, dropped = 0;
};

outcome parse(const std::string& text) {
    outcome o;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        if (word == "|") {
            in >> o.asked >> o.dropped;
            break;
        }
        o.digests.push_back(word);
    }
    return o;
}

// The first frame at which two runs differ, or -1.
int first_difference(const outcome& a, const outcome& b) {
    const std::size_t n = std::min(a.digests.size(), b.digests.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a.digests[i] != b.digests[i]) return static_cast<int>(i);
    return a.digests.size() == b.digests.size() ? -1 : static_cast<int>(n);
}

void expect_same_runs(scene_kind kind, int frames) {
    const std::vector<double> track = jittered_track(frames);
    scratch_dir dir;
    const child_outcome silent_a = run(backend::silent, kind, track, dir.path);
    const child_outcome silent_b = run(backend::silent, kind, track, dir.path);
    ASSERT_EQ(silent_a.code, 0) << silent_a.message;
    ASSERT_EQ(silent_b.code, 0) << silent_b.message;
    const outcome reference = parse(silent_a.message);
    ASSERT_EQ(reference.digests.size(), track.size());
    EXPECT_EQ(first_difference(reference, parse(silent_b.message)), -1) << "two silent runs differ";
    if (kind == scene_kind::storm) {
        // The run leans on the pool as it claims to.
        EXPECT_GT(reference.dropped, reference.asked / 10) << reference.asked << " asked";
        EXPECT_LT(reference.dropped, reference.asked) << reference.asked << " asked";
    }
    int compared = 0;
    for (backend b : {backend::openal_null, backend::openal_wave}) {
        const char* name = b == backend::openal_null ? "OpenAL's null device" : "OpenAL's wave writer";
        const child_outcome heard = run(b, kind, track, dir.path);
        if (heard.code == child_skipped) {
            std::printf("  %s: %s\n", name, heard.message.c_str());
            continue;
        }
        ASSERT_EQ(heard.code, 0) << name << ": " << heard.message;
        ++compared;
        const outcome o = parse(heard.message);
        EXPECT_EQ(first_difference(reference, o), -1) << name << " and the silent backend part ways";
        EXPECT_EQ(o.dropped, reference.dropped) << name;
    }
    if (compared == 0) GTEST_SKIP() << "no OpenAL Soft device opened";
}

} // namespace

TEST(SoundDeterminism, PlaysOnABusyPoolGiveTheSameStateWithAndWithoutADevice) {
    expect_same_runs(scene_kind::storm, 360);
}

TEST(SoundDeterminism, TheGameSceneGivesTheSameStateWithAndWithoutADevice) {
    expect_same_runs(scene_kind::game, 120);
}
