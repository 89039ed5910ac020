/*
 * Checks how the garbage machine takes cargo from the boat, swallows it, pays for it and lights
 * up. Most tests start from a carry, which leaves the boat holding a piece at a chosen height over
 * the machine, and then advance frames through the take and the swallow. grab_phase runs from 1
 * down to 0 during a swallow, and the payment comes at its end. The last test uses a world_scene
 * instead, to check the link between a world part and its machine.
 */
#include "../world/world_fixture.h"
#include "targets_fixture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using test::targets_scene;
using test::vec3;

constexpr vec3 machine_at{0.0f, 0.0f, 0.0f};

// A machine, and the boat carrying a caught garbage piece at `lift` above
// the point where the machine takes it.
struct carry {
    targets_scene w;
    game::garbage_collector* M = nullptr;
    game::grab_target* T = nullptr;

    // The catch is made ten units away, so the machine cannot take the piece before the test's
    // first frame. Activation draws a random stack; it is zeroed before the first frame so the
    // piece neither sinks nor counts as stuck. The machine measures from a point 1.2 below the
    // boat, so a boat at 1.2 + lift puts that point exactly lift above it.
    explicit carry(float lift, bool garbage = true) {
        w.part0->garbage_count = 1;
        M = &w.add_collector(machine_at);
        w.place_cat({10.0f, 10.0f, 0.0f});
        T = &w.add_target({10.0f, 8.5f, 0.0f}, garbage);
        T->stack = 0;
        w.frames(1);
        w.catch_cargo(*T);
        w.place_cat(machine_at + vec3(0.0f, 1.2f + lift, 0.0f));
    }
};

TEST(CollectorTake, TakesCarriedGarbageWithinReachOfThePointBelowTheBoat) {
    struct row {
        float lift;
        bool taken;
    };
    // The rows bracket a reach between 0.64 and 0.66, and the negative lift shows that a piece
    // below the machine counts the same as one above.
    for (const row r : {row{0.64f, true}, row{0.66f, false}, row{-0.64f, true}, row{3.0f, false}}) {
        SCOPED_TRACE("lift " + std::to_string(r.lift));
        carry c(r.lift);
        // Zeroed so that the 2 expected after a take can only come from the take itself.
        c.w.cat->hit_culldown = 0;
        c.w.frames(1);
        EXPECT_NEAR(c.M->delta, std::abs(r.lift), 1e-5f);
        EXPECT_EQ(c.M->GT.get() == c.T, r.taken);
        EXPECT_EQ(c.w.cat->CARGO.get() == nullptr, r.taken);
        EXPECT_EQ(c.w.cat->hit_culldown, r.taken ? 2.0f : 0.0f);
        EXPECT_EQ(c.M->grab_phase, r.taken ? 1.0f : 0.0f);
    }
}

