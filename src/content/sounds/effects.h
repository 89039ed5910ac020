#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

// The game's short sounds, made in code: mono at `effect_rate`, soft and a
// little dark, as heard through water, most with a short tail of their own.
namespace content::sounds {

enum class effect {
    push,
    wall_hit,
    glass_break,
    claw_catch,
    coin,
    extra_coin,
    collector_take,
    collector_bubbles,
    gate_close,
    star_label,
    star_meter,
    new_parcel,
    heal,
    purchase,
    click,
    countdown_tick,
    particle_pop,
};

struct effect_info {
    effect id;
    std::string_view name;
    int variants;
    float seconds; // every variant is this long
};

// Every effect with the number of variants it is made in.
std::span<const effect_info> effect_table();
// The length of every variant of an effect in frames at `effect_rate`,
// known without making it.
std::size_t effect_frames(effect id);

// One variant of an effect; the same samples on every call.
std::vector<float> render_effect(effect id, int variant);

// The note the pickup chimes ring at; the rise on quick collection climbs
// from it in just steps (3:4:5:6, a major chord in the pentatonic scale).
inline constexpr float chime_rise_step = 1.0f / 3.0f;
inline constexpr float chime_rise_steps = 3;

} // namespace content::sounds
