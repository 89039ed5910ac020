// The boats, their glass and the glows around them. Every boat is a lathed
// bowl of the same size with its own profile, colours and a few extras, so
// that the dome, the cat and the colliders fit all of them alike.

#include "content/models/mesh_builder.h"
#include "content/models/models.h"

#include <array>
#include <cmath>
#include <glm/geometric.hpp>

namespace content::models {

namespace {

// Both ends of the flat ring in bowl use this height, so changing it moves the ledge of every boat
// at once. The lips, written as plain numbers between 0.05 and 0.08, would stay where they are.
constexpr float ledge_y = 0.02f;

// One step of a hull's profile: distance from the y axis, height, and a hex colour. Bowl keeps the
// given order, so a profile has to run from the axis at the bottom up and over the lip.
struct hull_point {
    float r, h;
    std::uint32_t color;
};

// A bowl up the outside, over the lip, across the ledge the paws rest on and
// down into the dark. `inside` colours the ledge and the inner wall.
engine::mesh bowl(std::span<const hull_point> outside, float ledge_from, std::uint32_t inside,
                  int segments = 28) {
    std::vector<lathe_point> p;
    for (const hull_point& q : outside)
        p.push_back({q.r, q.h, rgb(q.color)});
    const vec4 in = rgb(inside);
    // The ledge carries on from the last outside point, so ledge_from should not exceed that
    // point's radius. The tub ends at 0.45 and passes 0.44; the rubber ring passes its own 0.39
    // and drops straight down.
    p.push_back({ledge_from, ledge_y, in});
    p.push_back({0.34f, ledge_y, in});
    p.push_back({0.33f, ledge_y - 0.01f, shade(in, 0.8f)});
    // The well ends on the axis at -0.14, well above the shallowest hull bottom (-0.37, the
    // bathtub), so the inside never pokes through the outside. The falling shade factors make it
    // look deep without any light.
    p.push_back({0.27f, -0.12f, shade(in, 0.55f)});
    p.push_back({0.0f, -0.14f, shade(in, 0.5f)});
    return lathe(p, segments);
}

// Moves every vertex sideways by a factor of its height and angle (ribs,
// staves, frills), then smooths the normals again.
void reshape(engine::mesh& m, const std::function<float(float angle, float y)>& radius_factor) {
    for (vec3& v : m.positions) {
        const float a = std::atan2(v.z, v.x);
        // One factor scales x and z together, so a vertex keeps its angle and height, and points
        // on the axis stay put. A factor of 1 leaves the vertex as it was.
        const float k = radius_factor(a, v.y);
        v.x *= k;
        v.z *= k;
    }
    recompute_normals(m);
}

// A ring lying flat about +y (major radius R, minor r), for hoops and rims.
engine::mesh ring(float R, float r, vec4 color, int segments = 28, int sides = 8) {
    std::vector<lathe_point> p;
    for (int i = 0; i < sides; ++i) {
        const float a = 2 * pi * static_cast<float>(i) / static_cast<float>(sides);
        // The shade follows the sine of the angle: 1.05 on top of the ring, 0.75 underneath. With
        // 8 sides the last point lies at 315 degrees; the first is not repeated.
        p.push_back({R + r * std::cos(a), r * std::sin(a), shade(color, 0.9f + 0.15f * std::sin(a))});
    }
    return lathe(p, segments, true);
}

// A porthole on the hull at angle `a` (0 is +x, -pi/2 faces the camera):
// a brass ring round dark glass with a glint.
void add_porthole(engine::mesh& m, float a, float y, float r) {
    // The turn sends local -z to (cos a, 0, sin a), straight out of the hull. At a = -pi/2 the
    // angle is zero and -z already faces the camera.
    const glm::mat4 place = glm::rotate(glm::translate(glm::mat4(1), {r * std::cos(a), y, r * std::sin(a)}),
                                        -a - pi / 2, vec3(0, 1, 0));
    // Ring and dome are built about +y, so this extra turn lays +y onto the outward -z. The glint
    // below uses `place` instead, where y is still up and -0.012 in z means out of the glass.
    const glm::mat4 face = glm::rotate(place, -pi / 2, vec3(1, 0, 0));
    append(m, ring(0.048f, 0.016f, rgb(0xE8B84A), 14, 6), face);
    append(m, dome(0.042f, rgb(0x1F3B57), rgb(0x3D6C8F), 14, 2), glm::scale(face, {1, 0.25f, 1}));
    append(m, sphere(0.011f, rgb(0xDDEFFF), rgb(soft_white), 6, 3),
           place * glm::translate(glm::mat4(1), {-0.015f, 0.017f, -0.012f}));
}

engine::mesh tub(std::string_view name) {
    // Colours belong to profile points and blend in between, so two close points make a crisp
    // edge: orange at -0.3 and blue at -0.28 start the painted band.
    const hull_point p[] = {
        {0, -0.43f, 0xB84A2E},      {0.22f, -0.43f, 0xC4502F}, {0.37f, -0.39f, 0xD95B37},
        {0.45f, -0.3f, 0xE8643C},   {0.46f, -0.28f, 0x2E4C6D}, {0.495f, -0.1f, 0x2E4C6D},
        {0.497f, -0.09f, 0xE8643C}, {0.5f, 0.02f, 0xF07048},   {0.5f, 0.05f, 0xF6E7C8},
        {0.49f, 0.08f, 0xF6E7C8},   {0.46f, 0.075f, 0xF6E7C8}, {0.45f, 0.05f, 0xE9D8B8},
    };
    engine::mesh m(name);
    append(m, bowl(p, 0.44f, 0x8A3E2A));
    for (int i = 0; i < 7; ++i)
        add_porthole(m, -pi / 2 + (static_cast<float>(i) - 3) * 0.5f, -0.19f, 0.482f);
    return m;
}

engine::mesh rubber_ring(std::string_view name) {
    const hull_point p[] = {
        {0, -0.4f, 0x4FA9C9},      {0.2f, -0.4f, 0x5CB8D6},  {0.34f, -0.34f, 0x72C8E3},
        {0.4f, -0.2f, 0x7FD3E8},   {0.41f, 0.0f, 0x8ADAEE},  {0.41f, 0.04f, 0xEAF6FA},
        {0.395f, 0.05f, 0xEAF6FA}, {0.39f, 0.03f, 0xD8EEF5},
    };
    engine::mesh m(name);
    append(m, bowl(p, 0.39f, 0x3F8DAA));
    // The float: red and white in eight stripes.
    engine::mesh r = ring(0.425f, 0.12f, rgb(soft_white), 32, 10);
    paint(r, [](vec3 v, vec3, vec4 c) {
        // The cosine of four times the angle has four crests and four troughs per turn, hence four
        // red and four white stripes; the smoothstep softens their borders.
        const float stripe = glm::smoothstep(-0.25f, 0.25f, std::cos(4 * std::atan2(v.z, v.x)));
        // The ring's shading is already in its vertex colours. Dividing by soft_white's red
        // recovers that brightness, so the new stripes keep the darker underside.
        return shade(glm::mix(rgb(0xF5F1EA), rgb(0xE8433F), stripe), c.x / rgb(soft_white).x);
    });
    // Lowering the float by 0.07 brings its top to -0.07 + 0.12 = 0.05, level with the highest
    // point of the lip.
    append(m, r, at({0, -0.07f, 0}));
    // A valve on the front.
    append(m, rounded_box({0.05f, 0.05f, 0.04f}, 0.015f, rgb(0xF5F1EA), 1, 1), at({0.2f, -0.02f, -0.48f}));
    return m;
}

engine::mesh teacup(std::string_view name) {
    const hull_point p[] = {
        {0, -0.42f, 0xE9E4DA},     {0.22f, -0.42f, 0xE9E4DA}, {0.23f, -0.44f, 0xD9D2C4},
        {0.27f, -0.42f, 0xF2EEE6}, {0.4f, -0.31f, 0xF5F2EA},  {0.48f, -0.13f, 0xF5F2EA},
        {0.515f, 0.03f, 0xF8F6F0}, {0.52f, 0.06f, 0xE8B84A},  {0.51f, 0.08f, 0xF2C95C},
        {0.48f, 0.075f, 0xE8B84A}, {0.46f, 0.05f, 0xF5F2EA},
    };
    engine::mesh m(name);
    engine::mesh cup = bowl(p, 0.45f, 0xC98F5A);
    // A blue wave band round the cup.
    paint(cup, [](vec3 v, vec3 n, vec4 c) {
        // Leaves the gilded lip, the foot and surfaces facing up, such as the ledge, in their own
        // colours.
        if (v.y > 0.05f || v.y < -0.4f || n.y > 0.9f) return c;
        const float a = std::atan2(v.z, v.x);
        // The middle of the band swings between -0.19 and -0.13, six times round the cup. Paint is
        // full within 0.025 of it and gone at 0.045.
        const float mid = -0.16f + 0.03f * std::sin(6 * a);
        const float band = 1 - glm::smoothstep(0.025f, 0.045f, std::abs(v.y - mid));
        const float r2 = v.x * v.x + v.z * v.z;
        // The well has a row at y = -0.12, within the band's reach, so height alone cannot tell it
        // from the outer wall. Radius can: at y = -0.2 the outer wall is already about 0.45 out.
        // Squares are compared to spare a root.
        if (r2 < 0.36f * 0.36f && v.y > -0.2f) return c; // the inside stays tea-brown
        return glm::mix(c, rgb(0x4F7CC4), band);
    });
    append(m, cup);
    // The profile runs out along the underside and back over the top, with both ends on the axis,
    // so the turned plate has no hole in the middle.
    const lathe_point saucer[] = {
        {0, -0.5f, rgb(0xD9D2C4)},       {0.48f, -0.5f, rgb(0xDCD5C8)}, {0.6f, -0.465f, rgb(0xF2EEE6)},
        {0.62f, -0.445f, rgb(0x4F7CC4)}, {0.6f, -0.44f, rgb(0xF5F2EA)}, {0.3f, -0.455f, rgb(0xF5F2EA)},
        {0, -0.45f, rgb(0xF5F2EA)},
    };
    append(m, lathe(saucer, 28));
    const vec3 handle[] = {{0.48f, -0.04f, 0}, {0.58f, -0.05f, 0}, {0.64f, -0.12f, 0},
                           {0.62f, -0.22f, 0}, {0.55f, -0.27f, 0}, {0.47f, -0.28f, 0}};
    const float hr[] = {0.032f, 0.032f, 0.03f, 0.03f, 0.03f, 0.028f};
    append(m, tube(handle, hr, 8, rgb(0xF5F2EA), rgb(0xF5F2EA)));
    return m;
}

engine::mesh barrel(std::string_view name) {
    const hull_point p[] = {
        {0, -0.44f, 0x8A5630},     {0.36f, -0.44f, 0x8A5630}, {0.37f, -0.45f, 0x7A4A28},
        {0.42f, -0.41f, 0xA96B38}, {0.48f, -0.26f, 0xB9783F}, {0.51f, -0.1f, 0xC2834A},
        {0.5f, 0.03f, 0xB9783F},   {0.49f, 0.075f, 0xD9A46A}, {0.46f, 0.075f, 0xD9A46A},
        {0.45f, 0.05f, 0xA96B38},
    };
    engine::mesh m(name);
    engine::mesh b = bowl(p, 0.44f, 0x6E4426, 32);
    reshape(b, [](float a, float y) {
        // The sine term peaks 16 times a turn, and the eighth power keeps each groove narrow. A
        // groove draws the wall in by 1.2 percent, about 0.006 at the widest point. The base below
        // -0.43 stays round.
        return y < -0.43f ? 1.0f : 1.0f - 0.012f * std::pow(std::abs(std::sin(8 * a)), 8.0f);
    });
    paint(b, [](vec3 v, vec3, vec4 c) {
        const float a = std::atan2(v.z, v.x);
        // The grooves sit where 16a is an odd multiple of pi, so this cosine darkens them to about
        // 0.83 and lifts the staves between to about 1.03. The small inner sine shifts the shading
        // so that it looks less regular.
        return shade(c, 0.93f + 0.1f * std::cos(16 * a + 0.3f * std::sin(5 * a)));
    });
    append(m, b);
    // At y = -0.3 the hull's radius is about 0.464. A hoop of radius 0.478 and thickness 0.02
    // therefore sinks partly into the wood and leaves no gap; move it up or down and the radius
    // must follow the profile.
    append(m, ring(0.478f, 0.02f, rgb(0x5A5F66), 32, 6), at({0, -0.3f, 0}));
    append(m, ring(0.51f, 0.02f, rgb(0x5A5F66), 32, 6), at({0, -0.06f, 0}));
    // A bung on the front.
    append(m, rounded_box({0.07f, 0.07f, 0.03f}, 0.02f, rgb(0x6E4426), 1, 1), at({0, -0.18f, -0.5f}));
    return m;
}

engine::mesh walnut_shell(std::string_view name) {
    // Dense enough for the wrinkles: a quarter ellipse from the bottom to the lip.
    std::vector<hull_point> p;
    constexpr int steps = 14;
    for (int i = 0; i <= steps; ++i) {
        const float t = 0.5f * pi * static_cast<float>(i) / steps;
        // At i = 0 this gives radius 0 at height -0.43, at i = 14 radius 0.49 at height 0.04,
        // where the lip points below take over. The first four points are darker.
        p.push_back({0.49f * std::sin(t), 0.04f - 0.47f * std::cos(t), i < 4 ? 0x6E4528u : 0x8B5A35u});
    }
    p.push_back({0.49f, 0.075f, 0xB87E4A});
    p.push_back({0.46f, 0.07f, 0xB87E4A});
    p.push_back({0.45f, 0.05f, 0x8F5A31});
    engine::mesh m(name);
    engine::mesh w = bowl(p, 0.44f, 0xC9A27A, 40);
    // Starts at zero, so vertices the loop skips count as unwrinkled when the colours are set.
    // Entries match vertices by index, so the mesh must not gain or reorder vertices between the
    // two loops.
    std::vector<float> wrinkle(w.positions.size());
    for (std::size_t i = 0; i < w.positions.size(); ++i) {
        vec3& v = w.positions[i];
        const float r = std::sqrt(v.x * v.x + v.z * v.z);
        // The cut goes by radius and height alone, so the underside within 0.35 of the axis is
        // skipped as well.
        if (r < 0.35f || v.y > 0.06f) continue; // the ledge and the inside stay smooth
        // Ridged noise: soft bulges parted by sharp creases.
        const float n = 1 - 2 * std::abs(rock_noise(v * 11.0f, 77));
        wrinkle[i] = n;
        // n is at most 1, reached where the noise is zero, so the wall swells by no more than 5.5
        // percent: 0.49 becomes about 0.517.
        const float k = 1 + 0.055f * n;
        v.x *= k;
        v.z *= k;
        v.y += 0.012f * n * (v.y < -0.4f ? 1.0f : 0.5f);
    }
    recompute_normals(w);
    for (std::size_t i = 0; i < w.positions.size(); ++i)
        w.colors[i] = shade(w.colors[i], 0.8f + 0.4f * wrinkle[i]);
    append(m, w);
    // The seam where the two halves met, round the lip.
    append(m, ring(0.5f, 0.022f, rgb(0xB07846), 30, 6), at({0, 0.04f, 0}));
    return m;
}

engine::mesh bathtub(std::string_view name) {
    const hull_point p[] = {
        {0, -0.37f, 0xDCE3E8},     {0.34f, -0.37f, 0xDCE3E8}, {0.45f, -0.3f, 0xEDF1F4},
        {0.49f, -0.14f, 0xF3F5F7}, {0.5f, 0.02f, 0xF6F7F8},   {0.535f, 0.045f, 0xF6F7F8},
        {0.525f, 0.08f, 0xF6F7F8}, {0.48f, 0.08f, 0xF6F7F8},  {0.46f, 0.05f, 0xE6ECF0},
    };
    engine::mesh m(name);
    engine::mesh t = bowl(p, 0.45f, 0x9FD2E6);
    // Stretches the round bowl along x only, so the rim reaches 0.535 * 1.1, about 0.589, sideways
    // but stays 0.535 deep. The feet and tap are added afterwards and so are placed in final,
    // unstretched coordinates.
    transform(t, glm::scale(glm::mat4(1), {1.1f, 1, 1}));
    append(m, t);
    // Four golden claw feet.
    for (float x : {-0.36f, 0.36f})
        for (float z : {-0.2f, 0.2f}) {
            // Each leg starts inside the tub and splays outward: at x = 0.331, z = 0.18 the
            // underside lies near -0.363, while the leg begins at -0.33. The open end is thus
            // hidden.
            const vec3 leg[] = {{x * 0.92f, -0.33f, z * 0.9f}, {x, -0.4f, z}, {x * 1.06f, -0.44f, z * 1.04f}};
            const float lr[] = {0.04f, 0.035f, 0.04f};
            append(m, tube(leg, lr, 6, rgb(0xE2B34A), rgb(0xF2CF6A)));
            append(m, sphere(0.05f, rgb(0xC9992F), rgb(0xF2CF6A), 8, 4), at({x * 1.06f, -0.46f, z * 1.04f}));
        }
    // The tap at the back, and its plug chain's hook on the rim.
    const vec3 tap[] = {{0.44f, 0.06f, 0.18f}, {0.44f, 0.095f, 0.18f}};
    const float tr[] = {0.02f, 0.02f};
    append(m, tube(tap, tr, 6, rgb(0xC8D2D6), rgb(0xE8EEF0)));
    return m;
}

engine::mesh lantern_jelly(std::string_view name) {
    const hull_point p[] = {
        {0, -0.38f, 0xB36BE8},     {0.24f, -0.36f, 0xBE76EC}, {0.4f, -0.27f, 0xD083EE},
        {0.48f, -0.12f, 0xE290E8}, {0.51f, 0.0f, 0xF29CDB},   {0.5f, 0.07f, 0xFFB8E2},
        {0.46f, 0.075f, 0xFFC8EA}, {0.45f, 0.05f, 0xE8A0D8},
    };
    engine::mesh m(name);
    engine::mesh b = bowl(p, 0.44f, 0x8E4FBF, 30);
    // The frilled edge of the bell.
    reshape(b, [](float a, float y) {
        // The frill is absent below -0.12 and full from 0.04 up, where twelve waves move the edge
        // in and out by 3 percent. The ledge lies in that range too and waves along with it.
        const float up = glm::smoothstep(-0.12f, 0.04f, y);
        return 1 + 0.03f * up * std::sin(12 * a);
    });
    append(m, b);
    // Glowing spots round the bell: the lantern.
    for (int i = 0; i < 10; ++i) {
        const float a = 2 * pi * (static_cast<float>(i) + 0.5f) / 10;
        // Even spots sit low and odd ones high, each row with a radius chosen for the bell's width
        // there. The count must stay even, or two neighbours in the same row would meet where the
        // circle closes.
        const float y = i % 2 == 0 ? -0.2f : -0.08f;
        const float r = i % 2 == 0 ? 0.465f : 0.505f;
        append(m, sphere(0.028f, rgb(0xFFE28A), rgb(0xFFF6D2), 8, 4),
               at({r * std::cos(a), y, r * std::sin(a)}));
    }
    // Tentacles hanging below, swaying a little each.
    for (int i = 0; i < 7; ++i) {
        const float a = 2 * pi * static_cast<float>(i) / 7 + 0.3f;
        const float r0 = 0.26f;
        std::vector<vec3> path;
        std::vector<float> radii;
        for (int k = 0; k < 6; ++k) {
            const float t = static_cast<float>(k) / 5;
            // The index i shifts the phase, so no two tentacles bend alike. The sway is added to x
            // alone; along its length a tentacle also draws in from 0.26 to 0.169 and thins from
            // 0.028 to 0.0112.
            const float sway = 0.05f * std::sin(t * 5 + static_cast<float>(i));
            const float r = r0 * (1 - 0.35f * t);
            path.push_back({r * std::cos(a) + sway, -0.33f - 0.45f * t, r * std::sin(a)});
            radii.push_back(0.028f * (1 - 0.6f * t));
        }
        append(m, tube(path, radii, 5, rgb(0xD083EE), rgb(0xFFD6F0)));
    }
    return m;
}

engine::mesh golden_shell(std::string_view name) {
    const hull_point p[] = {
        {0, -0.43f, 0xC9952E},     {0.2f, -0.42f, 0xD6A437},  {0.37f, -0.36f, 0xE6B441},
        {0.47f, -0.22f, 0xF2C14E}, {0.51f, -0.06f, 0xF7CC5C}, {0.51f, 0.04f, 0xFBD86E},
        {0.49f, 0.075f, 0xFFE9A8}, {0.46f, 0.07f, 0xFFE9A8},  {0.45f, 0.05f, 0xF7D9C8},
    };
    engine::mesh m(name);
    engine::mesh s = bowl(p, 0.44f, 0xFBE3D6, 36);
    std::vector<float> rib(s.positions.size());
    for (std::size_t i = 0; i < s.positions.size(); ++i) {
        vec3& v = s.positions[i];
        const float r = std::sqrt(v.x * v.x + v.z * v.z);
        if (r < 0.35f || v.y > 0.06f) continue;
        const float a = std::atan2(v.z, v.x);
        // The absolute cosine gives 18 ribs a turn, and the power below 1 broadens their crowns
        // and narrows the valleys. The value is kept because the colour step needs it again.
        rib[i] = std::pow(std::abs(std::cos(9 * a)), 0.6f);
        // Ribs grow from nothing at -0.45 to their full 4 percent at -0.1, so they fade out toward
        // the base as on a real shell.
        const float k = 1 + 0.04f * rib[i] * glm::smoothstep(-0.45f, -0.1f, v.y);
        v.x *= k;
        v.z *= k;
    }
    recompute_normals(s);
    for (std::size_t i = 0; i < s.positions.size(); ++i)
        s.colors[i] = glm::mix(shade(s.colors[i], 0.85f), rgb(0xFFE38A), rib[i] * 0.6f);
    for (vec4& c : s.colors)
        c.w = 1;
    append(m, s);
    // The hinge wings at the bottom and a pearl on the front.
    append(m, rounded_box({0.34f, 0.08f, 0.14f}, 0.035f, rgb(0xE6B441), 2, 1), at({0, -0.43f, 0}));
    append(m, sphere(0.045f, rgb(0xE9DDF2), rgb(0xFFFAFF), 10, 5), at({-0.3f, -0.05f, -0.43f}));
    return m;
}

// A disc facing the camera whose alpha follows `alpha(r)` over rings out to
// `radius`; white, for a material to tint.
engine::mesh glow_disc(std::string_view name, float radius, std::span<const float> ring_alpha, int segments) {
    engine::mesh m(name);
    // The first alpha belongs to the centre and each further one to a ring, so at least two are
    // needed: with one, the fan below would point at vertices that were never added.
    add_vertex(m, {0, 0, 0}, {1, 1, 1, ring_alpha[0]});
    const auto rings = static_cast<int>(ring_alpha.size()) - 1;
    for (int k = 1; k <= rings; ++k)
        for (int s = 0; s < segments; ++s) {
            const float a = 2 * pi * static_cast<float>(s) / static_cast<float>(segments);
            const float r = radius * static_cast<float>(k) / static_cast<float>(rings);
            add_vertex(m, {r * std::cos(a), r * std::sin(a), 0},
                       {1, 1, 1, ring_alpha[static_cast<std::size_t>(k)]});
        }
    const auto n = static_cast<std::uint32_t>(segments);
    // Clockwise in x, y as the camera sees it: the front.
    for (std::uint32_t s = 0; s < n; ++s)
        add_triangle(m, 0, 1 + (s + 1) % n, 1 + s);
    for (std::uint32_t k = 1; k < static_cast<std::uint32_t>(rings); ++k)
        for (std::uint32_t s = 0; s < n; ++s) {
            // Vertex 0 is the centre, so ring k starts at 1 + (k - 1) * n. The remainder joins the
            // last segment to the first: with n = 24, k = 1 and s = 23, a is 24 and b is 1.
            const std::uint32_t a = 1 + (k - 1) * n + s, b = 1 + (k - 1) * n + (s + 1) % n;
            add_quad(m, a, b, b + n, a + n);
        }
    return m;
}

} // namespace

// The order is shared with the makers in `boat`, which pairs the two lists by index. The array is
// static, so the returned span stays valid after the call.
std::span<const std::string_view> boat_names() {
    static constexpr std::array<std::string_view, 8> names = {
        "tub", "rubber_ring", "teacup", "barrel", "walnut_shell", "bathtub", "lantern_jelly", "golden_shell"};
    return names;
}

// Looks the name up in boat_names and calls the maker at the same index; a new boat has to go into
// both lists at the same place. An unknown name gives a mesh that carries the name but has no
// geometry.
engine::mesh boat(std::string_view name) {
    using maker = engine::mesh (*)(std::string_view);
    static constexpr std::array<maker, 8> makers = {tub,          rubber_ring, teacup,        barrel,
                                                    walnut_shell, bathtub,     lantern_jelly, golden_shell};
    const auto names = boat_names();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return makers[i](name);
    return engine::mesh(name);
}

engine::mesh dome_glass(std::string_view name) {
    constexpr float r = vessel_frame::dome_radius;
    // The angle at which the sphere is 0.09 below its centre, so the glass starts below the lips
    // of the hulls. The foot in dome_back is at the same height; change them together.
    const float from = -std::asin(0.09f / r);
    std::vector<lathe_point> p;
    constexpr int steps = 12;
    for (int i = 0; i <= steps; ++i) {
        const float a = glm::mix(from, pi / 2, static_cast<float>(i) / steps);
        // The last radius is set to exactly zero, as the cosine of a rounded pi / 2 is not quite
        // zero and would leave a pinhole at the top.
        p.push_back({i == steps ? 0.0f : r * std::cos(a), r * std::sin(a),
                     glm::mix(rgb(0xD6EEF8), rgb(0xF2FAFF), static_cast<float>(i) / steps)});
    }
    engine::mesh m = lathe(p, 36);
    m.name = std::string(name);
    return m;
}

engine::mesh dome_crack(std::string_view name, std::uint32_t seed) {
    // Slightly larger than the glass, so the cracks lie in front of it instead of flickering in
    // the same surface.
    constexpr float r = vessel_frame::dome_radius + 0.004f;
    seeded rnd(seed);
    engine::mesh m(name);
    const vec4 bright = rgb(0xF4FBFF), pale = rgb(0xCFEAF6);
    // A point of the screen-facing half, lifted onto the sphere.
    auto lift = [&](vec2 q) {
        const float len = glm::length(q);
        // Keeps points off the outline of the sphere, where z would reach zero and the ribbon
        // would turn edge-on. At the limit z is still about -0.24 r.
        if (len > 0.97f * r) q *= 0.97f * r / len;
        return vec3(q, -std::sqrt(std::max(r * r - glm::dot(q, q), 0.0f)));
    };
    // A jagged line as a thin ribbon lying on the glass, tapering to its end.
    auto crack_line = [&](std::span<const vec2> pts, float width) {
        // All lines share one mesh, so each has to count its indices from the vertices already
        // there.
        const auto first = static_cast<std::uint32_t>(m.positions.size());
        for (std::size_t i = 0; i < pts.size(); ++i) {
            // The direction is taken between both neighbours, or from the one there is at an end.
            // A line needs at least two points, and these neighbours must differ, or the
            // normalising and the divisions below would break down.
            const vec2 d = glm::normalize(pts[std::min(i + 1, pts.size() - 1)] - pts[i == 0 ? 0 : i - 1]);
            const vec2 side(-d.y, d.x);
            // This is half the ribbon's width, since s goes to both sides. It shrinks to a
            // quarter: an arm runs from 0.009 to 0.00225.
            const float w = width * (1 - 0.75f * static_cast<float>(i) / static_cast<float>(pts.size() - 1));
            const vec4 c = glm::mix(bright, pale, static_cast<float>(i) / static_cast<float>(pts.size() - 1));
            for (float s : {-1.0f, 1.0f}) {
                const vec3 p = lift(pts[i] + side * (s * w));
                add_vertex(m, p, c, glm::normalize(p));
            }
        }
        for (std::uint32_t i = 0; i + 1 < pts.size(); ++i) {
            const std::uint32_t a = first + 2 * i;
            // Faces out of the sphere, toward the camera.
            add_quad(m, a, a + 1, a + 3, a + 2);
        }
    };
    const vec2 knock(0.12f, 0.1f);
    const int arms = rnd.range(6, 9);
    for (int k = 0; k < arms; ++k) {
        // Each arm has its own slot of the circle and strays by up to 0.3 of it, so neighbours
        // stay at least 0.4 of a slot apart at the start.
        float a = 2 * pi * (static_cast<float>(k) + rnd.range(-0.3f, 0.3f)) / static_cast<float>(arms);
        const float length = rnd.range(0.2f, 0.42f);
        std::vector<vec2> pts = {knock + 0.012f * vec2(std::cos(a), std::sin(a))};
        const int pieces = rnd.range(3, 6);
        for (int i = 1; i <= pieces; ++i) {
            // The turns add up from piece to piece, so the arm wanders. The pieces are equally
            // long and together make up `length`.
            a += rnd.range(-0.45f, 0.45f);
            pts.push_back(pts.back() +
                          (length / static_cast<float>(pieces)) * vec2(std::cos(a), std::sin(a)));
        }
        crack_line(pts, 0.009f);
        if (rnd.range(0.0f, 1.0f) < 0.5f) {
            // A fork from the middle of the arm.
            const float b = a + (rnd.range(0, 2) == 0 ? -1.0f : 1.0f) * rnd.range(0.5f, 0.9f);
            const vec2 from = pts[pts.size() / 2];
            const vec2 fork[] = {from, from + 0.05f * vec2(std::cos(b), std::sin(b)),
                                 from + 0.09f * vec2(std::cos(b + 0.2f), std::sin(b + 0.2f))};
            crack_line(fork, 0.0065f);
        }
    }
    // The broken ring round the knock.
    for (int k = 0; k < 7; ++k) {
        if (rnd.range(0.0f, 1.0f) < 0.25f) continue;
        // Seven slots, of which an arc fills 80 percent, so gaps remain even where no arc is left
        // out.
        const float a0 = 2 * pi * static_cast<float>(k) / 7, a1 = a0 + 2 * pi / 7 * 0.8f;
        const float rr = 0.05f + rnd.range(-0.008f, 0.01f);
        const vec2 arc[] = {knock + rr * vec2(std::cos(a0), std::sin(a0)),
                            knock + (rr + 0.006f) * vec2(std::cos((a0 + a1) / 2), std::sin((a0 + a1) / 2)),
                            knock + rr * vec2(std::cos(a1), std::sin(a1))};
        crack_line(arc, 0.006f);
    }
    return m;
}

engine::mesh dome_back(std::string_view name, std::uint32_t seed) {
    constexpr float r = vessel_frame::dome_radius;
    constexpr float foot = -0.09f;
    constexpr int segments = 40, rings = 8;
    seeded rnd(seed);
    // Around the z axis (psi), how far the glass reaches from the back pole
    // toward the camera (phi): about the back half, with a jagged edge.
    std::vector<float> reach(segments);
    for (int s = 0; s < segments; ++s)
        reach[static_cast<std::size_t>(s)] =
            pi * (0.5f + (s % 2 == 0 ? rnd.range(0.02f, 0.14f) : rnd.range(-0.1f, 0.02f)));
    engine::mesh m(name);
    const vec4 glass = rgb(0xE6F5FC);
    for (int k = 0; k <= rings; ++k)
        for (int s = 0; s < segments; ++s) {
            const float psi = 2 * pi * static_cast<float>(s) / static_cast<float>(segments);
            float phi = reach[static_cast<std::size_t>(s)] * static_cast<float>(k) / rings;
            // The glass ends at the hull.
            const float down = std::sin(psi);
            // Below the centre, y is r * sin(phi) * sin(psi), and solving for y = foot gives the
            // largest phi allowed. The inner min keeps asin in its domain. Rows beyond the limit
            // land on the same point and make quads without area.
            if (down < 0) phi = std::min(phi, std::asin(std::min(1.0f, -foot / (r * -down))));
            const vec3 p(r * std::sin(phi) * std::cos(psi), r * std::sin(phi) * std::sin(psi),
                         r * std::cos(phi));
            add_vertex(m, p, glass, -glm::normalize(p));
        }
    const auto n = static_cast<std::uint32_t>(segments);
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(rings); ++k)
        for (std::uint32_t s = 0; s < n; ++s) {
            const std::uint32_t a = k * n + s, b = k * n + (s + 1) % n;
            if (k == 0) {
                add_triangle(m, a, b + n, a + n); // the pole ring is one point many times
            } else {
                add_quad(m, a, a + n, b + n, b);
            }
        }
    // Faces inward: flip any triangle that does not look at the centre.
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                   c = m.positions[m.indices[t + 2]];
        // The sum of the corners points from the centre to the triangle, so a positive product
        // means it faces outward; swapping two corners turns it round. Triangles without area give
        // zero and are left alone.
        if (glm::dot(glm::cross(b - a, c - a), a + b + c) > 0) std::swap(m.indices[t + 1], m.indices[t + 2]);
    }
    return m;
}

