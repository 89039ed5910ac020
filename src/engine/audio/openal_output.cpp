/*
 * Plays audio clips through OpenAL Soft on one device and one context. `open` creates both with
 * stderr muted, then loads the EFX entry points if the device has them. From there a caller
 * creates voices, starts clips on them and adjusts them; `start` draws on a cache of uploaded
 * buffers and `set_reverb` on a cache of effect slots, both filled on first use. AL holds an error
 * until someone reads it, so each group of calls ends with `failed` or `alGetError`; a group
 * without such a check would have its error blamed on the next one.
 */
#include "engine/audio/openal_output.h"

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>
#include <climits>
#include <cstdio>
#include <cstdlib>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
// Set where file descriptors can be duplicated; without it `quiet_stderr` does nothing.
#define WD_QUIET_STDERR 1
#endif

namespace engine::detail {

namespace {

const char* al_error_name(ALenum e) {
    switch (e) {
    case AL_INVALID_NAME:
        return "AL_INVALID_NAME";
    case AL_INVALID_ENUM:
        return "AL_INVALID_ENUM";
    case AL_INVALID_VALUE:
        return "AL_INVALID_VALUE";
    case AL_INVALID_OPERATION:
        return "AL_INVALID_OPERATION";
    case AL_OUT_OF_MEMORY:
        return "AL_OUT_OF_MEMORY";
    default:
        return "unknown AL error";
    }
}

// The reverb of every preset after `off`, in the order of the enum.
const EFXEAXREVERBPROPERTIES reverb_table[audio_reverb_preset_count - 1] = {
    EFX_REVERB_PRESET_GENERIC,    EFX_REVERB_PRESET_PADDEDCELL,    EFX_REVERB_PRESET_ROOM,
    EFX_REVERB_PRESET_BATHROOM,   EFX_REVERB_PRESET_LIVINGROOM,    EFX_REVERB_PRESET_STONEROOM,
    EFX_REVERB_PRESET_AUDITORIUM, EFX_REVERB_PRESET_CONCERTHALL,   EFX_REVERB_PRESET_CAVE,
    EFX_REVERB_PRESET_ARENA,      EFX_REVERB_PRESET_HANGAR,        EFX_REVERB_PRESET_CARPETEDHALLWAY,
    EFX_REVERB_PRESET_HALLWAY,    EFX_REVERB_PRESET_STONECORRIDOR, EFX_REVERB_PRESET_ALLEY,
    EFX_REVERB_PRESET_FOREST,     EFX_REVERB_PRESET_CITY,          EFX_REVERB_PRESET_MOUNTAINS,
    EFX_REVERB_PRESET_QUARRY,     EFX_REVERB_PRESET_PLAIN,         EFX_REVERB_PRESET_PARKINGLOT,
    EFX_REVERB_PRESET_SEWERPIPE,  EFX_REVERB_PRESET_UNDERWATER,    EFX_REVERB_PRESET_DRUGGED,
    EFX_REVERB_PRESET_DIZZY,      EFX_REVERB_PRESET_PSYCHOTIC,
};

// The cast is unchecked, so the caller must name the pointer type that belongs to the function. An
// entry point the library lacks comes back null.
template <class F> F al_function(const char* name) {
    return reinterpret_cast<F>(alGetProcAddress(name));
}

// OpenAL Soft, and the drivers it tries under it (ALSA above all), report a
// missing device on stderr in many lines of their own; we say it once, in
// ours. Whoever asks for OpenAL's own log with ALSOFT_LOGLEVEL gets all of it.
bool library_kept_quiet() {
    // The lambda runs on the first call only. Without `static`, a second call would find the "0"
    // set by the first and conclude that the user had asked for the log.
    static const bool quiet = [] {
        if (std::getenv("ALSOFT_LOGLEVEL")) return false;
            // Read once, by OpenAL's first call.
#if defined(_WIN32)
        return _putenv_s("ALSOFT_LOGLEVEL", "0") == 0;
#else
        // The last argument keeps a value that is already there; the result is 0 on success.
        return setenv("ALSOFT_LOGLEVEL", "0", 0) == 0;
#endif
    }();
    return quiet;
}

// Sends stderr nowhere while the device opens: what the drivers under OpenAL
// print cannot be turned off any other way.
class quiet_stderr {
public:
    // Keeps a copy of descriptor 2 in `saved_` and points 2 at /dev/null. If a step fails, stderr
    // stays as it was and `saved_` stays -1. The redirection holds for the whole process, so lines
    // other threads write to stderr meanwhile are lost too.
    explicit quiet_stderr(bool wanted) {
#ifdef WD_QUIET_STDERR
        if (!wanted) return;
        // Text still buffered belongs to the real stderr and must leave before the switch.
        std::fflush(stderr);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0) return;
        saved_ = ::dup(2);
        // When `dup2` fails, the copy is closed and forgotten, so the destructor has nothing to
        // restore.
        if (saved_ < 0 || ::dup2(null, 2) < 0) {
            if (saved_ >= 0) ::close(saved_);
            saved_ = -1;
        }
        ::close(null);
#else
        (void)wanted;
#endif
    }
    ~quiet_stderr() {
#ifdef WD_QUIET_STDERR
        if (saved_ < 0) return;
        // Whatever was buffered during the mute goes to /dev/null as well, before the real stderr
        // returns.
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
#endif
    }
    quiet_stderr(const quiet_stderr&) = delete;
    quiet_stderr& operator=(const quiet_stderr&) = delete;

private:
    // Copy of the original stderr, owned by this object; -1 means nothing was redirected.
    int saved_ = -1;
};

// The class holds its handles as `void*`, which keeps the AL headers out of its own header; these
// two casts give the types back.
ALCdevice* as_device(void* p) {
    return static_cast<ALCdevice*>(p);
}
ALCcontext* as_context(void* p) {
    return static_cast<ALCcontext*>(p);
}

} // namespace

