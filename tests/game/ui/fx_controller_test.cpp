/*
 * Checks a controller that collects the particle emitters under a root, switches off their own
 * emission, and then emits counted bursts on request, by name or by pointer. It also shifts or
 * clears the live particles of the whole collection, which is how effects follow a shift of the
 * world. The fixture builds a small tree and records its emitters in the order the controller is
 * expected to find them, so the tests can match the two lists by index. Emission settings are
 * chosen so that burst particles stay put and outlive a test, which allows exact positions and
 * counts. The last test builds its own scene from a template instead.
 */
#include "../game_fixture.h"
#include "engine/render/particle_emitter.h"
#include "game/ui/fx_controller.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using engine::particle;
using engine::particle_emitter;
using engine::vec3;
using game::fx_controller;

namespace {

// The effects root of a small scene:
//
//   EFFECTS
//     coin_part           (emitter)
//       sparkle           (emitter)
//     group               at (3, 0, 0), no emitter
//       hit_fx            (emitter)
//       coin_part         (emitter, the second of that name)
//     fishes              (emitter, a narrow cone along forward)
//   stray                 (emitter outside the root)
//
// Every emitter plays and emits continuously until the controller collects it.
struct FxController : ::testing::Test {
    // Read while the scene is built, so a change takes effect only at the next launch; SetUp has
    // already launched once with true.
    bool start_on_creation = true;
    fx_controller* fx = nullptr;
    engine::scene_object* root = nullptr;
    engine::scene_object* group = nullptr;
    // The indexes used throughout: 0 is the first coin_part, 1 sparkle, 2 hit_fx, 3 the coin_part
    // under group, 4 fishes. The stray is left out on purpose.
    std::vector<particle_emitter*> all; // in tree order
    particle_emitter* stray = nullptr;

    std::unique_ptr<test::game_fixture> f;

    void SetUp() override { launch(); }

    void launch() {
        // Build appends, so entries from an earlier launch would shift the indexes and point into
        // a destroyed scene.
        all.clear();
        f.reset(); // one launch at a time: the registry is a single live instance
        f = std::make_unique<test::game_fixture>(
            engine::preference_store::open_in_memory(),
            [this](test::game_fixture& gf, engine::scene& s) { build(gf, s); });
    }

    particle_emitter& add(engine::scene& s, const char* name, engine::scene_object& parent) {
        particle_emitter& e = s.create(name, &parent.transform()).add_component<particle_emitter>();
        // A nonzero rate, so that an emitter whose own emission was left on would give itself away
        // within a few frames.
        e.emission_rate = 40;
        // Without speed a particle stays where it was emitted, and its position can be compared
        // exactly.
        e.start_speed = {0, 0};
        // Far longer than the few frames a test runs, so no particle expires between a burst and
        // its count.
        e.start_lifetime = {30, 30};
        // Leaves room for the largest burst below, 250 particles.
        e.max_particles = 300;
        return e;
    }

    void build(test::game_fixture& gf, engine::scene& s) {
        engine::scene_object& fxo = s.create("FX");
        fx = &fxo.add_component<fx_controller>();
        gf.g->FX = fx;
        root = &s.create("EFFECTS");
        fx->effects_root = &root->transform();
        fx->start_on_creation = start_on_creation;
        particle_emitter& coin = add(s, "coin_part", *root);
        all.push_back(&coin);
        all.push_back(&add(s, "sparkle", coin.object()));
        group = &s.create("group", &root->transform());
        group->transform().set_local_position({3, 0, 0});
        all.push_back(&add(s, "hit_fx", *group));
        all.push_back(&add(s, "coin_part", *group));
        particle_emitter& fishes = add(s, "fishes", *root);
        fishes.shape = engine::emitter_shape::cone;
        // With a speed of 1 the dot product of a velocity and the aim is the cosine of the angle
        // between them. The cosine of 5 degrees is about 0.996, so particles within the cone pass
        // the 0.99 limit used below.
        fishes.cone_angle = 5;
        fishes.radius = 0;
        fishes.start_speed = {1, 1};
        all.push_back(&fishes);
        stray = &s.create("stray").add_component<particle_emitter>();
    }

