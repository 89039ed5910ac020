#include "content/atmospheres.h"

#include "content/sounds/sound_assets.h"

namespace content {

namespace {

engine::color rgb(std::uint32_t hex) {
    auto channel = [hex](int shift) { return static_cast<float>((hex >> shift) & 0xFFu) / 255.0f; };
    return {channel(16), channel(8), channel(0), 1.0f};
}

// clang-format off
constexpr atmosphere_row rows[] = {
    //  name              upper: pair 1    pair 2    pair 3    pair 4     lower: pair 1    pair 2    pair 3    pair 4     boat glow
    // Clear, shallow turquoise water in full sun.
    {"sunny_lagoon",  {0x1F859E, 0x33B8C7, 0x73E6DB, 0xD6FAE0}, {0x0F4D66, 0x1A738C, 0x339EA8, 0x66CCC7}, 0x99FFF2},
    // Dark navy far from the light; only the glow toward the top reads blue.
    {"deep_trench",   {0x061238, 0x0A2460, 0x16408C, 0x3C70C0}, {0x02050F, 0x040C22, 0x08163C, 0x10285C}, 0x73BFFF},
    // Green light filtered through the kelp, yellowing toward the surface.
    {"kelp_forest",   {0x144D2E, 0x29753F, 0x5CA357, 0xB8E085}, {0x081F14, 0x0D3621, 0x1A5230, 0x387542}, 0xBFFF8C},
    // Evening over the reef: plum water under a pink sky.
    {"dusky_reef",    {0x3D1A52, 0x66307A, 0xA0569C, 0xF5A3B8}, {0x170A24, 0x2B1240, 0x47215C, 0x70387A}, 0xFF9EDB},
    // Warm, murky water lit amber and red by the vents below.
    {"volcanic_vent", {0x521A0F, 0x853314, 0xCC6B24, 0xFFC25C}, {0x1A0808, 0x330F0A, 0x571F0F, 0x853814}, 0xFF9E3D},
    // Grey-blue night water under a silver moon.
    {"moonlit_night", {0x1C2233, 0x333D52, 0x6E7A90, 0xD0D8E4}, {0x0A0D14, 0x141A26, 0x222A3A, 0x3A4458}, 0xCCE6FF},
};
// clang-format on

} // namespace

std::span<const atmosphere_row> atmosphere_table() {
    return rows;
}

std::vector<std::unique_ptr<game::atmosphere_preset>> make_atmospheres(const sound_library* sounds) {
    std::vector<std::unique_ptr<game::atmosphere_preset>> made;
    for (const atmosphere_row& row : atmosphere_table()) {
        auto a = std::make_unique<game::atmosphere_preset>(std::string(row.name));
        a->atm_color1 = rgb(row.upper[0]);
        a->atm_color2 = rgb(row.upper[1]);
        a->atm_color3 = rgb(row.upper[2]);
        a->atm_color4 = rgb(row.upper[3]);
        a->atm_color1_down = rgb(row.lower[0]);
        a->atm_color2_down = rgb(row.lower[1]);
        a->atm_color3_down = rgb(row.lower[2]);
        a->atm_color4_down = rgb(row.lower[3]);
        a->boat_glow = rgb(row.boat_glow);
        a->music = sounds ? sounds->music(row.name) : nullptr;
        made.push_back(std::move(a));
    }
    return made;
}

} // namespace content
