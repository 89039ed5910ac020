#include "game/world/atmosphere_preset.h"

#include "engine/render/shader_globals.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>

namespace game {

namespace {

constexpr std::array<float, 5> key_times{0.0f, 0.2f, 0.225f, 0.65f, 1.0f};

// The five colour keys of one gradient. A fixed set of keys is evaluated on
// the stack: a blend rebuilds the texture every frame, and an engine gradient
// would allocate its key lists each time.
struct ramp {
    std::array<glm::vec3, 5> rgb;

    ramp(const engine::color& c1, const engine::color& c2, const engine::color& c3, const engine::color& c4)
        : rgb{glm::vec3(c1) * 0.5f, glm::vec3(c1), glm::vec3(c2), glm::vec3(c3), glm::vec3(c4)} {}

    // Linear between neighbouring keys, the end keys held beyond the ends.
    engine::color at(float u) const {
        if (!(u >= key_times[0])) return engine::color(rgb[0], 1.0f);
        for (std::size_t k = 1; k < key_times.size(); ++k) {
            if (u < key_times[k]) {
                const float s = (u - key_times[k - 1]) / (key_times[k] - key_times[k - 1]);
                return engine::color(rgb[k - 1] + (rgb[k] - rgb[k - 1]) * s, 1.0f);
            }
        }
        return engine::color(rgb.back(), 1.0f);
    }
};

// What engine::to_unorm8 gives, without a library rounding call per channel.
std::uint8_t unorm8(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

} // namespace

const std::array<atmosphere_preset::color_field, 9>& atmosphere_preset::colors() {
    static constexpr std::array<color_field, 9> fields{
        &atmosphere_preset::atm_color1, &atmosphere_preset::atm_color1_down,
        &atmosphere_preset::atm_color2, &atmosphere_preset::atm_color2_down,
        &atmosphere_preset::atm_color3, &atmosphere_preset::atm_color3_down,
        &atmosphere_preset::atm_color4, &atmosphere_preset::atm_color4_down,
        &atmosphere_preset::boat_glow,
    };
    return fields;
}

void atmosphere_preset::show_colors(engine::shader_globals& globals) const {
    globals.set_color("atm_color1", atm_color1);
    globals.set_color("atm_color2", atm_color2);
    globals.set_color("atm_color3", atm_color3);
    globals.set_color("atm_color4", atm_color4);
    globals.set_color("atm_color1_down", atm_color1_down);
    globals.set_color("atm_color2_down", atm_color2_down);
    globals.set_color("atm_color3_down", atm_color3_down);
    globals.set_color("atm_color4_down", atm_color4_down);
    // The boat glow tints the vessel's glow material once the vessel lands.
}

void atmosphere_preset::show_this(engine::shader_globals& globals) {
    show_colors(globals);
    create_gradient();
    globals.set_texture("_AtmTex1", atm_colors.get());
    globals.set_float("_AtmPhase", 0.0f);
}

void atmosphere_preset::create_gradient() {
    atm_colors.reset(build(engine::texture_wrap::clamp, engine::texture_filter::bilinear, atm_colors.take()));
}

std::unique_ptr<engine::texture> atmosphere_preset::Create(engine::texture_wrap wrap,
                                                           engine::texture_filter filter, bool /*linear*/,
                                                           bool /*mip_maps*/) {
    return build(wrap, filter, nullptr);
}

std::unique_ptr<engine::texture> atmosphere_preset::build(engine::texture_wrap wrap,
                                                          engine::texture_filter filter,
                                                          std::unique_ptr<engine::texture> recycled) {
    std::unique_ptr<engine::texture> tex;
    if (recycled && recycled->width() == size && recycled->height() == size &&
        recycled->format() == engine::texture_format::rgba8) {
        // A new texture that takes over the old one's texels; the old one is released here.
        tex = std::make_unique<engine::texture>(std::move(*recycled));
        recycled.reset();
    } else {
        recycled.reset();
        tex = std::make_unique<engine::texture>(size, size);
    }
    tex->name = name;
    tex->wrap = wrap;
    tex->filter = filter;

    const ramp top(atm_color1, atm_color2, atm_color3, atm_color4);
    const ramp bottom(atm_color1_down, atm_color2_down, atm_color3_down, atm_color4_down);
    // Each gradient once per column; the rows then only mix the two.
    std::array<engine::color, size> lower;
    std::array<engine::color, size> rise;
    for (int i = 0; i < size; ++i) {
        phase = static_cast<float>(i) / size;
        TOP = top.at(phase);
        BOTTOM = bottom.at(phase);
        lower[static_cast<std::size_t>(i)] = BOTTOM;
        rise[static_cast<std::size_t>(i)] = TOP - BOTTOM;
    }
    std::uint8_t* out = tex->texels().data();
    for (int j = 0; j < size; ++j) {
        const float t = static_cast<float>(j) / size;
        for (std::size_t i = 0; i < lower.size(); ++i, out += 4) {
            const engine::color c = lower[i] + rise[i] * t;
            out[0] = unorm8(c.x);
            out[1] = unorm8(c.y);
            out[2] = unorm8(c.z);
            out[3] = unorm8(c.w);
        }
    }
    tex->apply();
    return tex;
}

} // namespace game
