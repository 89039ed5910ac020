// Life in the water: background fish, kelp, corals and wall mushrooms. These
// are drawn by the hundred as particles, so each stays well under 400
// triangles.

#include "content/models/mesh_builder.h"
#include "content/models/models.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace content::models {

namespace {

// A flat piece seen from both sides: each side gets its own vertices, so the
// normals do not cancel. `rows` of `cols + 1` points, row by row.
void add_two_sided_grid(engine::mesh& m, const std::vector<vec3>& points, const std::vector<vec4>& colors,
                        std::uint32_t rows, std::uint32_t cols) {
    const std::uint32_t stride = cols + 1;
    for (int side = 0; side < 2; ++side) {
        const auto first = static_cast<std::uint32_t>(m.positions.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            add_vertex(m, points[i], colors[i]);
        for (std::uint32_t j = 0; j + 1 < rows; ++j)
            for (std::uint32_t i = 0; i < cols; ++i) {
                const std::uint32_t a = first + j * stride + i;
                if (side == 0) {
                    add_quad(m, a, a + stride, a + stride + 1, a + 1);
                } else {
                    add_quad(m, a, a + 1, a + stride + 1, a + stride);
                }
            }
    }
}

void add_two_sided_triangle(engine::mesh& m, vec3 a, vec3 b, vec3 c, vec4 color) {
    for (int side = 0; side < 2; ++side) {
        const std::uint32_t i = add_vertex(m, a, color), j = add_vertex(m, b, color),
                            k = add_vertex(m, c, color);
        if (side == 0) {
            add_triangle(m, i, j, k);
        } else {
            add_triangle(m, i, k, j);
        }
    }
}

// The local frame whose +y is `axis`, placed at `origin`.
glm::mat4 frame_along(vec3 axis, vec3 origin) {
    const vec3 y = glm::normalize(axis);
    const vec3 hint = std::abs(y.z) < 0.9f ? vec3(0, 0, 1) : vec3(1, 0, 0);
    const vec3 x = glm::normalize(glm::cross(y, hint));
    const vec3 z = glm::cross(x, y);
    return glm::mat4(vec4(x, 0), vec4(y, 0), vec4(z, 0), vec4(origin, 1));
}

} // namespace

engine::mesh fish(std::string_view name, std::uint32_t seed) {
    struct scheme {
        std::uint32_t back, belly;
    };
    constexpr scheme schemes[] = {{0x3E6FA8, 0xDCE6EA}, {0xE0A33A, 0xFFF0C8}, {0x4FA39A, 0xE2F0E8}};
    seeded rnd(seed);
    const scheme& s = schemes[seed % 3];
    const vec4 back = rgb(s.back), belly = rgb(s.belly);
    const float fat = rnd.range(0.065f, 0.08f);
    const lathe_point profile[] = {
        {0, -0.13f, back},          {0.02f, -0.12f, back}, {0.045f, -0.07f, back}, {fat, 0.0f, back},
        {fat * 0.95f, 0.07f, back}, {0.05f, 0.13f, back},  {0.025f, 0.165f, back}, {0, 0.18f, back},
    };
    engine::mesh m(name);
    // Lathed along y, then laid along +x and flattened sideways.
    append(m, lathe(profile, 10),
           glm::scale(glm::mat4(1), {1, 1, 0.55f}) * glm::rotate(glm::mat4(1), -pi / 2, vec3(0, 0, 1)));
    paint(m, [&](vec3 p, vec3, vec4) {
        return glm::mix(belly, back, std::clamp((p.y + 0.05f) / 0.1f, 0.0f, 1.0f));
    });
    const vec4 fin = shade(back, 0.9f);
    add_two_sided_triangle(m, {-0.12f, 0, 0}, {-0.23f, 0.075f, 0}, {-0.19f, 0, 0}, fin);
    add_two_sided_triangle(m, {-0.12f, 0, 0}, {-0.19f, 0, 0}, {-0.23f, -0.075f, 0}, fin);
    add_two_sided_triangle(m, {0.03f, fat - 0.01f, 0}, {-0.06f, fat + 0.035f, 0}, {-0.07f, fat - 0.015f, 0},
                           fin);
    recompute_normals(m);
    for (float z : {-0.03f, 0.03f})
        append(m, sphere(0.012f, rgb(0x1A2230), rgb(0x2A3446), 6, 3), at({0.12f, 0.015f, z}));
    return m;
}

engine::mesh kelp(std::string_view name, std::uint32_t seed) {
    constexpr std::uint32_t steps = 8;
    const vec4 base = rgb(0x35663A), tip = rgb(0x8DBB4F);
    seeded rnd(seed);
    engine::mesh m(name);
    const int strips = rnd.range(3, 6);
    for (int k = 0; k < strips; ++k) {
        // Roots around a small circle, each ribbon leaning away from the
        // others, so the clump reads as several blades from any side.
        const float around =
            2 * pi * (static_cast<float>(k) + rnd.range(-0.2f, 0.2f)) / static_cast<float>(strips);
        const vec2 out(std::cos(around), std::sin(around));
        const vec3 root = vec3(out.x, 0, out.y) * rnd.range(0.05f, 0.1f);
        const float height = rnd.range(0.75f, 1.05f);
        const float phase = rnd.range(0.0f, 2 * pi), yaw = rnd.range(0.0f, pi);
        const float width = rnd.range(0.06f, 0.09f);
        const vec2 lean = out * rnd.range(0.08f, 0.13f);
        std::vector<vec3> points;
        std::vector<vec4> colors;
        for (std::uint32_t i = 0; i <= steps; ++i) {
            const float t = static_cast<float>(i) / steps;
            const vec3 c = root + vec3(lean.x * t + 0.05f * t * std::sin(t * 7 + phase), height * t,
                                       lean.y * t + 0.04f * t * std::cos(t * 5 + phase));
            // Widest a third of the way up, narrowing to a soft tip.
            const float w = width * (0.6f + 0.6f * std::sin(pi * t)) * (1 - 0.7f * t) + 0.004f;
            const float a = yaw + 1.2f * t;
            const vec3 across(std::cos(a) * w * 0.5f, 0, std::sin(a) * w * 0.5f);
            for (vec3 p : {c - across, c + across}) {
                points.push_back(p);
                colors.push_back(glm::mix(base, tip, t));
            }
        }
        add_two_sided_grid(m, points, colors, steps + 1, 1);
    }
    recompute_normals(m);
    return m;
}

engine::mesh branch_coral(std::string_view name, std::uint32_t seed) {
    seeded rnd(seed);
    const bool pink = rnd.range(0, 2) == 1;
    const vec4 root = pink ? rgb(0xE84C80) : rgb(0xF26B3A), tip = pink ? rgb(0xFFB3CC) : rgb(0xFFC09A);
    engine::mesh m(name);
    // Branches fork sideways more than in depth, so the tree shows its shape
    // to the camera, and bend upward toward the light.
    auto grow = [&](auto& self, vec3 from, vec3 dir, float length, float radius, int depth) -> void {
        std::vector<vec3> path = {from};
        for (int k = 1; k <= 3; ++k) {
            // The trunk leaves the floor straight up, so its base ring lies flat on it.
            if (depth > 0 || k > 1)
                dir = glm::normalize(dir + vec3(rnd.range(-0.12f, 0.12f), 0.12f, rnd.range(-0.12f, 0.12f)));
            path.push_back(path.back() + dir * (length / 3));
        }
        const float radii[] = {radius, radius * 0.85f, radius * 0.7f, radius * 0.55f};
        append(m, tube(path, radii, 5, glm::mix(root, tip, depth / 3.0f),
                       glm::mix(root, tip, (depth + 1) / 3.0f)));
        if (depth == 2) return;
        const int children = depth == 0 ? 3 : 2;
        for (int c = 0; c < children; ++c) {
            const float across = children == 3 ? static_cast<float>(c - 1) : (c == 0 ? -1.0f : 1.0f);
            const float tilt = across * rnd.range(0.7f, 1.0f) + rnd.range(-0.15f, 0.15f);
            // The middle branch leans toward or away from the camera.
            const float lean = across == 0 ? (rnd.range(0, 2) == 0 ? -0.5f : 0.5f) : rnd.range(-0.3f, 0.3f);
            const vec3 spread(std::sin(tilt), std::cos(tilt), lean);
            self(self, path[static_cast<std::size_t>(rnd.range(2, 4))], glm::normalize(spread), length * 0.7f,
                 radius * 0.65f, depth + 1);
        }
    };
    grow(grow, vec3(0), vec3(0, 1, 0), 0.3f, 0.045f, 0);
    return m;
}

engine::mesh fan_coral(std::string_view name, std::uint32_t seed) {
    constexpr std::uint32_t rings = 5, spokes = 8;
    seeded rnd(seed);
    const vec4 root = rgb(0xC93A55), edge = rgb(0xFF9A7A);
    const float wave = rnd.range(3.5f, 6.0f), phase = rnd.range(0.0f, 2 * pi);
    engine::mesh m(name);
    std::vector<vec3> points;
    std::vector<vec4> colors;
    for (std::uint32_t j = 0; j < rings; ++j) {
        const float r = 0.1f + 0.9f * static_cast<float>(j) / (rings - 1);
        for (std::uint32_t i = 0; i <= spokes; ++i) {
            const float a = pi * (0.12f + 0.76f * static_cast<float>(i) / spokes);
            points.push_back({0.34f * r * std::cos(a), 0.08f + 0.7f * r * std::sin(a),
                              0.035f * r * std::sin(a * wave + phase + r * 6)});
            // Lighter veins along every other spoke.
            colors.push_back(shade(glm::mix(root, edge, r), i % 2 == 0 ? 1.08f : 0.95f));
        }
    }
    add_two_sided_grid(m, points, colors, rings, spokes);
    recompute_normals(m);
    const vec3 stem[] = {{0, 0, 0}, {0, 0.06f, 0}, {0, 0.12f, 0}};
    const float stem_r[] = {0.03f, 0.026f, 0.02f};
    append(m, tube(stem, stem_r, 6, shade(root, 0.8f), root));
    return m;
}

engine::mesh mushrooms(std::string_view name, std::uint32_t seed, int caps) {
    struct scheme {
        std::uint32_t cap, gills;
    };
    constexpr scheme schemes[] = {{0xFFA577, 0xFFE3C8}, {0xB99AF0, 0xEDE0FF}, {0x6FE3D2, 0xDDFBF5}};
    seeded rnd(seed);
    const scheme& s = schemes[seed % 3];
    const vec4 cap = rgb(s.cap), gills = rgb(s.gills), stem = rgb(0xEDE4CF);
    engine::mesh m(name);
    for (int c = 0; c < caps; ++c) {
        // Spread up the wall, one above the other, a little in and out.
        const float along = caps > 1 ? static_cast<float>(c) / static_cast<float>(caps - 1) - 0.5f : 0.0f;
        const vec3 root(-0.02f, 0.24f * along + rnd.range(-0.03f, 0.03f),
                        (c % 2 == 0 ? 0.11f : -0.11f) + rnd.range(-0.04f, 0.04f));
        const float len = rnd.range(0.1f, 0.2f);
        const vec3 dir = glm::normalize(vec3(1, rnd.range(-0.1f, 0.5f), rnd.range(-0.25f, 0.25f)));
        const vec3 path[] = {root, root + dir * len * 0.5f, root + dir * len + vec3(0, len * 0.25f, 0)};
        const float radii[] = {0.022f, 0.02f, 0.018f};
        append(m, tube(path, radii, 5, shade(stem, 0.9f), stem));
        // The cap looks up and out, the way shelf fungi do.
        const float r = rnd.range(0.07f, 0.11f), h = r * 0.7f;
        const lathe_point profile[] = {
            {0.015f, -0.005f, gills},
            {r * 0.92f, 0, gills},
            {r, 0.012f, shade(cap, 0.85f)},
            {r * 0.85f, h * 0.55f, cap},
            {r * 0.45f, h * 0.92f, shade(cap, 1.1f)},
            {0, h, shade(cap, 1.15f)},
        };
        append(m, lathe(profile, 8), frame_along(glm::normalize(dir + vec3(0, 1.2f, 0)), path[2]));
    }
    return m;
}

} // namespace content::models
