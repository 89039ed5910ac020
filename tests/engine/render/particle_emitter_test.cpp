/*
 * Drives one particle emitter through emission, stepping and direct buffer access, and compares
 * counts and values with ones worked out by hand. A test calls make to load a scene with a quiet
 * emitter, emits or sets particles, steps frames and reads the live particles back. Most of the
 * expected numbers depend on the quarter-second step. The last tests cover random streams, the
 * system that steps the emitters, and copying an emitter.
 */
#include "../core_fixture.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>
#include <vector>

using engine::particle;
using engine::particle_emitter;
using engine::vec3;

namespace {

// A quarter second is exact in binary, so lifetimes and rates add up exactly.
constexpr double quarter = 0.25;

// One emitter on its own object. By default it neither plays nor moves its
// particles, so each test switches on only what it looks at.
struct ParticleEmitter : ::testing::Test {
    test::core_fixture f;
    engine::scene* s = nullptr;
    engine::scene_object* host = nullptr;
    particle_emitter* e = nullptr;

    // May be called repeatedly in a test; the scene, host and emitter pointers then refer to the
    // newest scene. The callback runs after the defaults, so it can override them, and early
    // enough for the capacity and play_on_awake to take effect when the emitter wakes.
    void make(const std::function<void(particle_emitter&)>& tune = {}) {
        s = &f.load([&](engine::scene& sc) {
            host = &sc.create("sparks");
            e = &host->add_component<particle_emitter>();
            e->play_on_awake = false;
            e->start_speed = {0, 0};
            // Equal ends pin a random range to one value. Ten seconds outlasts the stepping in
            // these tests, so nothing expires unless a test shortens the lifetime.
            e->start_lifetime = {10, 10};
            e->max_particles = 50;
            if (tune) tune(*e);
        });
    }

