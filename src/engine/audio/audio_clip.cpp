/*
 * Builds 16-bit PCM clips and settles their format once, in the public constructor. The float and
 * length-only factories both go through it, so a refused format leaves the same empty mono 44100
 * Hz clip whichever way it was asked for. A length-only clip has a frame count at once and its
 * samples later, when set_samples accepts exactly as many as fit.
 */
#include "engine/audio/audio_clip.h"

#include "engine/core/log.h"

#include <cmath>

namespace engine {

audio_clip::audio_clip(std::string_view name, std::vector<std::int16_t> samples, int channels,
                       int sample_rate)
    : name_(name) {
    if (channels != 1 && channels != 2) {
        log_error("audio: clip '", name, "' has ", channels,
                  " channels (only mono and stereo play); left empty");
        return;
    }
    if (sample_rate <= 0) {
        log_error("audio: clip '", name, "' has sample rate ", sample_rate, "; left empty");
        return;
    }
    channels_ = channels;
    sample_rate_ = sample_rate;
    samples_ = std::move(samples);
    // Seven stereo samples leave a remainder of 1, so six are kept and the clip is 3 frames long.
    if (std::size_t extra = samples_.size() % static_cast<std::size_t>(channels)) {
        log_warning("audio: clip '", name, "' ends in a partial frame; ", extra, " sample dropped");
        samples_.resize(samples_.size() - extra);
    }
    frames_ = samples_.size() / static_cast<std::size_t>(channels);
}

audio_clip audio_clip::of_length(std::string_view name, std::size_t frames, int channels, int sample_rate) {
    audio_clip c(name, {}, channels, sample_rate);
    // A refusal shows only in the fields keeping their defaults, so they are compared with the
    // request before the length is given.
    if (c.channels_ == channels && c.sample_rate_ == sample_rate && channels > 0 && sample_rate > 0)
        c.frames_ = frames;
    return c;
}

bool audio_clip::set_samples(std::vector<std::int16_t> samples) {
    if (has_samples()) {
        log_error("audio: clip '", name_, "' already has its samples; kept them");
        return false;
    }
    if (samples.size() != frames_ * static_cast<std::size_t>(channels_)) {
        log_error("audio: clip '", name_, "' is ", frames_, " frames long; ", samples.size(), " samples for ",
                  channels_, " channels do not fit");
        return false;
    }
    samples_ = std::move(samples);
    return true;
}

audio_clip audio_clip::from_float(std::string_view name, std::span<const float> samples, int channels,
                                  int sample_rate) {
    std::vector<std::int16_t> pcm(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        float s = samples[i];
        // fmin would pass over a NaN and return 1.0, full scale instead of silence.
        if (std::isnan(s)) s = 0;
        s = std::fmax(-1.0f, std::fmin(1.0f, s));
        pcm[i] = static_cast<std::int16_t>(std::lrint(s * 32767.0f));
    }
    return audio_clip(name, std::move(pcm), channels, sample_rate);
}

float audio_clip::length() const {
    // The rate is never zero, since the constructor keeps 44100 when it refuses one.
    return static_cast<float>(static_cast<double>(frames()) / static_cast<double>(sample_rate_));
}

} // namespace engine
