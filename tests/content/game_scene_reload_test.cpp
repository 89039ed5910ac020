#include "content/game_scene.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/state_digest.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/item.h"
#include "game/world/pool_controller.h"
#include "game/world/world_controller.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

using key = engine::key;
using event = engine::scripted_input::event;

// What a player does in the viewer: scroll up, step to the next levels and
// back (each step rebuilds both parts from the pools), change the water.
std::vector<event> viewer_script() {
    return {{5, event::type::key_down, key::up},      {40, event::type::key_up, key::up},
            {50, event::type::key_tap, key::page_up}, {80, event::type::key_tap, key::n},
            {90, event::type::key_tap, key::page_up}, {120, event::type::key_tap, key::page_down},
            {130, event::type::key_down, key::down},  {150, event::type::key_up, key::down}};
}

struct reload_fixture : ::testing::Test {
    engine::context ctx{engine::preference_store::open_in_memory()};
    reload_fixture() {
        ctx.headless = true;
        ctx.audio_disabled = true;
        content::register_scenes(ctx);
        ctx.register_scene("empty", [](engine::scene&) {});
    }

    // From a fresh store, clock and generator: the digest of every frame.
    std::vector<std::uint64_t> play(int frames) {
        ctx.prefs().remove_all();
        ctx.time = {};
        ctx.random.seed(1234);
        engine::scripted_input script(viewer_script());
        ctx.set_input_source(&script);
        std::vector<std::uint64_t> digests;
        EXPECT_TRUE(ctx.load_scene("game"));
        for (int i = 0; i < frames; ++i) {
            ctx.run_frame(1.0 / 60);
            digests.push_back(engine::digest_state(ctx));
        }
        ctx.set_input_source(nullptr);
        return digests;
    }
};

} // namespace

// The splash hands over to the game scene, and a level end may load it again:
// every later load must start from the same place as the first one, with the
// registry, the pools and the shared data assets fresh.
TEST_F(reload_fixture, TheGameSceneLoadedAgainInOneProcessRunsLikeTheFirstTime) {
    const std::vector<std::uint64_t> first = play(180);
    ASSERT_NE(game::G::AME.get(), nullptr);
    const std::size_t objects = ctx.current_scene()->object_count();
    const std::size_t components = ctx.current_scene()->component_count();

    // Unloaded, the static names no registry at all (not one that reads as gone).
    ASSERT_TRUE(ctx.load_scene("empty"));
    EXPECT_EQ(game::G::AME.raw(), nullptr);
    EXPECT_EQ(game::G::AME.get(), nullptr);

    const std::vector<std::uint64_t> second = play(180);
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(second[i], first[i]) << "frame " << i + 1 << " differs on the second load";
    EXPECT_EQ(ctx.current_scene()->object_count(), objects);
    EXPECT_EQ(ctx.current_scene()->component_count(), components);

    game::G* g = game::G::AME.get();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g, game::G::_AME(*ctx.current_scene()));
    ASSERT_TRUE(g->PL && g->WORLD && g->POOL);
    EXPECT_EQ(g->WORLD->parts.size(), 2u);
    // The catalogue points into the live scene, not the one unloaded.
    ASSERT_TRUE(g->PL->head && g->PL->body && g->PL->boat);
    EXPECT_EQ(&g->PL->boat->owner_scene(), ctx.current_scene());

    // And straight from one game scene to the next, inside a frame as a button would.
    struct reloader : engine::component_of<reloader> {
        void update() override { ctx().load_scene("game"); }
    };
    ctx.current_scene()->create("reloader").add_component<reloader>();
    ctx.run_frame(1.0 / 60);
    EXPECT_EQ(ctx.current_scene()->find("reloader"), nullptr);
    for (int i = 0; i < 30; ++i)
        ctx.run_frame(1.0 / 60);
    EXPECT_EQ(game::G::AME.get(), game::G::_AME(*ctx.current_scene()));
}
