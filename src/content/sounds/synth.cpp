/*
 * Provides the building blocks of sound synthesis: level and pitch conversions, a seeded random
 * stream, sine and harmonic tables, filter coefficients, two reverbs and finishing passes over a
 * buffer. Both reverbs send a signal through four parallel combs, then through allpasses in series
 * that thicken the echoes. They allocate their delay lines when constructed and keep positions and
 * damping state between calls, so a long signal can be processed in pieces.
 */
#include "content/sounds/synth.h"

#include <algorithm>
#include <cmath>

namespace content::sounds {

// Amplitude ratio, not power, hence the 20: -12 dB gives about 0.251.
float db(float decibels) {
    return std::pow(10.0f, decibels / 20.0f);
}

// Note 69 is 440 Hz and 12 semitones double it, so 81 gives 880.
float midi_hz(float note) {
    return 440.0f * std::exp2((note - 69.0f) / 12.0f);
}

// Stepping once more after adding the seed mixes it through the state before the first draw. Equal
// seeds replay equal sequences.
noise::noise(std::uint64_t seed) : state_(0) {
    next();
    state_ += seed + 0x853c49e6748fea9bull;
    next();
}

// PCG32: the state takes a linear congruential step, while the output is scrambled from the old
// state, whose top five bits choose the rotation.
std::uint32_t noise::next() {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ull + 1442695040888963407ull;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<std::uint32_t>(old >> 59u);
    // The mask keeps the left shift below 32 when rot is 0.
    return (xorshifted >> rot) | (xorshifted << ((0u - rot) & 31u));
}

// The top 24 bits fit a float exactly, so the result can be 0 but stays below 1.
float noise::uniform() {
    return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f);
}

float noise::bipolar() {
    return uniform() * 2.0f - 1.0f;
}

float noise::range(float lo, float hi) {
    return lo + (hi - lo) * uniform();
}

// Scales the draw by n and keeps the high word: with n = 6, a draw of 0x80000000 gives 3. An n of
// 1 or less returns 0 without advancing the sequence.
int noise::below(int n) {
    if (n <= 1) return 0;
    return static_cast<int>((static_cast<std::uint64_t>(next()) * static_cast<std::uint64_t>(n)) >> 32);
}

// The extra last entry closes the circle, so interpolation from the final step needs no index
// wrap.
const std::array<float, detail::sin_size + 1> detail::sin_table = [] {
    std::array<float, sin_size + 1> t{};
    for (int i = 0; i <= sin_size; ++i)
        t[static_cast<std::size_t>(i)] =
            static_cast<float>(std::sin(6.283185307179586 * i / static_cast<double>(sin_size)));
    return t;
}();

// One cycle spans 2^32, so a 32-bit phase wraps by overflow; a quarter of the rate gives
// 1073741824. Subtracting the floor turns -0.25 cycles into the equivalent 0.75.
std::uint32_t phase_step(float hz, int rate) {
    const double cycles = static_cast<double>(hz) / rate;
    const double wrapped = cycles - std::floor(cycles);
    return static_cast<std::uint32_t>(wrapped * 4294967296.0);
}

// Harmonic n gets amplitude 1 / n^rolloff: with rolloff 2, the third has a ninth of the
// fundamental's.
void wavetable::build(int harmonics, float rolloff) {
    std::array<double, size> acc{};
    for (int n = 1; n <= harmonics; ++n) {
        const double amp = 1.0 / std::pow(static_cast<double>(n), static_cast<double>(rolloff));
        for (int i = 0; i < size; ++i)
            acc[static_cast<std::size_t>(i)] += amp * std::sin(6.283185307179586 * n * i / size);
    }
    double peak = 0;
    for (double v : acc)
        peak = std::max(peak, std::fabs(v));
    // With no harmonics the table stays silent instead of dividing by zero.
    if (!(peak > 0)) peak = 1;
    for (int i = 0; i < size; ++i)
        table_[static_cast<std::size_t>(i)] = static_cast<float>(acc[static_cast<std::size_t>(i)] / peak);
    table_[size] = table_[0];
}

// Higher cutoffs bring the coefficient closer to 1: 1000 Hz at 48000 gives about 0.123.
void one_pole::set(float hz, int rate) {
    a = 1.0f - std::exp(-two_pi * hz / static_cast<float>(rate));
}

namespace {

struct rbj {
    float cosw, alpha;
};
// Capping the frequency just under half the rate keeps sin(w), and so alpha, positive for positive
// inputs; q must not be zero.
rbj prepare(float hz, float q, int rate) {
    const float w = two_pi * std::min(hz, 0.49f * static_cast<float>(rate)) / static_cast<float>(rate);
    return {std::cos(w), std::sin(w) / (2.0f * q)};
}

} // namespace

