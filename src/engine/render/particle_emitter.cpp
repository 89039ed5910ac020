/*
 * Spawns, moves and ages the particles of one emitter. awake() seeds the random stream and
 * reserves the buffer; enabling registers the emitter with the scene's particle_system and may
 * start play. simulate() first advances the live particles and removes the expired ones, then,
 * while playing, turns elapsed time into a whole number of new ones, which emit() builds through
 * make_particle(). The buffer, stream, clock and emission debt sit in state_, which these methods
 * share.
 */
#include "engine/render/particle_emitter.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <glm/common.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/vec4.hpp>

namespace engine {
namespace {

struct shape_sample {
    vec3 offset{0.0f};
    vec3 direction{0.0f, 0.0f, 1.0f};
};

// `along` lies on the shape axis, `a` and `b` across it.
vec3 on_axis(emitter_axis axis, float a, float b, float along) {
    return axis == emitter_axis::up ? vec3{a, along, b} : vec3{a, b, along};
}

// Uniform over the sphere's surface.
vec3 random_direction(random& rnd) {
    // Equal steps in z cover equal areas of a sphere, so a uniform height and a uniform turn
    // spread the directions evenly.
    const float z = rnd.range(-1.0f, 1.0f);
    const float phi = rnd.range(0.0f, glm::two_pi<float>());
    const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {s * std::cos(phi), s * std::sin(phi), z};
}

bool finite(vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Long-lived spinning particles would otherwise lose precision.
float wrap_degrees(float d) {
    return std::abs(d) >= 360.0f ? std::fmod(d, 360.0f) : d;
}

} // namespace

float particle::normalized_age() const {
    // The negated test makes a NaN lifetime count as fully aged too. Otherwise a particle that
    // began with 4 seconds and has 1 left gives 0.75.
    if (!(start_lifetime > 0)) return 1;
    return std::clamp(1.0f - remaining_lifetime / start_lifetime, 0.0f, 1.0f);
}

std::size_t particle_emitter::capacity() const {
    // Clamped before the cast, since a negative maximum would become a huge unsigned number.
    return static_cast<std::size_t>(std::clamp(max_particles, 0, max_particles_limit));
}

void particle_emitter::ensure_capacity() {
    const std::size_t want = capacity();
    if (state_.particles.capacity() < want) state_.particles.reserve(want);
}

void particle_emitter::set_random_seed(std::int32_t seed) {
    state_.stream.seed(seed);
    state_.stream_seeded = true;
}

random& particle_emitter::stream() {
    if (!state_.stream_seeded) set_random_seed(owner_scene().system<particle_system>().next_stream_seed());
    return state_.stream;
}

void particle_emitter::awake() {
    // Called for its side effect: an emitter without a seed takes one here, not at its first
    // emission.
    stream();
    if (max_particles < 0 || max_particles > max_particles_limit)
        log_warning("particles: '", object().name(), "' asks for ", max_particles, " particles; using ",
                    capacity());
    ensure_capacity();
}

void particle_emitter::on_enable() {
    register_self();
    if (play_on_awake) play();
}

// A switched-off emitter is not drawn; keeping its particles frozen would
// show them again, stale, when a pooled object comes back.
void particle_emitter::on_disable() {
    unregister_self();
    clear();
    // Without play_on_awake the emitter then stays stopped after being enabled again, until play()
    // is called.
    stop();
}

void particle_emitter::on_destroy() {
    unregister_self();
}

void particle_emitter::register_self() {
    owner_scene().system<particle_system>().add(*this);
}

void particle_emitter::unregister_self() {
    if (auto* sys = owner_scene().find_system<particle_system>()) sys->remove(*this);
}

void particle_emitter::play() {
    state_.playing = true;
    state_.elapsed = 0;
    state_.emission_debt = 0;
}

// Ends emission alone; simulate() goes on moving and ageing the live particles.
void particle_emitter::stop() {
    state_.playing = false;
}

void particle_emitter::clear() {
    state_.particles.clear();
}

// The order of the random draws matters: with a fixed seed, adding, removing or moving one changes
// the particles that follow.
particle particle_emitter::make_particle(const glm::mat4& to_world, const quat& rotation, bool world) {
    random& rnd = stream();
    shape_sample s;
    switch (shape) {
    case emitter_shape::point:
        s.direction = random_direction(rnd);
        break;
    case emitter_shape::sphere:
        s.direction = random_direction(rnd);
        // The cube root spreads them evenly through the volume, not bunched at the centre.
        s.offset = s.direction * (std::abs(radius) * std::cbrt(rnd.value()));
        break;
    case emitter_shape::box: {
        const vec3 half = glm::abs(box_size) * 0.5f;
        s.offset = {rnd.range(-half.x, half.x), rnd.range(-half.y, half.y), rnd.range(-half.z, half.z)};
        s.direction = on_axis(shape_axis, 0, 0, 1);
        break;
    }
    case emitter_shape::cone: {
        const float angle = glm::radians(std::clamp(cone_angle, 0.0f, 180.0f));
        // Uniform over the cap's solid angle; the disc point shares the turn,
        // so particles from the rim fly outward.
        const float cos_t = rnd.range(std::cos(angle), 1.0f);
        const float sin_t = std::sqrt(std::max(0.0f, 1.0f - cos_t * cos_t));
        const float phi = rnd.range(0.0f, glm::two_pi<float>());
        // The square root spreads points evenly over the disc's area; a draw of 0.25 lands at half
        // the radius.
        const float r = std::abs(radius) * std::sqrt(rnd.value());
        s.direction = on_axis(shape_axis, sin_t * std::cos(phi), sin_t * std::sin(phi), cos_t);
        s.offset = on_axis(shape_axis, r * std::cos(phi), r * std::sin(phi), 0);
        break;
    }
    }

    particle p;
    const float speed = rnd.range(start_speed.min, start_speed.max);
    p.position = world ? vec3(to_world * glm::vec4(s.offset, 1.0f)) : s.offset;
    // Directions are rotated but not scaled, so the emitter's scale moves spawn points without
    // changing speeds.
    p.velocity = (world ? rotation * s.direction : s.direction) * speed;
    p.start_lifetime = rnd.range(start_lifetime.min, start_lifetime.max);
    p.remaining_lifetime = p.start_lifetime;
    p.start_size = rnd.range(start_size.min, start_size.max);
    p.start_color = start_color.min == start_color.max
                        ? start_color.min
                        : glm::mix(start_color.min, start_color.max, rnd.value());
    for (int i = 0; i < 3; ++i)
        p.rotation[i] = rnd.range(start_rotation.min[i], start_rotation.max[i]);
    for (int i = 0; i < 3; ++i)
        p.angular_velocity[i] = rnd.range(angular_velocity.min[i], angular_velocity.max[i]);
    p.random_seed = rnd.next_u32();
    return p;
}

// Works whether or not the emitter is playing. What exceeds the room is dropped: with a capacity
// of 100 and 95 live, asking for 10 adds 5.
void particle_emitter::emit(int count) {
    if (count <= 0) return;
    ensure_capacity();
    auto& live = state_.particles;
    const std::size_t cap = capacity();
    // Also guards the subtraction below, which would wrap around if max_particles was lowered
    // under the live count.
    if (live.size() >= cap) return;
    const std::size_t n = std::min(static_cast<std::size_t>(count), cap - live.size());
    const bool world = simulation_space == particle_space::world;
    const glm::mat4 to_world = world ? transform().local_to_world() : glm::mat4(1.0f);
    const quat rotation = world ? transform().rotation() : quat(1.0f, 0.0f, 0.0f, 0.0f);
    for (std::size_t i = 0; i < n; ++i)
        live.push_back(make_particle(to_world, rotation, world));
}

// Copies one page starting at first; adding the result to first and calling again walks the list
// until 0 comes back.
std::size_t particle_emitter::get_particles(std::span<particle> out, std::size_t first) const {
    const auto& live = state_.particles;
    if (first >= live.size()) return 0;
    const std::size_t n = std::min(out.size(), live.size() - first);
    std::copy_n(live.begin() + static_cast<std::ptrdiff_t>(first), n, out.begin());
    return n;
}

void particle_emitter::set_particles(std::span<const particle> in, std::size_t count) {
    if (count > in.size()) {
        log_warning("particles: '", object().name(), "' was handed ", count, " particles in a buffer of ",
                    in.size(), "; using ", in.size());
        count = in.size();
    }
    if (count > capacity()) {
        log_warning("particles: '", object().name(), "' holds at most ", capacity(), "; dropped ",
                    count - capacity());
        count = capacity();
    }
    auto& live = state_.particles;
    // The caller may hand back a view of our own buffer, which a reallocation
    // would pull out from under it.
    const bool ours = std::greater_equal<const particle*>{}(in.data(), live.data()) &&
                      std::less<const particle*>{}(in.data(), live.data() + live.capacity());
    if (!ours) ensure_capacity();
    if (count > live.size()) live.resize(count);
    if (count > 0) std::memmove(live.data(), in.data(), count * sizeof(particle));
    // Shrinks after the copy, since the input may be the tail of this buffer: with 10 live,
    // handing back the last 4 moves them to the front before the rest is dropped.
    live.resize(count);
}

// Overwrites live particles in place; input past the last live one is ignored, so the count stays
// the same.
std::size_t particle_emitter::write_particles(std::size_t first, std::span<const particle> in) {
    auto& live = state_.particles;
    if (first >= live.size()) return 0;
    const std::size_t n = std::min(in.size(), live.size() - first);
    if (n > 0) std::memmove(live.data() + first, in.data(), n * sizeof(particle));
    return n;
}

void particle_emitter::simulate(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    auto& live = state_.particles;

    vec3 gravity{0.0f, -world_gravity * gravity_modifier, 0.0f};
    if (simulation_space == particle_space::local && gravity.y != 0) {
        // Local velocities need gravity in local axes, so that it still pulls down in the world
        // when the emitter is turned.
        gravity = transform().inverse_transform_vector(gravity);
        if (!finite(gravity)) gravity = vec3{0.0f}; // a zero-scaled emitter
    }
    // Exponential decay, so the same drag slows alike at any frame rate.
    const float keep = drag > 0 ? std::exp(-drag * dt) : 1.0f;

    // Survivors slide to the front in their old order. kept cannot pass i, so no unread particle
    // is overwritten.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < live.size(); ++i) {
        particle p = live[i];
        p.remaining_lifetime -= dt;
        if (!(p.remaining_lifetime > 0)) continue;
        // The updated velocity moves the particle: from rest, with gravity 10, no drag and dt 0.1,
        // it reaches speed 1 downward and falls 0.1 in this step.
        p.velocity = (p.velocity + gravity * dt) * keep;
        p.position += p.velocity * dt;
        p.rotation += p.angular_velocity * dt;
        for (int k = 0; k < 3; ++k)
            p.rotation[k] = wrap_degrees(p.rotation[k]);
        live[kept++] = p;
    }
    live.erase(live.begin() + static_cast<std::ptrdiff_t>(kept), live.end());

