/*
 * Paints the eye texture texel by texel and sets the shading parameters of the vessel's materials.
 * The atlas is built as a member of vessel_look, whose constructor then points the eye material at
 * it and narrows the uvs to one window. The first call of vessel_materials builds the set, and
 * later calls return the same one.
 */
#include "content/vessel_look.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace content {

namespace {

// Takes red from the top byte of 0xRRGGBB: 0x9BD14A gives 155, 209 and 74, each divided by 255.
engine::color hex(std::uint32_t c, float a = 1) {
    return {static_cast<float>((c >> 16) & 0xFFu) / 255, static_cast<float>((c >> 8) & 0xFFu) / 255,
            static_cast<float>(c & 0xFFu) / 255, a};
}

engine::color mix(engine::color a, engine::color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
}

// Coverage of a disc of radius r at distance d, a pixel wide at the edge.
float disc(float d, float r) {
    // The edge itself is half covered: with r = 10, d = 9.5 gives 1, d = 10 gives 0.5 and d = 10.5
    // gives 0.
    return std::clamp(r - d + 0.5f, 0.0f, 1.0f);
}

} // namespace

engine::texture make_eye_atlas() {
    engine::texture t("vessel/eye_atlas", eye_atlas_width, eye_atlas_height);
    t.filter = engine::texture_filter::bilinear;
    t.wrap = engine::texture_wrap::clamp;
    // 0.4 * 320 = 128 texels, the same as the atlas height, so the window is square and a disc
    // measured in texels stays round on the eye.
    const float cell = eye_window.x * eye_atlas_width; // a window's width in texels
    const engine::color iris = hex(0x9BD14A), iris_deep = hex(0x5E9E2E), pupil = hex(0x1E2430),
                        glint = hex(0xF7F4EF), fur = hex(0xF2A65A), lid = hex(0x6B3A2E);
    // Texel 160. The open window covers 0 to 128 and a glance of 0.035 shifts it by 11.2, so it
    // ends at 139.2, short of the closed eye's fur. A glance the other way runs past u = 0, where
    // clamping repeats the edge column.
    const float open_end = eye_open_end * eye_atlas_width;
    const float cx = 0.5f * cell, cy = 0.5f * eye_atlas_height; // the open eye's middle at offset 0
    const float closed_x = eye_closed_offset.x * eye_atlas_width + 0.5f * cell;
    for (int y = 0; y < eye_atlas_height; ++y)
        for (int x = 0; x < eye_atlas_width; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            engine::color c;
            if (px < open_end) {
                // Iris everywhere, darker low down, a tall pupil and two glints.
                const float dx = px - cx, dy = py - cy;
                c = mix(iris_deep, iris, py / static_cast<float>(eye_atlas_height) * 0.8f + 0.2f);
                // Weighting dx by 1.5 squeezes the disc sideways: the pupil reaches about 46
                // texels up and down but about 38 across.
                c = mix(c, pupil, disc(std::sqrt(dx * dx * 1.5f + dy * dy), 0.36f * cell));
                c = mix(c, glint,
                        disc(glm::length(glm::vec2(dx - 0.14f * cell, dy - 0.17f * cell)), 0.1f * cell));
                c = mix(c, glint,
                        disc(glm::length(glm::vec2(dx + 0.12f * cell, dy + 0.12f * cell)), 0.045f * cell));
            } else {
                // Fur, and a happy closed lid: an arc bending down.
                c = fur;
                const float dx = (px - closed_x) / (0.5f * cell), dy = (py - cy) / (0.5f * cell);
                if (std::abs(dx) < 0.62f) {
                    // In half windows, the arc is at 0.1 at both ends and at -0.32 in the middle,
                    // about 20 texels below the centre line.
                    const float arc = 0.1f - 0.42f * (1 - dx * dx / (0.62f * 0.62f));
                    // The distance is turned back into texels: the line is solid within 1.75 of
                    // the arc and fades out at 5.25.
                    c = mix(c, lid,
                            std::clamp(1.0f - std::abs(dy - arc) * 0.5f * cell / 3.5f + 0.5f, 0.0f, 1.0f));
                }
            }
            t.set_pixel(x, y, c);
        }
    t.apply();
    return t;
}

vessel_look::vessel_look() {
    // Rim light separates the boat and the cat from the rocks behind them.
    boat.set_float("_Rim", 1.0f);
    boat.set_float("_Keep", 0.6f);
    cat.set_float("_Rim", 0.9f);
    cat.set_float("_Keep", 0.75f);
    cat.set_float("_Caustics", 0.6f);
    eyes.set_float("_Rim", 0.0f);
    eyes.set_float("_Keep", 0.75f);
    eyes.set_float("_Caustics", 0.0f);
    // The body runs after every member is built, so the atlas is already painted although it is
    // declared after the materials.
    eyes.set_texture("_MainTex", &eye_atlas);
    eyes.main_texture_scale = eye_window;
    eyes.set_texture_offset("_MainTex", eye_open_offset);
    crack.set_color("_TintColor", {1, 1, 1, 0.9f});
    crack.set_float("_Haze", 0.3f);
    steel.set_float("_Rim", 1.2f);
    steel.set_float("_Keep", 0.6f);
    arrow.set_float("_Haze", 0.0f);
    arrow.set_color("_TintColor", {1, 1, 1, 1});
    star.set_float("_Rim", 1.6f);
    star.set_float("_Keep", 1.0f);
    glow.set_color("_TintColor", {0.7f, 0.95f, 1.0f, 0.28f});
    glow.set_float("_Haze", 0.3f);
    glow.depth_write = false;
    glass.set_color("_TintColor", {1, 1, 1, 1});
    glass.depth_write = false;
}

vessel_look& vessel_materials() {
    static vessel_look look;
    return look;
}

} // namespace content
