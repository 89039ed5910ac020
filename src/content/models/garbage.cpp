// The garbage looks. Each must be recognised from its silhouette and colour
// alone at phone size, so they are the plainest versions of the things.

#include "content/models/mesh_builder.h"
#include "content/models/models.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace content::models {

// The same seed gives the same bottle: glass tint, label colour, girth and shoulder are drawn from
// one generator in that order. Adding, dropping or reordering a draw changes the ones after it,
// and so the look of every seed.
engine::mesh bottle(std::string_view name, std::uint32_t seed) {
    seeded rnd(seed);
    const vec4 glass = glm::mix(rgb(0x2F9E5A), rgb(0x4DB870), rnd.range(0.0f, 1.0f));
    const vec4 label = rnd.range(0, 2) == 0 ? rgb(0xEFE3C2) : rgb(0xD9E8F0);
    const vec4 deep = shade(glass, 0.6f);
    // Bottles differ a little in girth and in where the shoulder starts.
    const float r = rnd.range(0.09f, 0.1f), shoulder = rnd.range(0.03f, 0.08f);
    // Points run from the bottom centre up to the rim and back down into the mouth. Both ends lie
    // on the axis, so the shape is closed. A point repeated at the same place with another colour,
    // as at -0.13, makes a hard label edge instead of a blend. The shoulder ends at 0.13 at most
    // (0.08 + 0.05), below the neck point at 0.17, so the profile keeps rising.
    const lathe_point profile[] = {
        {0, -0.25f, deep},       {r - 0.015f, -0.25f, glass}, {r, -0.235f, glass},
        {r, -0.13f, glass},      {r, -0.13f, label},          {r, 0.0f, label},
        {r, 0.0f, glass},        {r, shoulder, glass},        {r * 0.85f, shoulder + 0.05f, glass},
        {0.045f, 0.17f, glass},  {0.034f, 0.2f, glass},       {0.034f, 0.222f, glass},
        {0.043f, 0.228f, glass}, {0.043f, 0.245f, glass},     {0.03f, 0.25f, glass},
        {0.025f, 0.235f, deep},  {0, 0.225f, deep},
    };
    engine::mesh m = lathe(profile, 14);
    m.name = name;
    return m;
}

engine::mesh can(std::string_view name, std::uint32_t seed) {
    seeded rnd(seed);
    const vec4 metal = rgb(0xC5CBD3), red = glm::mix(rgb(0xD8262E), rgb(0xE8443A), rnd.range(0.0f, 1.0f));
    const vec4 band = rgb(soft_white);
    const lathe_point profile[] = {
        {0, -0.2f, metal},     {0.1f, -0.2f, metal},   {0.118f, -0.19f, metal}, {0.125f, -0.17f, metal},
        {0.125f, -0.17f, red}, {0.125f, -0.035f, red}, {0.125f, -0.035f, band}, {0.125f, 0.035f, band},
        {0.125f, 0.035f, red}, {0.125f, 0.15f, red},   {0.125f, 0.15f, metal},  {0.11f, 0.185f, metal},
        {0.105f, 0.2f, metal}, {0.095f, 0.2f, metal},  {0.092f, 0.19f, metal},  {0, 0.19f, metal},
    };
    engine::mesh m = lathe(profile, 16);
    // Dents are moved vertices, not extra ones. Noise depends only on position and seed, so
    // vertices that share a place, as at the colour edges, move together and no crack opens.
    m.name = name;
    // A few soft dents in the side; the rims keep their shape.
    const std::uint32_t dent_seed = seed * 747796405u + 1u;
    for (vec3& p : m.positions) {
        if (std::abs(p.y) > 0.15f) continue;
        // Clamping at zero lets the side go in but never bulge. The dent fades to nothing at a
        // height of 0.15, where the rim begins: noise 0.5 at y = 0.035 keeps 1 - 0.1 * 0.5 * 0.77,
        // about 0.96 of the radius.
        const float d = std::max(0.0f, value_noise(p * 6.0f, dent_seed));
        const float keep = 1.0f - 0.1f * d * (1.0f - std::abs(p.y) / 0.15f);
        p.x *= keep;
        p.z *= keep;
    }
    recompute_normals(m);
    // The ring pull goes on last, so neither the dents nor the new normals touch it.
    append(m, rounded_box({0.05f, 0.01f, 0.03f}, 0.004f, metal, 1, 1), at({0.035f, 0.196f, 0}));
    return m;
}