// EFX functions are extensions, so they are looked up at run time. `load_efx` publishes this table
// only when every pointer is set, so code that finds `fx_` non-null may call any of them.
struct openal_output::efx_functions {
    LPALGENEFFECTS gen_effects = nullptr;
    LPALDELETEEFFECTS delete_effects = nullptr;
    LPALEFFECTI effecti = nullptr;
    LPALEFFECTF effectf = nullptr;
    LPALEFFECTFV effectfv = nullptr;
    LPALGENAUXILIARYEFFECTSLOTS gen_slots = nullptr;
    LPALDELETEAUXILIARYEFFECTSLOTS delete_slots = nullptr;
    LPALAUXILIARYEFFECTSLOTI sloti = nullptr;
};

bool openal_output::library_quiet() {
    return library_kept_quiet();
}

std::unique_ptr<openal_output> openal_output::open(std::string& why_not) {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    {
        // The variable must be set before the first ALC call, and evaluating this argument does
        // that. Each early return below also ends the scope, which restores stderr; the reason
        // travels in `why_not`, since a line printed here would be lost.
        quiet_stderr hush(library_kept_quiet());
        device = alcOpenDevice(nullptr);
        if (!device) {
            why_not = "no audio device could be opened";
            return nullptr;
        }
        bool efx = alcIsExtensionPresent(device, ALC_EXT_EFX_NAME) == ALC_TRUE;
        // A zero-terminated list of key and value pairs, asking for one auxiliary send per source.
        // That single send is the one `set_reverb` routes.
        const ALCint with_send[] = {ALC_MAX_AUXILIARY_SENDS, 1, 0};
        context = alcCreateContext(device, efx ? with_send : nullptr);
        if (!context) {
            why_not =
                "the audio device refused a context (ALC error " + std::to_string(alcGetError(device)) + ")";
            alcCloseDevice(device);
            return nullptr;
        }
        if (alcMakeContextCurrent(context) != ALC_TRUE) {
            why_not = "the audio context could not be made current";
            // Teardown runs in reverse: a device cannot be closed properly while a context still
            // lives on it.
            alcDestroyContext(context);
            alcCloseDevice(device);
            return nullptr;
        }
    }
    bool efx = alcIsExtensionPresent(device, ALC_EXT_EFX_NAME) == ALC_TRUE;
    // From here the object owns both handles, and its destructor releases them.
    std::unique_ptr<openal_output> out(new openal_output());
    out->device_ = device;
    out->context_ = context;
    if (const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER)) out->device_name_ = name;
    ALCint rate = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
    out->sample_rate_ = rate;
    // The model belongs to the context and applies to all voices; `set_distances` gives each voice
    // its own range.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    if (efx) out->load_efx();
    alGetError(); // start with a clean slate
    return out;
}

