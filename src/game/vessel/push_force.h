#pragma once

#include <glm/vec3.hpp>

namespace game {

// The velocity a push aims the boat at, for side -1 or +1. The vessel's push
// uses these same numbers, and the course builder traces its paths with them,
// so every generated path is one the boat can actually fly.
inline glm::vec3 force(float side) {
    return {5.0f * 0.75f * side, 7.5f, 0.0f};
}

} // namespace game
