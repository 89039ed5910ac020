/*
 * Builds and edits triangle meshes whose positions, normals and colours are parallel arrays
 * addressed by one index list. The shape builders place vertices ring by ring or grid by grid
 * through add_vertex, stitch them with add_quad and add_triangle, and mostly finish with
 * recompute_normals; rounded_box instead sets exact normals as it goes. Outlines pass through a
 * plan and a trace, so every ring of an extrusion has the same number of points. Finished parts
 * are moved, merged and recoloured in place, and those edits end by calling mark_changed on the
 * mesh. The noise and the seeded generator depend only on their inputs and seed, so a model
 * repeats exactly.
 */
#include "content/models/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

namespace content::models {

namespace {

// Below this a radius or an area counts as nothing.
constexpr float tiny = 1e-7f;

// Shoelace sum: positive for a counter-clockwise outline, negative for a clockwise one, 0 for an
// empty one. The square (0,0), (1,0), (1,1), (0,1) sums to 2 and returns 1.
float signed_area(std::span<const vec2> outline) {
    float a = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const vec2 p = outline[i];
        const vec2 q = outline[(i + 1) % outline.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a * 0.5f;
}

// Works on a copy, so the caller's outline stays as it was. Reversing also changes which point
// comes first; an outline of zero area keeps its order.
std::vector<vec2> counter_clockwise(std::span<const vec2> outline) {
    std::vector<vec2> ccw(outline.begin(), outline.end());
    if (signed_area(ccw) < 0) std::reverse(ccw.begin(), ccw.end());
    return ccw;
}

// Where the face grid of a rounded box crosses one axis: the arc samples are
// spaced by angle, so the rounding gets even steps around the edge.
std::vector<float> box_samples(float half, float radius, int arc_steps, int splits) {
    const float inner = half - radius;
    std::vector<float> s;
    // The last step returns `half` itself instead of a tangent that may round off it, so
    // neighbouring faces meet on identical coordinates. With two arc steps the first lands at
    // inner + 0.414 * radius, which is 22.5 degrees around the edge.
    auto arc = [&](int i) {
        return i == arc_steps ? half
                              : inner + radius * std::tan(pi * 0.25f * static_cast<float>(i) / arc_steps);
    };
    for (int i = arc_steps; i >= 1; --i)
        s.push_back(-arc(i));
    for (int i = 0; i <= splits; ++i)
        s.push_back(-inner + 2 * inner * static_cast<float>(i) / splits);
    for (int i = 1; i <= arc_steps; ++i)
        s.push_back(arc(i));
    // Radius 0 puts all the arc samples on the ends of the flat stretch, and a radius equal to
    // `half` shrinks that stretch to one point. Dropping the repeats avoids quads of zero width.
    s.erase(std::unique(s.begin(), s.end()), s.end());
    return s;
}

float fade(float t) {
    return t * t * (3 - 2 * t);
}

// Hashes a lattice point and seed to a repeatable value. The arithmetic is unsigned so that
// overflow wraps and negative coordinates work too.
float lattice(int x, int y, int z, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                      static_cast<std::uint32_t>(z) * 83492791u ^ seed * 0x9E3779B9u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    // Keeps 24 bits because a float holds that many exactly; 0 maps to -1 and 0xFFFFFF to 1.
    return static_cast<float>(h & 0xFFFFFFu) * (2.0f / 16777215.0f) - 1.0f;
}

} // namespace

// Each byte is divided by 255 with no gamma conversion, and bits above the low 24 are ignored:
// 0xFF8000 gives (1, 0.502, 0, 1).
vec4 rgb(std::uint32_t hex) {
    return {static_cast<float>((hex >> 16) & 0xFFu) / 255.0f, static_cast<float>((hex >> 8) & 0xFFu) / 255.0f,
            static_cast<float>(hex & 0xFFu) / 255.0f, 1.0f};
}

vec4 shade(vec4 color, float k) {
    return {glm::clamp(vec3(color) * k, vec3(0), vec3(1)), color.w};
}

// Pushes to all three arrays together, which keeps them the same length; the other functions index
// them in step. The returned index stays valid until the vertices are rebuilt, as facet does.
std::uint32_t add_vertex(engine::mesh& m, vec3 position, vec4 color, vec3 normal) {
    m.positions.push_back(position);
    m.normals.push_back(normal);
    m.colors.push_back(color);
    return static_cast<std::uint32_t>(m.positions.size() - 1);
}

void add_triangle(engine::mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    m.indices.insert(m.indices.end(), {a, b, c});
}

void add_quad(engine::mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// Overwrites whatever normals were there, so run it after the last change to positions or
// triangles. Vertices at the same place but with different indices are not averaged together.
void recompute_normals(engine::mesh& m) {
    std::vector<vec3> sum(m.positions.size(), vec3(0));
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const std::uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
        // The cross product's length is twice the area: big faces weigh more.
        const vec3 n = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        sum[a] += n;
        sum[b] += n;
        sum[c] += n;
    }
    m.normals.resize(m.positions.size());
    for (std::size_t i = 0; i < sum.size(); ++i) {
        const float len = glm::length(sum[i]);
        // The sum is a product of two edge lengths, so the limit is `tiny` squared; `tiny` alone
        // would reject small but valid faces. A vertex with no usable triangle gets a fixed normal
        // instead of a division by zero.
        m.normals[i] = len > tiny * tiny ? sum[i] / len : vec3(0, 0, -1);
    }
    m.mark_changed();
}

// Old vertex indices mean nothing afterwards: the vertex count becomes the index count, and
// vertices that no triangle used are gone. A later recompute_normals keeps the faceted look, since
// no vertex is shared any more.
void facet(engine::mesh& m) {
    engine::mesh flat(m.name);
    flat.positions.reserve(m.indices.size());
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                   c = m.positions[m.indices[t + 2]];
        vec3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        n = len > tiny * tiny ? n / len : vec3(0, 0, -1);
        const std::uint32_t i0 = add_vertex(flat, a, m.colors[m.indices[t]], n);
        const std::uint32_t i1 = add_vertex(flat, b, m.colors[m.indices[t + 1]], n);
        const std::uint32_t i2 = add_vertex(flat, c, m.colors[m.indices[t + 2]], n);
        add_triangle(flat, i0, i1, i2);
    }
    // Only the four arrays are replaced, after the loop has finished reading the old ones.
    m.positions = std::move(flat.positions);
    m.normals = std::move(flat.normals);
    m.colors = std::move(flat.colors);
    m.indices = std::move(flat.indices);
    m.mark_changed();
}

void transform(engine::mesh& m, const glm::mat4& t) {
    // The inverse transpose keeps normals perpendicular under uneven scaling. Scaling x by 2 turns
    // the direction (1, 1, 0) into (0.5, 1, 0) before it is normalised. The matrix must be
    // invertible, so no axis may be scaled to 0.
    const glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(t)));
    for (vec3& p : m.positions)
        p = vec3(t * vec4(p, 1));
    for (vec3& n : m.normals)
        n = glm::normalize(normal_matrix * n);
    // A negative determinant means a mirror, which would turn every triangle to face inward;
    // swapping two corners turns it back.
    if (glm::determinant(glm::mat3(t)) < 0)
        for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3)
            std::swap(m.indices[i + 1], m.indices[i + 2]);
    m.mark_changed();
}