engine::mesh helmet_glass(std::string_view name) {
    constexpr float r = 0.3f, lift = 0.04f;
    // The glass ends 0.2 below its centre, at y = 0.04 - 0.2 = -0.16. helmet_rim repeats r, lift
    // and 0.2 to find that edge, so the values must change in both.
    const float from = -std::asin(0.2f / r);
    std::vector<lathe_point> p;
    constexpr int steps = 9;
    for (int i = 0; i <= steps; ++i) {
        const float a = glm::mix(from, pi / 2, static_cast<float>(i) / steps);
        p.push_back({i == steps ? 0.0f : r * std::cos(a), lift + r * std::sin(a),
                     glm::mix(rgb(0xD6EEF8), rgb(0xF2FAFF), static_cast<float>(i) / steps)});
    }
    engine::mesh m = lathe(p, 28);
    m.name = std::string(name);
    return m;
}

engine::mesh helmet_rim(std::string_view name) {
    constexpr float r = 0.3f, lift = 0.04f;
    const float y = lift - 0.2f;
    // The radius of the glass at its cut edge, by Pythagoras: about 0.224.
    const float R = std::sqrt(r * r - 0.2f * 0.2f);
    engine::mesh m(name);
    append(m, ring(R, 0.028f, rgb(0xE2B34A), 28, 8), at({0, y, 0}));
    // Bolts round the ring and a little lamp on top.
    for (int i = 0; i < 6; ++i) {
        // The offsets are 0.275, 0.825 and 1.375 radians to each side of the front, so no bolt
        // sits dead centre and the back has none.
        const float a = -pi / 2 + (static_cast<float>(i) - 2.5f) * 0.55f;
        append(m, sphere(0.013f, rgb(0x9C7A2E), rgb(0xC9A04A), 6, 3),
               at({(R + 0.024f) * std::cos(a), y, (R + 0.024f) * std::sin(a)}));
    }
    append(m, rounded_box({0.05f, 0.03f, 0.05f}, 0.012f, rgb(0xE2B34A), 1, 1), at({0, lift + r + 0.005f, 0}));
    append(m, dome(0.022f, rgb(0xFF6A5A), rgb(0xFFC2B0), 10, 3), at({0, lift + r + 0.02f, 0}));
    return m;
}

engine::mesh star_glow(std::string_view name) {
    const float alpha[] = {1.0f, 0.7f, 0.38f, 0.16f, 0.05f, 0.0f};
    return glow_disc(name, 0.6f, alpha, 24);
}

// The fifth of eight alphas is the peak, at 1.1 * 4 / 7, about 0.63. That is just outside the
// hulls, so the light shows as a halo round the boat; the final zero hides the disc's edge.
engine::mesh boat_glow(std::string_view name) {
    const float alpha[] = {0.35f, 0.4f, 0.55f, 0.8f, 1.0f, 0.5f, 0.18f, 0.0f};
    return glow_disc(name, 1.1f, alpha, 32);
}

} // namespace content::models
