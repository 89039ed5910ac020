#pragma once

#include "engine/core/ref.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A sound as 16-bit PCM, mono or stereo, interleaved. A data asset: the content
// library owns it and sources point at it. The samples never change once
// given, so the OpenAL backend can upload it once, on first play.
//
// A clip may also be made by its length alone: it plays (on the clock, and
// unheard) exactly as long as the sound will, and may be given its samples
// once, later. Runs that never make a sound never make the samples.
class audio_clip : public tracked {
public:
    audio_clip() = default;
    // Bad input (0 or more than 2 channels, a rate that is not positive) gives
    // an empty clip and a log line; a trailing partial frame is dropped.
    audio_clip(std::string_view name, std::vector<std::int16_t> samples, int channels, int sample_rate);
    // Float samples in -1..1; anything outside is clamped, NaN becomes silence.
    static audio_clip from_float(std::string_view name, std::span<const float> samples, int channels,
                                 int sample_rate);
    // `frames` long, with no samples yet. Bad formats are refused as above.
    static audio_clip of_length(std::string_view name, std::size_t frames, int channels, int sample_rate);

    audio_clip(const audio_clip&) = default;
    audio_clip(audio_clip&&) = default;
    // A clip is shared by reference; changing one in place would leave its
    // uploaded copy stale, so there is no assignment.
    audio_clip& operator=(const audio_clip&) = delete;

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int sample_rate() const { return sample_rate_; }
    std::size_t frames() const { return frames_; }
    // Seconds.
    float length() const;
    bool empty() const { return frames_ == 0; }
    // Empty until a clip made by its length is given its samples.
    const std::vector<std::int16_t>& samples() const { return samples_; }
    bool has_samples() const { return !samples_.empty(); }
    // Fills a clip made by its length: exactly frames × channels samples, and
    // only while it has none (an uploaded clip never changes). False, with a
    // log line, otherwise. Main thread only.
    bool set_samples(std::vector<std::int16_t> samples);

private:
    std::string name_;
    std::vector<std::int16_t> samples_;
    std::size_t frames_ = 0;
    int channels_ = 1;
    int sample_rate_ = 44100;
};

} // namespace engine