// `part` must be a different mesh from `into`, because a vector cannot insert a range of itself.
void append(engine::mesh& into, const engine::mesh& part) {
    // Taken before the positions grow: it is the offset that makes the part's indices point at its
    // own vertices in the merged arrays. With 10 vertices already there, the part's index 3
    // becomes 13.
    const auto base = static_cast<std::uint32_t>(into.positions.size());
    into.positions.insert(into.positions.end(), part.positions.begin(), part.positions.end());
    into.normals.insert(into.normals.end(), part.normals.begin(), part.normals.end());
    into.colors.insert(into.colors.end(), part.colors.begin(), part.colors.end());
    into.indices.reserve(into.indices.size() + part.indices.size());
    for (std::uint32_t i : part.indices)
        into.indices.push_back(base + i);
    into.mark_changed();
}

// The part is taken by value, so the transform works on a copy and one source mesh can be placed
// many times.
void append(engine::mesh& into, engine::mesh part, const glm::mat4& t) {
    transform(part, t);
    append(into, part);
}

// The callback sees the current normals, so they must be up to date first. Its result is clamped
// to 0..1 in all four channels, alpha included.
void paint(engine::mesh& m, const std::function<vec4(vec3, vec3, vec4)>& f) {
    for (std::size_t i = 0; i < m.positions.size(); ++i)
        m.colors[i] = glm::clamp(f(m.positions[i], m.normals[i], m.colors[i]), vec4(0), vec4(1));
    m.mark_changed();
}

