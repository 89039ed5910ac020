#include "engine/core/random.h"

namespace engine {
namespace {

std::uint32_t rotl(std::uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

std::uint64_t splitmix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// 2^24 steps between the float ends: every step is exact in a float, so 0 and 1 are both hit exactly.
constexpr std::uint32_t float_steps = 1u << 24;

// An all-zero state would emit zeros forever.
void keep_alive(random::state_type& st) {
    if ((st.s[0] | st.s[1] | st.s[2] | st.s[3]) == 0) st.s[0] = 1;
}

} // namespace

void random::seed(std::int32_t seed_value) {
    // Neighbouring seeds (0, 1, 2...) must still give unrelated sequences, hence the mixing.
    std::uint64_t x = static_cast<std::uint32_t>(seed_value);
    std::uint64_t a = splitmix64(x);
    std::uint64_t b = splitmix64(x);
    state_.s[0] = static_cast<std::uint32_t>(a);
    state_.s[1] = static_cast<std::uint32_t>(a >> 32);
    state_.s[2] = static_cast<std::uint32_t>(b);
    state_.s[3] = static_cast<std::uint32_t>(b >> 32);
    keep_alive(state_);
}

void random::set_state(const state_type& s) {
    state_ = s;
    keep_alive(state_);
}

// xoshiro128**
std::uint32_t random::next_u32() {
    std::uint32_t* s = state_.s;
    const std::uint32_t result = rotl(s[1] * 5, 7) * 9;
    const std::uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 11);
    return result;
}

// Lemire's multiply-and-reject: uniform over [0, n) for any n >= 1, with no modulo bias.
std::uint32_t random::below(std::uint32_t n) {
    std::uint64_t m = static_cast<std::uint64_t>(next_u32()) * n;
    auto low = static_cast<std::uint32_t>(m);
    if (low < n) {
        const std::uint32_t threshold = (0u - n) % n;
        while (low < threshold) {
            m = static_cast<std::uint64_t>(next_u32()) * n;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<std::uint32_t>(m >> 32);
}

std::int32_t random::range(std::int32_t min, std::int32_t max) {
    if (max <= min) return min;
    // Unsigned arithmetic so the full int32 span neither overflows nor loses its sign.
    const std::uint32_t span = static_cast<std::uint32_t>(max) - static_cast<std::uint32_t>(min);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(min) + below(span));
}

float random::range(float min, float max) {
    if (!(max > min)) return min; // also catches a NaN bound
    const std::uint32_t k = below(float_steps + 1);
    // Exact ends, whatever rounding the blend below would do.
    if (k == 0) return min;
    if (k == float_steps) return max;
    const float t = static_cast<float>(k) / static_cast<float>(float_steps);
    // Blending the ends instead of min + (max - min) * t keeps ranges wider than FLT_MAX from overflowing.
    // Separate statements keep compilers from fusing into an FMA on some targets and not others.
    const float from_min = min * (1.0f - t);
    const float from_max = max * t;
    const float v = from_min + from_max;
    return v < min ? min : (v > max ? max : v);
}

float random::value() {
    return range(0.0f, 1.0f);
}

} // namespace engine
