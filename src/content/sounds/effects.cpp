/*
 * Renders the game's short sound effects by calculation, with no recorded audio. A function per
 * effect makes a clip, a zeroed mono buffer whose length comes from the table, and mixes tones,
 * bubbles, thuds and filtered noise into it at given times. Once the layers are in, finish must
 * come last: it filters the whole, adds the room and sets the peak. Randomness comes from one
 * seeded generator per clip, so an effect and variant can be rendered again with the same result;
 * the order of draws is therefore part of the sound. render_effect picks the function by id.
 */
#include "content/sounds/effects.h"

#include "content/sounds/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace content::sounds {

namespace {

// The last number is the length in seconds, and effect_frames sizes the buffer from it: a layer or
// reverb tail that would run longer is cut there. The number before it matches the variants the
// functions below tell apart, such as 0, 1 and 2 for coin, so the two must change together.
constexpr effect_info table[] = {
    {effect::push, "push", 3, 0.55f},
    {effect::wall_hit, "wall_hit", 2, 0.5f},
    {effect::glass_break, "glass_break", 2, 1.0f},
    {effect::claw_catch, "claw_catch", 2, 0.6f},
    {effect::coin, "coin", 3, 0.75f},
    {effect::extra_coin, "extra_coin", 2, 1.0f},
    {effect::collector_take, "collector_take", 1, 0.9f},
    {effect::collector_bubbles, "collector_bubbles", 2, 1.3f},
    {effect::gate_close, "gate_close", 1, 0.95f},
    {effect::star_label, "star_label", 1, 1.25f},
    {effect::star_meter, "star_meter", 1, 1.45f},
    {effect::new_parcel, "new_parcel", 1, 1.05f},
    {effect::heal, "heal", 1, 1.35f},
    {effect::purchase, "purchase", 1, 0.95f},
    {effect::click, "click", 1, 0.06f},
    {effect::countdown_tick, "countdown_tick", 1, 0.2f},
    {effect::particle_pop, "particle_pop", 3, 0.12f},
};

constexpr float rate_f = static_cast<float>(effect_rate);

// Pentatonic notes the chimes are built on (MIDI).
constexpr float C5 = 72, E5 = 76, G5 = 79, A5 = 81, C6 = 84, D6 = 86, E6 = 88, G6 = 91, A6 = 93, C7 = 96,
                E7 = 100, G7 = 103;

// One sine of a bell: its frequency as a multiple of the base, its level, and the seconds it takes
// to fall to 1/e, about 0.37.
struct partial {
    float ratio, gain, tau;
};

// A clip under construction: a mono buffer and the tools that add to it.
class clip {
public:
    clip(effect id, std::uint64_t seed) : s_(effect_frames(id), 0.0f), rnd_(seed) {}

    noise& rnd() { return rnd_; }
    std::vector<float>& samples() { return s_; }

    // Turns seconds into a sample position held between 0 and the buffer's length. The methods
    // below take their loop bounds from it and so need no checks of their own: a layer that starts
    // past the end gets from == to and adds nothing.
    std::size_t index(float t) const {
        return std::min(s_.size(), static_cast<std::size_t>(std::max(0.0f, t) * rate_f));
    }

    // A struck, bell-like tone: partials at ratios of `hz`, each decaying on
    // its own, with a soft 2 ms onset so the strike is round, not a click.
    void bell(float t0, float hz, float amp, std::initializer_list<partial> partials) {
        for (const partial& p : partials) {
            const float f = hz * p.ratio;
            // Half the sample rate is the highest pitch the buffer can hold; a partial above it
            // would fold back as a wrong lower tone. Those from 0.45 of the rate up are left out
            // before they draw a phase.
            if (f >= 0.45f * rate_f) continue;
            const std::uint32_t step = phase_step(f, effect_rate);
            // A random start phase keeps the partials from peaking together. It takes a draw from
            // the clip's generator, so adding a bell or a partial changes the noise and bubbles
            // made after it.
            std::uint32_t phase = rnd_.next();
            const std::size_t from = index(t0);
            // After seven time constants the level is e^-7, about 0.0009 or 61 dB down, so little
            // is lost by stopping there. Multiplying by k once a sample replaces an exp call per
            // sample.
            const std::size_t to = index(t0 + p.tau * 7.0f);
            const float k = std::exp(-1.0f / (p.tau * rate_f));
            float env = amp * p.gain;
            // A 2 ms onset, then the free ring.
            const std::size_t soft = std::min(to, from + 88);
            for (std::size_t i = from; i < soft; ++i) {
                s_[i] += table_sin(phase) * env * static_cast<float>(i - from) * (1.0f / 88.0f);
                phase += step;
                env *= k;
            }
            for (std::size_t i = soft; i < to; ++i) {
                s_[i] += table_sin(phase) * env;
                phase += step;
                env *= k;
            }
        }
    }

