#pragma once

#include <string_view>

namespace engine {

// Reverb presets a source can send to, the standard EFX environment set.
// `off` sends nothing. On a device without EFX (and on the silent backend)
// every preset sounds like `off`.
enum class audio_reverb_preset {
    off,
    generic,
    padded_cell,
    room,
    bathroom,
    living_room,
    stone_room,
    auditorium,
    concert_hall,
    cave,
    arena,
    hangar,
    carpeted_hallway,
    hallway,
    stone_corridor,
    alley,
    forest,
    city,
    mountains,
    quarry,
    plain,
    parking_lot,
    sewer_pipe,
    underwater,
    drugged,
    dizzy,
    psychotic,
};

inline constexpr int audio_reverb_preset_count = static_cast<int>(audio_reverb_preset::psychotic) + 1;

std::string_view reverb_preset_name(audio_reverb_preset preset);

} // namespace engine