    std::vector<std::string> effect_names() const {
        std::vector<std::string> out;
        // An entry may be empty, and must then not be dereferenced for its name.
        for (const auto& e : fx->effects)
            out.push_back(e ? e->object().name() : "<none>");
        return out;
    }
    std::size_t live_total() const {
        std::size_t n = 0;
        for (particle_emitter* e : all)
            n += e->particle_count();
        return n;
    }
};

TEST_F(FxController, CreationCollectsTheEmittersDepthFirstWithTheirOwnEmissionOff) {
    EXPECT_EQ(effect_names(),
              (std::vector<std::string>{"coin_part", "sparkle", "hit_fx", "coin_part", "fishes"}));
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Two emitters share the name coin_part, so the names alone would not show that they were
        // collected in the right order.
        EXPECT_EQ(fx->effects[i].get(), all[i]) << i;
        EXPECT_FALSE(all[i]->emission_enabled()) << i;
    }
    // The stray is the control: its particles prove that these frames are enough for an emitter to
    // emit, so the zero for the others means something.
    f->frames(30);
    EXPECT_EQ(live_total(), 0u) << "effects only emit on request";
    EXPECT_GT(stray->particle_count(), 0u) << "an emitter outside the root keeps emitting";
}

TEST_F(FxController, WithoutCreationScanTheManualStartCollectsAndEachScanAppends) {
    start_on_creation = false;
    // SetUp's game has already scanned its scene, so the flag needs a second launch.
    launch();
    EXPECT_TRUE(fx->effects.empty());
    EXPECT_TRUE(all[0]->emission_enabled());

    fx->ManualStart();
    EXPECT_EQ(fx->effects.size(), 5u);
    EXPECT_FALSE(all[0]->emission_enabled());
    // A scan does not empty the list first: 5 entries and the same 5 again make 10.
    fx->start_effects();
    EXPECT_EQ(fx->effects.size(), 10u);
    EXPECT_EQ(fx->get_effect("hit_fx"), all[2]);

    // A doubly listed emitter still moves once.
    for (particle_emitter* e : all)
        e->clear();
    fx->add_effect("hit_fx", vec3{0, 10, 0}, 3);
    // The offset is subtracted: 10 - 4 = 6. Moving the particles once per list entry would leave
    // them at 2.
    fx->offset_effects({0, 4, 0});
    for (const particle& p : all[2]->particles())
        EXPECT_EQ(p.position, vec3(0, 6, 0));
}

TEST_F(FxController, TheFirstEmitterOfASharedNameWins) {
    EXPECT_EQ(fx->get_effect("coin_part"), all[0]);
    fx->add_effect("coin_part", vec3{1, 2, 0}, 25);
    EXPECT_EQ(all[0]->particle_count(), 25u);
    EXPECT_EQ(all[3]->particle_count(), 0u);
    EXPECT_EQ(all[0]->transform().position(), vec3(1, 2, 0));
    for (const particle& p : all[0]->particles())
        EXPECT_EQ(p.position, vec3(1, 2, 0));
}

TEST_F(FxController, AnUnknownNameChangesNothing) {
    std::vector<vec3> before;
    for (particle_emitter* e : all)
        before.push_back(e->transform().position());
    EXPECT_EQ(fx->get_effect("no_such_fx"), nullptr);
    fx->add_effect("no_such_fx", 5);
    fx->add_effect("no_such_fx", vec3{4, 4, 4}, 5);
    fx->add_effect("no_such_fx", vec3{4, 4, 4}, vec3{8, 4, 4}, 5);
    // The cast selects the form that takes an emitter, here a null one, rather than a name.
    fx->add_effect(static_cast<particle_emitter*>(nullptr), vec3{4, 4, 4}, 5);
    EXPECT_EQ(live_total(), 0u);
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i]->transform().position(), before[i]) << i;
}

TEST_F(FxController, ADestroyedEmitterIsSkipped) {
    // From here on all[0] and all[1] dangle, so this test must not call live_total or walk the
    // whole vector.
    f->scene().destroy(all[0]->object()); // the first coin_part, and the sparkle under it
    f->frames(1);
    fx->add_effect("coin_part", vec3{0, 1, 0}, 4);
    EXPECT_EQ(all[3]->particle_count(), 4u) << "the next of that name stands in";
    // Both calls go through the whole list, including the entries whose emitters are gone, and
    // must still reach the live ones after them.
    fx->offset_effects({0, 1, 0});
    fx->clear_effects();
    EXPECT_EQ(all[3]->particle_count(), 0u);
}