engine::mesh tyre(std::string_view name, std::uint32_t seed) {
    constexpr int segments = 24;
    constexpr float centre = 0.19f, half_r = 0.065f, half_w = 0.085f;
    const vec4 rubber = rgb(0x23252B), wall = rgb(0x30333A);
    // A squarish section, counter-clockwise so the surface faces out.
    std::vector<lathe_point> section;
    // Raising cosine and sine to 0.6 pushes the circle's points out towards a square; copysign
    // restores the sign that abs removed. Points at 0, 30 and 60 degrees either side of the
    // outermost one pass the 0.6 test and become tread rubber, since 0.5 to the power 0.6 is 0.66.
    // The other seven are side wall.
    for (int i = 0; i < 12; ++i) {
        const float a = 2 * pi * static_cast<float>(i) / 12;
        const float c = std::cos(a), s = std::sin(a);
        const float x = half_r * std::copysign(std::pow(std::abs(c), 0.6f), c);
        const float y = half_w * std::copysign(std::pow(std::abs(s), 0.6f), s);
        section.push_back({centre + x, y, x > 0.6f * half_r ? rubber : wall});
    }
    engine::mesh m = lathe(section, segments, true);
    m.name = name;
    // Treads on every other segment, and a little wear from the seed.
    const std::uint32_t wear_seed = seed * 2891336453u + 7u;
    for (vec3& p : m.positions) {
        const float r = std::hypot(p.x, p.z);
        // Only the tread is past 0.23: its innermost points sit near 0.233, the side walls at 0.19
        // or less.
        if (r < centre + 0.04f) continue;
        const float step = 2 * pi / segments;
        // Rounds the angle to the nearest 15 degree step. The segment count must stay even: the
        // steps at +180 and -180 degrees are 12 and -12, both even, so the raised pattern meets
        // itself without a break.
        const long s = std::lround(std::atan2(p.z, p.x) / step);
        const float grow = (s % 2 == 0 ? 0.011f : 0.0f) + 0.004f * value_noise(p * 9.0f, wear_seed);
        p.x *= (r + grow) / r;
        p.z *= (r + grow) / r;
    }
    recompute_normals(m);
    // Turns the axle from y to z. This has to come last, because the tread code above measures
    // radius and angle in the xz plane.
    transform(m, glm::rotate(glm::mat4(1), pi / 2, vec3(1, 0, 0)));
    return m;
}