    // Copies the particles, because the span the emitter returns shows the live buffer, whose
    // contents change with later calls.
    std::vector<particle> snapshot() const { return {e->particles().begin(), e->particles().end()}; }
};

// The seed serves as a name by which a particle can be recognised later. Both lifetimes get the
// same value, so the particle starts unaged.
particle tagged(std::uint32_t seed, float lifetime, vec3 position = vec3{0.0f}) {
    particle p;
    p.random_seed = seed;
    p.start_lifetime = lifetime;
    p.remaining_lifetime = lifetime;
    p.position = position;
    return p;
}

// Lists the seeds in buffer order, so a comparison checks both which particles survive and how
// they are arranged.
std::vector<std::uint32_t> seeds(const particle_emitter& e) {
    std::vector<std::uint32_t> out;
    for (const particle& p : e.particles())
        out.push_back(p.random_seed);
    return out;
}

// Compares without a tolerance, since its callers expect untouched copies or exact repeats, not
// merely close values.
bool same(const particle& a, const particle& b) {
    return a.position == b.position && a.velocity == b.velocity && a.rotation == b.rotation &&
           a.angular_velocity == b.angular_velocity && a.start_size == b.start_size &&
           a.start_color == b.start_color && a.remaining_lifetime == b.remaining_lifetime &&
           a.start_lifetime == b.start_lifetime && a.random_seed == b.random_seed;
}

TEST_F(ParticleEmitter, EmitAddsTheCountAtTheEmittersCurrentPose) {
    make([](particle_emitter& pe) {
        pe.start_lifetime = {2, 3};
        pe.start_size = {0.5f, 0.75f};
    });
    // Zero and negative counts are accepted and add nothing.
    e->emit(0);
    e->emit(-4);
    EXPECT_EQ(e->particle_count(), 0u);

    // No frame runs between the move and the burst, so the emitter has to read its transform at
    // the moment of emission.
    host->transform().set_position({1, 2, 3});
    e->emit(7);
    ASSERT_EQ(e->particle_count(), 7u);
    for (const particle& p : e->particles()) {
        EXPECT_EQ(p.position, vec3(1, 2, 3));
        EXPECT_GE(p.start_lifetime, 2.0f);
        EXPECT_LE(p.start_lifetime, 3.0f);
        // New particles have not aged yet, whatever lifetime was drawn from the range.
        EXPECT_EQ(p.remaining_lifetime, p.start_lifetime);
        EXPECT_GE(p.start_size, 0.5f);
        EXPECT_LE(p.start_size, 0.75f);
    }
}

TEST_F(ParticleEmitter, AFullEmitterDropsTheExtraAndNeverGrows) {
    make([](particle_emitter& pe) { pe.max_particles = 10; });
    // The address is kept to show later that the buffer was not reallocated. A reallocation would
    // leave spans taken earlier pointing at freed memory.
    const particle* buffer = e->particles().data();
    ASSERT_NE(buffer, nullptr) << "the buffer is reserved when the emitter wakes";

    e->emit(6);
    const std::vector<particle> first = snapshot();
    // Six are asked for but four slots are free, so the count stops at 10 and two are dropped. The
    // burst of three after it finds no room at all.
    e->emit(6);
    EXPECT_EQ(e->particle_count(), 10u);
    e->emit(3);
    EXPECT_EQ(e->particle_count(), 10u);
    EXPECT_EQ(e->particles().data(), buffer);
    // A full emitter drops the newcomers instead of recycling old slots, so the first six must be
    // unchanged.
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_TRUE(same(e->particles()[i], first[i])) << i;
}

TEST_F(ParticleEmitter, CapacityOutsideTheLimitsIsClampedWithoutACrash) {
    struct row {
        int asked;
        std::size_t kept;
    };
    // Negative and zero requests both end at capacity 0, where emitting is harmless and adds
    // nothing. One above the limit is cut back to the limit.
    for (row r : {row{-5, 0}, row{0, 0},
                  row{particle_emitter::max_particles_limit + 1,
                      static_cast<std::size_t>(particle_emitter::max_particles_limit)}}) {
        make([&](particle_emitter& pe) { pe.max_particles = r.asked; });
        EXPECT_EQ(e->capacity(), r.kept) << r.asked;
        e->emit(3);
        EXPECT_EQ(e->particle_count(), std::min<std::size_t>(3, r.kept)) << r.asked;
    }
}

TEST_F(ParticleEmitter, ExpiredParticlesLeaveAndTheOthersKeepTheirOrder) {
    make();
    const std::vector<particle> in = {tagged(1, 1.0f), tagged(2, 0.5f), tagged(3, 1.0f), tagged(4, 0.25f),
                                      tagged(5, 0.75f)};
    e->set_particles(in, in.size());
    // Each frame takes 0.25 off. Particle 4 reaches exactly zero in the first frame and leaves at
    // once, 2 follows in the second, 5 in the third, and 1 and 3 together in the fourth. The
    // survivors close up without being reordered.
    const std::vector<std::vector<std::uint32_t>> after_frame = {{1, 2, 3, 5}, {1, 3, 5}, {1, 3}, {}};
    for (std::size_t frame = 0; frame < after_frame.size(); ++frame) {
        f.frames(1, quarter);
        EXPECT_EQ(seeds(*e), after_frame[frame]) << "after frame " << frame + 1;
    }
}

TEST_F(ParticleEmitter, EmittedParticlesLiveTheirLifetimeOverFrames) {
    make([](particle_emitter& pe) { pe.start_lifetime = {1, 1}; });
    e->emit(4);
    f.frames(3, quarter);
    ASSERT_EQ(e->particle_count(), 4u);
    // Three quarter seconds leave 0.25 of a one-second life, so the normalised age is 0.75. The
    // fourth frame brings the remainder to zero and removes all four.
    EXPECT_FLOAT_EQ(e->particles()[0].remaining_lifetime, 0.25f);
    EXPECT_FLOAT_EQ(e->particles()[0].normalized_age(), 0.75f);
    f.frames(1, quarter);
    EXPECT_EQ(e->particle_count(), 0u);
}

TEST_F(ParticleEmitter, WorldSpaceParticlesStayBehindAndLocalOnesFollowTheEmitter) {
    struct row {
        engine::particle_space space;
        vec3 stored;   // as read back, in the simulation space
        vec3 in_world; // where the renderer puts it
    };
    for (row r : {row{engine::particle_space::world, {0, 0, 0}, {0, 0, 0}},
                  row{engine::particle_space::local, {0, 0, 0}, {5, 0, 0}}}) {
        make([&](particle_emitter& pe) { pe.simulation_space = r.space; });
        e->emit(1);
        // The emitter moves after the burst. Both rows still store the origin, and the difference
        // lies in the matrix: for local particles it carries the emitter's new position, for world
        // ones it leaves the point where it was.
        host->transform().set_position({5, 0, 0});
        f.frames(2, quarter);
        ASSERT_EQ(e->particle_count(), 1u);
        const particle& p = e->particles()[0];
        EXPECT_EQ(p.position, r.stored);
        EXPECT_EQ(vec3(e->simulation_to_world() * glm::vec4(p.position, 1.0f)), r.in_world);
    }
}

TEST_F(ParticleEmitter, WorldSpaceVelocitiesTurnWithTheEmitterAndLocalOnesDoNot) {
    struct row {
        engine::particle_space space;
        vec3 velocity;
    };
    for (row r :
         {row{engine::particle_space::world, {0, -2, 0}}, row{engine::particle_space::local, {0, 0, 2}}}) {
        make([&](particle_emitter& pe) {
            pe.simulation_space = r.space;
            pe.shape = engine::emitter_shape::box;
            // A box of zero size puts the particle at the emitter and leaves its direction on the
            // shape's axis, so the velocity is exactly known.
            pe.box_size = vec3{0.0f};
            pe.start_speed = {2, 2};
        });
        host->transform().set_euler_angles({90, 0, 0}); // forward now points down
        // The launch velocity is turned into the simulation space at emission. Speed 2 along
        // forward becomes (0, -2, 0) in world space, but remains (0, 0, 2) when stored in the
        // emitter's own frame.
        e->emit(1);
        const vec3 v = e->particles()[0].velocity;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(v[i], r.velocity[i], 1e-5f) << i;
    }
}

TEST_F(ParticleEmitter, ReadsAndWritesGoThroughTheCallersBuffer) {
    make([](particle_emitter& pe) { pe.max_particles = 6; });
    e->emit(5);
    const std::vector<particle> live = snapshot();

    std::vector<particle> buf(3);
    // Copies as many as the buffer holds, three of the five, and returns that number. The rest of
    // the buffer is left alone when fewer are available.
    ASSERT_EQ(e->get_particles(buf), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(same(buf[i], live[i]));
    ASSERT_EQ(e->get_particles(buf, 3), 2u) << "from the fourth on, only two are left";
    EXPECT_TRUE(same(buf[0], live[3]));
    EXPECT_TRUE(same(buf[1], live[4]));
    // An offset equal to the live count is valid and yields nothing.
    EXPECT_EQ(e->get_particles(buf, 5), 0u);

    buf[0].position = {1, 1, 1};
    buf[1].position = {2, 2, 2};
    // Replaces the whole live set, so the count falls from five to two.
    e->set_particles(buf, 2);
    ASSERT_EQ(e->particle_count(), 2u);
    EXPECT_EQ(e->particles()[0].position, vec3(1, 1, 1));
    EXPECT_EQ(e->particles()[1].position, vec3(2, 2, 2));

    // Overwriting never adds: only the two live slots take the new values.
    const std::vector<particle> three = {tagged(7, 1), tagged(8, 1), tagged(9, 1)};
    // Starting at index 1 with two live particles leaves room for one, so just the particle tagged
    // 7 is written and slot 0 keeps its old seed. Starting at 2, the live count, writes none.
    EXPECT_EQ(e->write_particles(1, three), 1u);
    EXPECT_EQ(seeds(*e), (std::vector<std::uint32_t>{live[3].random_seed, 7}));
    EXPECT_EQ(e->write_particles(2, three), 0u);
}

TEST_F(ParticleEmitter, SetParticlesKeepsToTheBufferAndTheCapacity) {
    make([](particle_emitter& pe) { pe.max_particles = 4; });
    const std::vector<particle> in = {tagged(1, 1), tagged(2, 1), tagged(3, 1),
                                      tagged(4, 1), tagged(5, 1), tagged(6, 1)};
    // The count asked for is limited twice: by the span, which holds two here although five are
    // requested, and by the capacity, which cuts six down to four below. Zero empties the emitter.
    e->set_particles(std::span<const particle>(in).first(2), 5);
    EXPECT_EQ(seeds(*e), (std::vector<std::uint32_t>{1, 2})) << "no more than the buffer holds";
    e->set_particles(in, 6);
    EXPECT_EQ(seeds(*e), (std::vector<std::uint32_t>{1, 2, 3, 4})) << "no more than the capacity";
    e->set_particles(in, 0);
    EXPECT_EQ(e->particle_count(), 0u);
}

TEST_F(ParticleEmitter, SetParticlesAcceptsAViewOfItsOwnBuffer) {
    make();
    const std::vector<particle> in = {tagged(1, 1), tagged(2, 1), tagged(3, 1), tagged(4, 1)};
    e->set_particles(in, in.size());
    // Source and destination overlap: the third and fourth particles move to the front of the
    // buffer they are read from. Emptying the buffer before copying would lose them.
    e->set_particles(e->particles().subspan(2), 2);
    EXPECT_EQ(seeds(*e), (std::vector<std::uint32_t>{3, 4}));
}

TEST_F(ParticleEmitter, ClearDropsEverythingAndLaterBurstsWork) {
    make();
    e->emit(9);
    e->clear();
    EXPECT_EQ(e->particle_count(), 0u);
    // A frame after clearing shows that stepping an empty emitter works and that no old particle
    // reappears.
    f.frames(1, quarter);
    EXPECT_EQ(e->particle_count(), 0u);
    e->emit(3);
    EXPECT_EQ(e->particle_count(), 3u);
}

TEST_F(ParticleEmitter, ContinuousEmissionFollowsTheRateAndTheSwitch) {
    make([](particle_emitter& pe) {
        pe.emission_rate = 8; // two per quarter second
        pe.play_on_awake = true;
    });
    // Nothing has called play; waking with play_on_awake set is enough to start. Four frames at
    // two particles each then give 8.
    EXPECT_TRUE(e->is_playing());
    EXPECT_TRUE(e->emission_enabled());
    f.frames(4, quarter);
    EXPECT_EQ(e->particle_count(), 8u);

    // The switch stops the continuous rate, while a burst asked for by hand still adds its
    // particle and brings the count to 9.
    e->set_emission(false);
    EXPECT_FALSE(e->emission_enabled());
    f.frames(4, quarter);
    EXPECT_EQ(e->particle_count(), 8u);
    e->emit(1);
    EXPECT_EQ(e->particle_count(), 9u) << "bursts ignore the switch";

    e->set_emission(true);
    // Two frames add four, 9 to 13. The four frames spent switched off would have been worth eight
    // more, so that time is not made up for afterwards.
    f.frames(2, quarter);
    EXPECT_EQ(e->particle_count(), 13u);

    // Stopping ends emission but leaves the living particles in place.
    e->stop();
    f.frames(2, quarter);
    EXPECT_EQ(e->particle_count(), 13u);
}

TEST_F(ParticleEmitter, FractionalRatesCarryOverBetweenFrames) {
    make([](particle_emitter& pe) {
        pe.emission_rate = 3; // 0.75 per quarter second
    });
    e->play();
    // Each frame earns 0.75 of a particle and whole ones are released: the running totals 0.75,
    // 1.5, 2.25, 3, 3.75, 4.5, 5.25 and 6 round down to these counts. Dropping the remainder each
    // frame would emit nothing.
    const std::vector<std::size_t> expected = {0, 1, 2, 3, 3, 4, 5, 6};
    for (std::size_t frame = 0; frame < expected.size(); ++frame) {
        f.frames(1, quarter);
        EXPECT_EQ(e->particle_count(), expected[frame]) << "after frame " << frame + 1;
    }
}

TEST_F(ParticleEmitter, WithoutLoopEmissionEndsAfterTheDuration) {
    make([](particle_emitter& pe) {
        pe.emission_rate = 8;
        pe.loop = false;
        pe.duration = 0.75f;
        pe.play_on_awake = true;
    });
    // The duration spans three frames of two particles, giving 6; the last two frames add none and
    // the emitter has stopped playing by itself.
    f.frames(5, quarter);
    EXPECT_EQ(e->particle_count(), 6u);
    EXPECT_FALSE(e->is_playing());
    e->play();
    f.frames(1, quarter);
    EXPECT_EQ(e->particle_count(), 8u) << "playing again starts a new duration";
}

TEST_F(ParticleEmitter, PausedTimeMovesAndEmitsNothing) {
    make([](particle_emitter& pe) {
        pe.emission_rate = 8;
        pe.gravity_modifier = 1;
        pe.start_lifetime = {1, 1};
    });
    e->emit(1);
    e->play();
    // A time scale of zero gives the frames no length. Unscaled, the 2.5 seconds would have
    // emitted 20 particles, moved the first one and outlived its one-second life.
    f.ctx.time.time_scale = 0;
    f.frames(10, quarter);
    ASSERT_EQ(e->particle_count(), 1u);
    EXPECT_EQ(e->particles()[0].position, vec3(0.0f));
    EXPECT_EQ(e->particles()[0].remaining_lifetime, 1.0f);
}

TEST_F(ParticleEmitter, GravityPullsDownAlongMinusYTimesTheModifier) {
    for (float modifier : {0.0f, 1.0f, 2.5f}) {
        make([&](particle_emitter& pe) { pe.gravity_modifier = modifier; });
        e->emit(1);
        f.frames(4, quarter);
        const particle& p = e->particles()[0];
        const float g = particle_emitter::world_gravity * modifier;
        // Four quarter seconds make one second, so the speed equals g. The stepped fall of 0.625 g
        // is larger than the 0.5 g of continuous motion, because each step moves with the already
        // increased speed.
        EXPECT_FLOAT_EQ(p.velocity.y, -g * 1.0f) << modifier;
        // Velocity first, then position: 0.25^2 * g * (1 + 2 + 3 + 4).
        EXPECT_NEAR(p.position.y, -g * 0.625f, 1e-4f) << modifier;
        EXPECT_EQ(p.position.x, 0.0f);
        EXPECT_EQ(p.position.z, 0.0f);
    }
}

TEST_F(ParticleEmitter, DragSlowsAlikeAtAnyFrameRate) {
    struct row {
        double dt;
        int frames;
    };
    // Both rows cover one second, so both must end at 4 * exp(-2), about 0.54. Scaling by 1 - drag
    // * dt in each step would give 0.25 for four frames and about 0.40 for eight.
    for (row r : {row{0.25, 4}, row{0.125, 8}}) {
        make([](particle_emitter& pe) {
            pe.drag = 2;
            pe.shape = engine::emitter_shape::box;
            pe.box_size = vec3{0.0f};
            pe.start_speed = {4, 4};
        });
        e->emit(1);
        f.frames(r.frames, r.dt);
        EXPECT_NEAR(e->particles()[0].velocity.z, 4.0f * std::exp(-2.0f), 1e-4f) << r.dt;
    }
}

TEST_F(ParticleEmitter, RotationTurnsByTheAngularVelocity) {
    make([](particle_emitter& pe) {
        pe.start_rotation = {{0, 0, 30}, {0, 0, 30}};
        pe.angular_velocity = {{40, 0, -90}, {40, 0, -90}};
    });
    e->emit(1);
    // After one second x has turned from 0 to 40, and z from 30 to 30 - 90 = -60. The angle is
    // kept as it is, not wrapped into 0 to 360.
    f.frames(4, quarter);
    const particle& p = e->particles()[0];
    EXPECT_FLOAT_EQ(p.rotation.x, 40.0f);
    EXPECT_FLOAT_EQ(p.rotation.z, -60.0f);
    EXPECT_EQ(p.angular_velocity, vec3(40, 0, -90));
}

TEST_F(ParticleEmitter, SizeAndColourFollowTheirCurvesOverTheLifetime) {
    make([](particle_emitter& pe) {
        pe.start_lifetime = {1, 1};
        pe.start_size = {2, 2};
        pe.start_color = {{1, 1, 1, 1}, {1, 1, 1, 1}};
        pe.size_over_lifetime = engine::curve::linear(0, 1, 1, 0);
        pe.color_over_lifetime = engine::gradient::between({1, 0, 0, 1}, {0, 0, 1, 0});
    });
    e->emit(1);
    // Half of the one-second life has passed, so the curve stands at 0.5 and the start size 2
    // becomes 1. The gradient is halfway too, which halves red, blue and alpha alike.
    f.frames(2, quarter);
    const particle& p = e->particles()[0];
    EXPECT_NEAR(e->size_of(p), 1.0f, 1e-5f);
    const engine::color c = e->color_of(p);
    EXPECT_NEAR(c.x, 0.5f, 1e-5f);
    EXPECT_NEAR(c.z, 0.5f, 1e-5f);
    EXPECT_NEAR(c.w, 0.5f, 1e-5f);

    // The curve is read when the size is asked for, so replacing it affects particles that are
    // already alive.
    e->size_over_lifetime = engine::curve{};
    EXPECT_FLOAT_EQ(e->size_of(p), 2.0f) << "no curve keeps the start size";
}

TEST_F(ParticleEmitter, StartColoursBlendBetweenTheTwoEnds) {
    make([](particle_emitter& pe) { pe.start_color = {{1, 0, 0, 1}, {0, 0, 1, 1}}; });
    // A fixed seed makes the spread check at the end repeatable instead of a matter of luck.
    e->set_random_seed(3);
    e->emit(40);
    for (const particle& p : e->particles()) {
        // Red falls as blue rises by the same amount, so their sum stays 1 only if one random
        // factor blends the whole colour. Separate draws per channel would break this.
        EXPECT_NEAR(p.start_color.x + p.start_color.z, 1.0f, 1e-5f);
        EXPECT_EQ(p.start_color.y, 0.0f);
    }
    auto [lo, hi] = std::minmax_element(
        e->particles().begin(), e->particles().end(),
        [](const particle& a, const particle& b) { return a.start_color.x < b.start_color.x; });
    // With 40 particles the blend must reach both outer quarters of the range, which rules out a
    // constant or a narrow band around the middle.
    EXPECT_LT(lo->start_color.x, 0.25f);
    EXPECT_GT(hi->start_color.x, 0.75f);
}

// Every shape, seen from an emitter turned so its forward points down the x axis.
TEST_F(ParticleEmitter, ShapesStayWithinTheirBoundsAndAim) {
    struct row {
        const char* name;
        engine::emitter_shape shape;
        engine::emitter_axis axis;
        // Checks one particle, given in the emitter's frame.
        std::function<void(vec3 offset, vec3 direction)> check;
    };
    const std::vector<row> rows = {
        {"point", engine::emitter_shape::point, engine::emitter_axis::forward,
         [](vec3 o, vec3 d) {
             EXPECT_NEAR(glm::length(o), 0.0f, 1e-5f);
             EXPECT_NEAR(glm::length(d), 1.0f, 1e-4f);
         }},
        {"sphere", engine::emitter_shape::sphere, engine::emitter_axis::forward,
         [](vec3 o, vec3 d) {
             EXPECT_LE(glm::length(o), 2.0f + 1e-4f);
             // Close to the centre the offset is too short to give a reliable direction, so the
             // outward check is left out there.
             if (glm::length(o) > 1e-3f) {
                 EXPECT_GT(glm::dot(glm::normalize(o), d), 0.999f) << "outward";
             }
         }},
        {"box", engine::emitter_shape::box, engine::emitter_axis::up,
         [](vec3 o, vec3 d) {
             // The box is given by its full size, so {1, 2, 3} reaches 0.5, 1 and 1.5 from the
             // centre. Its direction follows the chosen axis, up in this row.
             EXPECT_LE(std::abs(o.x), 0.5f + 1e-4f);
             EXPECT_LE(std::abs(o.y), 1.0f + 1e-4f);
             EXPECT_LE(std::abs(o.z), 1.5f + 1e-4f);
             EXPECT_NEAR(d.y, 1.0f, 1e-4f);
         }},
        {"cone", engine::emitter_shape::cone, engine::emitter_axis::forward,
         [](vec3 o, vec3 d) {
             // The cone starts from a flat disc of the given radius at the emitter. Its angle is
             // measured from the axis to the side, so z may not fall below cos(30°), about 0.866.
             EXPECT_NEAR(o.z, 0.0f, 1e-4f);
             EXPECT_LE(glm::length(o), 2.0f + 1e-4f);
             EXPECT_GE(d.z, std::cos(glm::radians(30.0f)) - 1e-4f);
         }},
    };
    for (const row& r : rows) {
        make([&](particle_emitter& pe) {
            pe.shape = r.shape;
            pe.shape_axis = r.axis;
            pe.radius = 2;
            pe.box_size = {1, 2, 3};
            pe.cone_angle = 30;
            pe.start_speed = {1, 1};
        });
        e->set_random_seed(11);
        // Moving and turning the emitter makes sure that positions and directions go through its
        // transform; at the origin, a shape left in world axes would pass unnoticed.
        host->transform().set_position({10, 0, 0});
        host->transform().set_euler_angles({0, 90, 0});
        e->emit(200);
        SCOPED_TRACE(r.name);
        for (const particle& p : e->particles()) {
            // Particles are stored in world space by default, so both values are brought back to
            // the emitter's frame. The speed is exactly 1, which lets the velocity stand for the
            // direction.
            r.check(host->transform().inverse_transform_point(p.position),
                    host->transform().inverse_transform_direction(p.velocity));
        }
    }
}

// Two separate launches of the same scene see the same particles, bit for
// bit, whatever the shared generator was seeded with.
TEST(ParticleEmitterRuns, ASceneBuiltTheSameWayRepeatsItsParticles) {
    auto run = [](std::int32_t shared_seed, std::int32_t stream_seed = 0) {
        test::core_fixture f;
        particle_emitter* e = nullptr;
        f.load([&](engine::scene& sc) {
            sc.create("first").add_component<particle_emitter>();
            e = &sc.create("bubbles").add_component<particle_emitter>();
            e->shape = engine::emitter_shape::cone;
            // The wide ranges make lifetimes, speeds, sizes, colours and rotations depend on
            // random draws, so a stray draw would show in the comparison.
            e->start_lifetime = {0.5f, 2};
            e->start_speed = {1, 3};
            e->start_size = {0.1f, 0.4f};
            e->start_color = {{1, 0, 0, 1}, {0, 1, 1, 0.5f}};
            e->start_rotation = {{0, 0, 0}, {360, 360, 360}};
            e->angular_velocity = {{-90, -90, -90}, {90, 90, 90}};
            e->gravity_modifier = 0.3f;
            e->drag = 0.5f;
            e->emission_rate = 30;
        });
        f.ctx.random.seed(shared_seed);
        // A stream seed of 0 means that the emitter keeps the stream it got by itself.
        if (stream_seed != 0) e->set_random_seed(stream_seed);
        e->emit(20);
        f.frames(40);
        // Returns copies, since the scene and its particles end with the local fixture.
        return std::vector<particle>(e->particles().begin(), e->particles().end());
    };
    const std::vector<particle> a = run(1234), b = run(1234), c = run(99), d = run(1234, 77);
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), c.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_TRUE(same(a[i], b[i])) << i;
        EXPECT_TRUE(same(a[i], c[i])) << "the shared seed does not reach the particles, " << i;
    }
    // The sizes are compared first, so d[0] is read only when d has as many particles as a, which
    // is known not to be empty.
    EXPECT_FALSE(a.size() == d.size() && same(a[0], d[0])) << "another stream gives other particles";
}