TEST_F(FxController, BurstsAtAPositionMoveTheEmitterInTheWorld) {
    const vec3 pos{-1, 7, 0};
    // Taken as a local position under the group at x = 3, this would put the emitter at x = 2
    // instead of -1.
    fx->add_effect("hit_fx", pos, 2);
    EXPECT_EQ(all[2]->transform().position(), pos) << "a world position, though its parent stands at x = 3";
    ASSERT_EQ(all[2]->particle_count(), 2u);
    for (const particle& p : all[2]->particles())
        EXPECT_EQ(p.position, pos);

    fx->add_effect("hit_fx", 3);
    EXPECT_EQ(all[2]->particle_count(), 5u);
    // New particles are added at the end, so index 4 is the last of the three just emitted.
    EXPECT_EQ(all[2]->particles()[4].position, pos)
        << "the named form without a position emits where it stands";

    // Passing the emitter itself skips the lookup by name.
    fx->add_effect(all[1], vec3{2, 2, 2}, 1);
    EXPECT_EQ(all[1]->particles()[0].position, vec3(2, 2, 2));

    fx->add_effect("hit_fx", pos, 0);
    EXPECT_EQ(all[2]->particle_count(), 5u) << "a count of 0 emits nothing";
}

TEST_F(FxController, TheFacingFormAimsTheEmittersForwardAtTheTarget) {
    struct row {
        const char* name;
        vec3 from;
        vec3 to;
    };
    // Straight up and straight down are the delicate rows: the aim is then parallel to the usual
    // up vector, whose cross product with it is zero, so a rotation built from the two needs
    // another axis.
    for (row r : {row{"across", {-4, 2, 0}, {4, 2, 0}}, row{"diagonal", {0, 0, 0}, {3, 4, 0}},
                  row{"straight up", {1, 0, 0}, {1, 9, 0}}, row{"straight down", {1, 9, 0}, {1, 0, 0}},
                  row{"toward the camera", {0, 0, 0}, {0, 0, -5}}}) {
        SCOPED_TRACE(r.name);
        particle_emitter* fishes = all[4];
        // The same emitter serves every row, so the count of 2 holds only if the previous row's
        // particles are gone.
        fishes->clear();
        fx->add_effect("fishes", r.from, r.to, 2);
        // For the diagonal row the difference (3, 4, 0) has length 5, which gives an aim of (0.6,
        // 0.8, 0).
        const vec3 aim = glm::normalize(r.to - r.from);
        EXPECT_EQ(fishes->transform().position(), r.from);
        EXPECT_GT(glm::dot(fishes->transform().forward(), aim), 0.9999f);
        ASSERT_EQ(fishes->particle_count(), 2u);
        for (const particle& p : fishes->particles())
            EXPECT_GT(glm::dot(p.velocity, aim), 0.99f);
    }
}

TEST_F(FxController, TheFacingFormBetweenOnePointKeepsTheFacing) {
    fx->add_effect("fishes", vec3{0, 0, 0}, vec3{5, 0, 0}, 1);
    const vec3 forward = all[4]->transform().forward();
    // Start and target coincide, so there is no direction to normalize. The emitter still moves
    // and emits, but keeps the facing along x from the first burst.
    fx->add_effect("fishes", vec3{2, 2, 0}, vec3{2, 2, 0}, 1);
    EXPECT_EQ(all[4]->transform().position(), vec3(2, 2, 0));
    EXPECT_GT(glm::dot(all[4]->transform().forward(), forward), 0.9999f);
    EXPECT_EQ(all[4]->particle_count(), 2u);
}

TEST_F(FxController, AWorldShiftMovesEveryLiveParticleAndNoEmitter) {
    fx->add_effect("coin_part", vec3{1, 60, 0}, 25);
    fx->add_effect("hit_fx", vec3{-1, 55, 0}, 2);
    fx->add_effect("fishes", vec3{0, 52, 0}, vec3{3, 52, 0}, 2);
    // Lets the fishes drift and the lifetimes run down, so the shift meets particles that no
    // longer sit where they were emitted.
    f->frames(3);
    std::vector<std::vector<particle>> before;
    std::vector<vec3> emitters_before;
    for (particle_emitter* e : all) {
        // A copy, since the shift changes the emitter's own particles.
        before.emplace_back(e->particles().begin(), e->particles().end());
        emitters_before.push_back(e->transform().position());
    }

    fx->offset_effects({0, 50, 0});
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(all[i]->particle_count(), before[i].size()) << i;
        for (std::size_t k = 0; k < before[i].size(); ++k) {
            const particle& now = all[i]->particles()[k];
            const particle& was = before[i][k];
            EXPECT_EQ(now.position.x, was.position.x);
            // Only y goes through a real subtraction and may round; x and z lose 0 and must match
            // exactly.
            EXPECT_FLOAT_EQ(now.position.y, was.position.y - 50);
            EXPECT_EQ(now.position.z, was.position.z);
            EXPECT_EQ(now.velocity, was.velocity);
            // The seed identifies the particle: slot k must still hold the same one after the
            // shift.
            EXPECT_EQ(now.random_seed, was.random_seed);
            EXPECT_EQ(now.remaining_lifetime, was.remaining_lifetime);
        }
        EXPECT_EQ(all[i]->transform().position(), emitters_before[i]) << i;
    }
}