    // A bubble: a sine whose pitch climbs as it rises and rings out quickly.
    void bubble(float t0, float hz, float dur, float amp, float rise) {
        const std::size_t from = index(t0);
        const std::size_t to = index(t0 + dur * 2.5f);
        std::uint32_t phase = 0;
        float env = amp;
        const float k = std::exp(-1.0f / (dur * 0.45f * rate_f));
        // Pitch climbs in a straight line by hz * rise over each dur. A bubble at 300 Hz with rise
        // 3 and dur 0.04 is at 1200 Hz after 0.04 s and reaches 2550 Hz when it stops at 2.5 dur,
        // by which time its level is about 0.004 of amp.
        const float climb = hz * rise / (dur * rate_f);
        float f = hz;
        for (std::size_t i = from; i < to; ++i) {
            const std::size_t n = i - from;
            const float onset = n < 66 ? static_cast<float>(n) * (1.0f / 66.0f) : 1.0f;
            s_[i] += table_sin(phase) * env * onset;
            phase += glide_step(f, rate_f);
            f += climb;
            env *= k;
        }
    }

    // Band-passed noise whose centre glides from f0 to f1, with an attack
    // and an exponential release.
    void noise_band(float t0, float dur, float f0, float f1, float q, float amp, float attack, float tau) {
        biquad bp;
        const std::size_t from = index(t0);
        const std::size_t to = index(t0 + dur);
        for (std::size_t i = from; i < to; ++i) {
            const std::size_t k = i - from;
            const float t = static_cast<float>(k) / rate_f;
            // The centre moves by equal ratios, so halfway from 1600 to 280 Hz it is near 669 Hz,
            // the geometric middle. Both ends must be above zero. Retuning once in 32 samples
            // spares the pow and the filter setup on the samples between.
            if (k % 32 == 0) bp.bandpass(f0 * std::pow(f1 / f0, t / dur), q, effect_rate);
            const float env = (t < attack ? t / attack : decay(t - attack, tau)) * amp;
            s_[i] += bp.run(rnd_.bipolar()) * env;
        }
    }

    // Low-passed noise: the body of a knock or a whoosh.
    void noise_low(float t0, float dur, float hz, float amp, float attack, float tau) {
        one_pole a, b;
        a.set(hz, effect_rate);
        b.set(hz, effect_rate);
        const std::size_t from = index(t0);
        const std::size_t to = index(t0 + dur);
        const auto rise = static_cast<std::size_t>(attack * rate_f);
        const float k = std::exp(-1.0f / (tau * rate_f));
        float env = amp * 3.0f;
        for (std::size_t i = from; i < to; ++i) {
            const std::size_t n = i - from;
            float e = env;
            if (n < rise) {
                e *= static_cast<float>(n) / static_cast<float>(rise);
            } else {
                env *= k;
            }
            s_[i] += b.lp(a.lp(rnd_.bipolar())) * e;
        }
    }

    // High-passed noise burst: the bright edge of a crack or a tick.
    void noise_high(float t0, float hz, float amp, float tau) {
        one_pole lp;
        lp.set(hz, effect_rate);
        const std::size_t from = index(t0);
        const std::size_t to = index(t0 + tau * 6.0f);
        const float k = std::exp(-1.0f / (tau * rate_f));
        float env = amp;
        for (std::size_t i = from; i < to; ++i) {
            s_[i] += lp.hp(rnd_.bipolar()) * env;
            env *= k;
        }
    }

