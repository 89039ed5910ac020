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
// library owns it and sources point at it. The samples never change after
// construction, so the OpenAL backend can upload it once, on first play.
class audio_clip : public tracked {
public:
    audio_clip() = default;
    // Bad input (0 or more than 2 channels, a rate that is not positive) gives
    // an empty clip and a log line; a trailing partial frame is dropped.
    audio_clip(std::string_view name, std::vector<std::int16_t> samples, int channels, int sample_rate);
    // Float samples in -1..1; anything outside is clamped, NaN becomes silence.
    static audio_clip from_float(std::string_view name, std::span<const float> samples, int channels,
                                 int sample_rate);

    audio_clip(const audio_clip&) = default;
    audio_clip(audio_clip&&) = default;
    // A clip is shared by reference; changing one in place would leave its
    // uploaded copy stale, so there is no assignment.
    audio_clip& operator=(const audio_clip&) = delete;

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int sample_rate() const { return sample_rate_; }
    std::size_t frames() const {
        return channels_ > 0 ? samples_.size() / static_cast<std::size_t>(channels_) : 0;
    }
    // Seconds.
    float length() const;
    bool empty() const { return frames() == 0; }
    const std::vector<std::int16_t>& samples() const { return samples_; }

private:
    std::string name_;
    std::vector<std::int16_t> samples_;
    int channels_ = 1;
    int sample_rate_ = 44100;
};

} // namespace engine
