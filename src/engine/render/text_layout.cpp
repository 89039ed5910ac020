/*
 * Turns runs of styled text into glyph quads in two passes over shared buffers. The first walks
 * the code points, gives each placed character a pen x within its line and stores lines as index
 * ranges into that one character list. Vertical placement has to wait for the second pass, because
 * the block's height and the trimmed line widths are known only once the breaks are. Each call
 * clears the buffers first, so quads from an earlier call do not survive it.
 */
#include "engine/render/text_layout.h"

#include "engine/render/font.h"

#include <algorithm>

namespace engine {

glm::vec2 text_layout::layout(font& f, std::span<const text_run> runs, const text_style& style,
                              const screen_rect& box) {
    chars_.clear();
    lines_.clear();
    quads_.clear();
    size_ = {0, 0};
    // A zero here switches wrapping off, so a box without width leaves lines unbroken even when
    // the style asks to wrap.
    const float wrap_width = style.wrap && box.width > 0 ? box.width : 0;

    // Pass 1: pen positions and line breaks.
    line current;
    float pen = 0;
    char32_t previous = 0;
    std::size_t last_space = std::string_view::npos; // index in chars_ of the last space on this line
    // Closes the line before index `end` and starts the next one there. A line without characters
    // takes the style's em, so a blank line still has height.
    auto finish_line = [&](std::size_t end, float width) {
        current.last = end;
        current.width = width;
        if (current.size == 0) current.size = style.font_size;
        lines_.push_back(current);
        current = line{};
        current.first = end;
    };
    for (const text_run& run : runs) {
        const float size = run.size > 0 ? run.size : style.font_size;
        const color tint = run.has_color ? run.tint : style.tint;
        std::size_t pos = 0;
        while (pos < run.text.size()) {
            char32_t code = next_code_point(run.text, pos);
            if (code == '\r') continue;
            if (code == '\n') {
                finish_line(chars_.size(), pen);
                current.size = 0;
                pen = 0;
                previous = 0;
                last_space = std::string_view::npos;
                continue;
            }
            if (code == '\t') code = ' ';
            const glyph_info* g = f.glyph(code);
            if (!g) continue;
            if (previous) pen += f.kerning(previous, code) * size;
            float advance = g->advance * size;
            // Spaces may hang past the edge, and the first character of a line is placed even if
            // it is wider than the box.
            if (wrap_width > 0 && code != ' ' && pen + advance > wrap_width &&
                chars_.size() > current.first) {
                // With glyphs 10 wide and a wrap width of 50, the e of "ab cdef" would end at 60.
                // The line closes at the space with width 20, c and d shift by 30 to x 0 and 10,
                // and e follows at 20. The space itself belongs to neither line.
                if (last_space != std::string_view::npos) {
                    // Move the word after the last space down to a new line.
                    float cut = chars_[last_space].x;
                    std::size_t next = last_space + 1;
                    finish_line(last_space, cut);
                    current.first = next;
                    float shift = next < chars_.size() ? chars_[next].x : pen;
                    for (std::size_t i = next; i < chars_.size(); ++i) {
                        chars_[i].x -= shift;
                        current.size = std::max(current.size, chars_[i].size);
                    }
                    pen -= shift;
                } else {
                    finish_line(chars_.size(), pen);
                    pen = 0;
                }
                last_space = std::string_view::npos;
            }
            if (code == ' ') last_space = chars_.size();
            chars_.push_back({code, size, tint, pen});
            current.size = std::max(current.size, size);
            pen += advance;
            previous = code;
        }
    }
    // Runs even for empty text, which therefore still yields one line.
    finish_line(chars_.size(), pen);

    // Trailing spaces take no room when aligning.
    for (line& l : lines_) {
        std::size_t end = l.last;
        while (end > l.first && chars_[end - 1].code == ' ')
            --end;
        if (end == l.last) continue;
        if (end == l.first) {
            l.width = 0;
            continue;
        }
        // The lookup needs no null check: characters without a glyph were dropped in pass 1.
        const placed& c = chars_[end - 1];
        l.width = c.x + f.glyph(c.code)->advance * c.size;
    }

    // Pass 2: block size, then quads.
    float height = 0;
    float width = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        float h = lines_[i].size * f.line_height();
        // Spacing stretches the step between lines but not the last line: two lines of 40 at 1.5
        // give 60 + 40 = 100.
        height += i + 1 < lines_.size() ? h * style.line_spacing : h;
        width = std::max(width, lines_[i].width);
    }
    size_ = {width, height};

    float top = box.y + box.height;
    if (style.vertical == text_vertical::middle) top = box.y + box.height * 0.5f + height * 0.5f;
    if (style.vertical == text_vertical::bottom) top = box.y + height;

    for (const line& l : lines_) {
        float baseline = top - l.size * f.ascender();
        float x0 = box.x;
        if (style.alignment == text_alignment::center) x0 = box.x + (box.width - l.width) * 0.5f;
        if (style.alignment == text_alignment::right) x0 = box.x + box.width - l.width;
        for (std::size_t i = l.first; i < l.last; ++i) {
            const placed& c = chars_[i];
            const glyph_info* g = f.glyph(c.code);
            if (!g || !g->visible) continue;
            glyph_quad q;
            q.min = {x0 + c.x + g->quad_min.x * c.size, baseline + g->quad_min.y * c.size};
            q.max = {x0 + c.x + g->quad_max.x * c.size, baseline + g->quad_max.y * c.size};
            q.uv_min = g->uv_min;
            q.uv_max = g->uv_max;
            q.tint = c.tint;
            quads_.push_back(q);
        }
        top -= l.size * f.line_height() * style.line_spacing;
    }
    return size_;
}

glm::vec2 measure_text(font& f, std::span<const text_run> runs, const text_style& style, float wrap_width) {
    text_layout layout;
    text_style s = style;
    s.wrap = wrap_width > 0;
    return layout.layout(f, runs, s, {0, 0, wrap_width, 0});
}

} // namespace engine