void paint(engine::mesh& m, vec4 color) {
    std::fill(m.colors.begin(), m.colors.end(), color);
    m.mark_changed();
}

// Lays out one ring of `segments` vertices per profile point, or a single vertex for a pole, then
// joins neighbouring rings. `first` records where each ring starts, since poles make the spacing
// uneven. The profile must hold at least one point.
engine::mesh lathe(std::span<const lathe_point> profile, int segments, bool closed) {
    engine::mesh m;
    std::vector<std::uint32_t> first(profile.size());
    std::vector<bool> pole(profile.size());
    for (std::size_t k = 0; k < profile.size(); ++k) {
        const lathe_point& p = profile[k];
        first[k] = static_cast<std::uint32_t>(m.positions.size());
        pole[k] = p.radius <= tiny;
        if (pole[k]) {
            add_vertex(m, {0, p.height, 0}, p.color);
            continue;
        }
        for (int s = 0; s < segments; ++s) {
            const float a = 2 * pi * static_cast<float>(s) / static_cast<float>(segments);
            add_vertex(m, {p.radius * std::cos(a), p.height, p.radius * std::sin(a)}, p.color);
        }
    }
    const std::size_t bands = closed ? profile.size() : profile.size() - 1;
    for (std::size_t k = 0; k < bands; ++k) {
        const std::size_t k1 = (k + 1) % profile.size();
        const lathe_point &p = profile[k], &q = profile[k1];
        // A repeated point still has its own ring, so skipping the band leaves two unjoined rings
        // whose normals are not averaged: that is the crease. Two poles in a row span no surface.
        if ((p.radius == q.radius && p.height == q.height) || (pole[k] && pole[k1])) continue;
        for (int s = 0; s < segments; ++s) {
            const auto s0 = static_cast<std::uint32_t>(s);
            // The last segment wraps to the ring's first vertex, so there is no seam in the
            // normals.
            const auto s1 = static_cast<std::uint32_t>((s + 1) % segments);
            // A band touching a pole is a fan of single triangles, because a quad there would have
            // one side of zero length. All three cases wind the same way, so the surface keeps
            // facing one side.
            if (pole[k]) {
                add_triangle(m, first[k], first[k1] + s0, first[k1] + s1);
            } else if (pole[k1]) {
                add_triangle(m, first[k] + s0, first[k1], first[k] + s1);
            } else {
                add_quad(m, first[k] + s0, first[k1] + s0, first[k1] + s1, first[k] + s1);
            }
        }
    }
    recompute_normals(m);
    return m;
}

namespace {

// Sweeps the latitude from `from` to the top pole in equal angles and lathes the result; heights
// rise along the profile, so the surface faces outward.
engine::mesh ball(float radius, vec4 from_color, vec4 to_color, int segments, int steps, float from) {
    std::vector<lathe_point> profile;
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        const float a = glm::mix(from, pi * 0.5f, t);
        // The top radius is set to exactly 0 rather than left to the rounding of the cosine, so
        // that lathe treats it as a pole.
        const float r = i == steps ? 0.0f : radius * std::cos(a);
        profile.push_back({r, radius * std::sin(a), glm::mix(from_color, to_color, t)});
    }
    // A negative start means the whole ball, whose lowest point is also a pole. The dome starts at
    // 0 and keeps its open rim.
    if (from < 0) profile.front().radius = 0;
    return lathe(profile, segments);
}

} // namespace

engine::mesh sphere(float radius, vec4 bottom, vec4 top, int segments, int steps) {
    return ball(radius, bottom, top, segments, steps, -pi * 0.5f);
}