TEST_F(ParticleEmitter, EmissionNeverDrawsFromTheSharedGenerator) {
    make([](particle_emitter& pe) {
        pe.start_speed = {0, 1};
        pe.shape = engine::emitter_shape::sphere;
        pe.start_color = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    });
    // Each emitter of the scene takes a stream of its own.
    auto& other = s->create("other").add_component<particle_emitter>();
    other.play_on_awake = false;
    e->emit(1);
    other.emit(1);
    EXPECT_NE(e->particles()[0].random_seed, other.particles()[0].random_seed);

    f.ctx.random.seed(5);
    e->emit(40);
    f.frames(3);
    // A fresh generator with the same seed shows where the shared one should stand. A single draw
    // by the emitter would have moved it on, and the next numbers would differ.
    engine::random untouched(5);
    EXPECT_EQ(f.ctx.random.next_u32(), untouched.next_u32()) << "emitting left the shared generator alone";

    // A stream picked by hand repeats.
    e->clear();
    e->set_random_seed(21);
    e->emit(1);
    const particle first = e->particles()[0];
    // Clearing first puts the next particle at index 0, and setting the seed again rewinds the
    // stream, so the two particles must match exactly.
    e->clear();
    e->set_random_seed(21);
    e->emit(1);
    EXPECT_TRUE(same(e->particles()[0], first));
}