// All or nothing: if one entry point is missing, the local table is dropped and `efx_` stays
// false. Both members are set together, so `has_efx` being true implies a usable `fx_`.
void openal_output::load_efx() {
    auto fx = std::make_unique<efx_functions>();
    fx->gen_effects = al_function<LPALGENEFFECTS>("alGenEffects");
    fx->delete_effects = al_function<LPALDELETEEFFECTS>("alDeleteEffects");
    fx->effecti = al_function<LPALEFFECTI>("alEffecti");
    fx->effectf = al_function<LPALEFFECTF>("alEffectf");
    fx->effectfv = al_function<LPALEFFECTFV>("alEffectfv");
    fx->gen_slots = al_function<LPALGENAUXILIARYEFFECTSLOTS>("alGenAuxiliaryEffectSlots");
    fx->delete_slots = al_function<LPALDELETEAUXILIARYEFFECTSLOTS>("alDeleteAuxiliaryEffectSlots");
    fx->sloti = al_function<LPALAUXILIARYEFFECTSLOTI>("alAuxiliaryEffectSloti");
    if (!fx->gen_effects || !fx->delete_effects || !fx->effecti || !fx->effectf || !fx->effectfv ||
        !fx->gen_slots || !fx->delete_slots || !fx->sloti)
        return;
    fx_ = std::move(fx);
    efx_ = true;
}

// AL calls act on the current context, so it is made current again first. AL refuses to delete a
// buffer or slot that a source still uses, so voices should be destroyed before this object; a
// refusal is logged here and the teardown goes on.
openal_output::~openal_output() {
    alcMakeContextCurrent(as_context(context_));
    if (fx_) {
        // Zero marks a preset that was never used or could not be built.
        for (unsigned& slot : slots_)
            if (slot) fx_->delete_slots(1, &slot);
        for (unsigned& effect : effects_)
            if (effect) fx_->delete_effects(1, &effect);
    }
    for (buffer_entry& b : buffers_)
        alDeleteBuffers(1, &b.id);
    failed("releasing buffers and effects");
    // A context must not be current when it is destroyed.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(as_context(context_));
    alcCloseDevice(as_device(device_));
}

// Reads and clears the AL error, and returns true if there was one. `what` describes all the calls
// since the last check, not just the latest.
bool openal_output::failed(const char* what) {
    ALenum e = alGetError();
    if (e == AL_NO_ERROR) return false;
    constexpr int most = 16; // a fault that repeats every frame must not flood the log
    // Errors 1 to 16 find the counter at 0 to 15 and are logged in full, the 17th logs the closing
    // notice, and later ones are silent. The return value is unaffected, so callers still see
    // every failure.
    if (errors_logged_ < most) {
        log_error("audio: OpenAL error ", al_error_name(e), " while ", what);
    } else if (errors_logged_ == most) {
        log_error("audio: more OpenAL errors; no longer logging them");
    }
    ++errors_logged_;
    return true;
}