    // A sine whose pitch drops from f0 toward f1: the weight of a thud.
    void thud(float t0, float f0, float f1, float pitch_tau, float amp, float tau, float second = 0.0f) {
        const std::size_t from = index(t0);
        const std::size_t to = index(t0 + tau * 7.0f);
        std::uint32_t phase = 0, phase2 = 0;
        const float kp = std::exp(-1.0f / (pitch_tau * rate_f)), ka = std::exp(-1.0f / (tau * rate_f));
        // The pitch is f1 plus a bend that dies away, so it nears f1 but does not pass it. For 230
        // to 75 Hz with a pitch_tau of 0.09, the bend after 0.09 s is 155 * 0.37 = 57, a pitch of
        // about 132 Hz.
        float bend = f0 - f1, env = amp;
        for (std::size_t i = from; i < to; ++i) {
            const std::size_t n = i - from;
            const float onset = n < 132 ? static_cast<float>(n) * (1.0f / 132.0f) : 1.0f;
            s_[i] += (table_sin(phase) + second * table_sin(phase2)) * env * onset;
            const std::uint32_t step = glide_step(f1 + bend, rate_f);
            phase += step;
            phase2 += 2 * step;
            bend *= kp;
            env *= ka;
        }
    }

    // A pitch glide with vibrato and a swell, for the healing shimmer.
    void glide(float t0, float dur, float f0, float f1, float amp, float attack) {
        const std::size_t from = index(t0);
        const std::size_t to = index(t0 + dur);
        std::uint32_t phase = 0, phase3 = 0, wobble = 0;
        const std::uint32_t wobble_step = phase_step(5.5f, effect_rate);
        // An exponential glide: the pitch is multiplied by the same factor every sample.
        const float k = std::pow(f1 / f0, 1.0f / (dur * rate_f));
        float f = f0;
        for (std::size_t i = from; i < to; ++i) {
            const float t = static_cast<float>(i - from) / rate_f;
            const float u = t / dur;
            const float env = amp * std::min(1.0f, t / attack) * (1.0f - u) * (1.0f - u);
            s_[i] += (table_sin(phase) + 0.25f * table_sin(phase3)) * env;
            // Vibrato of 0.6 percent either way, 5.5 times a second.
            const std::uint32_t step = glide_step(f * (1.0f + 0.006f * table_sin(wobble)), rate_f);
            phase += step;
            phase3 += 3 * step;
            wobble += wobble_step;
            f *= k;
        }
    }

    // A held soft chord that swells and fades, for warmth under the chimes.
    void pad(float t0, float dur, std::initializer_list<float> notes, float amp) {
        static const wavetable soft(6, 2.0f);
        for (float n : notes) {
            const float f = midi_hz(n);
            // Two voices 0.3 percent either side of the note drift in and out of step. For a note
            // at 262 Hz they are about 1.6 Hz apart, which is heard as a slow beating.
            for (float detune : {0.997f, 1.003f}) {
                const std::uint32_t step = phase_step(f * detune, effect_rate);
                std::uint32_t phase = rnd_.next();
                const std::size_t from = index(t0);
                const std::size_t to = index(t0 + dur);
                // An empty range, as when t0 lies past the end, would divide by zero in the next
                // step.
                if (to <= from) continue;
                // Half a sine over the whole length: a swell and a fade.
                const auto arch_step =
                    static_cast<std::uint32_t>(2147483648.0 / static_cast<double>(to - from));
                // 2147483648 is half of the 32-bit phase circle, so arch runs through the positive
                // half of the sine and ends near zero.
                std::uint32_t arch = 0;
                for (std::size_t i = from; i < to; ++i) {
                    s_[i] += soft.at(phase) * amp * table_sin(arch) * 0.5f;
                    phase += step;
                    arch += arch_step;
                }
            }
        }
    }

