#pragma once

#include "engine/core/gradient.h"
#include "engine/render/rich_text.h"

#include <glm/vec2.hpp>
#include <span>
#include <vector>

namespace engine {

class font;

enum class text_alignment { left, center, right };
enum class text_vertical { top, middle, bottom };

// A rectangle in layout units (pixels on screen, font units in the world);
// x, y is the lower-left corner, y grows upward.
struct screen_rect {
    float x = 0, y = 0, width = 0, height = 0;
};

struct text_style {
    float font_size = 36; // the em, in layout units
    color tint{1.0f};
    text_alignment alignment = text_alignment::center;
    text_vertical vertical = text_vertical::middle;
    float line_spacing = 1; // times the font's line height
    bool wrap = false;      // break lines at spaces to fit the box's width
    // The soft dark edge that keeps light text readable on bright water, in
    // ems; 0 draws none.
    float outline = 0.09f;
    color outline_color{0.02f, 0.07f, 0.12f, 0.6f};
};

// One glyph to draw: a quad in layout units with its atlas rectangle.
struct glyph_quad {
    glm::vec2 min{0.0f}, max{0.0f};
    glm::vec2 uv_min{0.0f}, uv_max{0.0f};
    color tint{1.0f};
};

// Lays text out in a box: lines broken at line breaks (and at spaces when
// wrapping), each aligned within the box's width, the block aligned within
// its height. A box of zero size aligns around its corner point, which is
// how world labels centre on their object. Keeps its buffers between calls,
// so a steady frame allocates nothing.
class text_layout {
public:
    // Returns the size of the laid-out block.
    glm::vec2 layout(font& f, std::span<const text_run> runs, const text_style& style,
                     const screen_rect& box);
    const std::vector<glyph_quad>& quads() const { return quads_; }
    int line_count() const { return static_cast<int>(lines_.size()); }
    glm::vec2 size() const { return size_; }
    // Width of each line, for tests and tools.
    float line_width(int line) const { return lines_[static_cast<std::size_t>(line)].width; }

private:
    struct placed {
        char32_t code;
        float size;
        color tint;
        float x; // pen position within its line
    };
    struct line {
        std::size_t first = 0, last = 0; // range in chars_
        float width = 0;
        float size = 0; // largest em on the line
    };
    std::vector<placed> chars_;
    std::vector<line> lines_;
    std::vector<glyph_quad> quads_;
    glm::vec2 size_{0.0f};
};

// Size of laid-out text without keeping the quads.
glm::vec2 measure_text(font& f, std::span<const text_run> runs, const text_style& style,
                       float wrap_width = 0);

} // namespace engine
