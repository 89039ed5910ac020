/*
 * Checks the meshes of the model library without drawing them: a listed model must lie in its box,
 * stay within its triangle budget and face the right way. A table written by hand is the
 * yardstick, and a helper turns one mesh and its row into a text of faults, so an empty text is a
 * pass. Plane geometry helpers hold rocks and ledges against the outlines they collide on, while
 * further tests cover the mesh building tools, seeding, the seams between stacked panels and the
 * catalogue's garbage. The tests read the one library that models::library() returns and keep no
 * state between them.
 */
#include "content/catalogue.h"
#include "content/course.h"
#include "content/models/mesh_builder.h"
#include "content/models/models.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace models = content::models;
using glm::vec2;
using glm::vec3;

// What each model promises: where it lies (filling at least half of that box
// on every axis, so the box really is its size) and how many triangles it may
// cost.
// Which way a model must face: a solid encloses a positive volume (its faces
// point out), a sheet faces the camera, a two-sided piece is both at once.
enum class facing { solid, sheet, two_sided };

// One row of the table. The box is a limit, not an exact fit: no point may leave it, yet the mesh
// may span as little as half of it on an axis.
struct model_case {
    std::string name;
    vec3 min, max;
    // The highest triangle count still accepted; a mesh with exactly this many passes.
    std::size_t budget;
    // Rows that name no facing are held to the solid check, so an open sheet has to say that it is
    // one.
    facing face = facing::solid;
};

// Pieces, coins and decoration are drawn by the hundred.
constexpr std::size_t crowd = 400, single = 3000;

// Builds the rows anew on each call: fixed ones first, then the numbered families. The names are
// the keys used to find the meshes, so a renamed model needs its row renamed too.
std::vector<model_case> model_table() {
    std::vector<model_case> t = {
        {"back_wall", {-6, -0.5f, -1.5f}, {6, 0.5f, 0.5f}, single, facing::sheet},
        {"border_L", {-0.5f, -0.5f, -0.6f}, {0.5f, 0.5f, 0.6f}, crowd},
        {"border_R", {-0.5f, -0.5f, -0.6f}, {0.5f, 0.5f, 0.6f}, crowd},
        {"cliff_L", {-20, -0.5f, -1.8f}, {-3.15f, 0.5f, 3.5f}, single, facing::sheet},
        {"cliff_R", {3.15f, -0.5f, -1.8f}, {20, 0.5f, 3.5f}, single, facing::sheet},
        {"gate_door_L", {-0.9f, -0.2f, -0.21f}, {0.9f, 0.2f, 0.16f}, single},
        {"gate_door_R", {-0.9f, -0.2f, -0.21f}, {0.9f, 0.2f, 0.16f}, single},
        {"label_plate", {-0.6f, -0.23f, -0.05f}, {0.6f, 0.23f, 0.04f}, single},
        {"coin", {-0.22f, -0.22f, -0.04f}, {0.22f, 0.22f, 0.04f}, crowd},
        {"extra_coin", {-0.3f, -0.3f, -0.05f}, {0.3f, 0.3f, 0.05f}, crowd},
        {"bottle", {-0.1f, -0.25f, -0.1f}, {0.1f, 0.25f, 0.1f}, single},
        {"can", {-0.125f, -0.2f, -0.125f}, {0.125f, 0.21f, 0.125f}, single},
        {"tyre", {-0.27f, -0.27f, -0.09f}, {0.27f, 0.27f, 0.09f}, single},
        {"bag", {-0.21f, -0.24f, -0.14f}, {0.21f, 0.3f, 0.14f}, single},
        {"boot", {-0.15f, -0.26f, -0.1f}, {0.24f, 0.25f, 0.1f}, single},
        {"garbage_collector", {-0.6f, 0, -0.42f}, {0.6f, 0.82f, 0.4f}, single},
        {"heal", {-0.2f, -0.2f, -0.11f}, {0.2f, 0.2f, 0.11f}, single},
        {"gift_parcel", {-0.32f, -0.4f, -0.3f}, {0.32f, 0.42f, 0.3f}, single},
        {"bonus_parcel", {-0.32f, -0.4f, -0.3f}, {0.32f, 0.42f, 0.3f}, single},
        {"fish_v1", {-0.24f, -0.1f, -0.05f}, {0.19f, 0.12f, 0.05f}, crowd},
        {"fish_v2", {-0.24f, -0.1f, -0.05f}, {0.19f, 0.12f, 0.05f}, crowd},
        {"coral_fan", {-0.35f, 0, -0.05f}, {0.35f, 0.8f, 0.05f}, crowd, facing::two_sided},
        // The first cluster has two caps, the others three and four.
        {"mushrooms_v1", {-0.05f, -0.2f, -0.2f}, {0.3f, 0.3f, 0.2f}, crowd},
        {"mushrooms_v2", {-0.05f, -0.2f, -0.3f}, {0.3f, 0.3f, 0.3f}, crowd},
        {"mushrooms_v3", {-0.05f, -0.2f, -0.3f}, {0.3f, 0.3f, 0.3f}, crowd},
    };
    // The number of rock shapes comes from the content, so a new outline asks for its own rows
    // here. Numbering starts at 1, which makes the first name rock_1_v1.
    const int outlines = static_cast<int>(content::piece_outlines().size());
    for (int i = 1; i <= outlines; ++i)
        for (int v = 1; v <= models::rock_variants; ++v)
            t.push_back({"rock_" + std::to_string(i) + "_v" + std::to_string(v),
                         {-0.52f, -0.52f, -0.75f},
                         {0.52f, 0.52f, 0.5f},
                         crowd});
    for (int v = 1; v <= 3; ++v) {
        const std::string n = std::to_string(v);
        t.push_back({"platform_v" + n, {-0.52f, -0.52f, -0.6f}, {0.52f, 0.52f, 0.5f}, crowd});
        t.push_back({"kelp_v" + n, {-0.3f, 0, -0.25f}, {0.3f, 1.1f, 0.25f}, crowd, facing::two_sided});
    }
    for (int v = 1; v <= 2; ++v)
        t.push_back({"coral_branch_v" + std::to_string(v), {-0.35f, 0, -0.14f}, {0.35f, 0.7f, 0.14f}, crowd});
    return t;
}

