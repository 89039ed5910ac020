#pragma once

#include <cstdint>

namespace engine {

// The one shared generator. Seeding with the same 32-bit integer always gives
// the same sequence, on every platform and compiler (no std distributions).
class random {
public:
    explicit random(std::int32_t seed_value = 0) { seed(seed_value); }

    void seed(std::int32_t seed_value);

    // Integer in [min, max); returns min when max <= min.
    std::int32_t range(std::int32_t min, std::int32_t max);
    // Float in [min, max] (both ends reachable); min when max <= min.
    float range(float min, float max);
    // Float in [0, 1].
    float value();
    // Raw 32 bits; the base of every draw.
    std::uint32_t next_u32();

    struct state_type {
        std::uint32_t s[4];
    };
    state_type state() const { return state_; }
    // An all-zero state would emit zeros forever, so it is nudged like a seed would be.
    void set_state(const state_type& s);

private:
    // Uniform in [0, n), n >= 1.
    std::uint32_t below(std::uint32_t n);

    state_type state_{};
};

} // namespace engine