engine::mesh dome(float radius, vec4 rim, vec4 top, int segments, int steps) {
    return ball(radius, rim, top, segments, steps, 0);
}

// Lays a grid on each of the six faces of the sharp box, then pulls every point onto the rounded
// surface. Faces do not share vertices, but both sides of a rounded edge compute the same position
// and normal, so it still shades smoothly.
engine::mesh rounded_box(vec3 size, float radius, vec4 color, int arc_steps, int splits) {
    const vec3 half = size * 0.5f;
    // A radius above the smallest half size would make `inner` negative and turn the clamp range
    // below inside out.
    radius = std::clamp(radius, 0.0f, std::min({half.x, half.y, half.z}));
    const vec3 inner = half - vec3(radius);
    const std::vector<float> samples[3] = {box_samples(half.x, radius, arc_steps, splits),
                                           box_samples(half.y, radius, arc_steps, splits),
                                           box_samples(half.z, radius, arc_steps, splits)};
    // Per face: the axis it faces along and two in-face axes with u x v = normal.
    struct face {
        int axis, u, v;
        float sign;
    };
    constexpr face faces[] = {{0, 1, 2, 1},  {0, 2, 1, -1}, {1, 2, 0, 1},
                              {1, 0, 2, -1}, {2, 0, 1, 1},  {2, 1, 0, -1}};
    engine::mesh m;
    for (const face& f : faces) {
        const std::vector<float>& su = samples[f.u];
        const std::vector<float>& sv = samples[f.v];
        const auto first = static_cast<std::uint32_t>(m.positions.size());
        for (float u : su)
            for (float v : sv) {
                vec3 p;
                p[f.axis] = f.sign * half[f.axis];
                p[f.u] = u;
                p[f.v] = v;
                // The nearest point of the inner box; the surface lies `radius` away from it. For
                // half size 1 and radius 0.5, the edge point (1, 1, 0) has core (0.5, 0.5, 0) and
                // moves to about (0.854, 0.854, 0).
                const vec3 core = glm::clamp(p, -inner, inner);
                const vec3 d = p - core;
                const float len = glm::length(d);
                vec3 n(0);
                // Kept when the radius is 0, where point and core coincide: a sharp box gets flat
                // face normals.
                n[f.axis] = f.sign;
                if (len > tiny) n = d / len;
                add_vertex(m, core + n * radius, color, n);
            }
        const auto rows = static_cast<std::uint32_t>(sv.size());
        for (std::uint32_t i = 0; i + 1 < su.size(); ++i)
            for (std::uint32_t j = 0; j + 1 < rows; ++j) {
                // Vertices were added with v running fastest, so one step in u is `rows` indices.
                // Going along u first and then v makes the quad face along the normal.
                const std::uint32_t a = first + i * rows + j;
                add_quad(m, a, a + rows, a + rows + 1, a + 1);
            }
    }
    return m;
}

