#pragma once

#include "engine/core/gradient.h"

#include <string_view>
#include <vector>

namespace engine {

// A stretch of text in one colour and size. `text` views into the parsed
// source (tags removed) and may hold line breaks.
struct text_run {
    std::string_view text;
    color tint{1.0f};
    bool has_color = false; // false: the style's colour
    float size = 0;         // 0: the style's font size
};

// Splits rich text into runs. Known tags: <color=#RRGGBBAA>, <color=#RRGGBB>,
// <color=NAME> (red, green, blue, white, black, yellow, orange, cyan,
// magenta, grey), </color>, <size=N> (N above 0, up to 10000), </size>; they nest. Anything else that
// looks like a tag, a malformed value or a closing tag with nothing open is
// shown as written; a tag left open runs to the end. Fills `out` anew and
// keeps its capacity, so re-parsing allocates nothing once it is large enough.
void parse_rich_text(std::string_view source, std::vector<text_run>& out);
std::vector<text_run> parse_rich_text(std::string_view source);

// The next code point of UTF-8 text from `pos`, which it advances; invalid
// bytes read as U+FFFD one byte at a time.
char32_t next_code_point(std::string_view text, std::size_t& pos);

} // namespace engine
