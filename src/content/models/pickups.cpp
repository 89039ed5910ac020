// Everything the player takes or feeds: coins, the healing item, parcels and
// the collecting machine. Warm, saturated and simple, so they read at a glance
// against the cool rocks.

#include "content/models/mesh_builder.h"
#include "content/models/models.h"

#include <cmath>

namespace content::models {

namespace {

constexpr std::uint32_t coin_gold = 0xFFCF31;

// A five-pointed star raised from a face at z = `face` toward the camera.
engine::mesh star_emboss(float outer, float face, float height, vec4 color) {
    const extrude_ring rings[] = {
        {0, face + 0.003f, color}, {0, face - height, color}, {0, face - height, color}};
    engine::mesh s = extrude(star_outline(5, outer, 0.42f * outer), 0, 1, rings, {}, false);
    facet(s);
    return s;
}

// A disc lathed about its axis, turned to face the camera: a face sunk below
// a rounded rim, the same on both sides, with the star on each.
engine::mesh disc_coin(std::string_view name, float r, float half, vec4 face, vec4 rim, vec4 mark, float star,
                       int segments) {
    const float f = 0.62f * half;
    const lathe_point profile[] = {
        {0, -f, face},           {0.74f * r, -f, face},   {0.74f * r, -f, rim},   {0.8f * r, -half, rim},
        {0.92f * r, -half, rim}, {r, -0.45f * half, rim}, {r, 0.45f * half, rim}, {0.92f * r, half, rim},
        {0.8f * r, half, rim},   {0.74f * r, f, rim},     {0.74f * r, f, face},   {0, f, face},
    };
    engine::mesh m(name);
    append(m, lathe(profile, segments), glm::rotate(glm::mat4(1), pi / 2, vec3(1, 0, 0)));
    engine::mesh s = star_emboss(star * r, -f, 0.011f, mark);
    append(m, s);
    append(m, std::move(s), glm::scale(glm::mat4(1), {1, 1, -1}));
    return m;
}

// A bright box wrapped in two crossing ribbons with a bow of two loops on top.
engine::mesh parcel(std::string_view name, vec4 paper, vec4 ribbon, bool starred) {
    constexpr float y = -0.12f; // the box's centre; the bow rises above it
    engine::mesh m(name);
    append(m, rounded_box({0.6f, 0.54f, 0.54f}, 0.05f, paper, 2, 1), at({0, y, 0}));
    append(m, rounded_box({0.12f, 0.56f, 0.56f}, 0.03f, ribbon, 1, 1), at({0, y, 0}));
    append(m, rounded_box({0.62f, 0.56f, 0.12f}, 0.03f, ribbon, 1, 1), at({0, y, 0}));
    append(m, rounded_box({0.11f, 0.08f, 0.11f}, 0.035f, shade(ribbon, 0.9f), 1, 1), at({0, 0.18f, 0}));
    // A loop: a torus standing up toward the camera, tipped outward.
    std::vector<lathe_point> ring;
    for (int i = 0; i < 8; ++i) {
        const float a = 2 * pi * static_cast<float>(i) / 8;
        ring.push_back(
            {0.09f + 0.03f * std::cos(a), 0.03f * std::sin(a), shade(ribbon, 0.95f + 0.1f * std::sin(a))});
    }
    const engine::mesh loop = lathe(ring, 12, true);
    for (float side : {-1.0f, 1.0f}) {
        glm::mat4 t = at({side * 0.1f, 0.27f, 0});
        t = glm::rotate(t, side * -0.6f, vec3(0, 0, 1));
        t = glm::scale(t, {1.0f, 0.75f, 1.0f});
        t = glm::rotate(t, pi / 2, vec3(1, 0, 0));
        append(m, loop, t);
    }
    if (starred) {
        const vec4 gleam = rgb(0xFFF3C4);
        for (float x : {-0.17f, 0.17f}) {
            engine::mesh s = star_emboss(0.08f, -0.27f, 0.012f, gleam);
            append(m, s, at({x, y, 0}));
            append(m, std::move(s), glm::scale(at({x, y, 0}), {1, 1, -1}));
        }
    }
    return m;
}

} // namespace

engine::mesh coin(std::string_view name) {
    return disc_coin(name, 0.22f, 0.035f, rgb(coin_gold), rgb(0xE8AE1E), rgb(0xFFE066), 0.5f, 18);
}

engine::mesh extra_coin(std::string_view name) {
    return disc_coin(name, 0.3f, 0.045f, rgb(0xFFE15A), rgb(coin_gold), rgb(0xFFF4C0), 0.58f, 20);
}

engine::mesh heal(std::string_view name) {
    engine::mesh m(name);
    append(m, rounded_box({0.36f, 0.36f, 0.16f}, 0.08f, rgb(0xEE5A6E), 2, 1));
    const vec4 white = rgb(soft_white);
    for (float z : {-0.08f, 0.08f}) {
        append(m, rounded_box({0.22f, 0.07f, 0.05f}, 0.02f, white, 1, 1), at({0, 0, z}));
        append(m, rounded_box({0.07f, 0.22f, 0.05f}, 0.02f, white, 1, 1), at({0, 0, z}));
    }
    return m;
}

engine::mesh gift_parcel(std::string_view name) {
    return parcel(name, rgb(0x37C6D0), rgb(0xFF6FA0), false);
}

engine::mesh bonus_parcel(std::string_view name) {
    return parcel(name, rgb(0xFFC93C), rgb(0xE0344A), true);
}

engine::mesh collector(std::string_view name) {
    const vec4 teal = rgb(0x3FB0B5), cream = rgb(0xF1E3B8), dark = rgb(0x34444F);
    const vec4 steel = rgb(0xC8D2D6), inside = rgb(0x1E2A30);
    engine::mesh m(name);
    append(m, rounded_box({1.1f, 0.5f, 0.7f}, 0.14f, teal, 2, 1), at({0, 0.31f, 0}));
    append(m, rounded_box({1.12f, 0.09f, 0.72f}, 0.05f, cream, 1, 1), at({0, 0.2f, 0}));
    for (float x : {-0.4f, 0.4f})
        for (float z : {-0.22f, 0.22f})
            append(m, rounded_box({0.16f, 0.07f, 0.16f}, 0.03f, dark, 1, 1), at({x, 0.035f, z}));
    // The mouth: up the outside, over the lip, down into the dark.
    const lathe_point funnel[] = {
        {0.16f, 0.52f, steel},  {0.19f, 0.6f, steel},   {0.31f, 0.74f, steel},
        {0.34f, 0.77f, steel},  {0.335f, 0.8f, steel},  {0.3f, 0.795f, steel},
        {0.26f, 0.76f, inside}, {0.13f, 0.64f, inside}, {0.0f, 0.63f, inside},
    };
    append(m, lathe(funnel, 16));
    // Two friendly eyes with a glint.
    for (float x : {-0.17f, 0.17f}) {
        const glm::mat4 face = glm::rotate(at({x, 0.38f, -0.35f}), -pi / 2, vec3(1, 0, 0));
        append(m, dome(0.05f, rgb(0x1D2B3A), rgb(0x2A3C50), 10, 3), face);
        append(m, sphere(0.014f, rgb(soft_white), rgb(soft_white), 6, 3), at({x - 0.015f, 0.395f, -0.39f}));
    }
    // The guiding light on its stalk, beside the mouth.
    const vec3 stalk[] = {{0.45f, 0.5f, 0.1f}, {0.45f, 0.6f, 0.1f}, {0.45f, 0.7f, 0.1f}};
    const float stalk_r[] = {0.022f, 0.02f, 0.018f};
    append(m, tube(stalk, stalk_r, 6, dark, dark));
    append(m, sphere(0.06f, rgb(0x2FD65C), rgb(0xB6FFC8), 10, 5), at({0.45f, 0.74f, 0.1f}));
    return m;
}

} // namespace content::models
