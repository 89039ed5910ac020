#include "content/catalogue.h"
#include "content/models/models.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace models = content::models;
using glm::vec3;

// How a model must face: a solid's faces point away from its origin as a
// whole (positive signed volume), a sheet faces the camera (-z), and a
// lining faces its own centre (the back half of a broken dome).
enum class facing { solid, sheet, lining };

struct vessel_case {
    std::string name;
    vec3 min, max;
    std::size_t budget;
    facing face = facing::solid;
    bool soft_alpha = false; // glows fade out through their vertex alpha
};

constexpr std::size_t figure = 2500, part = 1500;

std::vector<vessel_case> vessel_table() {
    std::vector<vessel_case> t = {
        {"dome", {-0.45f, -0.1f, -0.45f}, {0.45f, 0.45f, 0.45f}, part},
        {"dome_crack", {-0.46f, -0.46f, -0.46f}, {0.46f, 0.46f, 0}, part, facing::sheet},
        {"dome_back", {-0.45f, -0.1f, -0.45f}, {0.45f, 0.45f, 0.45f}, part, facing::lining},
        {"helmet_glass", {-0.32f, -0.22f, -0.32f}, {0.32f, 0.36f, 0.32f}, part},
        {"helmet_rim", {-0.32f, -0.22f, -0.32f}, {0.32f, 0.4f, 0.32f}, part},
        {"cat_body", {-0.22f, -0.31f, -0.2f}, {0.22f, 0.17f, 0.22f}, figure},
        {"cat_head", {-0.33f, -0.19f, -0.23f}, {0.33f, 0.19f, 0.2f}, figure},
        {"cat_ear", {-0.06f, -0.04f, -0.03f}, {0.06f, 0.13f, 0.03f}, part},
        {"cat_eyes", {-0.14f, -0.04f, -0.2f}, {0.14f, 0.08f, -0.14f}, part, facing::sheet},
        {"cat_paw_R", {-0.06f, -0.06f, -0.3f}, {0.08f, 0.11f, 0.02f}, part},
        {"cat_paw_L", {-0.08f, -0.06f, -0.3f}, {0.06f, 0.11f, 0.02f}, part},
        {"cat_tail_root", {-0.05f, -0.04f, -0.05f}, {0.12f, 0.18f, 0.05f}, part},
        {"cat_tail_tip", {-0.1f, -0.04f, -0.05f}, {0.1f, 0.16f, 0.05f}, part},
        {"claw", {-0.18f, -0.4f, -0.18f}, {0.18f, 0.03f, 0.18f}, part},
        {"rope", {-0.015f, 0, -0.015f}, {0.015f, 1, 0.015f}, part},
        {"arrow", {-0.2f, -0.22f, -0.04f}, {0.2f, 0.24f, 0.04f}, part},
        {"bonus_star", {-0.3f, -0.3f, -0.1f}, {0.3f, 0.3f, 0.1f}, part},
        {"star_glow", {-0.6f, -0.6f, 0}, {0.6f, 0.6f, 0}, part, facing::sheet, true},
        {"boat_glow", {-1.1f, -1.1f, 0}, {1.1f, 1.1f, 0}, part, facing::sheet, true},
    };
    for (std::string_view b : models::boat_names())
        t.push_back({std::string(b), {-0.7f, -0.85f, -0.65f}, {0.7f, 0.12f, 0.65f}, figure});
    for (std::string_view h : models::head_item_names())
        t.push_back({std::string(h), {-0.3f, -0.15f, -0.32f}, {0.3f, 0.36f, 0.26f}, part});
    for (std::string_view b : models::body_item_names())
        t.push_back({std::string(b), {-0.26f, -0.26f, -0.27f}, {0.26f, 0.32f, 0.26f}, part});
    return t;
}