namespace {

// How a coarse outline is made dense: points per corner curve and pieces per
// edge. Planned once on the outline, it traces every inset copy of it with the
// same number of points, so the rings of an extrusion line up.
struct outline_plan {
    // Entry i covers corner i and the edge from point i to the next one.
    std::vector<int> corner_steps, edge_pieces;
};

// Expects neighbouring points to differ, since a zero-length edge has no direction, and `max_edge`
// to be above 0.
outline_plan plan_outline(const std::vector<vec2>& p, float corner, float max_edge) {
    const std::size_t n = p.size();
    outline_plan plan;
    for (std::size_t i = 0; i < n; ++i) {
        const vec2 prev = p[(i + n - 1) % n], cur = p[i], next = p[(i + 1) % n];
        const float turn = std::acos(
            std::clamp(glm::dot(glm::normalize(cur - prev), glm::normalize(next - cur)), -1.0f, 1.0f));
        // One step per 50 degrees of turn, at least one: a right angle gives ceil(1.8) = 2 steps,
        // so three points. Without rounding it is 0 steps, which trace_outline turns into a single
        // point.
        plan.corner_steps.push_back(
            corner > 0 ? std::max(1, static_cast<int>(std::ceil(turn / (pi * 50 / 180)))) : 0);
        // The straight part left after both corner cuts. An edge of 1 with corner 0.1 and
        // `max_edge` 0.25 leaves 0.8, so ceil(3.2) = 4 pieces.
        const float length = glm::distance(cur, next) - 2 * std::min(corner, 0.3f * glm::distance(cur, next));
        plan.edge_pieces.push_back(std::max(1, static_cast<int>(std::ceil(length / max_edge))));
    }
    return plan;
}

// Emits corner_steps + edge_pieces points per corner, whatever the size of `p`, so outlines traced
// with one plan match point by point. `p` must have as many points as the outline that was
// planned.
std::vector<vec2> trace_outline(const std::vector<vec2>& p, const outline_plan& plan, float corner) {
    const std::size_t n = p.size();
    // Each corner becomes a short curve from `in` to `out`, inside the outline.
    std::vector<vec2> in(n), out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const vec2 prev = p[(i + n - 1) % n], cur = p[i], next = p[(i + 1) % n];
        // Taking at most 0.3 of either edge leaves at least 0.4 of it between two cuts, so
        // neighbouring curves cannot cross.
        const float cut =
            std::min({corner, 0.3f * glm::distance(prev, cur), 0.3f * glm::distance(cur, next)});
        in[i] = cur + glm::normalize(prev - cur) * cut;
        out[i] = cur + glm::normalize(next - cur) * cut;
    }
    std::vector<vec2> ring;
    for (std::size_t i = 0; i < n; ++i) {
        const int steps = plan.corner_steps[i];
        for (int k = 0; k <= steps; ++k) {
            const float s = steps == 0 ? 0.0f : static_cast<float>(k) / static_cast<float>(steps);
            // A quadratic Bezier curve with the corner as its control point: it leaves and arrives
            // along the edges, but does not touch the corner itself.
            ring.push_back((1 - s) * (1 - s) * in[i] + 2 * s * (1 - s) * p[i] + s * s * out[i]);
        }
        const vec2 from = out[i], to = in[(i + 1) % n];
        const int pieces = plan.edge_pieces[i];
        // Starts at 1 and stops before `pieces`, because the corner curves already placed both
        // ends of the edge.
        for (int k = 1; k < pieces; ++k)
            ring.push_back(glm::mix(from, to, static_cast<float>(k) / pieces));
    }
    return ring;
}

} // namespace

std::vector<vec2> round_outline(std::span<const vec2> outline, float corner, float max_edge) {
    const std::vector<vec2> p = counter_clockwise(outline);
    return trace_outline(p, plan_outline(p, corner, max_edge), corner);
}