TEST_F(ParticleEmitter, OnlyActiveEmittersAreSteppedAndSwitchingOffClears) {
    make([](particle_emitter& pe) { pe.start_lifetime = {1, 1}; });
    auto& sys = s->system<engine::particle_system>();
    ASSERT_EQ(sys.emitters().size(), 1u);
    EXPECT_EQ(sys.emitters()[0], e);

    e->emit(2);
    // Takes effect at once: the emitter leaves the system's list and its particles are gone before
    // another frame runs.
    e->set_enabled(false);
    EXPECT_TRUE(sys.emitters().empty());
    EXPECT_EQ(e->particle_count(), 0u) << "a switched-off emitter keeps no stale particles";

    e->set_enabled(true);
    e->emit(2);
    f.frames(1, quarter);
    // One frame takes off 0.25 once. Had enabling again registered the emitter twice, it would
    // have been stepped twice and 0.5 would be left.
    EXPECT_FLOAT_EQ(e->particles()[0].remaining_lifetime, 0.75f);

    s->destroy(*host);
    // A frame runs before the list is checked again. The host and emitter pointers are not used
    // after the destruction.
    f.frames(1, quarter);
    EXPECT_TRUE(sys.emitters().empty());
}

TEST_F(ParticleEmitter, ACopyHasTheSettingsButNoneOfTheParticles) {
    make();
    e->max_particles = 8;
    e->emission_rate = 4;
    // The switch is turned off on the original so that the copy can be seen to inherit it, along
    // with the rate and the capacity.
    e->set_emission(false);
    e->emit(3);
    engine::scene_object& copy = s->instantiate(*host);
    auto* twin = copy.get_component<particle_emitter>();
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->particle_count(), 0u);
    EXPECT_EQ(twin->emission_rate, 4.0f);
    EXPECT_FALSE(twin->emission_enabled());
    // Fills the copy to its capacity of 8 while the original stays at 3. Together with the
    // differing addresses this shows that the two do not share a buffer.
    twin->emit(8);
    EXPECT_EQ(twin->particle_count(), 8u);
    EXPECT_EQ(e->particle_count(), 3u);
    EXPECT_NE(twin->particles().data(), e->particles().data());
}

} // namespace
