#pragma once

// The few tools every model in this folder is made with. Conventions: x right,
// y up, z away from the camera; a triangle faces where (b - a) x (c - a)
// points, which is the renderer's front. Parts are built at the origin, then
// moved and merged into one mesh.

#include "engine/render/mesh.h"

#include <cstdint>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <numbers>
#include <span>
#include <vector>

namespace content::models {

using glm::vec2;
using glm::vec3;
using glm::vec4;

inline constexpr float pi = std::numbers::pi_v<float>;

// Where a part goes when it is merged into a model.
inline glm::mat4 at(vec3 p) {
    return glm::translate(glm::mat4(1), p);
}

// Near white: pure white burns out under the caustics.
inline constexpr std::uint32_t soft_white = 0xF7F4EF;

// 0xRRGGBB as an opaque colour.
vec4 rgb(std::uint32_t hex);
// The colour lightened (k > 1) or darkened, alpha kept, clamped to 0..1.
vec4 shade(vec4 color, float k);

std::uint32_t add_vertex(engine::mesh& m, vec3 position, vec4 color, vec3 normal = {0, 0, -1});
void add_triangle(engine::mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c);
// Two triangles a-b-c and a-c-d.
void add_quad(engine::mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);

// Smooth normals, area weighted over the triangles sharing a vertex. Creases
// are made by giving each side its own vertices.
void recompute_normals(engine::mesh& m);
// Every triangle gets its own three vertices and its face normal: the faceted look.
void facet(engine::mesh& m);
// Moves positions and normals; a mirroring transform also flips the winding so
// the faces keep facing out.
void transform(engine::mesh& m, const glm::mat4& t);
void append(engine::mesh& into, const engine::mesh& part);
void append(engine::mesh& into, engine::mesh part, const glm::mat4& t);
// Recolours every vertex from its position, normal and current colour.
void paint(engine::mesh& m, const std::function<vec4(vec3 position, vec3 normal, vec4 color)>& f);
void paint(engine::mesh& m, vec4 color);

// Surface of revolution about +y. The surface faces to the right of the
// profile's travel in the (radius, height) plane: go up the outside and down
// the inside. A point at radius 0 is a pole; a point given twice in a row
// makes a crease (and lets the colour jump). `closed` joins the last point
// back to the first (a torus).
struct lathe_point {
    float radius;
    float height;
    vec4 color;
};
engine::mesh lathe(std::span<const lathe_point> profile, int segments, bool closed = false);

// Lathed balls about +y: a whole one, and the upper half (open at the base,
// for lamps and eyes set on a surface). Colours run from bottom to top.
engine::mesh sphere(float radius, vec4 bottom, vec4 top, int segments = 10, int steps = 6);
engine::mesh dome(float radius, vec4 rim, vec4 top, int segments = 10, int steps = 3);

// A box of full `size` centred on the origin, its edges rounded by `radius`
// with `arc_steps` quads per eighth of a turn and `splits` quads across each
// flat stretch (more of them when the box is bent or jittered afterwards).
engine::mesh rounded_box(vec3 size, float radius, vec4 color, int arc_steps = 2, int splits = 1);

// A convex outline made dense: corners cut round by up to `corner`, edges
// split so that no piece is longer than `max_edge`. Counter-clockwise.
std::vector<vec2> round_outline(std::span<const vec2> outline, float corner, float max_edge);
std::vector<vec2> star_outline(int points, float outer, float inner);

// An outline pulled along -z through rings, from the back (the first ring) to
// the face (the last), then closed by a fan at the face and, optionally, at
// the back. The outline is convex or star-shaped about its centre; its
// corners are cut round by `corner` and its edges split to `max_edge`, the
// same way on every ring. A ring moves the outline inward by `inset`, then
// toward the centre by the fraction `shrink`; a ring repeated makes a crease.
// The warp sees every ring point (the face centre is ring `rings.size()`,
// with no outward direction) and returns where it goes. The vertices of ring
// k are k * n ... k * n + n - 1 for a dense outline of n points.
struct extrude_ring {
    float inset;
    float z;
    vec4 color;
    float shrink = 0;
};
struct ring_point {
    vec3 position;
    vec2 outward;
    int ring;
};
using warp_fn = std::function<vec3(const ring_point&)>;
engine::mesh extrude(std::span<const vec2> outline, float corner, float max_edge,
                     std::span<const extrude_ring> rings, const warp_fn& warp = {}, bool back_cap = true);

// A tube along a path, one radius per path point, open at the start (it grows
// out of something) and closed by a rounded tip at the end.
engine::mesh tube(std::span<const vec3> path, std::span<const float> radii, int sides, vec4 base_color,
                  vec4 tip_color);

// Seeded value noise in [-1, 1], smooth between the integer lattice points.
float value_noise(vec3 p, std::uint32_t seed);
// Two octaves of it, for rock surfaces.
float rock_noise(vec3 p, std::uint32_t seed);

// A tiny seeded generator for the choices a model makes (sizes, counts).
class seeded {
public:
    explicit seeded(std::uint32_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    float range(float lo, float hi);
    int range(int lo, int hi); // [lo, hi)

private:
    std::uint64_t next();
    std::uint64_t state_;
};

} // namespace content::models
