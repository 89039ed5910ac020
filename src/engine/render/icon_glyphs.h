#pragma once

#include <glm/vec2.hpp>

namespace engine {

// The game's icons, drawn as signed-distance shapes in ems from the pen on
// the baseline (negative inside), sized and weighted to sit beside DejaVu
// Sans Bold capitals.
struct icon_glyph {
    char32_t code;
    float advance;
    glm::vec2 box_min, box_max; // where the shape lies
    float (*distance)(glm::vec2 p);
};

// Null for a code point that is not one of the icons.
const icon_glyph* find_icon(char32_t code);

} // namespace engine
