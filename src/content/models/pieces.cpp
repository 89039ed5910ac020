// The course's stone and steel: rock pieces and ledges on the collision
// outlines, the back wall and borders that stretch with a part, the gate
// leaves and the level plate.

#include "content/models/mesh_builder.h"
#include "content/models/models.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace content::models {

namespace {

// Cool, muted stones: the atmosphere's colours tint them on top of this.
constexpr std::uint32_t stone_palette[] = {0x7D8A99, 0x75889C, 0x728F93, 0x857F96, 0x6F8190};
constexpr std::uint32_t sand = 0xB8B892;

vec4 stone(seeded& rnd) {
    const int a = rnd.range(0, 5), b = rnd.range(0, 5);
    return glm::mix(rgb(stone_palette[a]), rgb(stone_palette[b]), rnd.range(0.0f, 1.0f));
}

// Lighter toward the top and on the face, a little mottled: the shader's
// light from above does the rest.
void paint_stone(engine::mesh& m, vec4 base, std::uint32_t seed) {
    paint(m, [&](vec3 p, vec3 n, vec4) {
        const float height = 0.84f + 0.26f * std::clamp(p.y + 0.5f, 0.0f, 1.0f);
        const float face = 0.93f + 0.09f * std::max(0.0f, -n.z) + 0.05f * std::max(0.0f, n.y);
        const float mottle = 1.0f + 0.07f * value_noise(p * 7.0f, seed + 3);
        return shade(base, height * face * mottle);
    });
}

// A rock or a ledge on an outline. The silhouette rings stay on the outline
// (a hair outside at most, some way inside at worst); the face rings sit
// inside the rim, so they may wander freely.
engine::mesh piece(std::string_view name, std::span<const vec2> outline, std::uint32_t seed, bool ledge) {
    seeded rnd(seed);
    const float corner = rnd.range(0.04f, 0.08f);
    const float rim = ledge ? rnd.range(0.08f, 0.11f) : rnd.range(0.12f, 0.18f);
    // Each rock's face leans a little its own way, so a row catches the light unevenly.
    const vec2 tilt(rnd.range(-0.04f, 0.04f), rnd.range(-0.04f, 0.04f));
    const vec4 base = stone(rnd);
    // The face swells toward the camera, each look its own amount: pieces of
    // one depth that overlap then meet along a clean line, one plainly in
    // front, instead of showing through each other in patches.
    const float swell = ledge ? rnd.range(0.02f, 0.05f) : rnd.range(0.05f, 0.12f);
    const std::uint32_t noise_seed = seed * 2654435761u + 97u;

    const float front = -0.5f;
    const vec4 white(1);
    std::vector<extrude_ring> rings = {{0, 0.5f, white}, {0, front + rim, white}};
    for (float a : {pi / 6, pi / 3})
        rings.push_back({rim * (1 - std::cos(a)), front + rim * (1 - std::sin(a)), white});
    // The rim ends in a crease: a flat face sharing normals with its bevel
    // would shade in a cross from corner to corner.
    rings.push_back({rim, front, white});
    rings.push_back({rim, front, white});
    // The swell rises to a plateau with a crease of its own, for the same reason.
    rings.push_back({rim, front - swell, white, 0.3f});
    rings.push_back({rim, front - swell, white, 0.3f});
    rings.push_back({rim, front - swell - 0.012f, white, 0.5f});
    const int face_ring = static_cast<int>(rings.size());

    vec2 centre(0);
    for (vec2 q : outline)
        centre += q;
    centre /= static_cast<float>(outline.size());
    // Rings are jittered by scaling about the centre, a smooth amount per
    // point: a ring keeps the order of its points, so even the tight corners
    // of the inner rings cannot fold over.
    auto warp = [&](const ring_point& rp) {
        const vec3 p = rp.position;
        const float n = rock_noise(p * 3.5f, noise_seed);
        const vec2 from_centre = vec2(p) - centre;
        vec3 q = p;
        // The lean fades out along the bevel; the silhouette rings stay put in z.
        const float lean =
            glm::dot(tilt, vec2(p)) * std::clamp((static_cast<float>(rp.ring) - 1) * 0.35f, 0.0f, 1.0f);
        if (rp.ring == face_ring) {
            q.z += lean + 0.03f * rock_noise(p * 2.5f, noise_seed);
        } else if (rp.ring <= 3) {
            // Mostly inward: the outline is what the vessel hits.
            float s = -0.045f + 0.029f * (n + 1);
            if (ledge && rp.outward.y < -0.5f) s -= 0.03f;
            q.x = centre.x + from_centre.x * (1 + s);
            if (!(ledge && rp.outward.y > 0.7f))
                q.y = centre.y + from_centre.y * (1 + s); // a ledge's top stays flat
            if (rp.ring >= 2)
                q.z +=
                    lean + (rp.ring == 2 ? 0.015f : 0.008f) * rock_noise(p * 4.1f + vec3(9.1f), noise_seed);
        } else {
            const float s = 0.06f * rock_noise(p * 3.1f + vec3(3.3f), noise_seed);
            q.x = centre.x + from_centre.x * (1 + s);
            if (!ledge) q.y = centre.y + from_centre.y * (1 + s);
            q.z += lean + 0.03f * rock_noise(p * 2.5f, noise_seed);
        }
        return q;
    };
    engine::mesh m = extrude(outline, corner, 0.22f, rings, warp);
    m.name = name;
    paint_stone(m, base, noise_seed);
    if (ledge) {
        paint(m, [&](vec3 p, vec3 n, vec4 c) {
            const float top = std::clamp((n.y - 0.55f) / 0.3f, 0.0f, 1.0f) * (p.y > 0.3f ? 1.0f : 0.0f);
            return glm::mix(c, shade(rgb(sand), 1.0f + 0.05f * value_noise(p * 9.0f, noise_seed)),
                            top * 0.8f);
        });
    }
    return m;
}

// Stacked parts repeat these panels, so the top row copies the bottom one and
// both share one normal.
void join_seam(engine::mesh& m, std::uint32_t bottom, std::uint32_t top, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const vec3 n = glm::normalize(m.normals[bottom + i] + m.normals[top + i]);
        m.normals[bottom + i] = m.normals[top + i] = n;
    }
}

} // namespace

