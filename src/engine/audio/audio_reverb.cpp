/*
 * Gives the lower-case name of a reverb preset, or "unknown" for a value outside the enum.
 */
#include "engine/audio/audio_reverb.h"

#include <array>

namespace engine {

std::string_view reverb_preset_name(audio_reverb_preset preset) {
    // Indexed by the enum's value, so the names must keep its order: 4 gives "bathroom". A
    // forgotten entry would still compile and leave the last name empty.
    static constexpr std::array<std::string_view, audio_reverb_preset_count> names{
        "off",
        "generic",
        "padded_cell",
        "room",
        "bathroom",
        "living_room",
        "stone_room",
        "auditorium",
        "concert_hall",
        "cave",
        "arena",
        "hangar",
        "carpeted_hallway",
        "hallway",
        "stone_corridor",
        "alley",
        "forest",
        "city",
        "mountains",
        "quarry",
        "plain",
        "parking_lot",
        "sewer_pipe",
        "underwater",
        "drugged",
        "dizzy",
        "psychotic",
    };
    int i = static_cast<int>(preset);
    return (i >= 0 && i < audio_reverb_preset_count) ? names[static_cast<std::size_t>(i)] : "unknown";
}

} // namespace engine