// The first fault of each kind, or nothing for a sound mesh.
std::string defects(const engine::mesh& m, const model_case& c) {
    std::ostringstream out;
    std::set<std::string> seen;
    // Only the first fault of a kind is written, so one broken mesh does not flood the log with a
    // line per vertex. The set also records whether anything has failed so far.
    auto fault = [&](const std::string& kind, const std::string& detail) {
        if (seen.insert(kind).second) out << kind << ": " << detail << "\n";
    };
    const std::size_t n = m.positions.size();
    if (n == 0 || m.indices.empty()) fault("empty", "no geometry");
    if (m.normals.size() != n || m.colors.size() != n)
        fault("arrays", "normals or colours do not match positions");
    if (!m.uvs.empty() && m.uvs.size() != n) fault("arrays", "uvs do not match positions");
    if (m.indices.size() % 3 != 0) fault("indices", "not whole triangles");
    if (m.triangle_count() > c.budget)
        fault("budget", std::to_string(m.triangle_count()) + " > " + std::to_string(c.budget));
    // The loops below index normals and colours by position and read indices in threes, so a mesh
    // with mismatched arrays or a broken triangle list must not reach them.
    if (!seen.empty()) return out.str();

    for (std::size_t i = 0; i < n; ++i) {
        const vec3 p = m.positions[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            fault("position", "not finite at " + std::to_string(i));
        // The small slack lets a point that rounding has put just past a face of the box still
        // count as inside.
        for (int a = 0; a < 3; ++a)
            if (p[a] < c.min[a] - 1e-4f || p[a] > c.max[a] + 1e-4f)
                fault("box", "axis " + std::to_string(a) + " at " + std::to_string(p[a]));
        if (std::abs(glm::length(m.normals[i]) - 1) > 1e-3f)
            fault("normal", "not unit at " + std::to_string(i));
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // reported as well.
        for (int k = 0; k < 4; ++k)
            if (!(m.colors[i][k] >= 0 && m.colors[i][k] <= 1))
                fault("colour", "outside 0..1 at " + std::to_string(i));
        if (m.colors[i].w != 1) fault("colour", "not opaque at " + std::to_string(i));
    }
    // Half of the box is the least span: kelp with a box from 0 to 1.1 in height must be at least
    // 0.55 tall. This catches a model built at the wrong scale, which the box test alone would let
    // through when it is too small.
    const engine::bounds& b = m.local_bounds();
    for (int a = 0; a < 3; ++a)
        if (b.max[a] - b.min[a] < 0.5f * (c.max[a] - c.min[a]))
            fault("size", "axis " + std::to_string(a) + " spans only " + std::to_string(b.max[a] - b.min[a]));
    // Both are sums over the whole mesh, judged after the loop according to the row's facing.
    float volume = 0, toward_camera = 0;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const std::uint32_t i0 = m.indices[t], i1 = m.indices[t + 1], i2 = m.indices[t + 2];
        // Bad indices are reported and skipped before they are used to read positions and normals.
        if (i0 >= n || i1 >= n || i2 >= n) {
            fault("indices", "out of range in triangle " + std::to_string(t / 3));
            continue;
        }
        // The cross product of two edges points to the side from which the corners run
        // counter-clockwise, and its length is twice the triangle's area.
        const vec3 face = glm::cross(m.positions[i1] - m.positions[i0], m.positions[i2] - m.positions[i0]);
        // Signed volume of the tetrahedron between the origin and this triangle. Over a closed
        // mesh the parts outside the solid cancel, leaving a positive total when the faces point
        // out.
        volume += glm::dot(m.positions[i0], glm::cross(m.positions[i1], m.positions[i2])) / 6;
        // The camera is taken to be on the -z side, so a face turned toward -z adds to the sum.
        // Larger faces weigh more, so small ones on folds and edges may turn away without failing
        // a sheet.
        toward_camera -= face.z;
        // A triangle with almost no area has no usable direction, so it is reported here rather
        // than compared with its normals.
        if (glm::length(face) < 1e-10f) {
            fault("degenerate", "triangle " + std::to_string(t / 3));
        } else if (glm::dot(face, m.normals[i0] + m.normals[i1] + m.normals[i2]) <= 0) {
            // The renderer culls by winding; the normals must agree with it.
            fault("winding", "triangle " + std::to_string(t / 3) + " faces against its normals");
        }
    }
    // Normals follow the winding, so a mesh turned inside out agrees with
    // itself; only its orientation as a whole gives it away.
    if (c.face == facing::solid && !(volume > 0)) fault("inside out", "volume " + std::to_string(volume));
    // A two-sided piece gets neither of these whole-mesh checks, because its opposite faces cancel
    // out; its triangles are still compared with their normals above.
    if (c.face == facing::sheet && !(toward_camera > 0)) fault("inside out", "faces away from the camera");
    return out.str();
}