    if (!state_.playing) return;
    const float length = duration > 0 ? duration : 0.0f; // NaN counts as 0
    float step = dt;
    // A one-shot trims its last step to the time left: at 0.75 of 1 second, a dt of 0.5 emits for
    // 0.25.
    if (!loop) step = std::min(step, std::max(length - state_.elapsed, 0.0f));
    state_.elapsed += step;
    if (emission_ && emission_rate > 0 && std::isfinite(emission_rate) && step > 0) {
        // Fractions carry over: 25 a second at dt 0.02 adds 0.5, so a particle appears about every
        // second step.
        state_.emission_debt += emission_rate * step;
        const std::size_t cap = capacity();
        const std::size_t room = cap > live.size() ? cap - live.size() : 0;
        const float whole = std::floor(state_.emission_debt);
        int n;
        // Compared as floats before the cast, since converting a float too large for an int is
        // undefined.
        if (whole < static_cast<float>(room)) {
            n = static_cast<int>(whole);
            state_.emission_debt -= whole;
        } else { // full, or a rate beyond any use: what does not fit is dropped
            n = static_cast<int>(room);
            state_.emission_debt = 0;
        }
        emit(n);
    }
    if (loop) {
        // fmod keeps the overshoot, so 2.5 of 2 becomes 0.5; a zero duration is left out because
        // it would yield NaN.
        if (length > 0 && state_.elapsed >= length) state_.elapsed = std::fmod(state_.elapsed, length);
    } else if (state_.elapsed >= length) {
        state_.playing = false;
    }
}

float particle_emitter::size_of(const particle& p) const {
    const float scale = size_over_lifetime.empty() ? 1.0f : size_over_lifetime.evaluate(p.normalized_age());
    return p.start_size * scale;
}

color particle_emitter::color_of(const particle& p) const {
    return p.start_color * color_over_lifetime.evaluate(p.normalized_age());
}

// World-space particles were converted at birth and need no further transform; local ones follow
// the emitter as it moves.
glm::mat4 particle_emitter::simulation_to_world() const {
    return simulation_space == particle_space::local ? transform().local_to_world() : glm::mat4(1.0f);
}

} // namespace engine