// Starts with an outer point straight up and alternates outer and inner radius counter-clockwise;
// five points give ten corners, 36 degrees apart.
std::vector<vec2> star_outline(int points, float outer, float inner) {
    std::vector<vec2> star;
    for (int i = 0; i < points * 2; ++i) {
        const float a = pi * 0.5f + pi * static_cast<float>(i) / static_cast<float>(points);
        const float r = i % 2 == 0 ? outer : inner;
        star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return star;
}

// Vertices go in as all rings, then the face centre, then the back cap's hub and its copied ring,
// so the ring indices promised to callers hold with or without a cap. At least one ring is needed.
engine::mesh extrude(std::span<const vec2> outline, float corner, float max_edge,
                     std::span<const extrude_ring> rings, const warp_fn& warp, bool back_cap) {
    const std::vector<vec2> p = counter_clockwise(outline);
    const outline_plan plan = plan_outline(p, corner, max_edge);
    // The average of the coarse corners, not the centroid of the area; the outline must be visible
    // from this point for the face fan not to fold.
    vec2 centre(0);
    for (vec2 q : p)
        centre += q;
    centre /= static_cast<float>(p.size());

    // The bisector of each corner, stretched so an inset moves both edges by it.
    std::vector<vec2> miter(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        const vec2 e0 = p[i] - p[(i + p.size() - 1) % p.size()], e1 = p[(i + 1) % p.size()] - p[i];
        const vec2 n0 = glm::normalize(vec2(e0.y, -e0.x)), n1 = glm::normalize(vec2(e1.y, -e1.x));
        const vec2 m = glm::normalize(n0 + n1);
        // On a square the bisector is 45 degrees from each edge normal, so the miter is 1.414 long
        // and an inset of 0.1 moves both edges by 0.1. The floor of 0.3 caps the stretch at about
        // 3.3 on sharp spikes.
        miter[i] = m / std::max(glm::dot(m, n1), 0.3f);
    }
    auto place = [&](vec3 at, vec2 outward, int ring) { return warp ? warp({at, outward, ring}) : at; };

    engine::mesh m;
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < rings.size(); ++k) {
        const extrude_ring& r = rings[k];
        // Inset the coarse outline, then round it: rounding first and
        // insetting after would fold the corners inside out.
        std::vector<vec2> q(p.size());
        for (std::size_t i = 0; i < p.size(); ++i)
            q[i] = centre + (p[i] - miter[i] * r.inset - centre) * (1 - r.shrink);
        // The rounding gets tighter as the ring moves in, but keeps 0.3 of its size so the corner
        // points do not collapse together. Corner 0.1 with inset 0.04 gives 0.06; inset 0.09 gives
        // 0.03.
        const float cut = corner > 0 ? std::max(corner - r.inset, 0.3f * corner) * (1 - r.shrink) : 0.0f;
        const std::vector<vec2> ring = trace_outline(q, plan, cut);
        n = static_cast<std::uint32_t>(ring.size());
        for (std::uint32_t i = 0; i < n; ++i) {
            // Direction from the neighbour before to the one after, turned a quarter to the right,
            // which is outward on a counter-clockwise ring. It is measured before the warp.
            const vec2 e = ring[(i + 1) % n] - ring[(i + n - 1) % n];
            const vec2 outward = glm::normalize(vec2(e.y, -e.x));
            add_vertex(m, place({ring[i], r.z}, outward, static_cast<int>(k)), r.color);
        }
    }
    for (std::uint32_t k = 0; k + 1 < rings.size(); ++k) {
        const extrude_ring &r = rings[k], &s = rings[k + 1];
        // Equal rings stay unjoined, so each side keeps its own normals and colour.
        if (r.inset == s.inset && r.z == s.z && r.shrink == s.shrink) continue;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t j = (i + 1) % n;
            add_quad(m, k * n + i, (k + 1) * n + i, (k + 1) * n + j, k * n + j);
        }
    }
    const auto last = static_cast<std::uint32_t>(rings.size() - 1) * n;
    // The face fan reuses the last ring's vertices, so its normals blend into the wall unless the
    // caller gives that ring twice.
    const std::uint32_t face = add_vertex(
        m, place({centre, rings.back().z}, vec2(0), static_cast<int>(rings.size())), rings.back().color);
    for (std::uint32_t i = 0; i < n; ++i)
        add_triangle(m, face, last + (i + 1) % n, last + i);
    if (back_cap) {
        // A fan from the middle: the back ring may have been warped a little
        // out of convex.
        vec3 middle(0);
        for (std::uint32_t i = 0; i < n; ++i)
            middle += m.positions[i];
        // The hub does not go through the warp, as it averages positions that are already warped.
        const std::uint32_t hub = add_vertex(m, middle / static_cast<float>(n), rings.front().color);
        // Copies of the back ring rather than the ring itself, so the cap meets the walls at a
        // hard edge.
        for (std::uint32_t i = 0; i < n; ++i)
            add_vertex(m, m.positions[i], rings.front().color);
        for (std::uint32_t i = 0; i < n; ++i)
            add_triangle(m, hub, hub + 1 + i, hub + 1 + (i + 1) % n);
    }
    recompute_normals(m);
    return m;
}