// Sums signed tetrahedra from the origin. For the corner tetrahedron with unit edges along the
// axes, the three faces through the origin give 0 and the slanted one gives 1/6, which is the
// whole volume. The mesh must be closed, and a negative result means that it is inside out.
float enclosed_volume(const engine::mesh& m) {
    float volume = 0;
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3)
        volume += glm::dot(m.positions[m.indices[t]],
                           glm::cross(m.positions[m.indices[t + 1]], m.positions[m.indices[t + 2]])) /
                  6;
    return volume;
}

// The tools' shapes hold the volume they should, facing out: a wrong winding
// or a missing band shows up here before it shows up in a model.
TEST(mesh_builder, ShapesEncloseTheirVolumeFacingOut) {
    const glm::vec4 white(1);
    // The profile starts and ends at radius 0, so the turned shape has a bottom and a top and is
    // closed, as the volume sum requires.
    const models::lathe_point cylinder[] = {{0, 0, white}, {1, 0, white}, {1, 1, white}, {0, 1, white}};
    const vec2 square[] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    const models::extrude_ring slab[] = {{0, 0.5f, white}, {0, -0.5f, white}};
    // A stick of length 1 and radius 0.1: the body holds about 0.0312 and the tip adds about
    // 0.0007. That is more than the tolerance of its case, so a missing tip fails.
    const vec3 stick[] = {{0, 0, 0}, {0, 0.5f, 0}, {0, 1, 0}};
    const float stick_r[] = {0.1f, 0.1f, 0.1f};
    // The round shapes are compared with what 32 flat sides enclose, about 3.121, not with pi; the
    // 0.6 percent between them would exceed the tolerance of the cylinder.
    const float n_gon = 0.5f * 32 * std::sin(2 * 3.14159265f / 32); // area of a 32-gon in the unit circle
    struct shape_case {
        std::string name;
        engine::mesh mesh;
        // The tolerance is a fraction of the volume. The sphere's 0.02 allows about 0.084 either
        // way, room for the volume its flat faces cut off.
        float volume, tolerance;
    };
    const shape_case cases[] = {
        {"sharp box", models::rounded_box({1, 2, 3}, 0, white), 6, 1e-4f},
        {"round box", models::rounded_box({1, 1, 1}, 0.5f, white, 4), 4.18879f * 0.125f, 0.02f},
        {"lathed cylinder", models::lathe(cylinder, 32), n_gon, 1e-3f},
        {"sphere", models::sphere(1, white, white, 32, 16), 4.18879f, 0.02f},
        {"extruded square", models::extrude(square, 0, 1, slab), 1, 1e-4f},
        // Each corner is cut by the two chords of its curve: 0.01 off per corner.
        {"rounded extrusion", models::extrude(square, 0.2f, 0.1f, slab), 0.96f, 1e-3f},
        // A cylinder and the cone of its tip, 0.7 radii high.
        {"tube", models::tube(stick, stick_r, 32, white, white), n_gon * 0.01f * (1 + 0.07f / 3), 1e-3f},
    };
    for (const shape_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(enclosed_volume(c.mesh), c.volume, c.volume * c.tolerance);
        for (std::size_t t = 0; t < c.mesh.indices.size(); t += 3) {
            const std::uint32_t i0 = c.mesh.indices[t], i1 = c.mesh.indices[t + 1],
                                i2 = c.mesh.indices[t + 2];
            const vec3 face = glm::cross(c.mesh.positions[i1] - c.mesh.positions[i0],
                                         c.mesh.positions[i2] - c.mesh.positions[i0]);
            // The total volume can hide a few flipped triangles within its tolerance, so each one
            // is also compared with its normals. A failure here ends the whole test, and the
            // shapes after it are not tried.
            ASSERT_GT(glm::dot(face, c.mesh.normals[i0] + c.mesh.normals[i1] + c.mesh.normals[i2]), 0)
                << "triangle " << t / 3;
        }
    }
}

