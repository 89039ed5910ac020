// The game scene's decoration and garbage as play meets them: the course's
// decoration emitters keep their pieces while the course is around them and
// drop them once it has moved on, and every garbage piece wears the player's look.
#include "content/game_scene.h"
#include "content/level_viewer.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/fx_controller.h"
#include "game/world/garbage.h"
#include "game/world/particle_decor.h"
#include "game/world/pool_controller.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Effect names that FX->get_effect resolves. A name added here must belong to an emitter whose
// object carries a particle_decor, entered exactly once in the world's particle_decors.
const char* const decoration[] = {"nature_mushrooms_v1", "nature_mushrooms_v2", "nature_mushrooms_v3",
                                  "nature_plant", "nature_coral"};

struct scene_run {
    engine::context ctx{engine::preference_store::open_in_memory()};
    game::G* g = nullptr;
    scene_run() {
        content::register_scenes(ctx);
        EXPECT_TRUE(ctx.load_scene("game"));
        for (int i = 0; i < content::frames_to_first_level; ++i)
            ctx.run_frame(1.0 / 60);
        g = game::G::AME.get();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            ctx.run_frame(1.0 / 60);
    }
    // Collects the pieces now in play from the pool entries named "garbage". Empty slots are
    // skipped, and so is a piece under an inactive parent. The pointers are borrowed from the
    // pool.
    std::vector<engine::scene_object*> garbage_out() const {
        std::vector<engine::scene_object*> out;
        for (const auto& p : g->POOL->pool)
            if (p.name == "garbage")
                for (const auto& o : p.GOS)
                    if (o && o->active_in_hierarchy()) out.push_back(o.get());
        return out;
    }
};

TEST(AmbientDecorScene, DecorationLivesWithTheCourseAndLeavesBehindIt) {
    scene_run r;
    ASSERT_TRUE(r.g && r.g->WORLD && r.g->FX);
    game::world_controller& world = *r.g->WORLD;
    for (const char* name : decoration) {
        engine::particle_emitter* e = r.g->FX->get_effect(name);
        ASSERT_NE(e, nullptr) << name;
        auto* decor = e->object().get_component<game::particle_decor>();
        ASSERT_NE(decor, nullptr) << name;
        EXPECT_EQ(decor->PS.get(), e);
        // A count of 1 rejects a decor missing from the list as well as one entered twice.
        EXPECT_EQ(std::count(world.particle_decors.begin(), world.particle_decors.end(), decor), 1) << name;
    }

    content::open_level(*r.g, 40, false);
    // Whole per cent, rounded down: 40 particles in room for 90 give 4000 / 90 = 44, under the
    // limit of 50. An emitter with no room counts as having room for 1, which avoids dividing by
    // zero.
    std::size_t most = 0, seen = 0; // most: per cent of an emitter's room
    for (int move = 0; move < 12; ++move) {
        SCOPED_TRACE("move " + std::to_string(move));
        world.add_part(false);
        r.frames(45); // the move, then the new part's layout
        // Both bounds are read again after every move, because the parts at indexes 0 and 1 and
        // their positions can change with it. The floor leaves one unit of slack below the lower
        // part.
        const float floor = world.parts[0]->transform().position().y - 1.0f;
        const float top =
            world.parts[1]->transform().position().y + world.parts[1]->back_root->local_scale().y;
        std::size_t live = 0;
        for (const char* name : decoration) {
            const engine::particle_emitter& e = *r.g->FX->get_effect(name);
            // A full emitter would drop the decoration of the parts to come.
            most = std::max(most, e.particle_count() * 100 / std::max<std::size_t>(e.capacity(), 1));
            for (const engine::particle& p : e.particles()) {
                ++live;
                ASSERT_GE(p.position.y, floor) << name << ": the course has left it";
                ASSERT_LE(p.position.y, top) << name;
                // The twelve moves take only 12 * 45 / 60 = 9 s, so with over 100 s left no piece
                // can run out while its part is still there.
                ASSERT_GT(p.remaining_lifetime, 100.0f) << name << ": renewed with its part";
            }
        }
        // Without this total the test could pass on empty emitters, since the checks inside the
        // particle loop would never run.
        seen += live;
    }
    EXPECT_GT(seen, 0u) << "the course grows decoration";
    EXPECT_LT(most, 50u) << "per cent of an emitter's room, at the fullest";
}

TEST(AmbientDecorScene, ALevelStartTakesTheOldCoursesSceneryAway) {
    scene_run r;
    ASSERT_TRUE(r.g && r.g->FX && r.g->WORLD);
    content::open_level(*r.g, 40, false);
    r.frames(3);
    // A piece of scenery high above the course, which no height check takes.
    engine::particle_emitter& plants = *r.g->FX->get_effect("nature_plant");
    const game::world_part& above = *r.g->WORLD->parts[1];
    plants.transform().set_position(above.transform().position() + engine::vec3{0.0f, 60.0f, 1.2f});
    // Equal ends of the size range make the next piece exactly 123, a tag the exact float
    // comparison below can find. The usual range is put back straight after emitting, so pieces
    // grown later don't carry the tag.
    plants.start_size = {123.0f, 123.0f};
    plants.emit(1);
    plants.start_size = {0.72f, 1.08f};
    auto marked = [&] {
        return std::count_if(plants.particles().begin(), plants.particles().end(),
                             [](const engine::particle& p) { return p.start_size == 123.0f; });
    };
    // Proves the piece was really emitted; otherwise a count of 0 after the next level start would
    // mean nothing.
    ASSERT_EQ(marked(), 1);

    content::open_level(*r.g, 41, false);
    r.frames(3);
    EXPECT_EQ(marked(), 0);
}

TEST(AmbientDecorScene, EveryGarbagePieceWearsThePlayersLook) {
    scene_run r;
    ASSERT_TRUE(r.g && r.g->WORLD && r.g->PL && r.g->POOL);
    game::player& pl = *r.g->PL;
    std::vector<engine::scene_object*> out;
    // Not every part need carry garbage, so up to ten are added, stopping at the first move that
    // leaves a piece active.
    for (int move = 0; move < 10 && out.empty(); ++move) {
        r.g->WORLD->add_part(false);
        r.frames(45);
        out = r.garbage_out();
    }
    ASSERT_FALSE(out.empty()) << "some part of the course carries garbage";
    // No frame runs between next_garbage and the next pass, so the call itself has to change the
    // mesh of pieces already out. Steps 1 and 2 check the looks set by the first two calls; the
    // change after step 2 goes unchecked.
    for (int step = 0; step < 3; ++step) {
        for (engine::scene_object* o : out) {
            ASSERT_NE(o->get_component<game::garbage>(), nullptr);
            EXPECT_EQ(o->get_component<engine::mesh_renderer>()->mesh, pl.garbage) << "look " << step;
        }
        EXPECT_EQ(r.g->WORLD->GARBAGE.size(), out.size());
        pl.next_garbage();
    }
}

} // namespace