// Gain is 1 at the centre and falls to zero at 0 Hz and half the rate; a larger q narrows the
// band. Dividing by a0 up front spares the filter a division per sample.
void biquad::bandpass(float hz, float q, int rate) {
    const rbj r = prepare(hz, q, rate);
    const float a0 = 1.0f + r.alpha;
    b0 = r.alpha / a0;
    b1 = 0;
    b2 = -r.alpha / a0;
    a1 = -2.0f * r.cosw / a0;
    a2 = (1.0f - r.alpha) / a0;
}

namespace {

// Freeverb's tunings, mutually prime so the echoes never line up.
constexpr std::array<float, 4> comb_ms = {25.3f, 26.9f, 28.9f, 30.7f};
constexpr std::array<float, 2> allpass_ms = {12.6f, 10.0f};
// The first two serve the left side, the last two the right; differing delays set the sides apart.
constexpr std::array<float, 4> stereo_allpass_ms = {12.6f, 10.0f, 13.1f, 9.4f};

// 25.3 ms at size 1 and 44100 Hz gives 1115 samples. The minimum matters because the wrap tests
// compare after incrementing, and a zero length would never match.
std::size_t line_length(float ms, float size, int rate, std::size_t least) {
    const float n = ms * size * static_cast<float>(rate) / 1000.0f;
    return std::max(least, static_cast<std::size_t>(std::max(0.0f, n)));
}

void make_line(delay_line& d, std::size_t capacity) {
    d.buf.assign(capacity, 0.0f);
    d.length = capacity;
    d.at = 0;
}

// Reuses the buffer made by make_line, so nothing is allocated; a length beyond its capacity is
// cut to fit. Clearing it all removes the previous tail.
void reset_line(delay_line& d, std::size_t length) {
    d.length = std::min(d.buf.size(), length);
    d.at = 0;
    std::fill(d.buf.begin(), d.buf.end(), 0.0f);
}

// The four damped combs over a block, side by side in one loop: each comb's
// damping filter is a chain of dependent steps, and four chains at once keep
// the processor busy where one would leave it waiting. Adds each comb's
// output times its weight to `left` and, when given, to `right`.
void combs_block(std::array<delay_line, 4>& d, std::array<float, 4>& damp_state, float feedback,
                 float damping, const float* in, float* left, const std::array<float, 4>& wl, float* right,
                 const std::array<float, 4>& wr, std::size_t n) {
    float* b0 = d[0].buf.data();
    float* b1 = d[1].buf.data();
    float* b2 = d[2].buf.data();
    float* b3 = d[3].buf.data();
    const std::size_t n0 = d[0].length, n1 = d[1].length, n2 = d[2].length, n3 = d[3].length;
    std::size_t a0 = d[0].at, a1 = d[1].at, a2 = d[2].at, a3 = d[3].at;
    float s0 = damp_state[0], s1 = damp_state[1], s2 = damp_state[2], s3 = damp_state[3];
    for (std::size_t i = 0; i < n; ++i) {
        const float x = in[i];
        // Read before the slots are overwritten below: these are the values stored one full line
        // length ago.
        const float y0 = b0[a0], y1 = b1[a1], y2 = b2[a2], y3 = b3[a3];
        // A damping of 0 passes the echo unchanged; closer to 1, treble fades faster on each trip
        // round the loop. Feedback must stay below 1 for the tail to die away.
        s0 = y0 + (s0 - y0) * damping;
        s1 = y1 + (s1 - y1) * damping;
        s2 = y2 + (s2 - y2) * damping;
        s3 = y3 + (s3 - y3) * damping;
        b0[a0] = x + s0 * feedback;
        b1[a1] = x + s1 * feedback;
        b2[a2] = x + s2 * feedback;
        b3[a3] = x + s3 * feedback;
        if (++a0 == n0) a0 = 0;
        if (++a1 == n1) a1 = 0;
        if (++a2 == n2) a2 = 0;
        if (++a3 == n3) a3 = 0;
        left[i] += wl[0] * y0 + wl[1] * y1 + wl[2] * y2 + wl[3] * y3;
        if (right) right[i] += wr[0] * y0 + wr[1] * y1 + wr[2] * y2 + wr[3] * y3;
    }
    d[0].at = a0;
    d[1].at = a1;
    d[2].at = a2;
    d[3].at = a3;
    damp_state = {s0, s1, s2, s3};
}

// A single 1 into an empty line comes out as -1, then 1, 0.5, 0.25 at each following line length.
// The slot must be written before io[i] is replaced, since both need the input.
void allpass_block(delay_line& d, float* io, std::size_t n) {
    float* buf = d.buf.data();
    const std::size_t len = d.length;
    std::size_t at = d.at;
    for (std::size_t i = 0; i < n; ++i) {
        const float held = buf[at];
        buf[at] = io[i] + held * 0.5f;
        if (++at == len) at = 0;
        io[i] = held - io[i];
    }
    d.at = at;
}

constexpr std::size_t block = 256;

} // namespace