engine::mesh bag(std::string_view name, std::uint32_t seed) {
    const vec4 white = rgb(0xE9EDF1), crease = rgb(0xC9D3DC);
    // A carrier bag: a soft sack, taller than wide, pinched at a knot, with
    // the two handles standing up as ears.
    const lathe_point profile[] = {
        {0, -0.23f, white},     {0.11f, -0.225f, white}, {0.17f, -0.17f, white}, {0.185f, -0.06f, white},
        {0.165f, 0.04f, white}, {0.1f, 0.1f, white},     {0.035f, 0.13f, white}, {0.045f, 0.15f, white},
        {0.03f, 0.17f, white},  {0, 0.165f, white},
    };
    engine::mesh m = lathe(profile, 14);
    m.name = name;
    // Crumpled and flattened: plastic never keeps a round shape.
    const std::uint32_t crumple = seed * 1597334677u + 3u;
    // The sack is widened to 1.1 in x and pressed to 0.7 in z, so a radius of 0.185 becomes about
    // 0.20 by 0.13 before the crumpling. The height noise is sampled after x and z have moved.
    for (vec3& p : m.positions) {
        const float k = 1.0f + 0.16f * rock_noise(p * 6.0f, crumple);
        p.x *= k * 1.1f;
        p.z *= k * 0.7f;
        p.y += 0.015f * value_noise(p * 8.0f, crumple + 1);
    }
    recompute_normals(m);
    // Noise of 0 gives an even mix; from 0.625 up it is all crease colour and from -0.625 down all
    // white. The ears are appended later and keep their own colours.
    paint(m, [&](vec3 p, vec3, vec4) {
        return glm::mix(white, crease,
                        std::clamp(0.5f + 0.8f * value_noise(p * 10.0f, crumple + 2), 0.0f, 1.0f));
    });
    for (float side : {-1.0f, 1.0f}) {
        // An ear: a flat loop from the knot out and up and back.
        std::vector<vec3> path;
        std::vector<float> radii;
        // Eight points stop an eighth of a turn short of a full loop. The right ear starts at x =
        // 0.01, y = 0.17, reaches x = 0.13 and comes back to about x = 0.03, y = 0.12, so both
        // ends are lost in the knot.
        for (int k = 0; k <= 7; ++k) {
            const float t = 2 * pi * static_cast<float>(k) / 8;
            path.push_back({side * (0.07f - 0.06f * std::cos(t)),
                            0.17f + 0.085f * std::sin(t) + 0.02f * (1 - std::cos(t)), 0});
            radii.push_back(0.018f);
        }
        append(m, tube(path, radii, 5, white, crease), glm::rotate(glm::mat4(1), side * 0.3f, vec3(0, 1, 0)));
    }
    return m;
}

engine::mesh boot(std::string_view name, std::uint32_t seed) {
    seeded rnd(seed);
    const vec4 leather = glm::mix(rgb(0x7A4A28), rgb(0x8A5A32), rnd.range(0.0f, 1.0f));
    const vec4 sole = rgb(0x3A2616), lace = rgb(0xD9C9A8);
    // The boot is overlapping boxes with the toe towards +x; only the leather tint is drawn from
    // the generator.
    engine::mesh m(name);
    append(m, rounded_box({0.36f, 0.045f, 0.16f}, 0.02f, sole, 1, 1), at({0.05f, -0.2275f, 0}));
    append(m, rounded_box({0.34f, 0.13f, 0.15f}, 0.06f, leather, 2, 1), at({0.05f, -0.14f, 0}));
    append(m, rounded_box({0.14f, 0.11f, 0.15f}, 0.055f, shade(leather, 0.88f), 2, 1),
           at({0.155f, -0.15f, 0}));
    append(m, rounded_box({0.17f, 0.32f, 0.15f}, 0.05f, leather, 1, 2), at({-0.05f, 0.04f, 0}));
    append(m, rounded_box({0.19f, 0.05f, 0.17f}, 0.02f, shade(leather, 0.75f), 1, 1),
           at({-0.05f, 0.215f, 0}));
    for (float y : {-0.04f, 0.05f})
        append(m, rounded_box({0.015f, 0.015f, 0.11f}, 0.006f, lace, 1, 1), at({0.037f, y, 0}));
    // Worn out of true: every surface wobbles a little.
    const std::uint32_t wear = seed * 3266489917u + 11u;
    for (vec3& p : m.positions)
        p += 0.006f * vec3(value_noise(p * 9.0f, wear), value_noise(p * 9.0f + vec3(4.1f), wear),
                           value_noise(p * 9.0f + vec3(8.3f), wear));
    paint(m, [&](vec3 p, vec3, vec4 c) { return shade(c, 1.0f + 0.08f * value_noise(p * 14.0f, wear + 1)); });
    m.mark_changed();
    return m;
}

} // namespace content::models