// The shift's buffer holds 100 particles; a fuller emitter is moved through it
// in parts instead of losing the rest.
TEST_F(FxController, AnEmitterFullerThanTheBufferIsMovedWhole) {
    // With a buffer of 100, these 250 particles go through in parts of 100, 100 and 50.
    fx->add_effect("hit_fx", vec3{0, 80, 0}, 250);
    ASSERT_EQ(all[2]->particle_count(), 250u);
    std::vector<std::uint32_t> order;
    for (const particle& p : all[2]->particles())
        order.push_back(p.random_seed);

    fx->offset_effects({0, 50, 0});
    ASSERT_EQ(all[2]->particle_count(), 250u);
    for (std::size_t k = 0; k < 250; ++k) {
        // 80 - 50 = 30 for each particle. One missed between two parts would still be at 80, and
        // one moved twice would be at -20.
        EXPECT_EQ(all[2]->particles()[k].position, vec3(0, 30, 0)) << k;
        EXPECT_EQ(all[2]->particles()[k].random_seed, order[k]) << k;
    }
}

TEST_F(FxController, ClearingRemovesEveryParticleAndLaterBurstsWork) {
    fx->add_effect("coin_part", vec3{0, 1, 0}, 25);
    fx->add_effect("sparkle", vec3{0, 2, 0}, 10);
    fx->add_effect("hit_fx", vec3{0, 3, 0}, 2);
    fx->clear_effects();
    EXPECT_EQ(live_total(), 0u);
    // Clearing must not switch the emitters' own emission back on, which would show after these
    // frames.
    f->frames(2);
    EXPECT_EQ(live_total(), 0u);

    fx->add_effect("coin_part", vec3{0, 4, 0}, 25);
    EXPECT_EQ(all[0]->particle_count(), 25u);
    f->frames(2);
    EXPECT_EQ(all[0]->particle_count(), 25u);
}

// A controller in a template, with its effects inside the same template: each
// copy works on its own emitters and its own buffer.
TEST(FxControllerCopies, EachCopyUsesItsOwnEmitters) {
    fx_controller* original = nullptr;
    test::game_fixture f(engine::preference_store::open_in_memory(), [&](test::game_fixture&,
                                                                         engine::scene& s) {
        engine::scene_object& t = s.create_template("fx_rig");
        original = &t.add_component<fx_controller>();
        engine::scene_object& effects = s.create_template("EFFECTS", &t.transform());
        // This points inside the template, so each copy needs the reference redirected to its own
        // EFFECTS object.
        original->effects_root = &effects.transform();
        s.create_template("bang", &effects.transform()).add_component<particle_emitter>().start_speed = {0,
                                                                                                         0};
    });
    auto* a = f.scene().instantiate(original->object()).get_component<fx_controller>();
    auto* b = f.scene().instantiate(original->object()).get_component<fx_controller>();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(original->effects.empty()) << "a template never wakes";
    // Each copy scanned when it was created and found just the one emitter below its own root.
    ASSERT_EQ(a->effects.size(), 1u);
    ASSERT_EQ(b->effects.size(), 1u);
    EXPECT_NE(a->get_effect("bang"), b->get_effect("bang"));
    // Different emitters alone would not prove much; this one must also belong to the copy that
    // lists it, not to the template or the other copy.
    EXPECT_TRUE(a->get_effect("bang")->object().transform().is_child_of(a->object().transform()));

    a->add_effect("bang", vec3{0, 10, 0}, 3);
    b->add_effect("bang", vec3{0, 20, 0}, 3);
    // Only the first copy shifts: its particles go from 10 to 0, while those of the second must
    // stay at 20.
    a->offset_effects({0, 10, 0});
    for (const particle& p : a->get_effect("bang")->particles())
        EXPECT_EQ(p.position, vec3(0, 0, 0));
    for (const particle& p : b->get_effect("bang")->particles())
        EXPECT_EQ(p.position, vec3(0, 20, 0));
}

} // namespace
