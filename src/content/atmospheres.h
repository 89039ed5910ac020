#pragma once

#include "game/world/atmosphere_preset.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace content {

class sound_library;

// One water colour scheme as the designers write it, colours as 0xRRGGBB.
// The pairs, as the shaders read the gradient texture: 1 the shadowed, deep
// water; 2 the open mid water; 3 the lit water; 4 the glow toward the
// surface. Upper colours colour the top of the screen, lower ones the bottom
// and the depth behind the course.
struct atmosphere_row {
    std::string_view name; // also the name of its music
    std::array<std::uint32_t, 4> upper;
    std::array<std::uint32_t, 4> lower;
    std::uint32_t boat_glow;
};

// In the order a parcel steps through them; the first is a new player's.
std::span<const atmosphere_row> atmosphere_table();

// The presets of the table, each with its music from `sounds` (none without).
std::vector<std::unique_ptr<game::atmosphere_preset>> make_atmospheres(const sound_library* sounds);

} // namespace content
