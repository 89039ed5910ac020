#pragma once

#include "engine/audio/audio_math.h"
#include "engine/audio/audio_reverb.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class audio_clip;
}

namespace engine::detail {

// Everything the audio engine asks of OpenAL Soft: one device and context,
// sources ("voices"), clip buffers uploaded on first play, the listener and
// EFX reverb slots. AL errors are logged (the first few) and never thrown.
// It is told what to play and never asked what it played: the play state
// lives in the engine, on the frame clock.
class openal_output {
public:
    // Opens the default device; nullptr, with the reason in `why_not`, when
    // there is none. OpenAL's own messages are kept off stderr unless the user
    // asked for them (ALSOFT_LOGLEVEL).
    static std::unique_ptr<openal_output> open(std::string& why_not);
    // OpenAL's own log is off: the user did not ask for it.
    static bool library_quiet();
    ~openal_output();
    openal_output(const openal_output&) = delete;
    openal_output& operator=(const openal_output&) = delete;

    const std::string& device_name() const { return device_name_; }
    int sample_rate() const { return sample_rate_; }
    bool has_efx() const { return efx_; }

    // 0 when OpenAL gives no more sources.
    unsigned create_voice();
    void destroy_voice(unsigned voice);
    // Binds the clip (uploading it on first use), seeks and plays. False when
    // OpenAL refused, or the clip has no samples yet; the reason is logged.
    bool start(unsigned voice, const audio_clip& clip, float offset);
    // Stops and lets go of the clip's buffer.
    void stop(unsigned voice);

    void set_gain(unsigned voice, float gain);
    void set_pitch(unsigned voice, float pitch);
    void set_looping(unsigned voice, bool looping);
    void set_position(unsigned voice, vec3 game_position);
    void set_distances(unsigned voice, float min_distance, float max_distance);
    // False when the device has no EFX (the voice sends nothing).
    bool set_reverb(unsigned voice, audio_reverb_preset preset);
    void set_listener(vec3 game_position, quat rotation);

    // Frees the buffers of clips that no longer exist.
    void collect_buffers();

private:
    openal_output() = default;
    struct buffer_entry {
        const audio_clip* clip;
        std::weak_ptr<char> life;
        unsigned id;
    };
    unsigned buffer_for(const audio_clip& clip);
    unsigned slot_for(audio_reverb_preset preset);
    void load_efx();
    bool failed(const char* what);

    void* device_ = nullptr;
    void* context_ = nullptr;
    std::string device_name_;
    int sample_rate_ = 0;
    bool efx_ = false;
    bool eax_reverb_ = false;
    int errors_logged_ = 0;
    std::vector<buffer_entry> buffers_;
    std::array<unsigned, audio_reverb_preset_count> effects_{};
    std::array<unsigned, audio_reverb_preset_count> slots_{};
    std::array<bool, audio_reverb_preset_count> slot_failed_{};
    struct efx_functions;
    std::unique_ptr<efx_functions> fx_;
};

} // namespace engine::detail