    // Gentle low-pass, a short room of its own, soft edges and the level.
    void finish(float lowpass_hz, float wet, float room, float peak_db) {
        // The order counts. The filters and the offset removal run first, so the room is fed the
        // filtered sound; the edges are faded after it because the room's tail may still be
        // ringing where the buffer ends; the peak is set last, since the earlier steps change it.
        // As a result the amplitudes passed to the layers matter only against each other, within
        // one clip.
        one_pole a, b;
        a.set(lowpass_hz, effect_rate);
        b.set(lowpass_hz * 1.5f, effect_rate);
        one_pole dc;
        dc.set(25.0f, effect_rate);
        for (float& v : s_)
            v = dc.hp(b.lp(a.lp(v)));
        if (wet > 0.0f) reverb(effect_rate, room, 0.72f, 0.35f).process(s_.data(), s_.data(), s_.size(), wet);
        fade_edges(s_, effect_rate, 0.0005f, 0.03f);
        normalize_peak(s_, db(peak_db));
    }

private:
    std::vector<float> s_;
    noise rnd_;
};

// An initializer_list does not own its elements, but these lists are namespace-scope objects, so
// the arrays behind them last as long as the program. The partials here get shorter as they get
// higher, and 4.2 is off the harmonic series, which gives the strike a brief metallic edge.
const std::initializer_list<partial> chime = {
    {1.0f, 1.0f, 0.42f}, {2.0f, 0.32f, 0.22f}, {3.0f, 0.12f, 0.12f}, {4.2f, 0.06f, 0.04f}};
// The partial at 1.004 lies about 4 Hz from the base at C6 (1046.5 Hz), and the two beat against
// each other as a shimmer.
const std::initializer_list<partial> chime_shimmer = {
    {1.0f, 1.0f, 0.45f}, {1.004f, 0.5f, 0.40f}, {2.0f, 0.22f, 0.2f}, {3.01f, 0.1f, 0.1f}};
const std::initializer_list<partial> chime_round = {
    {1.0f, 1.0f, 0.38f}, {2.0f, 0.2f, 0.25f}, {2.99f, 0.18f, 0.12f}, {5.0f, 0.07f, 0.035f}};
const std::initializer_list<partial> bell_warm = {
    {1.0f, 1.0f, 0.8f}, {2.0f, 0.25f, 0.4f}, {3.0f, 0.08f, 0.2f}, {2.76f, 0.05f, 0.1f}};

// One bubble drawn from the given ranges; `early` crowds them toward the start.
void random_bubble(clip& c, float t0, float t1, float f0, float f1, float d0, float d1, float a0, float a1,
                   float r0, float r1, bool early = false) {
    // Five draws follow in a fixed order, six when early is set; reordering them changes the
    // clip's sound. The product of two uniform numbers from 0 to 1 averages 0.25 instead of 0.5,
    // so early bubbles gather near t0.
    noise& r = c.rnd();
    const float u = early ? r.uniform() * r.uniform() : r.uniform();
    const float hz = r.range(f0, f1);
    const float dur = r.range(d0, d1);
    const float amp = r.range(a0, a1);
    const float rise = r.range(r0, r1);
    c.bubble(t0 + (t1 - t0) * u, hz, dur, amp, rise);
}

std::vector<float> push(int v) {
    clip c(effect::push, 101 + static_cast<std::uint64_t>(v));
    noise& r = c.rnd();
    // Variants differ by seed and by pitch: for v = 2 the factor is 1.16, and the band sweeps from
    // 371 to 1740 Hz.
    const float lift = 1.0f + 0.08f * static_cast<float>(v);
    c.noise_band(0.0f, 0.5f, 320.0f * lift, 1500.0f * lift, 1.3f, 0.9f, 0.035f, 0.11f);
    c.noise_low(0.0f, 0.45f, 260.0f, 0.35f, 0.03f, 0.1f);
    const int bubbles = 5 + r.below(3);
    for (int i = 0; i < bubbles; ++i)
        random_bubble(c, 0.02f, 0.28f, 480.0f * lift, 1300.0f * lift, 0.025f, 0.06f, 0.22f, 0.45f, 0.6f,
                      1.2f);
    c.finish(5500.0f, 0.15f, 0.6f, -3.0f);
    // samples() returns a reference, so without the move the buffer would be copied. The clip is
    // about to go out of scope and no longer needs it.
    return std::move(c.samples());
}

std::vector<float> wall_hit(int v) {
    clip c(effect::wall_hit, 201 + static_cast<std::uint64_t>(v));
    const float low = v == 0 ? 1.0f : 0.88f;
    c.thud(0.0f, 120.0f * low, 55.0f * low, 0.035f, 1.0f, 0.085f, 0.3f);
    c.noise_low(0.0f, 0.15f, 380.0f, 0.5f, 0.002f, 0.025f);
    const float tick = v == 0 ? 2900.0f : 3350.0f;
    c.bell(0.004f, tick, 0.3f,
           {{1.0f, 1.0f, 0.04f}, {1.47f, 0.7f, 0.03f}, {2.09f, 0.45f, 0.022f}, {2.56f, 0.3f, 0.015f}});
    c.finish(6500.0f, 0.12f, 0.5f, -3.0f);
    return std::move(c.samples());
}

std::vector<float> glass_break(int v) {
    clip c(effect::glass_break, 301 + static_cast<std::uint64_t>(v));
    noise& r = c.rnd();
    c.noise_high(0.0f, 2200.0f, 0.9f, 0.012f);
    c.thud(0.0f, 95.0f, 60.0f, 0.03f, 0.55f, 0.06f);
    const int crackles = 14 + r.below(6);
    // Draws are taken one statement at a time: argument order is up to the
    // compiler, and the clip must be the same whoever builds it.
    for (int i = 0; i < crackles; ++i) {
        const float t = 0.16f * r.uniform() * r.uniform();
        const float f0 = r.range(2800.0f, 6500.0f);
        const float f1 = r.range(2500.0f, 6000.0f);
        const float amp = r.range(0.4f, 0.9f);
        c.noise_band(t, 0.03f, f0, f1, 3.0f, amp, 0.0005f, 0.004f);
    }
    for (int i = 0; i < 11; ++i) {
        const float t = r.range(0.0f, 0.12f);
        const float hz = r.range(2400.0f, 6800.0f);
        const float amp = r.range(0.05f, 0.14f);
        const float ring = r.range(0.04f, 0.18f);
        c.bell(t, hz, amp, {{1.0f, 1.0f, ring}, {1.53f, 0.4f, 0.03f}});
    }
    c.finish(7500.0f, 0.25f, 1.1f, -3.0f);
    return std::move(c.samples());
}

std::vector<float> claw_catch(int v) {
    clip c(effect::claw_catch, 401 + static_cast<std::uint64_t>(v));
    const float base = v == 0 ? 420.0f : 470.0f;
    // The magnet's pull, then the clank of metal meeting metal.
    c.glide(0.0f, 0.07f, 620.0f, 210.0f, 0.3f, 0.004f);
    // The noise, the bell and the thud share the start 0.055, so they are heard as one clank; the
    // pull runs on to 0.07 and overlaps it. Move the three together.
    c.noise_band(0.055f, 0.02f, 2000.0f, 1800.0f, 1.5f, 0.6f, 0.0005f, 0.003f);
    c.bell(0.055f, base, 0.8f,
           {{1.0f, 0.6f, 0.24f},
            {2.32f, 0.45f, 0.15f},
            {4.25f, 0.3f, 0.09f},
            {6.63f, 0.2f, 0.055f},
            {9.38f, 0.1f, 0.03f}});
    c.thud(0.055f, 160.0f, 100.0f, 0.02f, 0.35f, 0.05f);
    c.finish(6500.0f, 0.15f, 0.6f, -3.0f);
    return std::move(c.samples());
}

std::vector<float> coin(int v) {
    clip c(effect::coin, 501 + static_cast<std::uint64_t>(v));
    const float hz = midi_hz(C6);
    c.noise_high(0.0f, 5000.0f, 0.04f, 0.0015f);
    // The variants keep one pitch and change the partials and the seed. A v outside 0 to 2 adds no
    // bell and leaves just the tick.
    if (v == 0) c.bell(0.0f, hz, 0.8f, chime);
    if (v == 1) c.bell(0.0f, hz, 0.8f, chime_shimmer);
    if (v == 2) c.bell(0.0f, hz, 0.8f, chime_round);
    c.finish(9000.0f, 0.18f, 0.7f, -3.0f);
    return std::move(c.samples());
}

std::vector<float> extra_coin(int v) {
    clip c(effect::extra_coin, 601 + static_cast<std::uint64_t>(v));
    c.noise_high(0.0f, 5000.0f, 0.05f, 0.0015f);
    c.bell(0.0f, midi_hz(C6), 0.7f, v == 0 ? chime : chime_shimmer);
    c.bell(0.035f, midi_hz(G6), 0.55f, chime);
    c.bell(0.07f, midi_hz(E7), 0.25f, chime_round);
    c.finish(9500.0f, 0.22f, 0.8f, -3.0f);
    return std::move(c.samples());
}

std::vector<float> collector_take(int) {
    clip c(effect::collector_take, 701);
    // A gulp, the suction behind it and the hatch clunking shut.
    c.thud(0.0f, 230.0f, 75.0f, 0.09f, 0.8f, 0.13f);
    c.noise_band(0.0f, 0.3f, 1600.0f, 280.0f, 1.6f, 0.45f, 0.03f, 0.09f);
    c.thud(0.27f, 150.0f, 90.0f, 0.02f, 0.5f, 0.06f);
    c.bell(0.27f, 610.0f, 0.25f, {{1.0f, 1.0f, 0.12f}, {2.7f, 0.5f, 0.06f}, {5.1f, 0.25f, 0.03f}});
    c.finish(6000.0f, 0.2f, 0.8f, -3.0f);
    return std::move(c.samples());
}

std::vector<float> collector_bubbles(int v) {
    clip c(effect::collector_bubbles, 801 + static_cast<std::uint64_t>(v));
    noise& r = c.rnd();
    c.noise_low(0.0f, 1.1f, 700.0f, 0.12f, 0.05f, 0.35f);
    const int n = 26 + r.below(10);
    for (int i = 0; i < n; ++i)
        random_bubble(c, 0.0f, 1.0f, 420.0f, 2200.0f, 0.02f, 0.07f, 0.12f, 0.4f, 0.5f, 1.4f, true);
    c.finish(6000.0f, 0.2f, 0.8f, -5.0f);
    return std::move(c.samples());
}

std::vector<float> gate_close(int) {
    clip c(effect::gate_close, 901);
    c.noise_band(0.0f, 0.34f, 850.0f, 300.0f, 1.4f, 0.35f, 0.12f, 0.08f);
    // The whoosh swells for 0.12 s and is down to about a tenth at 0.3, where the thud, the ring
    // and the knock land together.
    c.thud(0.3f, 82.0f, 46.0f, 0.05f, 1.0f, 0.15f, 0.25f);
    c.bell(0.3f, 180.0f, 0.35f, {{1.0f, 1.0f, 0.3f}, {2.7f, 0.55f, 0.15f}, {5.1f, 0.3f, 0.08f}});
    c.noise_low(0.3f, 0.1f, 500.0f, 0.3f, 0.002f, 0.02f);
    c.finish(5000.0f, 0.25f, 1.2f, -3.0f);
    return std::move(c.samples());
}

std::vector<float> star_label(int) {
    clip c(effect::star_label, 1001);
    const std::array<float, 6> run = {C6, D6, E6, G6, A6, C7};
    // Notes step by 55 ms and grow louder by 0.05: the last, i = 5, starts at 0.275 s with 0.8.
    for (std::size_t i = 0; i < run.size(); ++i)
        c.bell(0.055f * static_cast<float>(i), midi_hz(run[i]), 0.55f + 0.05f * static_cast<float>(i), chime);
    c.noise_band(0.0f, 0.6f, 6000.0f, 9000.0f, 2.0f, 0.06f, 0.1f, 0.2f);
    c.finish(10000.0f, 0.25f, 0.9f, -3.0f);
    return std::move(c.samples());
}

std::vector<float> star_meter(int) {
    clip c(effect::star_meter, 1101);
    const std::array<float, 4> chord = {C5, E5, G5, C6};
    for (std::size_t i = 0; i < chord.size(); ++i)
        c.bell(0.012f * static_cast<float>(i), midi_hz(chord[i]), 0.5f, bell_warm);
    c.bell(0.05f, midi_hz(E7), 0.12f, chime_shimmer);
    c.bell(0.08f, midi_hz(G7), 0.1f, chime_shimmer);
    c.pad(0.0f, 1.2f, {C5 - 12, G5 - 12}, 0.12f);
    c.finish(9000.0f, 0.3f, 1.0f, -3.0f);
    return std::move(c.samples());
}

std::vector<float> new_parcel(int) {
    clip c(effect::new_parcel, 1201);
    c.bubble(0.0f, 300.0f, 0.04f, 0.8f, 3.0f);
    c.noise_high(0.0f, 3000.0f, 0.2f, 0.003f);
    c.bell(0.12f, midi_hz(G5), 0.6f, chime);
    c.bell(0.26f, midi_hz(C6), 0.7f, chime_shimmer);
    c.bell(0.26f, midi_hz(E6), 0.3f, chime);
    c.finish(9000.0f, 0.22f, 0.9f, -3.0f);
    return std::move(c.samples());
}

std::vector<float> heal(int) {
    clip c(effect::heal, 1301);
    c.glide(0.0f, 0.75f, 400.0f, 1200.0f, 0.35f, 0.15f);
    c.pad(0.0f, 1.1f, {C5 - 12, G5 - 12, E5}, 0.16f);
    const std::array<float, 4> sparkle = {C6, E6, G6, C7};
    for (std::size_t i = 0; i < sparkle.size(); ++i)
        c.bell(0.15f + 0.15f * static_cast<float>(i), midi_hz(sparkle[i]), 0.3f, chime_round);
    c.finish(8000.0f, 0.3f, 1.0f, -3.0f);
    return std::move(c.samples());
}

std::vector<float> purchase(int) {
    clip c(effect::purchase, 1401);
    c.noise_high(0.0f, 4000.0f, 0.15f, 0.004f);
    c.bell(0.0f, midi_hz(E6), 0.55f, chime);
    c.bell(0.07f, midi_hz(C7), 0.55f, chime);
    for (float n : {C6, E6, G6})
        c.bell(0.14f, midi_hz(n), 0.35f, bell_warm);
    c.finish(9500.0f, 0.2f, 0.8f, -3.0f);
    return std::move(c.samples());
}

std::vector<float> click(int) {
    clip c(effect::click, 1501);
    c.noise_band(0.0f, 0.03f, 2500.0f, 2200.0f, 2.0f, 0.7f, 0.0005f, 0.004f);
    // With a tau of 0.008 the ring ends after 7 * 0.008 = 0.056 s, inside the clip's 0.06 s.
    c.bell(0.0f, 1800.0f, 0.4f, {{1.0f, 1.0f, 0.008f}});
    c.finish(8000.0f, 0.0f, 0.5f, -6.0f);
    return std::move(c.samples());
}

std::vector<float> countdown_tick(int) {
    clip c(effect::countdown_tick, 1601);
    // A small woodblock.
    c.bell(0.0f, 1250.0f, 0.8f, {{1.0f, 1.0f, 0.03f}, {2.8f, 0.35f, 0.01f}});
    c.noise_band(0.0f, 0.02f, 1250.0f, 1250.0f, 6.0f, 0.8f, 0.0005f, 0.003f);
    c.finish(7000.0f, 0.1f, 0.4f, -4.0f);
    return std::move(c.samples());
}

std::vector<float> particle_pop(int v) {
    clip c(effect::particle_pop, 1701 + static_cast<std::uint64_t>(v));
    // Variants 0, 1 and 2 start at 800, 1050 and 1300 Hz.
    c.bubble(0.0f, 800.0f + 250.0f * static_cast<float>(v), 0.022f, 0.8f, 2.0f);
    c.noise_high(0.0f, 3000.0f, 0.08f, 0.0015f);
    c.finish(7000.0f, 0.0f, 0.4f, -6.0f);
    return std::move(c.samples());
}

} // namespace