engine::mesh rock_piece(std::string_view name, std::span<const vec2> outline, std::uint32_t seed) {
    return piece(name, outline, seed, false);
}

engine::mesh platform(std::string_view name, std::uint32_t seed) {
    static const vec2 square[] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    return piece(name, square, seed, true);
}

engine::mesh back_wall(std::string_view name, std::uint32_t seed) {
    constexpr int cols = 48, rows = 8;
    constexpr float half_width = 6;
    seeded rnd(seed);
    const vec4 base = shade(stone(rnd), 0.6f);
    engine::mesh m(name);
    for (int j = 0; j <= rows; ++j) {
        const float y = -0.5f + static_cast<float>(j) / rows;
        const float phase = 2 * pi * static_cast<float>(j % rows) / rows;
        for (int i = 0; i <= cols; ++i) {
            const float x = -half_width + 2 * half_width * static_cast<float>(i) / cols;
            const float side = std::pow(std::abs(x) / half_width, 3.0f);
            const float ridge = 0.35f * rock_noise({x * 0.9f, 0.0f, 3.7f}, seed);
            const float fine =
                0.12f *
                rock_noise({x * 2.1f, std::cos(phase) * 1.3f, std::sin(phase) * 1.3f + 11.0f}, seed + 5);
            const float relief = ridge + fine;
            const float lit = 0.82f + 0.3f * std::clamp(0.5f - relief, 0.0f, 1.0f);
            add_vertex(m, {x, y, -1.1f * side + relief}, shade(base, lit));
        }
    }
    constexpr std::uint32_t stride = cols + 1;
    for (std::uint32_t j = 0; j < rows; ++j)
        for (std::uint32_t i = 0; i < cols; ++i) {
            const std::uint32_t a = j * stride + i;
            add_quad(m, a, a + stride, a + stride + 1, a + 1);
        }
    recompute_normals(m);
    join_seam(m, 0, rows * stride, stride);
    return m;
}

engine::mesh cliff(std::string_view name, std::uint32_t seed, bool left) {
    constexpr int rows = 8;
    constexpr float inner = 3.15f, outer = 20.0f;
    seeded rnd(seed);
    const vec4 base = shade(stone(rnd), 0.8f);
    // Close columns where the cliff turns out of the back wall, wider ones
    // beyond, where only a wide window looks.
    std::vector<float> xs;
    for (float x = inner; x < outer; x += x < 4.2f ? 0.15f : 0.36f)
        xs.push_back(x);
    xs.push_back(outer);
    const auto stride = static_cast<std::uint32_t>(xs.size());
    engine::mesh m(name);
    for (int j = 0; j <= rows; ++j) {
        const float y = -0.5f + static_cast<float>(j) / rows;
        const float phase = 2 * pi * static_cast<float>(j % rows) / rows;
        for (float x : xs) {
            // Out of the wall (behind its relief), forward into a face just
            // behind the side rocks, then folding toward the camera far out,
            // like the sides of a canyon.
            const float turn = std::clamp((x - inner) / 0.75f, 0.0f, 1.0f);
            const float fold = std::clamp((x - 8.0f) / 12.0f, 0.0f, 1.0f);
            const float profile =
                glm::mix(3.5f, 0.45f, turn * turn * (3 - 2 * turn)) - 1.6f * fold * fold * (3 - 2 * fold);
            // Folded noise: sharp clefts between rounded crags, not the soft
            // folds of a curtain.
            const float column = 1 - 2 * std::abs(rock_noise({x * 0.45f, 0.0f, 5.1f}, seed));
            const float fine =
                rock_noise({x * 2.3f, std::cos(phase) * 1.2f, std::sin(phase) * 1.2f + 7.0f}, seed + 9);
            const float relief = turn * (0.55f * column + 0.14f * fine);
            // Ridges toward the camera lighter, the clefts between them dark:
            // light from above barely reaches faces this steep.
            // The turn out of the wall faces across the corridor, away from
            // the light on one side: a paler stone there keeps it from
            // reading as a black frame at a portrait screen's edge.
            const float ridge = 0.62f + 0.45f * std::clamp(0.5f - 1.2f * column, 0.0f, 1.0f) + 0.06f * fine;
            const float lit = glm::mix(1.15f, ridge, turn);
            add_vertex(m, {x, y, profile + relief}, shade(base, lit));
        }
    }
    for (std::uint32_t j = 0; j < rows; ++j)
        for (std::uint32_t i = 0; i + 1 < stride; ++i) {
            const std::uint32_t a = j * stride + i;
            add_quad(m, a, a + stride, a + stride + 1, a + 1);
        }
    recompute_normals(m);
    join_seam(m, 0, rows * stride, stride);
    if (left) transform(m, glm::scale(glm::mat4(1), {-1, 1, 1}));
    return m;
}