// Works in both directions: a row without a model fails in the first loop, and a model without a
// row fails in the second. Adding a model to the library therefore means adding its row.
TEST(models, EveryModelIsSoundFillsItsBoxAndKeepsItsBudget) {
    models::model_library& lib = models::library();
    std::set<std::string> listed;
    for (const model_case& c : model_table()) {
        SCOPED_TRACE(c.name);
        listed.insert(c.name);
        const engine::mesh* m = lib.find(c.name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(defects(*m, c), "");
    }
    // Every model of the library is held to a row above, and names are unique.
    std::set<std::string> names;
    // The vessel's models are held to their own table (vessel_models_test.cpp).
    const std::vector<engine::mesh*> vessel = lib.vessel.all();
    for (const engine::mesh* m : lib.all()) {
        EXPECT_TRUE(names.insert(m->name).second) << "two models named " << m->name;
        // Skipped only after the name check, so a vessel model may not share a name with any other
        // model either.
        if (std::find(vessel.begin(), vessel.end(), m) != vessel.end()) continue;
        EXPECT_TRUE(listed.count(m->name)) << m->name << " has no row in the table";
    }
}

// How far a point lies outside a convex outline (0 inside).
float outside(vec2 p, const std::vector<vec2>& outline) {
    // Twice the signed area. Only its sign is used, to tell which way round the outline runs, so
    // both directions are accepted.
    float area = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
        area += a.x * b.y - b.x * a.y;
    }
    bool inside = true;
    float nearest = 1e9f;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const vec2 a = outline[i], b = outline[(i + 1) % outline.size()], e = b - a;
        // Positive on the inner side of the edge. For the unit square centred on the origin and
        // the point (0.52, 0), the right edge gives -0.02, so the point is outside.
        const float side = (e.x * (p.y - a.y) - e.y * (p.x - a.x)) * (area > 0 ? 1.0f : -1.0f);
        inside = inside && side >= 0;
        // The clamp keeps the closest point on the edge itself; without it a point beyond a corner
        // would be measured to the edge's endless line and come out too near.
        const float t = std::clamp(glm::dot(p - a, e) / glm::dot(e, e), 0.0f, 1.0f);
        nearest = std::min(nearest, glm::distance(p, a + e * t));
    }
    return inside ? 0.0f : nearest;
}