TEST(CollectorTake, PaysOnceAndLowersTheGarbageCount) {
    carry c(0.0f);
    game::player& pl = c.w.pl();
    pl.coins_temp.count = 7;
    // Switched off first, so finding it active later proves that the payment turned it on.
    c.w.burst->set_active(false);
    c.w.frames(1);
    ASSERT_EQ(c.M->GT.get(), c.T);
    // A third of a second is 20 frames; the two extra absorb rounding.
    c.w.frames(22); // a third of a second, and a little more
    EXPECT_EQ(c.M->grab_phase, 0.0f);
    EXPECT_EQ(pl.coins_temp.count, 7 + pl.coins4trash);
    EXPECT_EQ(c.w.part0->garbage_count, 0);
    EXPECT_TRUE(c.w.burst->active_self());
    EXPECT_EQ(c.w.burst->transform().position(), machine_at + vec3(0.0f, 0.0f, 0.5f));
    // The swallowed piece ends at the machine at the curve's last scale.
    EXPECT_NEAR(glm::length(c.T->TR->position() - machine_at), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(c.T->TR->local_scale().x, 0.25f);
    // Two more seconds over the machine must not pay or lower the count a second time.
    c.w.frames(120);
    EXPECT_EQ(pl.coins_temp.count, 7 + pl.coins4trash);
    EXPECT_EQ(c.w.part0->garbage_count, 0);
}

TEST(CollectorTake, HoldsTheBoatTwoUnitsAboveWhileSwallowing) {
    carry c(0.0f);
    c.w.frames(1);
    // The boat starts 1.2 above the machine, about 0.8 short of the holding point, and must close
    // at least 40 percent of the remaining gap in ten frames.
    const float before = glm::length(c.w.root() - (machine_at + vec3(0.0f, 2.0f, 0.0f)));
    c.w.frames(10);
    const float after = glm::length(c.w.root() - (machine_at + vec3(0.0f, 2.0f, 0.0f)));
    EXPECT_LT(after, before * 0.6f);
}

TEST(CollectorTake, NothingIsPaidWhenTheDomeBreaksDuringTheSwallow) {
    carry c(0.0f);
    game::player& pl = c.w.pl();
    c.w.frames(1);
    ASSERT_EQ(c.M->GT.get(), c.T);
    // Six of roughly 20 swallow frames have passed, so the dome breaks with the payment still
    // pending.
    c.w.frames(5);
    ASSERT_GT(c.M->grab_phase, 0.0f);
    c.w.break_dome();
    c.w.frames(60);
    EXPECT_EQ(pl.coins_temp.count, 0);
    // Not even once the dome is whole again, as after the level restart.
    c.w.mend_dome();
    c.w.frames(60);
    EXPECT_EQ(pl.coins_temp.count, 0);
    EXPECT_EQ(c.M->grab_phase, 0.0f);
}

TEST(CollectorTake, AMachinePlacedAnewForgetsAnUnfinishedSwallow) {
    carry c(0.0f);
    c.w.frames(3);
    ASSERT_GT(c.M->grab_phase, 0.0f);
    // Switching the object off and on is how a pool places a machine again, so activation has to
    // clear both the phase and the piece.
    c.M->object().set_active(false);
    c.M->object().set_active(true);
    EXPECT_EQ(c.M->grab_phase, 0.0f);
    EXPECT_EQ(c.M->GT.get(), nullptr);
}

TEST(CollectorLight, OnForCarriedGarbageOffOnceTheClawIsEmpty) {
    carry c(2.0f); // carried within 3.5, not yet taken
    engine::scene_object& light = c.M->lightTR->object();
    EXPECT_FALSE(light.active_self());
    c.w.frames(1);
    EXPECT_TRUE(light.active_self());
    // The phase moves by 3 a second, or 0.05 a frame, so the full range takes 20 frames and the 30
    // run below also check that it stops at 1.
    EXPECT_NEAR(c.M->phase, 3.0f / 60.0f, 1e-6f);
    c.w.frames(30);
    EXPECT_EQ(c.M->phase, 1.0f);
    EXPECT_FLOAT_EQ(c.M->lightTR->local_scale().x, 2.0f);
    // With the cargo collider off the claw counts as empty, and the light fades at the rate it
    // rose.
    c.w.cargo_col->set_enabled(false);
    c.w.frames(1);
    EXPECT_NEAR(c.M->phase, 1.0f - 3.0f / 60.0f, 1e-6f);
    c.w.frames(30);
    EXPECT_EQ(c.M->phase, 0.0f);
    EXPECT_FALSE(light.active_self());
}

TEST(CollectorLight, ANonGarbageCargoLightsNothingAndIsNeverTaken) {
    carry c(0.0f, /*garbage=*/false);
    c.w.frames(30);
    EXPECT_FALSE(c.M->lightTR->object().active_self());
    EXPECT_EQ(c.M->phase, 0.0f);
    EXPECT_EQ(c.M->GT.get(), nullptr);
    EXPECT_EQ(c.w.cat->CARGO.get(), c.T);
    EXPECT_EQ(c.w.part0->garbage_count, 1);
    EXPECT_EQ(c.w.pl().coins_temp.count, 0);
}

TEST(CollectorWorld, APartKeepsItsMachineUntilItIsRebuilt) {
    test::world_scene w;
    const int index = w.POOL->get_index("garbage_collector");
    ASSERT_GE(index, 0);
    // Any pooled machine may be the one placed, so each gets the component before the world is
    // laid out.
    for (auto& go : w.POOL->pool[static_cast<std::size_t>(index)].GOS)
        go->add_component<game::garbage_collector>();
    w.reset_for_steps();
    w.part->platform_points = {{0.0f, 1.0f, 0.0f}, {1.0f, 5.0f, 0.0f}};
    w.step(9);
    auto placed = w.placed("garbage_collector");
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(w.part->GCOL.get(), placed[0]->get_component<game::garbage_collector>());
    w.reset_for_steps(2);
    EXPECT_EQ(w.part->GCOL.get(), nullptr);
}

} // namespace
