// The cat: a ginger tabby with a big round head, in pieces so the figure can
// swing the ears and tail and squash the whole. Sizes follow `vessel_frame`.

#include "content/models/mesh_builder.h"
#include "content/models/models.h"

#include <cmath>
#include <glm/geometric.hpp>

namespace content::models {

namespace {

// One palette serves every piece, so separately built parts such as the two tail halves match in
// colour where they meet.
constexpr std::uint32_t fur = 0xF2A65A, stripe = 0xD9803A, cream = 0xFBEBD7, nose_pink = 0xF58C9C,
                        ear_pink = 0xF6B3B8;

// Tabby stripes: darker bands across the top and back, never near the eyes.
vec4 tabby(vec3 p, vec4 c, float from_y, float frequency) {
    // Stripes start at `from_y` and reach full strength 0.03 above it; below that height the
    // colour passes through unchanged.
    const float up = glm::smoothstep(from_y, from_y + 0.03f, p.y);
    // The product of the cosines must exceed 0.55, so stripes repeat along x and fade out by about
    // |z| = 0.165, where cos(6z) alone has dropped to 0.55. That leaves the front of the head
    // plain.
    const float band = glm::smoothstep(0.55f, 0.8f, std::cos(p.x * frequency) * std::cos(p.z * 6));
    return glm::mix(c, rgb(stripe), up * band * 0.85f);
}

} // namespace

engine::mesh cat_body(std::string_view name) {
    const vec4 f = rgb(fur);
    constexpr float up = 0.05f; // the body sits this much higher than its centre's old place
    const lathe_point profile[] = {
        {0, -0.34f + up, shade(f, 0.8f)},
        {0.14f, -0.33f + up, shade(f, 0.85f)},
        {0.2f, -0.26f + up, f},
        {0.21f, -0.16f + up, f},
        {0.19f, -0.05f + up, f},
        {0.14f, 0.05f + up, f},
        {0.09f, 0.1f + up, f},
        {0, 0.11f + up, f},
    };
    engine::mesh m(name);
    engine::mesh b = lathe(profile, 18);
    // The squash and shift come before the paint, so the limits in the paint function are in the
    // finished body's coordinates.
    transform(b, glm::scale(at({0, 0, 0.02f}), {1, 1, 0.92f}));
    // The cream chest toward the camera, stripes round the back.
    paint(b, [](vec3 p, vec3 n, vec4 c) {
        // Both ramps run downwards: the cream is full where the normal's z is -0.75 or less and
        // |x| is at most 0.06, and gone at -0.35 or at 0.14.
        const float chest =
            glm::smoothstep(-0.35f, -0.75f, n.z) * glm::smoothstep(0.14f, 0.06f, std::abs(p.x));
        // The cream is mixed in last, so it covers any stripe that reaches the chest.
        return glm::mix(tabby(p, c, -0.25f, 40), rgb(cream), chest);
    });
    // The haunches join after the paint and so keep their plain fur shades.
    append(m, b);
    // Haunches either side, tucked into the hull.
    for (float x : {-0.13f, 0.13f})
        append(m, sphere(0.1f, shade(f, 0.85f), f, 12, 6),
               glm::scale(at({x, -0.22f, -0.03f}), {0.9f, 0.7f, 1.2f}));
    return m;
}

engine::mesh cat_head(std::string_view name) {
    // `cat_eyes` places its discs on an ellipsoid with these same radii; a head shaped from other
    // numbers would bury the eyes or leave them floating.
    const vec3 radii = vessel_frame::head_radii;
    const vec4 f = rgb(fur);
    engine::mesh m(name);
    engine::mesh h = sphere(1, f, f, 22, 12);
    transform(h, glm::scale(glm::mat4(1), radii));
    paint(h, [](vec3 p, vec3, vec4 c) {
        // Stripes begin at y = 0.11. The eyes are centred at 0.02 and reach up to about 0.08, so
        // the two never meet.
        vec4 out = tabby(p, c, 0.11f, 55);
        // A cream chin.
        out = glm::mix(out, rgb(cream),
                       glm::smoothstep(-0.09f, -0.15f, p.y) * glm::smoothstep(0.0f, -0.1f, p.z));
        return out;
    });
    append(m, h);
    // Puffy cheeks (the muzzle), a pink nose, a small mouth.
    for (float x : {-0.048f, 0.048f})
        append(m, sphere(0.058f, rgb(cream), rgb(cream), 12, 6),
               glm::scale(at({x, -0.065f, -0.15f}), {1, 0.8f, 0.9f}));
    append(m, sphere(0.024f, rgb(0xE8768A), rgb(nose_pink), 10, 5),
           glm::scale(at({0, -0.03f, -0.197f}), {1.3f, 0.8f, 0.8f}));
    // A little smile, one curl either side of the middle.
    for (float side : {-1.0f, 1.0f}) {
        // Both curls start at x = 0, so they join in the middle, and z draws back from -0.205 to
        // -0.196 as the line leaves the centre.
        const vec3 mouth[] = {{0, -0.068f, -0.205f},
                              {side * 0.012f, -0.08f, -0.204f},
                              {side * 0.026f, -0.076f, -0.2f},
                              {side * 0.034f, -0.068f, -0.196f}};
        const float mr[] = {0.0042f, 0.0042f, 0.004f, 0.0035f};
        append(m, tube(mouth, mr, 4, rgb(0x7A4436), rgb(0x7A4436)));
    }
    // Whiskers: three a side, fanning out past the head.
    const vec4 white = rgb(soft_white);
    for (float side : {-1.0f, 1.0f})
        for (int i = 0; i < 3; ++i) {
            // The offsets are -0.018, 0 and 0.018. The growing factors spread them: neighbours are
            // 0.018 apart at the root and 3.6 * 0.018 = 0.065 apart at the tip.
            const float dy = 0.018f * static_cast<float>(i - 1);
            const vec3 w[] = {{side * 0.075f, -0.06f + dy, -0.175f},
                              {side * 0.2f, -0.055f + 2.2f * dy, -0.16f},
                              {side * 0.32f, -0.05f + 3.6f * dy, -0.13f}};
            const float wr[] = {0.0045f, 0.0035f, 0.0025f};
            append(m, tube(w, wr, 3, white, white));
        }
    return m;
}

engine::mesh cat_ear(std::string_view name) {
    const vec2 outline[] = {{-0.052f, -0.03f}, {0.052f, -0.03f}, {0.008f, 0.11f}};
    const vec4 f = rgb(fur);
    // The third and fourth rings differ in colour alone, so the fur ends on a sharp line and does
    // not blend into the pink.
    const extrude_ring rings[] = {{0, 0.016f, f},
                                  {0, -0.012f, f},
                                  {0.006f, -0.018f, f},
                                  {0.006f, -0.018f, rgb(ear_pink)},
                                  {0.02f, -0.008f, rgb(ear_pink)}};
    engine::mesh m = extrude(outline, 0.02f, 0.03f, rings);
    m.name = std::string(name);
    return m;
}

engine::mesh cat_eyes(std::string_view name) {
    const vec3 radii = vessel_frame::head_radii;
    constexpr float eye_r = 0.052f;
    constexpr int segments = 20, rings = 3;
    engine::mesh m(name);
    for (float side : {-1.0f, 1.0f}) {
        const vec3 c0(side * 0.075f, 0.02f, 0);
        // Solves the head's ellipsoid equation for z and takes the negative root, the face side.
        // The x and y in `c0` must stay inside the head's outline, or the square root gets a
        // negative number.
        const vec3 centre(c0.x, c0.y,
                          -radii.z * std::sqrt(1 - glm::dot(vec2(c0) / vec2(radii), vec2(c0) / vec2(radii))));
        // The ellipsoid's normal is the point divided by the squared radii; the direction from the
        // centre would be right only for a sphere.
        const vec3 n = glm::normalize(centre / (radii * radii));
        // The x axis with its part along `n` removed, which leaves a sideways tangent; `t2` then
        // points roughly up the face.
        const vec3 t1 = glm::normalize(vec3(1, 0, 0) - n * n.x);
        const vec3 t2 = glm::cross(t1, n);
        // Both eyes share one mesh, so the second eye's indices must start after the first eye's
        // vertices.
        const auto first = static_cast<std::uint32_t>(m.positions.size());
        auto place = [&](float rho, float a) {
            const vec3 flat = centre + eye_r * rho * (t1 * std::cos(a) + 1.08f * t2 * std::sin(a));
            // Onto the head, then out a little and domed like an eye.
            const vec3 on = flat / glm::length(flat / radii);
            // The lift is 0.012 at the centre (rho 0) and 0.004 at the rim (rho 1), so the rim
            // also stands clear of the head. The normal stays the head's own, not the dome's.
            const vec3 normal = glm::normalize(on / (radii * radii));
            return std::pair{on + normal * (0.004f + 0.008f * (1 - rho * rho)), normal};
        };
        auto [p0, n0] = place(0, 0);
        add_vertex(m, p0, vec4(1), n0);
        // Each vertex is followed by its uv, which keeps the two lists in step. The centre maps to
        // the middle of the texture and the rim to a circle of radius 0.5.
        m.uvs.push_back({0.5f, 0.5f});
        for (int k = 1; k <= rings; ++k)
            for (int s = 0; s < segments; ++s) {
                const float rho = static_cast<float>(k) / rings;
                const float a = 2 * pi * static_cast<float>(s) / segments;
                auto [p, nn] = place(rho, a);
                // The rim of the eye a touch darker: its socket.
                add_vertex(m, p, vec4(vec3(1 - 0.14f * rho * rho * rho), 1), nn);
                m.uvs.push_back({0.5f + 0.5f * rho * std::cos(a), 0.5f + 0.5f * rho * std::sin(a)});
            }
        const auto n_seg = static_cast<std::uint32_t>(segments);
        // A fan joins the centre to the first ring; the modulo closes it, so segment 19 connects
        // back to segment 0.
        for (std::uint32_t s = 0; s < n_seg; ++s)
            add_triangle(m, first, first + 1 + s, first + 1 + (s + 1) % n_seg);
        for (std::uint32_t k = 1; k < static_cast<std::uint32_t>(rings); ++k)
            for (std::uint32_t s = 0; s < n_seg; ++s) {
                // Ring k starts at `first + 1 + (k - 1) * 20`, the 1 skipping the centre vertex;
                // adding `n_seg` gives the same segment one ring further out.
                const std::uint32_t a = first + 1 + (k - 1) * n_seg + s,
                                    b = first + 1 + (k - 1) * n_seg + (s + 1) % n_seg;
                add_quad(m, a, a + n_seg, b + n_seg, b);
            }
    }
    // Every face looks out of the head.
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const std::uint32_t i0 = m.indices[t], i1 = m.indices[t + 1], i2 = m.indices[t + 2];
        // A face whose winding disagrees with its first vertex's normal has two indices swapped,
        // which turns it round without moving any vertex.
        const vec3 face = glm::cross(m.positions[i1] - m.positions[i0], m.positions[i2] - m.positions[i0]);
        if (glm::dot(face, m.normals[i0]) < 0) std::swap(m.indices[t + 1], m.indices[t + 2]);
    }
    m.mark_changed();
    return m;
}