// The first fault of each kind, or nothing for a sound mesh.
std::string defects(const engine::mesh& m, const vessel_case& c) {
    std::ostringstream out;
    std::set<std::string> seen;
    auto fault = [&](const std::string& kind, const std::string& detail) {
        if (seen.insert(kind).second) out << kind << ": " << detail << "\n";
    };
    const std::size_t n = m.positions.size();
    if (n == 0 || m.indices.empty()) fault("empty", "no geometry");
    if (m.normals.size() != n || m.colors.size() != n) fault("arrays", "normals or colours do not match");
    if (!m.uvs.empty() && m.uvs.size() != n) fault("arrays", "uvs do not match positions");
    if (m.indices.size() % 3 != 0) fault("indices", "not whole triangles");
    if (m.triangle_count() > c.budget)
        fault("budget", std::to_string(m.triangle_count()) + " > " + std::to_string(c.budget));
    if (!seen.empty()) return out.str();
    for (std::size_t i = 0; i < n; ++i) {
        const vec3 p = m.positions[i];
        for (int a = 0; a < 3; ++a) {
            if (!std::isfinite(p[a])) fault("position", "not finite at " + std::to_string(i));
            if (p[a] < c.min[a] - 1e-4f || p[a] > c.max[a] + 1e-4f)
                fault("box", "axis " + std::to_string(a) + " at " + std::to_string(p[a]));
        }
        if (std::abs(glm::length(m.normals[i]) - 1) > 1e-3f)
            fault("normal", "not unit at " + std::to_string(i));
        for (int k = 0; k < 4; ++k)
            if (!(m.colors[i][k] >= 0 && m.colors[i][k] <= 1)) fault("colour", "outside 0..1");
        if (!c.soft_alpha && m.colors[i].w != 1) fault("colour", "not opaque at " + std::to_string(i));
    }
    float volume = 0, toward_camera = 0;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const std::uint32_t i0 = m.indices[t], i1 = m.indices[t + 1], i2 = m.indices[t + 2];
        if (i0 >= n || i1 >= n || i2 >= n) {
            fault("indices", "out of range");
            continue;
        }
        const vec3 a = m.positions[i0], b = m.positions[i1], cc = m.positions[i2];
        const vec3 f = glm::cross(b - a, cc - a);
        volume += glm::dot(a, glm::cross(b, cc)) / 6;
        toward_camera -= f.z;
        if (glm::length(f) < 1e-12f) continue; // a pole's sliver draws nothing
        if (glm::dot(f, m.normals[i0] + m.normals[i1] + m.normals[i2]) <= 0)
            fault("winding", "triangle " + std::to_string(t / 3) + " faces against its normals");
    }
    if (c.face == facing::solid && !(volume > 0)) fault("inside out", "volume " + std::to_string(volume));
    if (c.face == facing::lining && !(volume < 0))
        fault("lining", "faces out, volume " + std::to_string(volume));
    if (c.face != facing::solid && !(toward_camera > 0)) fault("facing", "turned away from the camera");
    return out.str();
}

bool same_geometry(const engine::mesh& a, const engine::mesh& b) {
    return a.positions == b.positions && a.normals == b.normals && a.colors == b.colors && a.uvs == b.uvs &&
           a.indices == b.indices;
}

} // namespace

TEST(vessel_models, EveryModelIsSoundInItsBoxAndBudget) {
    models::model_library& lib = models::library();
    std::set<std::string> listed;
    for (const vessel_case& c : vessel_table()) {
        SCOPED_TRACE(c.name);
        listed.insert(c.name);
        const engine::mesh* m = lib.find(c.name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(defects(*m, c), "");
    }
    for (const engine::mesh* m : lib.vessel.all())
        EXPECT_TRUE(listed.count(m->name)) << m->name << " has no row in the table";
}

// Building again gives the very same vertices; the crack's and the broken
// dome's look come from their seed alone.
TEST(vessel_models, ModelsRepeatExactlyAndSeedsVaryTheGlass) {
    models::model_library again = models::build_library();
    const std::vector<engine::mesh*> first = models::library().vessel.all(), second = again.vessel.all();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(first[i]->name);
        EXPECT_EQ(first[i]->name, second[i]->name);
        EXPECT_TRUE(same_geometry(*first[i], *second[i]));
    }
    EXPECT_TRUE(same_geometry(models::dome_crack("a", 5), models::dome_crack("b", 5)));
    EXPECT_FALSE(same_geometry(models::dome_crack("a", 5), models::dome_crack("b", 6)));
    EXPECT_FALSE(same_geometry(models::dome_back("a", 5), models::dome_back("b", 6)));
}

