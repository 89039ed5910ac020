#pragma once

#include "content/sounds/synth.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The ambient music of the atmospheres: calm stereo loops of whole bars
// (soft pads, plucked arpeggios, a round bass, bubbles), each in its own key.
// Every note and every tail wraps around the loop's end, so the loop point is
// as smooth as any other moment of the piece.
namespace content::sounds {

enum class chord_kind { maj, min, maj7, min7, sus2, add9, min9 };

struct chord {
    int root; // semitones above the key's tonic
    chord_kind kind;
};

struct music_recipe {
    std::string_view name; // the atmosphere it belongs to
    float bpm;
    int bars; // 4/4
    int bars_per_chord;
    int tonic;  // MIDI note of the key
    bool minor; // which pentatonic the melody walks
    std::array<chord, 6> chords;
    int chord_count;
    int pad_low; // lowest MIDI note of the pad's voicing window
    int pad_harmonics;
    float pad_rolloff; // higher is darker
    float pad_level;
    int pluck_low; // the melody's register
    int pluck_span;
    float pluck_density; // share of eighth notes that sound
    float pluck_tau;     // seconds to 1/e
    float pluck_ratio;   // the upper partial: 2 plucked, 2.76 glassy
    float pluck_level;
    float bass_level;
    float bass_pulse;  // 0 steady, 1 breathing on every beat
    float drone_level; // low rumble of the deep places
    float drone_hz;
    float bubbles_per_bar;
    float reverb_wet;
    float reverb_size;
    std::uint64_t seed;
};

std::span<const music_recipe> music_table();
const music_recipe* find_music(std::string_view name);

// The loop's length in stereo frames at `music_rate`; always even, since the
// reverb runs at half the rate.
std::size_t music_frames(const music_recipe& r);
double music_seconds(const music_recipe& r);

// Renders loops. Everything it needs is taken when it is made, so `render`
// allocates nothing and may run on a worker thread; it gives up (returning
// false) as soon as `stop` is set.
class music_renderer {
public:
    // Room for loops of up to `max_frames`.
    explicit music_renderer(std::size_t max_frames);
    // `out` holds music_frames(recipe) interleaved stereo frames.
    bool render(const music_recipe& recipe, std::span<float> out, const std::atomic<bool>* stop = nullptr);

private:
    std::size_t max_frames_;
    std::vector<float> send_;   // what goes to the reverb
    std::vector<float> plucks_; // the melody alone, for its echoes
    std::vector<float> room_;   // the reverb's input and both outputs, at half rate
    wavetable pad_wave_;
    stereo_reverb reverb_;
};

// The longest loop of the table, in frames.
std::size_t longest_music_frames();

// The same rounding as engine::audio_clip::from_float, into a buffer of the
// same length, so a worker can finish a clip's samples without allocating.
void to_pcm16(std::span<const float> in, std::span<std::int16_t> out);

// One loop as a new buffer, for tests and tools.
std::vector<float> render_music(const music_recipe& recipe);

// Peak level of the music against the effects' −3 dBFS.
inline constexpr float music_peak_db = -12.0f;

} // namespace content::sounds
