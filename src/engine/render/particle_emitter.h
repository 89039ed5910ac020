#pragma once

#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/gradient.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"

#include <cstddef>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

struct mesh;

// One live particle. Positions and velocities are in the emitter's simulation
// space: world units in world space, the emitter's local units in local space.
struct particle {
    vec3 position{0.0f};
    vec3 velocity{0.0f};
    // Euler degrees in the transform's order (z, then x, then y); billboards
    // use only z, mesh particles all three.
    vec3 rotation{0.0f};
    vec3 angular_velocity{0.0f}; // degrees per second, per axis
    float start_size = 1;
    color start_color{1.0f};
    float remaining_lifetime = 0;
    float start_lifetime = 0;
    std::uint32_t random_seed = 0; // per-particle variation for the renderer

    // 0 at birth, 1 at the end of its life.
    float normalized_age() const;
};
// Buffers are copied and moved in bulk.
static_assert(std::is_trivially_copyable_v<particle>);

struct float_range {
    float min = 0;
    float max = 0;
};

struct vec3_range {
    vec3 min{0.0f};
    vec3 max{0.0f};
};

// Each particle takes one blend between the two colours; equal ends give one colour.
struct color_range {
    color min{1.0f};
    color max{1.0f};
};

enum class particle_space { world, local };
enum class emitter_shape { point, sphere, box, cone };
enum class emitter_axis { forward, up }; // +z or +y of the emitter
enum class particle_render_mode { billboard, mesh };

// A particle emitter: emits, simulates and holds its live particles; the
// renderer only reads them. The buffer is reserved once, so emitting and
// simulating never allocate.
class particle_emitter : public component_of<particle_emitter> {
public:
    static constexpr float world_gravity = 9.81f;
    // A designer typo must not reserve gigabytes.
    static constexpr int max_particles_limit = 100000;

    int max_particles = 1000;
    float_range start_lifetime{5, 5};
    float_range start_speed{5, 5};
    float_range start_size{1, 1};
    color_range start_color;
    vec3_range start_rotation;
    vec3_range angular_velocity;
    // Multiplies the start size over the normalized age; an empty curve keeps it.
    curve size_over_lifetime;
    // Multiplies the start colour over the normalized age; no keys is white.
    gradient color_over_lifetime;
    float gravity_modifier = 0;
    float drag = 0; // velocity falls by e^(-drag) per second

    // Shapes sit at the emitter's origin. A point and a sphere throw outward in
    // every direction; a box and a cone along `shape_axis`.
    emitter_shape shape = emitter_shape::point;
    emitter_axis shape_axis = emitter_axis::forward;
    float radius = 1;      // sphere, and the cone's base disc
    vec3 box_size{1.0f};   // full edge lengths
    float cone_angle = 25; // degrees from the axis

    float emission_rate = 10; // particles per second while playing
    bool loop = true;
    float duration = 5; // seconds of continuous emission when not looping
    bool play_on_awake = true;
    particle_space simulation_space = particle_space::world;

    // For the renderer.
    particle_render_mode render_mode = particle_render_mode::billboard;
    const mesh* render_mesh = nullptr;
    std::string material_name;
    std::string texture_name;

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

    // Emits at the emitter's current pose; a full emitter drops the rest.
    void emit(int count);
    void clear();

    // The switch for continuous emission; bursts from `emit` ignore it.
    void set_emission(bool on) { emission_ = on; }
    bool emission_enabled() const { return emission_; }
    // Playing drives continuous emission and its duration; live particles
    // move whether or not the emitter plays.
    void play();
    void stop();
    bool is_playing() const { return state_.playing; }

    // Every draw of an emitter comes from a stream of its own, so effects
    // never shift the game's shared generator. An emitter takes the scene's
    // next stream number when it wakes (or first emits), so a scene built
    // the same way repeats its effects; this picks a stream by hand.
    void set_random_seed(std::int32_t seed);

    std::size_t particle_count() const { return state_.particles.size(); }
    // `max_particles`, kept within 0..max_particles_limit.
    std::size_t capacity() const;
    // The live particles, oldest first, for the renderer.
    std::span<const particle> particles() const { return state_.particles; }

    // Copies at most out.size() live particles, oldest first, starting at
    // `first`; returns how many.
    std::size_t get_particles(std::span<particle> out, std::size_t first = 0) const;
    // Replaces the live set with the first `count` particles of `in`, at most capacity().
    void set_particles(std::span<const particle> in, std::size_t count);
    // Overwrites live particles from `first` on, never adding any; returns how many.
    std::size_t write_particles(std::size_t first, std::span<const particle> in);

    // One step of dt seconds: ages, removes the dead (the others keep their
    // order), moves, then emits what the rate owes.
    void simulate(float dt);

    float size_of(const particle& p) const;
    color color_of(const particle& p) const;
    // Identity in world space, the emitter's matrix in local space.
    glm::mat4 simulation_to_world() const;

private:
    // Run-time state: a copy of the emitter starts empty and stopped, and
    // takes a stream of its own.
    struct run_state {
        std::vector<particle> particles;
        random stream;
        bool stream_seeded = false;
        float emission_debt = 0;
        float elapsed = 0;
        bool playing = false;
        run_state() = default;
        run_state(const run_state&) {}
        run_state& operator=(const run_state&) { return *this; }
    };

    void ensure_capacity();
    random& stream();
    void register_self();
    void unregister_self();
    particle make_particle(const glm::mat4& to_world, const quat& rotation, bool world);

    bool emission_ = true;
    run_state state_;
};

} // namespace engine