// Each item and boat of the catalogue has its own look, named as its row;
// the two worn-nothing rows have none.
TEST(vessel_models, EveryCatalogueRowHasItsOwnMesh) {
    models::model_library& lib = models::library();
    std::vector<const engine::mesh*> looks;
    for (const content::item_row& row : content::item_table()) {
        SCOPED_TRACE(std::string(row.name));
        const engine::mesh* m = lib.find(row.name);
        if (row.name == "head_none" || row.name == "body_none") {
            EXPECT_EQ(m, nullptr);
            continue;
        }
        ASSERT_NE(m, nullptr);
        EXPECT_GT(m->triangle_count(), 0u);
        for (const engine::mesh* other : looks)
            EXPECT_FALSE(same_geometry(*m, *other)) << "looks like " << other->name;
        looks.push_back(m);
    }
    EXPECT_EQ(looks.size(), content::item_table().size() - 2);
    // Unknown names make nothing rather than some other item's look.
    EXPECT_EQ(models::boat("raft").triangle_count(), 0u);
    EXPECT_EQ(models::head_item("tiara").triangle_count(), 0u);
    EXPECT_EQ(models::body_item("cape").triangle_count(), 0u);
}

// The crack is turned at random about z on every knock: each of its points
// must stay on the glass whatever the turn, so all lie at one distance from
// the dome's centre (just outside it) and on the camera's side.
TEST(vessel_models, TheCrackLiesOnTheGlassAtAnyTurnAboutZ) {
    const engine::mesh& crack = models::library().vessel.crack;
    ASSERT_FALSE(crack.positions.empty());
    for (const vec3& p : crack.positions) {
        EXPECT_NEAR(glm::length(p), models::vessel_frame::dome_radius + 0.004f, 1e-3f);
        EXPECT_LT(p.z, 0);
    }
    // And the dome itself is that sphere.
    for (const vec3& p : models::library().vessel.dome.positions)
        EXPECT_NEAR(glm::length(p), models::vessel_frame::dome_radius, 1e-4f);
}

// Only the eyes carry uvs (the atlas window), across 0..1 with the middle of
// each eye at 0.5; every other model is coloured by its vertices alone.
TEST(vessel_models, OnlyTheEyesCarryUvs) {
    models::model_library& lib = models::library();
    for (const engine::mesh* m : lib.all()) {
        if (m->name == "cat_eyes") continue;
        EXPECT_TRUE(m->uvs.empty()) << m->name;
    }
    const engine::mesh& eyes = lib.vessel.cat_eyes;
    ASSERT_EQ(eyes.uvs.size(), eyes.positions.size());
    int middles = 0;
    for (std::size_t i = 0; i < eyes.uvs.size(); ++i) {
        const glm::vec2 uv = eyes.uvs[i];
        EXPECT_TRUE(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1);
        if (uv == glm::vec2(0.5f)) {
            ++middles;
            EXPECT_NEAR(std::abs(eyes.positions[i].x), 0.075f, 0.01f); // one per eye, either side
        }
    }
    EXPECT_EQ(middles, 2);
}

// Glows are solid in the middle and vanish at their edge, so they never
// show a rim.
TEST(vessel_models, GlowsFadeToNothingAtTheEdge) {
    for (const engine::mesh* g : {&models::library().vessel.star_glow, &models::library().vessel.boat_glow}) {
        SCOPED_TRACE(g->name);
        const float edge = g->local_bounds().max.x;
        float brightest = 0;
        for (std::size_t i = 0; i < g->positions.size(); ++i) {
            const float r = glm::length(g->positions[i]);
            brightest = std::max(brightest, g->colors[i].w);
            if (r > edge - 1e-4f) {
                EXPECT_EQ(g->colors[i].w, 0.0f);
            }
        }
        EXPECT_EQ(brightest, 1.0f);
    }
}