engine::mesh cat_paw(std::string_view name, bool left) {
    const vec4 f = rgb(fur);
    engine::mesh m(name);
    // The leg starts at the origin and reaches toward -z, leaning to +x; the sphere added next
    // covers its narrow end.
    const vec3 leg[] = {{0, 0, 0}, {0.01f, 0.02f, -0.09f}, {0.02f, 0.05f, -0.18f}, {0.025f, 0.07f, -0.23f}};
    const float lr[] = {0.055f, 0.045f, 0.04f, 0.036f};
    append(m, tube(leg, lr, 8, f, rgb(cream)));
    append(m, sphere(0.05f, rgb(cream), rgb(cream), 10, 5),
           glm::scale(at({0.025f, 0.065f, -0.24f}), {1.05f, 0.75f, 1.05f}));
    // Toe beans peeking out at the front.
    for (float x : {-0.018f, 0.0f, 0.018f})
        append(m, sphere(0.011f, rgb(nose_pink), rgb(nose_pink), 6, 3), at({0.025f + x, 0.058f, -0.285f}));
    // Mirrored only once every piece is in, so the left paw matches the right one, toes included.
    if (left) transform(m, glm::scale(glm::mat4(1), {-1, 1, 1}));
    return m;
}

engine::mesh cat_tail_root(std::string_view name) {
    const vec4 f = rgb(fur);
    const vec3 path[] = {{0, -0.02f, 0}, {0.02f, 0.04f, 0}, {0.045f, 0.09f, 0}, {0.07f, 0.14f, 0}};
    // The last radius, 0.035, and the plain fur end colour are what `cat_tail_tip` starts with;
    // change them together or the joint shows.
    const float r[] = {0.042f, 0.04f, 0.037f, 0.035f};
    engine::mesh m = tube(path, r, 9, shade(f, 0.95f), f);
    paint(m, [](vec3 p, vec3, vec4 c) {
        // Bands repeat every 2 * pi / 70, about 0.09 in y, and each is about 0.03 tall, with a
        // hard threshold in place of a soft ramp.
        return std::cos(p.y * 70) > 0.5f ? glm::mix(c, rgb(stripe), 0.8f) : c;
    });
    m.name = std::string(name);
    return m;
}

engine::mesh cat_tail_tip(std::string_view name) {
    const vec4 f = rgb(fur);
    const vec3 path[] = {
        {0, -0.02f, 0}, {0.012f, 0.04f, 0}, {0.005f, 0.09f, 0}, {-0.025f, 0.12f, 0}, {-0.055f, 0.125f, 0}};
    const float r[] = {0.035f, 0.034f, 0.033f, 0.031f, 0.028f};
    engine::mesh m = tube(path, r, 9, f, rgb(stripe));
    paint(m, [](vec3 p, vec3, vec4 c) {
        // The x term keeps the bands crossing the tail where it curls over: between the last two
        // path points y changes by only 0.005 but x by 0.03.
        return std::cos(p.y * 70 + p.x * 40) > 0.6f ? glm::mix(c, rgb(stripe), 0.8f) : c;
    });
    m.name = std::string(name);
    return m;
}

} // namespace content::models