unsigned openal_output::create_voice() {
    ALuint id = 0;
    alGenSources(1, &id);
    if (failed("creating a source")) return 0;
    // Positions are world coordinates, not offsets from the listener. A failure in this setup is
    // logged, but the voice is still handed out.
    alSourcei(id, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(id, AL_ROLLOFF_FACTOR, 1.0f);
    failed("setting up a source");
    return id;
}

// Stopping and unbinding first releases the clip's buffer, so that `collect_buffers` can delete it
// later.
void openal_output::destroy_voice(unsigned voice) {
    ALuint id = voice;
    alSourceStop(id);
    alSourcei(id, AL_BUFFER, 0);
    alDeleteSources(1, &id);
    failed("deleting a source");
}

// Returns the clip's AL buffer, uploading the samples on first use, or 0 on failure. Failures are
// not cached, so the next start of the same clip tries again.
unsigned openal_output::buffer_for(const audio_clip& clip) {
    // The address alone is not enough: a new clip can be allocated where a dead one stood. The
    // expired `life` keeps it from getting the old clip's sound.
    for (const buffer_entry& b : buffers_)
        if (b.clip == &clip && !b.life.expired()) return b.id;
    std::size_t bytes = clip.samples().size() * sizeof(std::int16_t);
    // AL takes the size as an int. At two bytes each, 1,073,741,823 samples still fit
    // (2,147,483,646 bytes); one more makes 2,147,483,648 and is refused.
    if (!clip.has_samples() || bytes > static_cast<std::size_t>(INT_MAX)) {
        log_error("audio: clip '", clip.name(), "' cannot be uploaded (", clip.frames(), " frames)");
        return 0;
    }
    ALuint id = 0;
    alGenBuffers(1, &id);
    if (failed("creating a buffer")) return 0;
    alBufferData(id, clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip.samples().data(),
                 static_cast<ALsizei>(bytes), clip.sample_rate());
    if (failed("uploading a clip")) {
        log_error("audio: clip '", clip.name(), "' was not uploaded");
        alDeleteBuffers(1, &id);
        // Drops an error from the cleanup, so that the next check does not report it as its own.
        alGetError();
        return 0;
    }
    // AL copies the samples on upload, so the entry needs the clip only as a key and holds its
    // life weakly.
    buffers_.push_back({&clip, clip.life(), id});
    return id;
}

// Compacts the list in place, keeping its order. With A and C dead out of A, B, C, D, B moves to
// index 0 and D to 1, and the list shrinks to 2. An entry whose buffer AL will not delete yet is
// kept and tried again on the next call.
void openal_output::collect_buffers() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        buffer_entry& b = buffers_[i];
        if (b.life.expired()) {
            alDeleteBuffers(1, &b.id);
            // Still bound to a source that has not been stopped yet: next frame.
            if (alGetError() == AL_NO_ERROR) continue;
        }
        if (kept != i) buffers_[kept] = std::move(b);
        ++kept;
    }
    buffers_.resize(kept);
}

// Voices are reused, so the previous clip is let go first: AL rejects a new buffer on a playing
// source. If the upload then fails, the voice is left silent and empty, not playing the old clip.
bool openal_output::start(unsigned voice, const audio_clip& clip, float offset) {
    alSourceStop(voice);
    alSourcei(voice, AL_BUFFER, 0);
    unsigned buffer = buffer_for(clip);
    if (!buffer) return false;
    alSourcei(voice, AL_BUFFER, static_cast<ALint>(buffer));
    if (failed("binding a clip to a source")) return false;
    // Set before playing, so the sound begins at the offset. An offset AL rejects, such as one
    // past the clip's end, is logged and the clip starts from its beginning.
    if (offset > 0.0f) {
        alSourcef(voice, AL_SEC_OFFSET, offset);
        failed("setting a start position");
    }
    alSourcePlay(voice);
    if (failed("starting a source")) {
        // A voice that did not start must not hold on to the buffer, or the buffer could not be
        // deleted once the clip is gone.
        alSourcei(voice, AL_BUFFER, 0);
        alGetError();
        return false;
    }
    return true;
}

void openal_output::stop(unsigned voice) {
    alSourceStop(voice);
    alSourcei(voice, AL_BUFFER, 0);
    failed("stopping a source");
}

// AL rejects a negative gain; the error is logged and the voice keeps its former volume.
void openal_output::set_gain(unsigned voice, float gain) {
    alSourcef(voice, AL_GAIN, gain);
    failed("setting a volume");
}

void openal_output::set_pitch(unsigned voice, float pitch) {
    alSourcef(voice, AL_PITCH, pitch);
    failed("setting a pitch");
}