// Area of the convex hull, built as a lower and then an upper chain over the sorted points. The
// list is taken by value because it gets sorted, and it must not be empty, since the second pass
// starts from the last point.
float hull_area(std::vector<vec2> points) {
    std::sort(points.begin(), points.end(),
              [](vec2 a, vec2 b) { return std::tie(a.x, a.y) < std::tie(b.x, b.y); });
    auto turn = [](vec2 o, vec2 a, vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<vec2> hull(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Drops the last point while it makes no strict left turn, which also removes duplicates
        // and points along a straight edge.
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // Walks back for the upper chain. The limit low keeps it from removing points of the finished
    // lower one. It ends on the starting point again, so the area sum below needs no wrap-around.
    for (std::size_t i = points.size() - 1, low = k + 1; i > 0; --i) {
        while (k >= low && turn(hull[k - 2], hull[k - 1], points[i - 1]) <= 0)
            --k;
        hull[k++] = points[i - 1];
    }
    float area = 0;
    for (std::size_t i = 0; i + 1 < k; ++i)
        area += hull[i].x * hull[i + 1].y - hull[i + 1].x * hull[i].y;
    return std::abs(area) * 0.5f;
}

// Shoelace sum over points in outline order, wrapping from the last to the first. Either direction
// round gives the same area.
float polygon_area(const std::vector<vec2>& p) {
    float area = 0;
    for (std::size_t i = 0; i < p.size(); ++i)
        area += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
    return std::abs(area) * 0.5f;
}

// What the player sees is what the vessel hits: no rock pokes out of its
// collider by more than a hair, and none leaves a visible gap inside it.
TEST(models, RocksAndLedgesStayOnTheirCollisionOutline) {
    const auto& outlines = content::piece_outlines();
    models::model_library& lib = models::library();
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(lib.rocks.size(), outlines.size());
    std::vector<std::pair<const engine::mesh*, std::size_t>> pieces;
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        EXPECT_EQ(lib.rocks[i].size(), static_cast<std::size_t>(models::rock_variants));
        for (const engine::mesh& m : lib.rocks[i])
            pieces.push_back({&m, i});
    }
    for (const engine::mesh& m : lib.platforms)
        pieces.push_back({&m, 0}); // ledges sit on the square
    for (const auto& [m, i] : pieces) {
        SCOPED_TRACE(m->name);
        float worst = 0;
        std::vector<vec2> xy;
        for (const vec3& p : m->positions) {
            // Testing the vertices is enough: distance from a convex outline is greatest at a
            // triangle's corners, so no point between them lies further out.
            worst = std::max(worst, outside(vec2(p), outlines[i]));
            xy.push_back(vec2(p));
        }
        EXPECT_LE(worst, 0.025f);
        // The flattened points come in no outline order, so their hull stands for the silhouette.
        // On the unit square it must cover at least 0.9.
        EXPECT_GE(hull_area(xy), 0.9f * polygon_area(outlines[i]));
    }
}

// Builds each model twice with seed 7 and once with seed 8. The name passed in is the same for all
// three, so the seed is the only input that changes.
TEST(models, SeededModelsRepeatExactlyAndDifferByTheirSeed) {
    using make = std::function<engine::mesh(std::uint32_t)>;
    struct seeded_case {
        std::string name;
        make build;
        bool jittered; // the seed moves its points, not only its colours
    };
    std::vector<seeded_case> makers = {
        {"platform", [](std::uint32_t s) { return models::platform("p", s); }, true},
        {"back_wall", [](std::uint32_t s) { return models::back_wall("w", s); }, true},
        {"border", [](std::uint32_t s) { return models::border("b", s); }, true},
        {"cliff", [](std::uint32_t s) { return models::cliff("c", s, false); }, true},
        {"bottle", [](std::uint32_t s) { return models::bottle("g", s); }, false},
        {"can", [](std::uint32_t s) { return models::can("g", s); }, false},
        {"tyre", [](std::uint32_t s) { return models::tyre("g", s); }, false},
        {"bag", [](std::uint32_t s) { return models::bag("g", s); }, false},
        {"boot", [](std::uint32_t s) { return models::boot("g", s); }, false},
        {"fish", [](std::uint32_t s) { return models::fish("f", s); }, false},
        {"kelp", [](std::uint32_t s) { return models::kelp("k", s); }, false},
        {"branch_coral", [](std::uint32_t s) { return models::branch_coral("c", s); }, false},
        {"fan_coral", [](std::uint32_t s) { return models::fan_coral("c", s); }, false},
        {"mushrooms", [](std::uint32_t s) { return models::mushrooms("m", s, 3); }, false},
    };
    const auto& outlines = content::piece_outlines();
    for (std::size_t i = 0; i < outlines.size(); ++i)
        makers.push_back({"rock " + std::to_string(i + 1),
                          [&outlines, i](std::uint32_t s) { return models::rock_piece("r", outlines[i], s); },
                          true});
    for (const seeded_case& c : makers) {
        SCOPED_TRACE(c.name);
        const engine::mesh a = c.build(7), b = c.build(7), other = c.build(8);
        // Compared bit for bit, without a tolerance: the same seed must give the same mesh.
        EXPECT_TRUE(a.positions == b.positions && a.normals == b.normals && a.colors == b.colors &&
                    a.indices == b.indices);
        const bool moved = a.positions != other.positions;
        // A different colour is enough for models whose shape is fixed; the jittered ones must
        // also move their points.
        EXPECT_TRUE(moved || a.colors != other.colors) << "seed 8 gives the same model as seed 7";
        if (c.jittered) {
            EXPECT_TRUE(moved) << "seed 8 gives the same shape as seed 7";
        }
    }
    // A row of one shape never shows the same rock twice.
    for (const auto& row : models::library().rocks)
        for (std::size_t v = 0; v < row.size(); ++v)
            for (std::size_t w = v + 1; w < row.size(); ++w)
                EXPECT_TRUE(row[v].positions != row[w].positions) << row[v].name << " and " << row[w].name;
}

// Parts stack and stretch these panels, so the top edge must meet the next
// part's bottom edge: same points, same normals.
TEST(models, StretchedPanelsMeetTheNextPartWithoutASeam) {
    models::model_library& lib = models::library();
    for (const engine::mesh* m : {&lib.back_wall, &lib.border_L, &lib.border_R, &lib.cliff_L, &lib.cliff_R}) {
        SCOPED_TRACE(m->name);
        // Each edge point as x, z and its normal. Height is left out, being the one thing that
        // differs between the two edges.
        std::vector<std::tuple<float, float, float, float, float>> bottom, top;
        for (std::size_t i = 0; i < m->positions.size(); ++i) {
            const vec3 p = m->positions[i], n = m->normals[i];
            // The comparison is exact, so a builder must put its edge points at precisely -0.5 and
            // 0.5; a point a rounding step away would not be collected.
            if (p.y == -0.5f) bottom.emplace_back(p.x, p.z, n.x, n.y, n.z);
            if (p.y == 0.5f) top.emplace_back(p.x, p.z, n.x, n.y, n.z);
        }
        // The two edges may store their points in different orders, so both are sorted before they
        // are compared.
        std::sort(bottom.begin(), bottom.end());
        std::sort(top.begin(), top.end());
        // Without a minimum, a panel with no points on either edge would pass as two equal empty
        // lists.
        EXPECT_GE(bottom.size(), 10u);
        EXPECT_EQ(bottom, top);
    }
}

TEST(models, TheLibraryIsBuiltOnceAndDressesTheCatalogueGarbage) {
    models::model_library& lib = models::library();
    // The same address on a second call shows that the library is shared, not built again for each
    // caller.
    EXPECT_EQ(&lib, &models::library());
    const auto& garbage = content::shared_assets().items.garbages;
    ASSERT_GE(garbage.size(), 5u);
    for (const engine::mesh* g : garbage) {
        // The catalogue's mesh and its model are tied by name alone, so renaming either one breaks
        // the link and fails here.
        const engine::mesh* look = lib.find(g->name);
        ASSERT_NE(look, nullptr) << g->name;
        EXPECT_GT(look->triangle_count(), 0u);
    }
}

} // namespace
