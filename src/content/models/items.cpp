// What the cat wears. Head items are made around the head centre, body items
// around the body centre (see `vessel_frame`), so a worn item's pose is its
// attach point and nothing else.

#include "content/models/mesh_builder.h"
#include "content/models/models.h"

#include <array>
#include <cmath>
#include <glm/geometric.hpp>

namespace content::models {

namespace {

// The body's radius at a height above the body centre (its lathe profile).
float body_radius(float y) {
    // Each entry is a height and then a radius. Heights must strictly rise, since the lookup
    // divides by the gap between neighbours. At y = 0.13, halfway from 0.08 to 0.18, the result is
    // halfway from 0.19 to 0.14, so 0.165. Outside the table the radius is 0.
    constexpr std::array<vec2, 7> p = {{{-0.21f, 0},
                                        {-0.13f, 0.2f},
                                        {-0.03f, 0.21f},
                                        {0.08f, 0.19f},
                                        {0.18f, 0.14f},
                                        {0.23f, 0.09f},
                                        {0.24f, 0}}};
    if (y <= p.front().x) return 0;
    for (std::size_t i = 1; i < p.size(); ++i)
        if (y <= p[i].x) return glm::mix(p[i - 1].y, p[i].y, (y - p[i - 1].x) / (p[i].x - p[i - 1].x));
    return 0;
}
// Garments are scaled by this and `chest` multiplies by it, so parts placed on the front follow
// the cloth. Changing it in one place only would sink or float them.
constexpr float body_depth = 0.92f; // the body is a little flatter front to back

// A sleeve of cloth over the body from `y0` to `y1`, `gap` off the fur,
// coloured by height; seen from outside, with a turned-in edge at both ends.
engine::mesh garment(float y0, float y1, float gap, const std::function<vec4(float y)>& color,
                     int steps = 10) {
    std::vector<lathe_point> p;
    // The first and last points sit closer to the fur (0.4 of the gap), 0.01 inside the sleeve's
    // ends and darker, which gives the cloth a visible thickness. `y0` must be below `y1` and
    // `steps` above zero.
    p.push_back({body_radius(y0) + gap * 0.4f, y0 + 0.01f, shade(color(y0), 0.8f)});
    for (int i = 0; i <= steps; ++i) {
        // Colour is read only at these `steps` + 1 heights, so a pattern finer than their spacing
        // is lost.
        const float y = glm::mix(y0, y1, static_cast<float>(i) / steps);
        p.push_back({body_radius(y) + gap, y, color(y)});
    }
    p.push_back({body_radius(y1) + gap * 0.4f, y1 - 0.01f, shade(color(y1), 0.8f)});
    engine::mesh m = lathe(p, 22);
    transform(m, glm::scale(glm::mat4(1), {1, 1, body_depth}));
    return m;
}

// A point on the front of the body, `out` off the fur.
vec3 chest(float x, float y, float out) {
    // Solves the body's ellipse for z on the front, which is -z. For x = 0.07, y = 0.16, out =
    // 0.045 the body radius is 0.15, so r = 0.195 and z is about -0.167. When x is wider than r,
    // the clamp puts the point at z = 0 instead of taking the root of a negative number.
    const float r = body_radius(y) + out;
    return {x, y, -body_depth * std::sqrt(std::max(r * r - x * x, 0.0f))};
}

// A point on the head's surface in direction `d` from its centre, `out` off it.
vec3 on_head(vec3 d, float out) {
    const vec3 radii = vessel_frame::head_radii;
    // Scales `d` until it meets the head's ellipsoid, so its length does not matter, but it must
    // not be zero. The offset then follows the ellipsoid's normal, not `d`, which keeps the
    // distance even where the head is flattened.
    const vec3 p = d / glm::length(d / radii);
    return p + glm::normalize(p / (radii * radii)) * out;
}

// A ring lying in the xz plane: `R` is the distance from the axis to the middle of the band and
// `r` the band's own radius. Shading runs from 0.75 underneath to 1.05 on top. The section never
// touches the axis, so it is closed on itself like the tyre's.
engine::mesh flat_ring(float R, float r, vec4 color, int segments, int sides) {
    std::vector<lathe_point> p;
    for (int i = 0; i < sides; ++i) {
        const float a = 2 * pi * static_cast<float>(i) / static_cast<float>(sides);
        p.push_back({R + r * std::cos(a), r * std::sin(a), shade(color, 0.9f + 0.15f * std::sin(a))});
    }
    return lathe(p, segments, true);
}

// A small flower facing `facing`: five petals round a yellow heart.
void add_flower(engine::mesh& m, vec3 at_point, vec3 facing, vec4 petal) {
    const vec3 n = glm::normalize(facing);
    // Any direction across `n` will do for the first axis. When `n` is nearly vertical, its cross
    // product with the y axis would be close to zero and could not be normalised, so the x axis is
    // used.
    const vec3 t1 = glm::normalize(glm::cross(n, std::abs(n.y) < 0.9f ? vec3(0, 1, 0) : vec3(1, 0, 0)));
    const vec3 t2 = glm::cross(n, t1);
    glm::mat4 frame(1);
    frame[0] = vec4(t1, 0);
    frame[1] = vec4(n, 0); // the petals' domes rise along the facing
    frame[2] = vec4(t2, 0);
    frame[3] = vec4(at_point, 1);
    // With t2 = n x t1, the axes t1, n, t2 are left-handed (determinant -1). Flipping the third
    // makes the frame a plain rotation; a mirrored one would turn the petals' triangles inside
    // out.
    if (glm::determinant(glm::mat3(frame)) < 0) frame[2] = -frame[2];
    for (int i = 0; i < 5; ++i) {
        // Petals stand 72 degrees apart. The scale is applied before the move, so it flattens the
        // dome without pulling the petal towards the heart.
        const float a = 2 * pi * static_cast<float>(i) / 5;
        append(m, dome(0.022f, shade(petal, 0.9f), petal, 6, 2),
               frame * glm::scale(at({0.024f * std::cos(a), 0, 0.024f * std::sin(a)}), {1, 0.5f, 1}));
    }
    append(m, dome(0.016f, rgb(0xF2B62E), rgb(0xFFD84A), 6, 2), frame * at({0, 0.004f, 0}));
}

engine::mesh cap() {
    const vec4 red = rgb(0xE04B4B);
    engine::mesh m;
    // All parts share this tilt, so the cap leans back as one piece. A part added without it would
    // come away from the crown.
    const glm::mat4 tilt = glm::rotate(glm::mat4(1), 0.12f, vec3(1, 0, 0));
    append(m, dome(0.205f, shade(red, 0.9f), red, 18, 5),
           tilt * glm::scale(at({0, 0.075f, 0.01f}), {1, 0.62f, 0.95f}));
    append(m, rounded_box({0.05f, 0.018f, 0.05f}, 0.008f, rgb(soft_white), 1, 1),
           tilt * at({0, 0.2f, 0.01f}));
    // The peak's own turn of -0.12 cancels the tilt of 0.12: it moves with the cap but stays
    // level.
    append(m, rounded_box({0.26f, 0.018f, 0.14f}, 0.009f, shade(red, 0.8f), 2, 1),
           tilt * glm::rotate(at({0, 0.09f, -0.2f}), -0.12f, vec3(1, 0, 0)));
    // A white band round the front.
    append(m, rounded_box({0.12f, 0.03f, 0.01f}, 0.004f, rgb(soft_white), 1, 1),
           tilt * at({0, 0.135f, -0.155f}));
    return m;
}

engine::mesh bow() {
    const vec4 pink = rgb(0xFF6FA8);
    engine::mesh m;
    // Everything below is laid out around the knot at the origin, then carried to the side of the
    // head and turned by this one matrix.
    const glm::mat4 place = glm::rotate(at({0.075f, 0.165f, -0.06f}), -0.35f, vec3(0, 0, 1));
    for (float s : {-1.0f, 1.0f}) {
        append(m, sphere(0.05f, shade(pink, 0.85f), pink, 12, 6),
               place * glm::rotate(glm::scale(at({s * 0.05f, 0, 0}), {1.15f, 0.75f, 0.45f}), s * 0.3f,
                                   vec3(0, 0, 1)));
        // Three dots climb outwards in a diagonal on each loop, mirrored by `s`. Their z of -0.024
        // is just past the loop's half depth, 0.05 * 0.45 = 0.0225, so they show on the front.
        for (int i = 0; i < 3; ++i)
            append(m, sphere(0.008f, rgb(soft_white), rgb(soft_white), 6, 3),
                   place * at({s * (0.035f + 0.02f * static_cast<float>(i)),
                               0.012f * static_cast<float>(i - 1), -0.024f}));
    }
    append(m, sphere(0.024f, shade(pink, 0.75f), shade(pink, 0.9f), 10, 5), place * at({0, 0, -0.005f}));
    return m;
}

engine::mesh headphones() {
    const vec4 dark = rgb(0x34495E), cushion = rgb(0x4FD1C5);
    engine::mesh m;
    std::vector<vec3> band;
    std::vector<float> radii;
    // Half a circle from x = -0.222 over the top at y = 0.22 to x = 0.222, in 13 points.
    for (int i = 0; i <= 12; ++i) {
        const float a = pi * static_cast<float>(i) / 12;
        band.push_back({-0.222f * std::cos(a), 0.02f + 0.2f * std::sin(a), 0.05f});
        radii.push_back(0.017f);
    }
    append(m, tube(band, radii, 6, dark, dark));
    for (float s : {-1.0f, 1.0f}) {
        const lathe_point cup[] = {{0, 0, rgb(0x2C3E50)},    {0.06f, 0, dark},         {0.068f, 0.02f, dark},
                                   {0.066f, 0.05f, cushion}, {0.05f, 0.055f, cushion}, {0, 0.05f, cushion}};
        // The cup's open side rests against the head.
        glm::mat4 t = glm::rotate(at({s * 0.27f, 0.0f, 0.02f}), s * pi / 2, vec3(0, 0, 1));
        // The profile's +y end is the cushion. The quarter turn, signed by `s`, points it inwards
        // on both sides: from x = 0.27 it reaches in to about 0.215.
        append(m, lathe(cup, 16), t);
    }
    return m;
}

engine::mesh pirate_hat() {
    const vec4 black = rgb(0x2B2B35), gold = rgb(0xE8B84A);
    engine::mesh m;
    // The profile runs out along the underside, up to the gold edge and back over the top to the
    // axis, so the brim has thickness. The scale below then makes it wider than it is deep.
    const lathe_point brim[] = {{0, 0.1f, black},       {0.15f, 0.1f, black},   {0.21f, 0.13f, black},
                                {0.235f, 0.19f, black}, {0.24f, 0.2f, gold},    {0.225f, 0.2f, gold},
                                {0.2f, 0.15f, black},   {0.13f, 0.125f, black}, {0, 0.125f, black}};
    const glm::mat4 tilt = glm::rotate(glm::mat4(1), 0.1f, vec3(0, 0, 1));
    append(m, lathe(brim, 24), tilt * glm::scale(glm::mat4(1), {1.15f, 1, 0.85f}));
    append(m, dome(0.14f, black, shade(black, 1.2f), 18, 5),
           tilt * glm::scale(at({0, 0.12f, 0.01f}), {1.05f, 1.0f, 0.9f}));
    // The skull and bones on the front.
    const glm::mat4 face = tilt * at({0, 0.19f, -0.125f});
    append(m, sphere(0.03f, rgb(soft_white), rgb(soft_white), 10, 5),
           face * glm::scale(glm::mat4(1), {1, 1, 0.5f}));
    // Each pass adds one eye and one bone. The bones slope opposite ways and cross at x = 0, y =
    // -0.03, below the skull.
    for (float s : {-1.0f, 1.0f}) {
        append(m, sphere(0.007f, black, black, 6, 3), face * at({s * 0.011f, 0.004f, -0.014f}));
        const vec3 bone[] = {{-s * 0.04f, -0.045f, -0.003f}, {s * 0.04f, -0.015f, -0.003f}};
        const float br[] = {0.007f, 0.007f};
        append(m, tube(bone, br, 5, rgb(soft_white), rgb(soft_white)), face);
    }
    return m;
}

engine::mesh crown() {
    const vec4 gold = rgb(0xFFCF31), deep = rgb(0xE0A21E);
    engine::mesh m;
    const glm::mat4 tilt = glm::rotate(glm::mat4(1), -0.14f, vec3(0, 0, 1));
    // Goes up the outside and down the inside without reaching the axis, which leaves the crown
    // open in the middle.
    const lathe_point band[] = {{0.105f, 0.12f, deep},  {0.112f, 0.15f, gold}, {0.118f, 0.195f, gold},
                                {0.105f, 0.195f, deep}, {0.098f, 0.15f, deep}, {0.095f, 0.125f, deep}};
    append(m, lathe(band, 20), tilt);
    for (int i = 0; i < 5; ++i) {
        // Starting at -90 degrees puts the first spike at the front (-z); the rest follow 72
        // degrees apart. Each leans out by 0.01 over its height and carries a ball at its tip.
        const float a = -pi / 2 + 2 * pi * static_cast<float>(i) / 5;
        const vec3 base(0.11f * std::cos(a), 0.19f, 0.11f * std::sin(a));
        const vec3 spike[] = {base, base + vec3(0.006f * std::cos(a), 0.04f, 0.006f * std::sin(a)),
                              base + vec3(0.01f * std::cos(a), 0.065f, 0.01f * std::sin(a))};
        const float sr[] = {0.028f, 0.017f, 0.007f};
        append(m, tube(spike, sr, 6, gold, rgb(0xFFE680)), tilt);
        append(m, sphere(0.013f, gold, rgb(0xFFF0A8), 8, 4), tilt * at(spike[2] + vec3(0, 0.008f, 0)));
    }
    const std::uint32_t gems[] = {0xE8344A, 0x3FA7F5, 0x35C76E};
    for (int i = 0; i < 3; ++i) {
        // The gems sit at the front centre and 0.75 radians, about 43 degrees, to either side.
        const float a = -pi / 2 + (static_cast<float>(i) - 1) * 0.75f;
        append(m, sphere(0.017f, shade(rgb(gems[i]), 0.8f), rgb(gems[i]), 8, 4),
               tilt * glm::scale(at({0.118f * std::cos(a), 0.16f, 0.118f * std::sin(a)}), {1, 1, 0.7f}));
    }
    return m;
}

engine::mesh flower_wreath() {
    engine::mesh m;
    // Raises the wreath above the head centre and tips it so that the front sits lower than the
    // back.
    const glm::mat4 tilt = glm::rotate(at({0, 0.125f, 0.0f}), -0.2f, vec3(1, 0, 0));
    append(m, flat_ring(0.155f, 0.02f, rgb(0x5BAF4A), 24, 6),
           tilt * glm::scale(glm::mat4(1), {1.05f, 1, 0.95f}));
    const std::uint32_t petals[] = {0xFF7FB0, 0xFFF3F7, 0xFFC94A, 0xFF7FB0, 0xB99CFF, 0xFFF3F7, 0xFF9A6B};
    for (int i = 0; i < 7; ++i) {
        const float a = -pi / 2 + 2 * pi * static_cast<float>(i) / 7;
        // The ring's scaled half axes are about 0.163 and 0.147, so the flowers sit along the
        // middle of its band. Resizing the ring means changing these numbers and the leaves' too.
        const vec3 p(0.163f * std::cos(a), 0.018f, 0.148f * std::sin(a));
        const vec3 out(std::cos(a), 0.8f, std::sin(a));
        const glm::mat4 where = tilt * at(p);
        // `add_flower` works in the item's final space. The point therefore takes the whole tilt
        // matrix, but the direction takes only its rotation, or the move up would bend it.
        add_flower(m, vec3(where[3]), glm::mat3(tilt) * out, rgb(petals[i]));
        // A leaf beside each flower.
        const float b = a + 0.45f;
        append(m, sphere(0.02f, rgb(0x4C9A3C), rgb(0x7BCB5A), 6, 3),
               tilt * glm::scale(at({0.16f * std::cos(b), 0.02f, 0.146f * std::sin(b)}), {1.5f, 0.6f, 1.5f}));
    }
    return m;
}

engine::mesh diving_mask() {
    const vec4 yellow = rgb(0xFFC53D), strap = rgb(0x2B3A4A), orange = rgb(0xFF7A3D);
    engine::mesh m;
    // The frame round both eyes, following the face.
    std::vector<vec3> frame;
    std::vector<float> radii;
    // Runs a full turn from the bottom centre, with the last point on top of the first so that the
    // tube closes.
    for (int i = 0; i <= 24; ++i) {
        const float a = -pi / 2 + 2 * pi * static_cast<float>(i) / 24;
        // Lifts the lower edge in the middle to leave room for the nose. At the bottom centre y
        // goes from -0.047 to -0.025; at 45 degrees to the side the lift is already almost
        // nothing. It shapes the direction given to `on_head`, not the final height.
        const float dip =
            0.022f * std::exp(-std::pow(std::cos(a) * 4, 2.0f)) * (std::sin(a) < 0 ? 1.0f : 0.0f);
        frame.push_back(on_head({0.158f * std::cos(a), 0.025f + 0.072f * std::sin(a) + dip, -0.2f}, 0.022f));
        radii.push_back(0.02f);
    }
    append(m, tube(frame, radii, 6, yellow, yellow));
    // The strap round the head, the snorkel up the right side.
    append(m, flat_ring(1.0f, 0.012f, strap, 28, 5), glm::scale(at({0, 0.03f, 0}), {0.222f, 1, 0.2f}));
    const vec3 snorkel[] = {{0.13f, -0.12f, -0.17f},
                            {0.22f, -0.11f, -0.1f},
                            {0.245f, 0.0f, -0.04f},
                            {0.25f, 0.14f, 0.0f},
                            {0.245f, 0.26f, 0.02f}};
    const float sr[] = {0.02f, 0.02f, 0.02f, 0.02f, 0.022f};
    append(m, tube(snorkel, sr, 7, orange, yellow));
    append(m, rounded_box({0.05f, 0.03f, 0.03f}, 0.01f, strap, 1, 1), at({0.12f, -0.12f, -0.18f}));
    // A glint on the glass line.
    append(m, sphere(0.012f, rgb(0xDDF4FF), rgb(soft_white), 6, 3),
           at(on_head({-0.1f, 0.085f, -0.2f}, 0.03f)));
    return m;
}

engine::mesh striped_shirt() {
    engine::mesh m;
    // The stripes repeat every 2 * pi / 75, about 0.084, and the garment reads a colour every
    // 0.026, roughly three per repeat. Fewer steps or a higher factor would break the pattern.
    append(m, garment(-0.07f, 0.19f, 0.012f,
                      [](float y) { return std::cos(y * 75) > 0.1f ? rgb(0x3C6FD1) : rgb(0xF4F1EA); }));
    return m;
}

engine::mesh scarf() {
    const vec4 red = rgb(0xE84A5F), white = rgb(0xF7E6D0);
    engine::mesh m;
    engine::mesh wrap = flat_ring(0.15f, 0.042f, red, 22, 8);
    // Cos of six times the angle gives six white patches round the neck. Dividing `c.x` by the
    // plain red's recovers the shade `flat_ring` gave that vertex, so the white is shaded alike.
    // It is painted before the tail exists, which stays red.
    paint(wrap, [&](vec3 p, vec3, vec4 c) {
        return std::cos(std::atan2(p.z, p.x) * 6) > 0.55f ? shade(white, c.x / red.x) : c;
    });
    append(m, wrap, glm::scale(at({0, 0.17f, 0}), {1.02f, 1, body_depth}));
    // The end hanging down the front, with a fringe.
    const vec3 tail[] = {chest(0.07f, 0.16f, 0.045f), chest(0.085f, 0.09f, 0.04f),
                         chest(0.09f, 0.02f, 0.035f)};
    const float tr[] = {0.035f, 0.033f, 0.032f};
    engine::mesh end = tube(tail, tr, 8, red, red);
    append(m, end);
    // Four threads 0.013 apart span x = 0.07 to 0.109, centred under the tail's end at 0.09.
    for (int i = 0; i < 4; ++i) {
        const vec3 base = chest(0.07f + 0.013f * static_cast<float>(i), -0.005f, 0.035f);
        const vec3 fringe[] = {base, base + vec3(0, -0.025f, -0.002f)};
        const float fr[] = {0.006f, 0.005f};
        append(m, tube(fringe, fr, 4, white, white));
    }
    return m;
}

engine::mesh life_vest() {
    const vec4 orange = rgb(0xFF8A2A), white = rgb(0xF4F1EA), strap = rgb(0x2E3A47);
    engine::mesh m;
    // The two white bands are 0.032 high and colours are read every 0.024, so at least one reading
    // falls in each band.
    append(m, garment(-0.06f, 0.18f, 0.04f, [&](float y) {
               return std::abs(y - 0.02f) < 0.016f || std::abs(y - 0.1f) < 0.016f ? white : orange;
           }));
    // Puffy collar and the buckled strap at the front.
    append(m, flat_ring(0.15f, 0.045f, orange, 22, 8), glm::scale(at({0, 0.18f, 0}), {1.05f, 1, body_depth}));
    // At 0.05 off the fur these stand proud of the vest, which is 0.04 off it.
    for (float y : {0.0f, 0.09f})
        append(m, rounded_box({0.06f, 0.03f, 0.02f}, 0.008f, strap, 1, 1), at(chest(0, y, 0.05f)));
    return m;
}

engine::mesh hoodie() {
    const vec4 green = rgb(0x5BBF8A), deep = rgb(0x3F9E6E);
    engine::mesh m;
    // Only the two lowest readings, -0.08 and -0.053, fall under the limit and make the dark hem.
    append(m, garment(-0.08f, 0.19f, 0.014f, [&](float y) { return y < -0.05f ? deep : green; }));
    // The hood bunched behind the neck, the pocket and the strings.
    append(m, sphere(0.12f, deep, green, 14, 6), glm::scale(at({0, 0.19f, 0.12f}), {1.3f, 0.7f, 0.8f}));
    // The pocket at 0.025 and the strings at 0.02 both lie outside the cloth's gap of 0.014, so
    // they are not buried in it.
    append(m, rounded_box({0.17f, 0.07f, 0.025f}, 0.01f, deep, 1, 1), at(chest(0, -0.01f, 0.025f)));
    for (float x : {-0.035f, 0.035f}) {
        const vec3 s[] = {chest(x, 0.15f, 0.02f), chest(x * 1.1f, 0.08f, 0.02f)};
        const float sr[] = {0.006f, 0.006f};
        append(m, tube(s, sr, 4, rgb(0xF4F1EA), rgb(0xF4F1EA)));
    }
    return m;
}

engine::mesh bow_tie() {
    const vec4 red = rgb(0xD8344A);
    engine::mesh m;
    // Loops and knot hang from this one point on the chest. The loops are set back by 0.005 and
    // the knot forward by 0.012, so the knot covers their inner ends.
    const vec3 knot = chest(0, 0.155f, 0.03f);
    for (float s : {-1.0f, 1.0f})
        append(m, sphere(0.045f, shade(red, 0.85f), red, 12, 6),
               glm::rotate(glm::scale(at(knot + vec3(s * 0.045f, 0, 0.005f)), {1.15f, 0.7f, 0.5f}), s * 0.2f,
                           vec3(0, 0, 1)));
    append(m, sphere(0.022f, shade(red, 0.7f), shade(red, 0.9f), 10, 5), at(knot + vec3(0, 0, -0.012f)));
    return m;
}

engine::mesh sailor_collar() {
    const vec4 navy = rgb(0x24407A), white = rgb(0xF4F1EA), red = rgb(0xE0344A);
    engine::mesh m;
    // The square flap down the back, with its white trim.
    append(m, rounded_box({0.3f, 0.17f, 0.02f}, 0.008f, navy, 1, 1),
           glm::rotate(at({0, 0.12f, 0.175f}), -0.25f, vec3(1, 0, 0)));
    // Moving 0.06 down the leaning flap shifts z by about 0.015, hence 0.19 against 0.175. The
    // trim is 0.002 deeper than the flap so that it shows above the navy.
    append(m, rounded_box({0.26f, 0.012f, 0.022f}, 0.004f, white, 1, 1),
           glm::rotate(at({0, 0.06f, 0.19f}), -0.25f, vec3(1, 0, 0)));
    // Lapels meeting in a V at the chest, and a red knot.
    for (float s : {-1.0f, 1.0f}) {
        // Each lapel runs from x = 0.13 at the neck to 0.015 at y = 0.05, where the two nearly
        // meet and the knot covers the join.
        const vec3 lapel[] = {chest(s * 0.13f, 0.17f, 0.012f), chest(s * 0.07f, 0.11f, 0.014f),
                              chest(s * 0.015f, 0.05f, 0.016f)};
        const float lr[] = {0.028f, 0.026f, 0.02f};
        append(m, tube(lapel, lr, 6, navy, navy));
        const vec3 tail[] = {chest(s * 0.005f, 0.05f, 0.04f), chest(s * 0.03f, -0.02f, 0.035f)};
        const float tr[] = {0.015f, 0.01f};
        append(m, tube(tail, tr, 5, red, red));
    }
    append(m, sphere(0.022f, shade(red, 0.85f), red, 10, 5), at(chest(0, 0.05f, 0.04f)));
    return m;
}

engine::mesh starfish_badge() {
    const vec4 coral = rgb(0xFF8C5A), light = rgb(0xFFC29A), blue = rgb(0x3FA7F5);
    engine::mesh m;
    const vec3 pin = chest(0.07f, 0.04f, 0.01f);
    // A blue rosette behind, two ribbon tails and the starfish on top.
    const lathe_point rosette[] = {
        {0, 0.0f, blue}, {0.045f, 0.0f, blue}, {0.05f, 0.008f, shade(blue, 1.2f)}, {0, 0.012f, blue}};
    // Turns the lathe's upward axis to face the front (-z). The rosette rises 0.012 from the pin,
    // so the star is set 0.014 forward to clear it.
    const glm::mat4 face = glm::rotate(at(pin), -pi / 2, vec3(1, 0, 0));
    append(m, lathe(rosette, 16), face);
    for (float s : {-1.0f, 1.0f}) {
        const vec3 tail[] = {pin + vec3(s * 0.01f, -0.02f, -0.004f),
                             pin + vec3(s * 0.028f, -0.075f, -0.002f)};
        const float tr[] = {0.013f, 0.012f};
        append(m, tube(tail, tr, 4, blue, shade(blue, 0.8f)));
    }
    const extrude_ring rings[] = {{0, 0.0f, coral}, {0.006f, -0.01f, coral}, {0.012f, -0.016f, light}};
    engine::mesh star = extrude(star_outline(5, 0.055f, 0.024f), 0.01f, 0.02f, rings, {}, false);
    append(m, star, glm::rotate(at(pin + vec3(0, 0, -0.014f)), 0.2f, vec3(0, 0, 1)));
    return m;
}

} // namespace

// The array is static, so the returned span stays valid after the call. Its order is a contract:
// `head_item` uses a name's position to pick its maker.
std::span<const std::string_view> head_item_names() {
    static constexpr std::array<std::string_view, 7> names = {
        "cap", "bow", "headphones", "pirate_hat", "crown", "flower_wreath", "diving_mask"};
    return names;
}

std::span<const std::string_view> body_item_names() {
    static constexpr std::array<std::string_view, 7> names = {
        "striped_shirt", "scarf", "life_vest", "hoodie", "bow_tie", "sailor_collar", "starfish_badge"};
    return names;
}

engine::mesh head_item(std::string_view name) {
    using maker = engine::mesh (*)();
    // Must match `head_item_names` entry for entry; a swap would compile and quietly put one item
    // under another's name.
    static constexpr std::array<maker, 7> makers = {cap,   bow,           headphones, pirate_hat,
                                                    crown, flower_wreath, diving_mask};
    engine::mesh m(name);
    const auto names = head_item_names();
    // The makers build unnamed meshes, and appending into `m` keeps the requested name. An unknown
    // name matches nothing and returns an empty mesh that still carries it.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) append(m, makers[i]());
    return m;
}

engine::mesh body_item(std::string_view name) {
    using maker = engine::mesh (*)();
    // Paired by position with `body_item_names`, under the same rule as the head items.
    static constexpr std::array<maker, 7> makers = {striped_shirt, scarf,         life_vest,     hoodie,
                                                    bow_tie,       sailor_collar, starfish_badge};
    engine::mesh m(name);
    const auto names = body_item_names();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) append(m, makers[i]());
    return m;
}

} // namespace content::models