engine::mesh border(std::string_view name, std::uint32_t seed) {
    constexpr int rows = 8;
    seeded rnd(seed);
    const vec4 base = shade(stone(rnd), 0.85f);
    // The cross-section in (x, z); the column stands along y.
    static const vec2 section[] = {{-0.5f, -0.6f}, {0.5f, -0.6f}, {0.5f, 0.6f}, {-0.5f, 0.6f}};
    const std::vector<vec2> ring = round_outline(section, 0.3f, 0.25f);
    const auto n = static_cast<std::uint32_t>(ring.size());
    std::vector<vec2> outward(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const vec2 e = ring[(i + 1) % n] - ring[(i + n - 1) % n];
        outward[i] = glm::normalize(vec2(e.y, -e.x));
    }
    engine::mesh m(name);
    for (int j = 0; j <= rows; ++j) {
        const float y = -0.5f + static_cast<float>(j) / rows;
        const float phase = 2 * pi * static_cast<float>(j % rows) / rows;
        const vec3 around(std::cos(phase) * 1.1f, std::sin(phase) * 1.1f, 0);
        for (std::uint32_t i = 0; i < n; ++i) {
            const vec2 q = ring[i];
            const float k = rock_noise(vec3(q * 2.5f, 0.0f) + around, seed);
            // Only inward, so the rock never pokes out of its collider; the
            // face gets the deeper dents.
            const float depth = q.y < 0 ? 0.09f : 0.05f;
            const vec2 p = q + outward[i] * (-depth * 0.5f * (k + 1));
            const float lit = 0.9f + 0.12f * (k + 1) * 0.5f + (q.y < 0 ? 0.06f : 0.0f);
            add_vertex(m, {p.x, y, p.y}, shade(base, lit));
        }
    }
    for (std::uint32_t j = 0; j < rows; ++j)
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t i1 = (i + 1) % n;
            add_quad(m, j * n + i, (j + 1) * n + i, (j + 1) * n + i1, j * n + i1);
        }
    recompute_normals(m);
    join_seam(m, 0, rows * n, n);
    return m;
}

engine::mesh gate_door(std::string_view name, bool left) {
    const vec4 steel = rgb(0x5E7C88), trim = rgb(0xC9D3D0), groove = rgb(0x4A6470);
    engine::mesh m(name);
    append(m, rounded_box({1.8f, 0.34f, 0.24f}, 0.05f, steel, 1, 1));
    for (float y : {-0.17f, 0.17f})
        append(m, rounded_box({1.8f, 0.06f, 0.3f}, 0.025f, trim, 1, 1), at({0, y, 0}));
    for (float x : {-0.87f, 0.87f})
        append(m, rounded_box({0.06f, 0.34f, 0.3f}, 0.025f, trim, 1, 1), at({x, 0, 0}));
    append(m, rounded_box({1.7f, 0.03f, 0.26f}, 0.012f, groove, 1, 1));
    // The lamp at the meeting edge, on a dark socket.
    append(m, rounded_box({0.16f, 0.16f, 0.04f}, 0.02f, rgb(0x3A4A55), 1, 1), at({0.7f, 0, -0.13f}));
    append(m, dome(0.05f, rgb(0xF0A030), rgb(0xFFE08A)),
           glm::rotate(at({0.7f, 0, -0.15f}), -pi / 2, vec3(1, 0, 0)));
    if (!left) transform(m, glm::scale(glm::mat4(1), {-1, 1, 1}));
    return m;
}

engine::mesh label_plate(std::string_view name) {
    static const vec2 rect[] = {{-0.6f, -0.23f}, {0.6f, -0.23f}, {0.6f, 0.23f}, {-0.6f, 0.23f}};
    const vec4 rim = rgb(0x9EB8BE), face = rgb(0x29444F);
    const extrude_ring rings[] = {
        {0, 0.04f, shade(rim, 0.8f)}, {0, -0.015f, rim},     {0.02f, -0.045f, rim},
        {0.045f, -0.045f, rim},       {0.06f, -0.03f, face},
    };
    engine::mesh m = extrude(rect, 0.15f, 0.2f, rings);
    m.name = name;
    return m;
}

} // namespace content::models