// The span points at the constant table, which lasts as long as the program, so callers may keep
// it.
std::span<const effect_info> effect_table() {
    return table;
}

std::size_t effect_frames(effect id) {
    // The length is cut down to whole samples. An id with no row gives 0, and a clip made for it
    // would be empty.
    for (const effect_info& e : table)
        if (e.id == id) return static_cast<std::size_t>(e.seconds * rate_f);
    return 0;
}

std::vector<float> render_effect(effect id, int variant) {
    // A call renders anew and hands the buffer to the caller. A new effect needs a case here as
    // well as a row in the table; an id without a case falls through to the empty result at the
    // end.
    switch (id) {
    case effect::push:
        return push(variant);
    case effect::wall_hit:
        return wall_hit(variant);
    case effect::glass_break:
        return glass_break(variant);
    case effect::claw_catch:
        return claw_catch(variant);
    case effect::coin:
        return coin(variant);
    case effect::extra_coin:
        return extra_coin(variant);
    case effect::collector_take:
        return collector_take(variant);
    case effect::collector_bubbles:
        return collector_bubbles(variant);
    case effect::gate_close:
        return gate_close(variant);
    case effect::star_label:
        return star_label(variant);
    case effect::star_meter:
        return star_meter(variant);
    case effect::new_parcel:
        return new_parcel(variant);
    case effect::heal:
        return heal(variant);
    case effect::purchase:
        return purchase(variant);
    case effect::click:
        return click(variant);
    case effect::countdown_tick:
        return countdown_tick(variant);
    case effect::particle_pop:
        return particle_pop(variant);
    }
    return {};
}

} // namespace content::sounds
