#include "content/sounds/music.h"

#include <algorithm>
#include <cmath>

namespace content::sounds {

namespace {

using K = chord_kind;

// clang-format off
// Each row: name, bpm, bars, bars per chord, tonic, minor; the chords and how many;
// pad: window, harmonics, rolloff, level; plucks: window, span, density, tau, upper
// partial, level; bass: level, pulse; rumble: level, Hz; bubbles per bar; room: wet,
// size; seed.
constexpr music_recipe recipes[] = {
    // F major, bright and open: marimba-like runs over warm sevenths.
    {"sunny_lagoon",  84, 12, 2, 65, false,
     {{{0, K::maj7}, {9, K::min7}, {5, K::maj7}, {7, K::sus2}, {2, K::min7}, {7, K::maj}}}, 6,
     53, 7, 1.7f, 0.34f,  72, 16, 0.62f, 0.32f, 2.0f, 0.5f,  0.34f, 0.0f,  0.0f, 0,  2.0f, 0.24f, 1.0f, 11},
    // D minor, slow and low: few notes, long tails, a dark swell under everything.
    {"deep_trench",   70, 10, 2, 62, true,
     {{{0, K::min9}, {8, K::maj7}, {10, K::sus2}, {0, K::min7}, {5, K::min9}}}, 5,
     50, 5, 2.3f, 0.44f,  62, 14, 0.3f, 0.7f, 2.0f, 0.5f,  0.5f, 0.2f,  0.11f, 80,  1.5f, 0.4f, 1.6f, 23},
    // G mixolydian, swaying: a lilting line over a flat-seven turn.
    {"kelp_forest",   78, 12, 2, 67, false,
     {{{0, K::add9}, {10, K::maj}, {5, K::maj7}, {0, K::sus2}, {9, K::min7}, {7, K::sus2}}}, 6,
     55, 6, 1.9f, 0.38f,  71, 15, 0.55f, 0.42f, 2.0f, 0.46f,  0.38f, 0.1f,  0.0f, 0,  3.0f, 0.3f, 1.2f, 37},
    // E-flat lydian at dusk: warm and hazy, the raised fourth in the second chord.
    {"dusky_reef",    74, 10, 2, 63, false,
     {{{0, K::maj7}, {2, K::maj}, {9, K::min7}, {5, K::maj7}, {7, K::sus2}}}, 5,
     51, 6, 2.0f, 0.42f,  70, 14, 0.48f, 0.55f, 2.0f, 0.42f,  0.4f, 0.15f,  0.0f, 0,  1.5f, 0.35f, 1.4f, 41},
    // A minor with a phrygian step: a steady ostinato over a rumbling vent.
    {"volcanic_vent", 88, 12, 2, 57, true,
     {{{0, K::min}, {1, K::maj}, {0, K::min7}, {10, K::sus2}, {8, K::maj7}, {10, K::maj}}}, 6,
     52, 5, 2.3f, 0.34f,  64, 15, 0.78f, 0.24f, 2.0f, 0.38f,  0.5f, 0.6f,  0.19f, 65,  4.0f, 0.3f, 1.3f, 53},
    // E major by moonlight: sparse glassy bells high above a slow pad.
    {"moonlit_night", 72, 10, 2, 64, false,
     {{{0, K::maj7}, {9, K::min7}, {5, K::maj7}, {7, K::sus2}, {4, K::min7}}}, 5,
     52, 6, 2.1f, 0.38f,  76, 15, 0.34f, 0.9f, 2.76f, 0.4f,  0.3f, 0.0f,  0.0f, 0,  1.0f, 0.45f, 1.7f, 67},
};
// clang-format on

int chord_tones(chord_kind k, std::array<int, 4>& out) {
    switch (k) {
    case K::maj:
        out = {0, 4, 7, 0};
        return 3;
    case K::min:
        out = {0, 3, 7, 0};
        return 3;
    case K::maj7:
        out = {0, 4, 7, 11};
        return 4;
    case K::min7:
        out = {0, 3, 7, 10};
        return 4;
    case K::sus2:
        out = {0, 2, 7, 0};
        return 3;
    case K::add9:
        out = {0, 4, 7, 2};
        return 4;
    case K::min9:
        out = {0, 3, 7, 2};
        return 4;
    }
    return 0;
}

int mod12(int v) {
    return ((v % 12) + 12) % 12;
}

// The lowest note of pitch class `pc` at or above `low`.
int place(int pc, int low) {
    return low + mod12(pc - low);
}

void pan_gains(float pan, float& l, float& r) {
    const float a = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * (pi / 4.0f);
    l = std::cos(a);
    r = std::sin(a);
}

float smooth(float u) {
    u = std::clamp(u, 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}

std::uint64_t mix64(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// White noise as a function of the frame, so a filter can be run over the
// loop's end twice and see the same signal both times.
float hashed_noise(std::uint64_t seed, std::size_t i) {
    const std::uint64_t h = mix64(seed * 0x9e3779b97f4a7c15ull + static_cast<std::uint64_t>(i));
    return static_cast<float>(h >> 40) * (2.0f / 16777216.0f) - 1.0f;
}

bool stopped(const std::atomic<bool>* stop) {
    return stop && stop->load(std::memory_order_relaxed);
}

} // namespace

std::span<const music_recipe> music_table() {
    return recipes;
}

const music_recipe* find_music(std::string_view name) {
    for (const music_recipe& r : recipes)
        if (r.name == name) return &r;
    return nullptr;
}

double music_seconds(const music_recipe& r) {
    return static_cast<double>(r.bars) * 4.0 * 60.0 / static_cast<double>(r.bpm);
}

std::size_t music_frames(const music_recipe& r) {
    return 2 * static_cast<std::size_t>(std::llround(music_seconds(r) * music_rate / 2.0));
}

std::size_t longest_music_frames() {
    std::size_t most = 0;
    for (const music_recipe& r : recipes)
        most = std::max(most, music_frames(r));
    return most;
}

void to_pcm16(std::span<const float> in, std::span<std::int16_t> out) {
    const std::size_t n = std::min(in.size(), out.size());
    for (std::size_t i = 0; i < n; ++i) {
        float v = in[i];
        if (std::isnan(v)) v = 0;
        v = std::fmax(-1.0f, std::fmin(1.0f, v));
        out[i] = static_cast<std::int16_t>(std::lrint(v * 32767.0f));
    }
}

namespace {

constexpr float max_room = 2.0f;

struct pad_osc {
    std::uint32_t phase, step;
    float left, right;
};

} // namespace

music_renderer::music_renderer(std::size_t max_frames)
    : max_frames_(max_frames),
      reverb_(music_rate / 2,
              max_room) { // Only reserved: the pages are first touched by whoever renders, so a
    // worker's loop costs the thread that made the renderer nothing.
    send_.reserve(max_frames);
    plucks_.reserve(max_frames);
    room_.reserve(3 * (max_frames / 2 + 1));
}

bool music_renderer::render(const music_recipe& rc, std::span<float> out, const std::atomic<bool>* stop) {
    const std::size_t N = music_frames(rc);
    if (out.size() != 2 * N || N == 0 || N > max_frames_) return false;
    std::fill(out.begin(), out.end(), 0.0f);
    // Within what was reserved, so none of these allocates.
    send_.assign(N, 0.0f);
    plucks_.assign(N, 0.0f);
    pad_wave_.build(rc.pad_harmonics, rc.pad_rolloff);
    reverb_.set(std::min(rc.reverb_size, max_room), 0.84f, 0.3f);
    float* const L = out.data();
    const float rate = static_cast<float>(music_rate);
    const double beat = 60.0 / static_cast<double>(rc.bpm) * music_rate;
    const double chord_len = beat * 4.0 * rc.bars_per_chord;
    const int changes = rc.bars / rc.bars_per_chord;
    const auto at_beat = [&](double b) { return static_cast<std::size_t>(std::llround(b * beat)) % N; };
    noise rnd(rc.seed);

    // The low layer (pads, bass, the rumble) runs at half the rate: nothing
    // in it reaches 4 kHz. It goes into `room_`, left and right apart, with
    // its share of the reverb's input beside them.
    const std::size_t half = N / 2;
    const float half_rate = rate / 2.0f;
    const double half_beat = beat / 2.0;
    room_.assign(3 * half, 0.0f);
    float* const room_in = room_.data();
    float* const low_l = room_in + half;
    float* const low_r = low_l + half;

    // Pads and bass, one chord at a time: each chord swells in while the last
    // one fades, voiced inside one octave so the harmony moves by small steps;
    // the bass holds the root, breathing with the beat where the recipe asks.
    const float attack = std::min(1.4f, 0.4f * static_cast<float>(chord_len) / rate);
    const float release = 1.8f, bass_release = 0.9f;
    const auto chord_frames = static_cast<std::size_t>((chord_len + release * rate) / 2.0);
    const float hold = static_cast<float>(chord_len) / rate;
    const float pad_gain = rc.pad_level * 0.22f, bass_gain = rc.bass_level * 0.38f;
    const auto beat_step = static_cast<std::uint32_t>(4294967296.0 / half_beat);
    const int half_rate_i = music_rate / 2;
    for (int k = 0; k < changes; ++k) {
        if (stopped(stop)) return false;
        const chord& c = rc.chords[static_cast<std::size_t>(k % rc.chord_count)];
        std::array<int, 4> tones{};
        const int count = chord_tones(c.kind, tones);
        std::array<pad_osc, 8> osc{};
        int oscs = 0;
        for (int j = 0; j < count; ++j) {
            const int note = place(rc.tonic + c.root + tones[static_cast<std::size_t>(j)], rc.pad_low);
            const float spread =
                count > 1 ? static_cast<float>(j) / static_cast<float>(count - 1) - 0.5f : 0.0f;
            for (float cents : {-4.0f, 5.0f}) {
                pad_osc& o = osc[static_cast<std::size_t>(oscs++)];
                o.step = phase_step(midi_hz(static_cast<float>(note) + cents / 100.0f), half_rate_i);
                o.phase = rnd.next();
                pan_gains(spread * (cents < 0 ? 0.9f : -0.5f), o.left, o.right);
            }
        }
        const int bass = place(rc.tonic + c.root, rc.pad_low - 22);
        const std::uint32_t bass_step = phase_step(midi_hz(static_cast<float>(bass)), half_rate_i);
        std::uint32_t b1 = 0, b2 = 0, b3 = 0;
        const auto start = static_cast<std::size_t>(std::llround(k * chord_len / 2.0)) % half;
        // Where in its beat the chord begins, for the bass's breathing.
        const double beats_in = static_cast<double>(start) / half_beat;
        auto beat_phase = static_cast<std::uint32_t>((beats_in - std::floor(beats_in)) * 4294967296.0);

        auto envelopes = [&](std::size_t f, float& pad, float& low) {
            const float t = static_cast<float>(f) / half_rate;
            const std::size_t abs = (start + f) % half;
            // Breathes three times per loop, so the loop point stays smooth.
            const float breath =
                0.86f +
                0.14f * table_sin(static_cast<std::uint32_t>(static_cast<double>(abs) * 3.0 /
                                                             static_cast<double>(half) * 4294967296.0));
            pad = smooth(t / attack) * (1.0f - smooth((t - hold) / release)) * breath * pad_gain;
            low = smooth(t / 0.3f) * (1.0f - smooth((t - hold) / bass_release)) * bass_gain;
        };
        std::size_t at = start;
        for (std::size_t block = 0; block < chord_frames; block += 64) {
            float pad0, low0, pad1, low1;
            envelopes(block, pad0, low0);
            envelopes(block + 64, pad1, low1);
            const std::size_t n = std::min<std::size_t>(64, chord_frames - block);
            for (std::size_t j = 0; j < n; ++j) {
                const float u = static_cast<float>(j) * (1.0f / 64.0f);
                const float pad = pad0 + (pad1 - pad0) * u, low = low0 + (low1 - low0) * u;
                float sl = 0, sr = 0;
                for (int o = 0; o < oscs; ++o) {
                    pad_osc& p = osc[static_cast<std::size_t>(o)];
                    const float w = pad_wave_.at(p.phase);
                    p.phase += p.step;
                    sl += w * p.left;
                    sr += w * p.right;
                }
                const float pulse =
                    1.0f - rc.bass_pulse * 0.4f * (0.5f + 0.5f * table_sin(beat_phase + 0x40000000u));
                const float b = (table_sin(b1) + 0.2f * table_sin(b2) + 0.06f * table_sin(b3)) * low * pulse;
                b1 += bass_step;
                b2 += 2 * bass_step;
                b3 += 3 * bass_step;
                beat_phase += beat_step;
                low_l[at] += sl * pad + b;
                low_r[at] += sr * pad + b;
                room_in[at] += (sl + sr) * pad * 0.125f;
                if (++at == half) at = 0;
            }
        }
    }

    // The rumble of the deep places: filtered noise, its filters first run
    // over the loop's last seconds so they enter the loop as its end leaves them.
    const std::size_t preroll = std::min(half, static_cast<std::size_t>(3.5f * half_rate));
    if (rc.drone_level > 0.0f) {
        one_pole a, b;
        a.set(rc.drone_hz, half_rate_i);
        b.set(rc.drone_hz, half_rate_i);
        const float gain = rc.drone_level * 3.0f;
        for (std::size_t i = half - preroll; i < half; ++i)
            b.lp(a.lp(hashed_noise(rc.seed, i)));
        const auto swell_step = static_cast<std::uint32_t>(2.0 * 4294967296.0 / static_cast<double>(half));
        std::uint32_t swell_phase = 0;
        for (std::size_t i = 0; i < half; ++i) {
            const float v =
                b.lp(a.lp(hashed_noise(rc.seed, i))) * gain * (0.7f + 0.3f * table_sin(swell_phase));
            swell_phase += swell_step;
            low_l[i] += v;
            low_r[i] += v;
        }
    }
    if (stopped(stop)) return false;
    // Back to the full rate, reading across the loop's end for the last frame.
    for (std::size_t j = 0; j < half; ++j) {
        const std::size_t next = j + 1 == half ? 0 : j + 1;
        L[4 * j] += low_l[j];
        L[4 * j + 1] += low_r[j];
        L[4 * j + 2] += 0.5f * (low_l[j] + low_l[next]);
        L[4 * j + 3] += 0.5f * (low_r[j] + low_r[next]);
    }

    // Plucks: a walk on the key's pentatonic, landing on a chord tone on the
    // strong beats.
    std::array<int, 32> scale{};
    int scale_count = 0;
    const std::array<int, 5> major_penta = {0, 2, 4, 7, 9}, minor_penta = {0, 3, 5, 7, 10};
    const std::array<int, 5>& penta = rc.minor ? minor_penta : major_penta;
    for (int n = rc.pluck_low; n <= rc.pluck_low + rc.pluck_span && scale_count < 32; ++n)
        if (std::find(penta.begin(), penta.end(), mod12(n - rc.tonic)) != penta.end())
            scale[static_cast<std::size_t>(scale_count++)] = n;
    if (scale_count == 0) return false;
    int walk = scale_count / 2;
    const float tau = rc.pluck_tau;
    // Each partial is followed until it is well under the pads (the
    // fundamental 43 dB down, at most 2.5 s), the upper ones 60 dB down.
    const auto len1 = static_cast<std::size_t>(std::min(5.0f * tau, 2.5f) * rate);
    const auto len2 = std::min(len1, static_cast<std::size_t>(2.3f * tau * rate));
    const auto len3 = std::min(len2, static_cast<std::size_t>(0.87f * tau * rate));
    const float k1 = std::exp(-1.0f / (tau * rate)), k2 = std::exp(-3.0f / (tau * rate)),
                k3 = std::exp(-8.0f / (tau * rate));
    for (int bar = 0; bar < rc.bars; ++bar) {
        if (stopped(stop)) return false;
        const chord& c = rc.chords[static_cast<std::size_t>((bar / rc.bars_per_chord) % rc.chord_count)];
        std::array<int, 4> tones{};
        const int count = chord_tones(c.kind, tones);
        auto chord_tone = [&](int w) {
            const int pc = mod12(scale[static_cast<std::size_t>(w)] - rc.tonic - c.root);
            for (int q = 0; q < count; ++q)
                if (mod12(tones[static_cast<std::size_t>(q)]) == pc) return true;
            return false;
        };
        for (int slot = 0; slot < 8; ++slot) {
            const bool strong = slot % 4 == 0;
            const float chance = rc.pluck_density * (strong ? 1.35f : (slot % 2 == 0 ? 1.0f : 0.7f));
            if (!(rnd.uniform() < chance)) continue;
            walk += rnd.below(5) - 2;
            if (walk < 0) walk = -walk;
            if (walk >= scale_count) walk = 2 * (scale_count - 1) - walk;
            walk = std::clamp(walk, 0, scale_count - 1);
            if (strong) {
                for (int d = 0; d < scale_count; ++d) {
                    if (walk - d >= 0 && chord_tone(walk - d)) {
                        walk -= d;
                        break;
                    }
                    if (walk + d < scale_count && chord_tone(walk + d)) {
                        walk += d;
                        break;
                    }
                }
            }
            const float hz = midi_hz(static_cast<float>(scale[static_cast<std::size_t>(walk)]));
            const float vel = rnd.range(0.6f, 0.88f) + (strong ? 0.12f : 0.0f);
            float gl, gr;
            pan_gains(rnd.range(-0.55f, 0.55f), gl, gr);
            const std::uint32_t s1 = phase_step(hz, music_rate),
                                s2 = phase_step(hz * rc.pluck_ratio, music_rate),
                                s3 = phase_step(hz * rc.pluck_ratio * 2.0f, music_rate);
            std::uint32_t p1 = 0, p2 = 0, p3 = 0;
            float e1 = rc.pluck_level * vel, e2 = e1 * 0.38f, e3 = e1 * 0.12f;
            std::size_t at = at_beat(bar * 4.0 + slot * 0.5);
            for (std::size_t i = 0; i < len1; ++i) {
                float v = table_sin(p1) * e1;
                p1 += s1;
                e1 *= k1;
                if (i < len2) {
                    v += table_sin(p2) * e2;
                    p2 += s2;
                    e2 *= k2;
                    if (i < len3) {
                        v += table_sin(p3) * e3;
                        p3 += s3;
                        e3 *= k3;
                    }
                }
                // A soft 3 ms onset: plucked, never clicked.
                if (i < 96) v *= static_cast<float>(i) * (1.0f / 96.0f);
                L[2 * at] += v * gl;
                L[2 * at + 1] += v * gr;
                plucks_[at] += v;
                if (++at == N) at = 0;
            }
        }
    }
    // The melody's echoes, a dotted eighth apart, one on each side; read
    // around the loop's end, so they wrap like everything else.
    const auto echo = static_cast<std::size_t>(std::llround(0.75 * beat)) % N;
    for (std::size_t i = 0; i < N; ++i) {
        const std::size_t a = i >= echo ? i - echo : i + N - echo;
        const std::size_t b = a >= echo ? a - echo : a + N - echo;
        L[2 * i] += 0.3f * plucks_[a];
        L[2 * i + 1] += 0.14f * plucks_[b];
        send_[i] += plucks_[i] + 0.3f * plucks_[a];
    }

    // Bubbles rising past, now and then in a little cluster.
    for (int bar = 0; bar < rc.bars; ++bar) {
        if (stopped(stop)) return false;
        const int n = static_cast<int>(rc.bubbles_per_bar + rnd.uniform());
        for (int b = 0; b < n; ++b) {
            const double when = bar * 4.0 + 4.0 * rnd.uniform();
            const int cluster = rnd.uniform() < 0.25f ? 2 + rnd.below(3) : 1;
            float gl, gr;
            pan_gains(rnd.range(-0.8f, 0.8f), gl, gr);
            for (int q = 0; q < cluster; ++q) {
                const float f0 = rnd.range(500.0f, 2000.0f);
                const float dur = rnd.range(0.02f, 0.06f);
                const float amp = rnd.range(0.05f, 0.12f);
                const float rise = rnd.range(0.5f, 1.2f);
                const auto len = static_cast<std::size_t>(2.5f * dur * rate);
                std::size_t at =
                    (at_beat(when) + static_cast<std::size_t>(q) * static_cast<std::size_t>(0.06f * rate)) %
                    N;
                std::uint32_t phase = 0;
                float env = amp;
                const float k = std::exp(-1.0f / (0.45f * dur * rate));
                for (std::size_t i = 0; i < len; ++i) {
                    const float t = static_cast<float>(i) / rate;
                    float v = table_sin(phase) * env;
                    if (i < 48) v *= static_cast<float>(i) * (1.0f / 48.0f);
                    phase += glide_step(f0 * (1.0f + rise * t / dur), rate);
                    env *= k;
                    L[2 * at] += v * gl;
                    L[2 * at + 1] += v * gr;
                    send_[at] += v;
                    if (++at == N) at = 0;
                }
            }
        }
    }

    // The room, also at half the rate (its tail is dark anyway), first run
    // over the loop's last seconds like the rumble.
    for (std::size_t j = 0; j < half; ++j)
        room_in[j] += 0.5f * (send_[2 * j] + send_[2 * j + 1]);
    float* const room_l = low_l;
    float* const room_r = low_r;
    reverb_.process(room_in + (half - preroll), room_l, room_r, preroll);
    if (stopped(stop)) return false;
    reverb_.process(room_in, room_l, room_r, half);
    const float wet = rc.reverb_wet;
    for (std::size_t j = 0; j < half; ++j) {
        const std::size_t next = j + 1 == half ? 0 : j + 1;
        const float l0 = room_l[j], r0 = room_r[j];
        const float l1 = room_l[next], r1 = room_r[next];
        L[4 * j] += wet * l0;
        L[4 * j + 1] += wet * r0;
        L[4 * j + 2] += wet * 0.5f * (l0 + l1);
        L[4 * j + 3] += wet * 0.5f * (r0 + r1);
    }
    normalize_peak(out, db(music_peak_db));
    return true;
}

std::vector<float> render_music(const music_recipe& recipe) {
    std::vector<float> out(2 * music_frames(recipe));
    music_renderer m(music_frames(recipe));
    m.render(recipe, out);
    return out;
}

} // namespace content::sounds