// Needs at least two path points, with a radius for each, and no zero step where a tangent is
// taken.
engine::mesh tube(std::span<const vec3> path, std::span<const float> radii, int sides, vec4 base_color,
                  vec4 tip_color) {
    const std::size_t k_count = path.size();
    // Runs from the previous point to the next, so a ring at a bend sits halfway between both
    // directions; at the ends it uses the single segment there.
    auto tangent = [&](std::size_t k) {
        const vec3 from = path[k == 0 ? 0 : k - 1];
        const vec3 to = path[std::min(k + 1, k_count - 1)];
        return glm::normalize(to - from);
    };
    vec3 t = tangent(0);
    // Any direction not nearly parallel to the path will do as a start. Along x the projection
    // below would leave almost nothing of (1, 0, 0), so y takes over from 0.9.
    const vec3 hint = std::abs(t.x) < 0.9f ? vec3(1, 0, 0) : vec3(0, 1, 0);
    vec3 side = glm::normalize(hint - t * glm::dot(hint, t));

    engine::mesh m;
    for (std::size_t k = 0; k < k_count; ++k) {
        t = tangent(k);
        // Carried along the path so the rings do not twist.
        side = glm::normalize(side - t * glm::dot(side, t));
        // This order of the cross product makes the rings run so that the quads below face
        // outward.
        const vec3 other = glm::cross(side, t);
        const vec4 color =
            glm::mix(base_color, tip_color, static_cast<float>(k) / static_cast<float>(k_count - 1));
        for (int s = 0; s < sides; ++s) {
            const float a = 2 * pi * static_cast<float>(s) / static_cast<float>(sides);
            add_vertex(m, path[k] + radii[k] * (side * std::cos(a) + other * std::sin(a)), color);
        }
    }
    const auto n = static_cast<std::uint32_t>(sides);
    for (std::uint32_t k = 0; k + 1 < k_count; ++k)
        for (std::uint32_t s = 0; s < n; ++s) {
            const std::uint32_t s1 = (s + 1) % n;
            add_quad(m, k * n + s, (k + 1) * n + s, (k + 1) * n + s1, k * n + s1);
        }
    const auto last = static_cast<std::uint32_t>(k_count - 1) * n;
    // `t` still holds the tangent of the last path point here, so the tip lies 0.7 of the end
    // radius beyond it.
    const std::uint32_t tip = add_vertex(m, path.back() + t * radii.back() * 0.7f, tip_color);
    for (std::uint32_t s = 0; s < n; ++s)
        add_triangle(m, last + s, tip, last + (s + 1) % n);
    recompute_normals(m);
    return m;
}

// Blends the eight lattice values around `p` along x, then y, then z. Neighbouring cells share
// their corner values, so the result is continuous.
float value_noise(vec3 p, std::uint32_t seed) {
    // Floor rather than a plain cast, which would round negative values toward 0: -0.25 belongs to
    // cell -1 with a fraction of 0.75.
    const vec3 f = glm::floor(p);
    const int x = static_cast<int>(f.x), y = static_cast<int>(f.y), z = static_cast<int>(f.z);
    const vec3 t = p - f;
    const float u = fade(t.x), v = fade(t.y), w = fade(t.z);
    auto row = [&](int dy, int dz) {
        return glm::mix(lattice(x, y + dy, z + dz, seed), lattice(x + 1, y + dy, z + dz, seed), u);
    };
    return glm::mix(glm::mix(row(0, 0), row(1, 0), v), glm::mix(row(0, 1), row(1, 1), v), w);
}

// The weights add up to 1, which keeps the sum within the range of value_noise. The finer layer
// has its own seed and a shifted, uneven scale, so its lattice does not line up with the first.
float rock_noise(vec3 p, std::uint32_t seed) {
    return 0.65f * value_noise(p, seed) + 0.35f * value_noise(p * 2.03f + vec3(5.2f, 1.3f, 7.7f), seed + 1);
}

// A SplitMix64 step: the state moves on by an odd constant and the mixing works on a copy. Every
// draw takes one step, so adding or reordering draws in a model changes all the later ones.
std::uint64_t seeded::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The top 24 bits fit a float exactly and give a fraction from 0 to just below 1.
float seeded::range(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(next() >> 40) * (1.0f / 16777216.0f);
}

// `hi` must be greater than `lo`. range(2, 5) gives 2, 3 or 4; two integer arguments choose this
// overload, so range(0, 1) is always 0.
int seeded::range(int lo, int hi) {
    return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo));
}

} // namespace content::models
