// The claw under the boat with its rope, the arrow that points at the next
// job and the bonus star.

#include "content/models/mesh_builder.h"
#include "content/models/models.h"

#include <cmath>

namespace content::models {

engine::mesh claw(std::string_view name) {
    const vec4 steel = rgb(0xB8C4CC), dark = rgb(0x6C7780), light = rgb(0xE3EBEF);
    engine::mesh m(name);
    // The eye the rope ties to, the housing and its yellow band.
    append(m, rounded_box({0.05f, 0.05f, 0.03f}, 0.012f, dark, 1, 1), at({0, -0.005f, 0}));
    const lathe_point housing[] = {{0, -0.03f, dark},
                                   {0.05f, -0.03f, steel},
                                   {0.075f, -0.06f, light},
                                   {0.078f, -0.08f, steel},
                                   {0.08f, -0.085f, rgb(0xFFC53D)},
                                   {0.08f, -0.1f, rgb(0xFFC53D)},
                                   {0.07f, -0.12f, steel},
                                   {0, -0.125f, dark}};
    append(m, lathe(housing, 16));
    // Three fingers, one each side and one behind, curling in at the tips.
    for (int i = 0; i < 3; ++i) {
        const float a = i == 0 ? 0.0f : i == 1 ? pi : pi / 2;
        const float c = std::cos(a), s = std::sin(a);
        auto out = [&](float r, float y) { return vec3(r * c, y, r * s); };
        const vec3 finger[] = {out(0.05f, -0.1f), out(0.11f, -0.15f), out(0.145f, -0.23f), out(0.14f, -0.31f),
                               out(0.1f, -0.37f)};
        const float fr[] = {0.026f, 0.024f, 0.022f, 0.019f, 0.014f};
        append(m, tube(finger, fr, 7, steel, light));
        append(m, sphere(0.027f, dark, steel, 8, 4), at(out(0.11f, -0.15f)));
    }
    return m;
}

engine::mesh rope(std::string_view name) {
    constexpr float r = 0.012f;
    constexpr int sides = 8;
    engine::mesh m(name);
    const vec4 a = rgb(0xC9A36B), b = rgb(0xA8834E);
    for (int k = 0; k <= 1; ++k)
        for (int s = 0; s < sides; ++s) {
            const float t = 2 * pi * static_cast<float>(s) / sides;
            add_vertex(m, {r * std::cos(t), static_cast<float>(k), r * std::sin(t)}, s % 2 == 0 ? a : b);
        }
    for (std::uint32_t s = 0; s < sides; ++s) {
        const std::uint32_t s1 = (s + 1) % sides;
        add_quad(m, s, sides + s, sides + s1, s1);
    }
    // Caps: the rope reads as solid from any angle.
    const std::uint32_t bottom = add_vertex(m, {0, 0, 0}, b), top = add_vertex(m, {0, 1, 0}, a);
    for (std::uint32_t s = 0; s < sides; ++s) {
        const std::uint32_t s1 = (s + 1) % sides;
        add_triangle(m, bottom, s, s1);
        add_triangle(m, top, sides + s1, sides + s);
    }
    recompute_normals(m);
    return m;
}

engine::mesh arrow(std::string_view name) {
    const vec4 face = rgb(0xFFF2B8), edge = rgb(0xF2B63A);
    engine::mesh m(name);
    const extrude_ring rings[] = {
        {0, 0.03f, edge}, {0, -0.02f, edge}, {0.012f, -0.03f, face}, {0.012f, -0.03f, face}};
    const vec2 head[] = {{-0.19f, 0.0f}, {0.19f, 0.0f}, {0.0f, 0.23f}};
    append(m, extrude(head, 0.035f, 0.06f, rings));
    const vec2 shaft[] = {{-0.06f, -0.21f}, {0.06f, -0.21f}, {0.06f, 0.02f}, {-0.06f, 0.02f}};
    append(m, extrude(shaft, 0.035f, 0.06f, rings));
    return m;
}

engine::mesh bonus_star(std::string_view name) {
    const vec4 gold = rgb(0xFFCF31), bright = rgb(0xFFE66B), deep = rgb(0xE8A81E);
    // The front half, swelling toward the camera, mirrored for the back.
    const extrude_ring rings[] = {
        {0, 0, deep}, {0.02f, -0.035f, gold}, {0.05f, -0.06f, gold}, {0.09f, -0.075f, bright}};
    const auto outline = star_outline(5, 0.3f, 0.15f);
    engine::mesh half = extrude(
        outline, 0.05f, 0.04f, rings,
        [](const ring_point& p) {
            // The middle bulges: chubby, not a flat cookie.
            vec3 q = p.position;
            if (p.ring == 4) q.z = -0.1f;
            return q;
        },
        false);
    engine::mesh m(name);
    append(m, half);
    append(m, std::move(half), glm::scale(glm::mat4(1), {1, 1, -1}));
    return m;
}

} // namespace content::models
