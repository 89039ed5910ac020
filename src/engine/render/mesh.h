#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Geometry built in code: a data asset shared by reference, identified by its
// name in saved data. The renderer uploads it on first use.
struct mesh {
    std::string name;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> colors;
    std::vector<std::uint32_t> indices;

    mesh() = default;
    explicit mesh(std::string_view n) : name(n) {}
    std::size_t triangle_count() const { return indices.size() / 3; }
};

} // namespace engine