void openal_output::set_looping(unsigned voice, bool looping) {
    alSourcei(voice, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    failed("setting looping");
}

// Takes game coordinates and converts them, as `set_listener` does; the two must use the same
// conversion or sounds would come from the wrong side. AL positions mono buffers only, so a stereo
// clip ignores its place.
void openal_output::set_position(unsigned voice, vec3 game_position) {
    vec3 p = audio_math::to_openal(game_position);
    alSource3f(voice, AL_POSITION, p.x, p.y, p.z);
    failed("moving a source");
}

// With the clamped inverse model and rolloff 1, the gain is min / distance, the distance being
// held between the two limits. For 2 and 10 that gives full volume up to 2, 2 / 4 = 0.5 at 4, and
// 2 / 10 = 0.2 from 10 outwards, so a distant source never fades out completely.
void openal_output::set_distances(unsigned voice, float min_distance, float max_distance) {
    alSourcef(voice, AL_REFERENCE_DISTANCE, min_distance);
    alSourcef(voice, AL_MAX_DISTANCE, max_distance);
    failed("setting source distances");
}

void openal_output::set_listener(vec3 game_position, quat rotation) {
    vec3 p = audio_math::to_openal(game_position);
    audio_math::openal_orientation o = audio_math::listener_orientation(rotation);
    // AL wants six floats, forward first and then up.
    const ALfloat orientation[6] = {o.forward.x, o.forward.y, o.forward.z, o.up.x, o.up.y, o.up.z};
    alListener3f(AL_POSITION, p.x, p.y, p.z);
    alListenerfv(AL_ORIENTATION, orientation);
    failed("moving the listener");
}

// Builds a preset's effect and slot on first use and caches them by enum value, so all voices with
// the same preset share one slot. It returns the null slot when there is no EFX or the preset
// cannot be built.
unsigned openal_output::slot_for(audio_reverb_preset preset) {
    int i = static_cast<int>(preset);
    if (i <= 0 || i >= audio_reverb_preset_count || !fx_) return AL_EFFECTSLOT_NULL;
    auto at = static_cast<std::size_t>(i);
    // A preset that failed before has 0 here, which is the null slot, so it is neither rebuilt nor
    // logged again.
    if (slots_[at] || slot_failed_[at]) return slots_[at];

    // The table has no entry for `off`, hence the shift: preset 1 reads entry 0.
    const EFXEAXREVERBPROPERTIES& r = reverb_table[at - 1];
    ALuint effect = 0;
    fx_->gen_effects(1, &effect);
    if (failed("creating a reverb effect")) {
        slot_failed_[at] = true;
        return AL_EFFECTSLOT_NULL;
    }
    // The full (EAX) reverb where OpenAL Soft offers it, else the standard subset.
    fx_->effecti(effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
    // Read directly and not through `failed`: a refused type only selects the fallback and should
    // not count as a logged error.
    if (alGetError() == AL_NO_ERROR) {
        fx_->effectf(effect, AL_EAXREVERB_DENSITY, r.flDensity);
        fx_->effectf(effect, AL_EAXREVERB_DIFFUSION, r.flDiffusion);
        fx_->effectf(effect, AL_EAXREVERB_GAIN, r.flGain);
        fx_->effectf(effect, AL_EAXREVERB_GAINHF, r.flGainHF);
        fx_->effectf(effect, AL_EAXREVERB_GAINLF, r.flGainLF);
        fx_->effectf(effect, AL_EAXREVERB_DECAY_TIME, r.flDecayTime);
        fx_->effectf(effect, AL_EAXREVERB_DECAY_HFRATIO, r.flDecayHFRatio);
        fx_->effectf(effect, AL_EAXREVERB_DECAY_LFRATIO, r.flDecayLFRatio);
        fx_->effectf(effect, AL_EAXREVERB_REFLECTIONS_GAIN, r.flReflectionsGain);
        fx_->effectf(effect, AL_EAXREVERB_REFLECTIONS_DELAY, r.flReflectionsDelay);
        fx_->effectfv(effect, AL_EAXREVERB_REFLECTIONS_PAN, r.flReflectionsPan);
        fx_->effectf(effect, AL_EAXREVERB_LATE_REVERB_GAIN, r.flLateReverbGain);
        fx_->effectf(effect, AL_EAXREVERB_LATE_REVERB_DELAY, r.flLateReverbDelay);
        fx_->effectfv(effect, AL_EAXREVERB_LATE_REVERB_PAN, r.flLateReverbPan);
        fx_->effectf(effect, AL_EAXREVERB_ECHO_TIME, r.flEchoTime);
        fx_->effectf(effect, AL_EAXREVERB_ECHO_DEPTH, r.flEchoDepth);
        fx_->effectf(effect, AL_EAXREVERB_MODULATION_TIME, r.flModulationTime);
        fx_->effectf(effect, AL_EAXREVERB_MODULATION_DEPTH, r.flModulationDepth);
        fx_->effectf(effect, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, r.flAirAbsorptionGainHF);
        fx_->effectf(effect, AL_EAXREVERB_HFREFERENCE, r.flHFReference);
        fx_->effectf(effect, AL_EAXREVERB_LFREFERENCE, r.flLFReference);
        fx_->effectf(effect, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, r.flRoomRolloffFactor);
        fx_->effecti(effect, AL_EAXREVERB_DECAY_HFLIMIT, r.iDecayHFLimit);
    } else {
        // The standard reverb has no parameters for low frequencies, panning, echo or modulation,
        // so those preset values go unused.
        fx_->effecti(effect, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
        fx_->effectf(effect, AL_REVERB_DENSITY, r.flDensity);
        fx_->effectf(effect, AL_REVERB_DIFFUSION, r.flDiffusion);
        fx_->effectf(effect, AL_REVERB_GAIN, r.flGain);
        fx_->effectf(effect, AL_REVERB_GAINHF, r.flGainHF);
        fx_->effectf(effect, AL_REVERB_DECAY_TIME, r.flDecayTime);
        fx_->effectf(effect, AL_REVERB_DECAY_HFRATIO, r.flDecayHFRatio);
        fx_->effectf(effect, AL_REVERB_REFLECTIONS_GAIN, r.flReflectionsGain);
        fx_->effectf(effect, AL_REVERB_REFLECTIONS_DELAY, r.flReflectionsDelay);
        fx_->effectf(effect, AL_REVERB_LATE_REVERB_GAIN, r.flLateReverbGain);
        fx_->effectf(effect, AL_REVERB_LATE_REVERB_DELAY, r.flLateReverbDelay);
        fx_->effectf(effect, AL_REVERB_AIR_ABSORPTION_GAINHF, r.flAirAbsorptionGainHF);
        fx_->effectf(effect, AL_REVERB_ROOM_ROLLOFF_FACTOR, r.flRoomRolloffFactor);
        fx_->effecti(effect, AL_REVERB_DECAY_HFLIMIT, r.iDecayHFLimit);
    }
    ALuint slot = 0;
    // One check covers all the parameter calls above. From here `bad` stops the later steps, and
    // every failure ends in the same cleanup.
    bool bad = failed("setting up a reverb effect");
    if (!bad) {
        fx_->gen_slots(1, &slot);
        bad = failed("creating a reverb slot");
    }
    if (!bad) {
        fx_->sloti(slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect));
        bad = failed("loading a reverb slot");
    }
    if (bad) {
        log_error("audio: reverb preset '", reverb_preset_name(preset),
                  "' is unavailable; sources using it stay dry");
        // The slot is still 0 if the failure came before it was created.
        if (slot) fx_->delete_slots(1, &slot);
        fx_->delete_effects(1, &effect);
        alGetError();
        slot_failed_[at] = true;
        return AL_EFFECTSLOT_NULL;
    }
    // Stored only once everything has succeeded; the destructor deletes both.
    effects_[at] = effect;
    slots_[at] = slot;
    return slot;
}

// True means AL accepted the routing, not that reverb is heard: a preset without a usable slot
// routes to the null slot and still returns true.
bool openal_output::set_reverb(unsigned voice, audio_reverb_preset preset) {
    if (!efx_) return false;
    ALuint slot = preset == audio_reverb_preset::off ? AL_EFFECTSLOT_NULL : slot_for(preset);
    // Send 0 is the one requested in `open`. The null slot disconnects it, and the null filter
    // passes the signal unchanged.
    alSource3i(voice, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(slot), 0, AL_FILTER_NULL);
    return !failed("sending a source to reverb");
}

} // namespace engine::detail
