/*
 * Builds box, quad and sphere meshes in code and recomputes smooth normals for an indexed mesh.
 * Box and quad are put together by add_face, which gives every face four vertices of its own so
 * that neighbouring faces keep separate flat normals, while the sphere's triangles share theirs.
 * Positions, normals, uvs and colours grow in step, because one index addresses all four arrays.
 */
#include "engine/render/primitives.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace engine {
namespace {

// u and v are half edges. Their order sets both normal and winding, so swapping them turns the
// face over; they must be non-zero and not parallel for the normal to exist.
void add_face(mesh& m, glm::vec3 center, glm::vec3 u, glm::vec3 v, glm::vec4 color) {
    glm::vec3 n = glm::normalize(glm::cross(u, v));
    // Read before the pushes: a second face starts at 4 and gets the triangles 4, 5, 6 and 4, 6,
    // 7.
    auto base = static_cast<std::uint32_t>(m.positions.size());
    const glm::vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const glm::vec3 corner[4] = {center - u - v, center + u - v, center + u + v, center - u + v};
    for (int i = 0; i < 4; ++i) {
        m.positions.push_back(corner[i]);
        m.normals.push_back(n);
        m.uvs.push_back(uv[i]);
        m.colors.push_back(color);
    }
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

} // namespace

mesh make_box(glm::vec3 size, glm::vec4 color) {
    mesh m("box");
    glm::vec3 h = size * 0.5f;
    glm::vec3 x{h.x, 0, 0}, y{0, h.y, 0}, z{0, 0, h.z};
    // Each face's two edge vectors cross to its outward normal.
    add_face(m, -z, y, x, color); // toward the camera
    add_face(m, z, x, y, color);
    add_face(m, x, y, z, color);
    add_face(m, -x, z, y, color);
    add_face(m, y, z, x, color);
    add_face(m, -y, x, z, color);
    return m;
}

mesh make_quad(glm::vec2 size, glm::vec4 color) {
    mesh m("quad");
    // Up crossed with right gives -z, the side the quad faces.
    add_face(m, glm::vec3(0), {0, size.y * 0.5f, 0}, {size.x * 0.5f, 0, 0}, color);
    // Its uvs run with x and y as seen from the camera.
    m.uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    return m;
}

mesh make_sphere(float radius, int segments, int rings, glm::vec4 color) {
    mesh m("sphere");
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    constexpr float pi = 3.14159265f;
    for (int r = 0; r <= rings; ++r) {
        float v = static_cast<float>(r) / static_cast<float>(rings);
        float polar = v * pi; // 0 at the top
        // The last column repeats the first one's positions with u = 1 instead of 0, so the
        // texture does not run backwards across the closing strip.
        for (int s = 0; s <= segments; ++s) {
            float u = static_cast<float>(s) / static_cast<float>(segments);
            float azimuth = u * 2 * pi;
            glm::vec3 n{std::sin(polar) * std::cos(azimuth), std::cos(polar),
                        std::sin(polar) * std::sin(azimuth)};
            m.positions.push_back(n * radius);
            m.normals.push_back(n);
            m.uvs.push_back({u, 1 - v});
            m.colors.push_back(color);
        }
    }
    auto row = static_cast<std::uint32_t>(segments + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // With 8 segments a row has 9 vertices, so r = 1, s = 2 gives a = 11 and b = 20, hence
            // the triangles 11, 12, 21 and 11, 21, 20.
            std::uint32_t a = static_cast<std::uint32_t>(r) * row + static_cast<std::uint32_t>(s);
            std::uint32_t b = a + row;
            m.indices.insert(m.indices.end(), {a, a + 1, b + 1, a, b + 1, b});
        }
    return m;
}

void compute_normals(mesh& m) {
    m.normals.assign(m.positions.size(), glm::vec3(0.0f));
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        std::uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
        if (a >= m.positions.size() || b >= m.positions.size() || c >= m.positions.size()) continue;
        // Left unnormalized on purpose of the weighting: the length is twice the triangle's area,
        // so larger triangles pull harder on the sum.
        glm::vec3 n = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        m.normals[a] += n;
        m.normals[b] += n;
        m.normals[c] += n;
    }
    for (glm::vec3& n : m.normals) {
        float len = glm::length(n);
        // A vertex that no triangle uses, or whose sum cancels out, gets -z instead of a division
        // by zero.
        n = len > 0 ? n / len : glm::vec3(0, 0, -1);
    }
    m.mark_changed();
}

} // namespace engine
