#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Small building blocks for the game's synthesized sounds. Nothing here draws
// from the shared generator or allocates once constructed, so the music
// renderer can run them on a worker thread.
namespace content::sounds {

inline constexpr int effect_rate = 44100;
inline constexpr int music_rate = 32000;
inline constexpr float pi = 3.14159265358979f;
inline constexpr float two_pi = 6.28318530717959f;

// dBFS to a linear factor.
float db(float decibels);
// Equal-tempered pitch of a MIDI note (69 = A 440 Hz).
float midi_hz(float note);

// The sounds' own generator (PCG32): the same clip on every run and every
// machine, and the game's shared sequence untouched.
class noise {
public:
    explicit noise(std::uint64_t seed);
    std::uint32_t next();
    float uniform();                 // [0, 1)
    float bipolar();                 // [-1, 1)
    float range(float lo, float hi); // [lo, hi)
    int below(int n);                // [0, n)

private:
    std::uint64_t state_;
};

namespace detail {
inline constexpr int sin_bits = 12;
inline constexpr int sin_size = 1 << sin_bits;
extern const std::array<float, sin_size + 1> sin_table;
} // namespace detail

// A sine from a table, read with linear interpolation: far cheaper than
// std::sin per sample and identical everywhere. `phase` is a full turn in 2^32.
inline float table_sin(std::uint32_t phase) {
    using namespace detail;
    const std::uint32_t i = phase >> (32 - sin_bits);
    const float frac = static_cast<float>(phase & ((1u << (32 - sin_bits)) - 1)) *
                       (1.0f / static_cast<float>(1u << (32 - sin_bits)));
    return sin_table[i] + (sin_table[i + 1] - sin_table[i]) * frac;
}
// The phase step of `hz` at `rate`, for a 32-bit phase accumulator.
std::uint32_t phase_step(float hz, int rate);

// A single-cycle wave of harmonics 1..N with amplitudes 1/n^rolloff, for pads.
class wavetable {
public:
    static constexpr int size_log2 = 11;
    static constexpr int size = 1 << size_log2;

    wavetable() = default;
    wavetable(int harmonics, float rolloff) { build(harmonics, rolloff); }
    void build(int harmonics, float rolloff);
    float at(std::uint32_t phase) const {
        const std::uint32_t i = phase >> (32 - size_log2);
        const float frac = static_cast<float>(phase & ((1u << (32 - size_log2)) - 1)) *
                           (1.0f / static_cast<float>(1u << (32 - size_log2)));
        return table_[i] + (table_[i + 1] - table_[i]) * frac;
    }

private:
    std::array<float, size + 1> table_{};
};

struct one_pole {
    float a = 1, z = 0;
    void set(float hz, int rate);
    float lp(float x) { return z += a * (x - z); }
    float hp(float x) { return x - lp(x); }
};

// An RBJ band-pass biquad.
struct biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float z1 = 0, z2 = 0;
    void bandpass(float hz, float q, int rate); // 0 dB peak
    float run(float x) {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// One delay line of a reverb, its length set within the memory it was given.
struct delay_line {
    std::vector<float> buf;
    std::size_t length = 0;
    std::size_t at = 0;
};

// A small Schroeder reverb (four damped combs into two allpasses). Its
// memory is taken when it is made, for rooms up to its size; `process`
// never allocates.
class reverb {
public:
    // `size` scales the delay lengths (1 is a small room), `feedback` sets
    // the tail, `damping` (0..1) darkens it.
    reverb(int rate, float size, float feedback, float damping);
    // Adds the room's answer to `in` times `wet` to `out` (which may be `in`).
    void process(const float* in, float* out, std::size_t n, float wet);

private:
    std::array<delay_line, 4> combs_;
    std::array<delay_line, 2> allpasses_;
    std::array<float, 4> damp_state_{};
    float feedback_, damping_;
    std::vector<float> scratch_;
};

// Four damped combs shared by both sides, each side leaving through its own
// pair of allpasses: a wide room for little more than the price of a narrow
// one. Memory is taken when it is made; `set` and `process` never allocate.
class stereo_reverb {
public:
    stereo_reverb(int rate, float max_size);
    // A new room, silent.
    void set(float size, float feedback, float damping);
    // Writes the room's answer to `in` into `left` and `right` (n samples each).
    void process(const float* in, float* left, float* right, std::size_t n);

private:
    int rate_;
    std::array<delay_line, 4> combs_;
    std::array<delay_line, 4> allpasses_; // two per side
    std::array<float, 4> damp_state_{};
    float feedback_ = 0, damping_ = 0;
};

// The phase step of `hz` at `rate` when hz is below the rate: no wrapping
// needed, cheap enough to recompute every sample of a glide.
inline std::uint32_t glide_step(float hz, float rate) {
    return static_cast<std::uint32_t>(std::fmax(0.0f, hz) * (4294967296.0f / rate));
}

// Scales so the loudest sample sits at `peak`; a silent buffer stays silent.
void normalize_peak(std::span<float> samples, float peak);
// Fades the first `in_s` and last `out_s` seconds, so a clip never starts or
// stops on a click.
void fade_edges(std::span<float> samples, int rate, float in_s, float out_s);

// Exponential decay to 1/e after `tau` seconds.
inline float decay(float t, float tau) {
    return tau > 0 ? std::exp(-t / tau) : 0.0f;
}

} // namespace content::sounds