reverb::reverb(int rate, float size, float feedback, float damping)
    : feedback_(feedback), damping_(damping), scratch_(block) {
    for (std::size_t i = 0; i < combs_.size(); ++i)
        make_line(combs_[i], line_length(comb_ms[i], size, rate, 8));
    for (std::size_t i = 0; i < allpasses_.size(); ++i)
        make_line(allpasses_[i], line_length(allpass_ms[i], size, rate, 4));
}

// Adds the wet signal to what `out` already holds. Work goes in pieces that fit the scratch
// buffer, so 600 samples run as 256, 256 and 88.
void reverb::process(const float* in, float* out, std::size_t n, float wet) {
    for (std::size_t from = 0; from < n; from += block) {
        const std::size_t m = std::min(block, n - from);
        float* acc = scratch_.data();
        std::fill(acc, acc + m, 0.0f);
        combs_block(combs_, damp_state_, feedback_, damping_, in + from, acc, {0.25f, 0.25f, 0.25f, 0.25f},
                    nullptr, {}, m);
        for (delay_line& a : allpasses_)
            allpass_block(a, acc, m);
        for (std::size_t i = 0; i < m; ++i)
            out[from + i] += wet * acc[i];
    }
}

// Lines are sized for the largest room here, so `set` can later choose any smaller size without
// allocating.
stereo_reverb::stereo_reverb(int rate, float max_size) : rate_(rate) {
    for (std::size_t i = 0; i < combs_.size(); ++i)
        make_line(combs_[i], line_length(comb_ms[i], max_size, rate, 8));
    for (std::size_t i = 0; i < allpasses_.size(); ++i)
        make_line(allpasses_[i], line_length(stereo_allpass_ms[i], max_size, rate, 4));
}

// Also clears the lines and damping state, so one piece's tail cannot leak into the next; call it
// between pieces, not within one.
void stereo_reverb::set(float size, float feedback, float damping) {
    feedback_ = feedback;
    damping_ = damping;
    for (std::size_t i = 0; i < combs_.size(); ++i)
        reset_line(combs_[i], line_length(comb_ms[i], size, rate_, 8));
    for (std::size_t i = 0; i < allpasses_.size(); ++i)
        reset_line(allpasses_[i], line_length(stereo_allpass_ms[i], size, rate_, 4));
    damp_state_.fill(0.0f);
}

// Overwrites both outputs with the wet signal alone, unlike reverb::process. They are cleared
// first, so `in` must not share their memory.
void stereo_reverb::process(const float* in, float* left, float* right, std::size_t n) {
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    // The same combs feed both sides; alternating signs on the right keep
    // the two sides from sounding alike.
    combs_block(combs_, damp_state_, feedback_, damping_, in, left, {0.25f, 0.25f, 0.25f, 0.25f}, right,
                {0.25f, -0.25f, 0.25f, -0.25f}, n);
    allpass_block(allpasses_[0], left, n);
    allpass_block(allpasses_[1], left, n);
    allpass_block(allpasses_[2], right, n);
    allpass_block(allpasses_[3], right, n);
}

void normalize_peak(std::span<float> samples, float peak) {
    float loudest = 0;
    for (float v : samples)
        loudest = std::max(loudest, std::fabs(v));
    // Near silence is left as it is, rather than boosted by an enormous factor.
    if (!(loudest > 1e-9f)) return;
    const float k = peak / loudest;
    for (float& v : samples)
        v *= k;
}

// Each fade is cut to the buffer's length, and where the two overlap their gains multiply. A
// zero-length fade skips its loop, so it never divides by zero.
void fade_edges(std::span<float> samples, int rate, float in_s, float out_s) {
    const std::size_t n = samples.size();
    const auto in = std::min(n, static_cast<std::size_t>(in_s * static_cast<float>(rate)));
    const auto out = std::min(n, static_cast<std::size_t>(out_s * static_cast<float>(rate)));
    for (std::size_t i = 0; i < in; ++i)
        samples[i] *= static_cast<float>(i) / static_cast<float>(in);
    // Counts back from the end: the last sample gets gain 0, the middle of the fade 0.5.
    for (std::size_t i = 0; i < out; ++i) {
        // A raised cosine: no corner where the fade begins.
        const float t = static_cast<float>(i) / static_cast<float>(out);
        samples[n - 1 - i] *= 0.5f - 0.5f * std::cos(pi * t);
    }
}

} // namespace content::sounds
