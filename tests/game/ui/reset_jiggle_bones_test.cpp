/*
 * Checks that a reset keeps a spring bone chain from swinging after its object has jumped, both
 * when the resetter is called directly and when RESET_BB reaches it through the world controller's
 * list. Each model is a root with an ear bone, and swing shows up as a change in the vector from
 * root to ear. The rig puts the controller into the game's registry first, then builds two models,
 * so the resetters have a list to join. The shift tests follow one order: take the rest vector,
 * lower the root, reset, then step frames and measure how far the ear strays.
 */
#include "../game_fixture.h"
#include "engine/anim/spring_bone_chain.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "game/core/G.h"
#include "game/ui/reset_jiggle_bones.h"
#include "game/world/world_controller.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using engine::vec3;
using game::reset_jiggle_bones;

constexpr double frame = 1.0 / 60.0;

// A model with an ear that swings: the model, one bone above it.
struct model {
    engine::scene_object* go = nullptr;
    engine::scene_object* ear = nullptr;
    reset_jiggle_bones* resetter = nullptr;

    // The spring component goes on the root before the resetter, because the resetter takes its
    // chain from its own object. The chain runs from the root to the ear, 0.4 above it.
    void make(engine::scene& s, std::string_view name, vec3 at) {
        go = &s.create(name);
        go->transform().set_position(at);
        ear = &s.create("ear", &go->transform());
        ear->transform().set_local_position({0.0f, 0.4f, 0.0f});
        auto& springs = go->add_component<engine::spring_bone_chain>();
        engine::spring_bone_chain::chain c;
        c.bones.emplace_back().target = &go->transform();
        c.bones.emplace_back().target = &ear->transform();
        springs.chains.push_back(c);
        resetter = &go->add_component<reset_jiggle_bones>();
    }
    // Both positions are in world space, so moving the root leaves the difference unchanged as
    // long as the ear follows rigidly. Only swing alters it.
    vec3 ear_from_model() const { return ear->transform().position() - go->transform().position(); }
    // Shifts the root in a single step with no frame in between, the kind of jump a spring chain
    // answers by swinging.
    void lower(float d) {
        engine::transform& t = go->transform();
        t.set_position(t.position() - vec3(0.0f, d, 0.0f));
    }
};

// The game scene with a world controller and two such models.
struct jiggle_rig {
    game::world_controller* WORLD = nullptr;
    model cat, pompom;
    // Must stay declared after the pointers and models. Its callback fills them while the fixture
    // is being constructed, and members initialised later would overwrite what it stored.
    test::game_fixture f{engine::preference_store::open_in_memory(),
                         [this](test::game_fixture& gf, engine::scene& s) {
                             engine::scene_object& world_go = s.create("WORLD");
                             WORLD = &world_go.add_component<game::world_controller>();
                             gf.g->WORLD = WORLD;
                             cat.make(s, "cat", {0.0f, 3.0f, 0.0f});
                             pompom.make(s, "pompom", {1.0f, 7.0f, 0.0f});
                         }};

    std::vector<reset_jiggle_bones*> listed() const {
        std::vector<reset_jiggle_bones*> out;
        for (const auto& r : WORLD->reset_jiggle_boneses)
            out.push_back(r.get());
        return out;
    }
    // Largest distance of each ear from `rest` over n frames.
    std::vector<float> drift(vec3 rest, int n) {
        // Slot 0 is the cat and slot 1 the pompom. The maximum is kept, so a swing that has died
        // down by the last frame still counts.
        std::vector<float> worst(2, 0.0f);
        for (int i = 0; i < n; ++i) {
            f.frames(1, frame);
            worst[0] = std::max(worst[0], glm::length(cat.ear_from_model() - rest));
            worst[1] = std::max(worst[1], glm::length(pompom.ear_from_model() - rest));
        }
        return worst;
    }
};

using list = std::vector<reset_jiggle_bones*>;

} // namespace

TEST(ResetJiggleBones, TakesTheChainOfItsOwnObject) {
    jiggle_rig r;
    EXPECT_EQ(r.cat.resetter->chain.get(), r.cat.go->get_component<engine::spring_bone_chain>());
    EXPECT_EQ(r.pompom.resetter->chain.get(), r.pompom.go->get_component<engine::spring_bone_chain>());
}

TEST(ResetJiggleBones, IsListedWithTheWorldControllerExactlyWhileActive) {
    jiggle_rig r;
    EXPECT_EQ(r.listed(), (list{r.cat.resetter, r.pompom.resetter}));

    r.cat.go->set_active(false);
    EXPECT_EQ(r.listed(), (list{r.pompom.resetter}));
    r.cat.go->set_active(true);
    // Joining again appends at the end, so the cat now follows the pompom.
    EXPECT_EQ(r.listed(), (list{r.pompom.resetter, r.cat.resetter}));

    r.pompom.resetter->set_enabled(false);
    EXPECT_EQ(r.listed(), (list{r.cat.resetter}));
    r.pompom.resetter->set_enabled(true);
    r.f.scene().destroy(*r.cat.go);
    r.f.frames(1);
    EXPECT_EQ(r.listed(), (list{r.pompom.resetter}));
}

TEST(ResetJiggleBones, WithoutTheRegistryItListsNothingAndStillResets) {
    // This test runs on a bare context without the game fixture, and the check makes sure no
    // registry is left over from elsewhere.
    ASSERT_FALSE(game::G::AME);
    engine::context ctx{engine::preference_store::open_in_memory()};
    model m;
    ctx.register_scene("splash", [&](engine::scene& s) { m.make(s, "head", {0.0f, 0.0f, 0.0f}); });
    ctx.load_scene("splash");
    ctx.run_frame(frame);
    const vec3 rest = m.ear_from_model();
    m.lower(5.0f);
    m.resetter->reset();
    for (int i = 0; i < 20; ++i) {
        ctx.run_frame(frame);
        EXPECT_LT(glm::length(m.ear_from_model() - rest), 1e-5f);
    }
}

TEST(ResetJiggleBones, TheWorldControllerResetsEveryListedChainAndNoOther) {
    jiggle_rig r;
    r.f.frames(5, frame);
    // Both models have the same ear offset, so the cat's rest vector serves for the pompom too.
    const vec3 rest = r.cat.ear_from_model();
    ASSERT_FLOAT_EQ(rest.y, 0.4f);

    // The pompom's resetter is switched off: it is no longer listed, so the
    // shift swings it, while the listed cat stands still.
    r.pompom.resetter->set_enabled(false);
    r.cat.lower(5.0f);
    r.pompom.lower(5.0f);
    r.WORLD->RESET_BB();
    const std::vector<float> drift = r.drift(rest, 30);
    EXPECT_LT(drift[0], 1e-5f);
    EXPECT_GT(drift[1], 0.01f);
}

TEST(ResetJiggleBones, AMissingChainIsNoFault) {
    jiggle_rig r;
    // Only the chain component goes. The cat and its resetter stay, so both calls below reach a
    // resetter whose chain is empty.
    r.f.scene().destroy(*r.cat.go->get_component<engine::spring_bone_chain>());
    r.f.frames(1);
    EXPECT_FALSE(r.cat.resetter->chain);
    r.WORLD->RESET_BB();
    r.cat.resetter->reset();
}
