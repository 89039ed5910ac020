#pragma once

#include "engine/core/ref.h"

#include <cstdint>
#include <glm/common.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct bounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 extents() const { return (max - min) * 0.5f; }
};

// Geometry built in code: a data asset shared by reference, identified by its
// name in saved data. The renderer uploads it on first use and again whenever
// `revision` moves, so call `mark_changed()` after editing the arrays. Missing
// normals, uvs or colours read as facing the camera, 0 and white.
struct mesh : tracked {
    std::string name;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> colors;
    std::vector<std::uint32_t> indices;
    std::uint64_t revision = 1;

    mesh() = default;
    explicit mesh(std::string_view n) : name(n) {}
    std::size_t triangle_count() const { return indices.size() / 3; }
    void mark_changed() { ++revision; }

    // Box around the positions, recomputed when the revision moved.
    const engine::bounds& local_bounds() const {
        if (bounds_revision_ != revision) {
            bounds_revision_ = revision;
            bounds_ = {};
            if (!positions.empty()) {
                bounds_.min = bounds_.max = positions.front();
                for (const glm::vec3& p : positions) {
                    bounds_.min = glm::min(bounds_.min, p);
                    bounds_.max = glm::max(bounds_.max, p);
                }
            }
        }
        return bounds_;
    }

private:
    mutable engine::bounds bounds_;
    mutable std::uint64_t bounds_revision_ = 0;
};

} // namespace engine
