/*
 * Splits tagged text into styled runs and decodes UTF-8 one code point at a time. The parser scans
 * from left to right, offers each bracketed piece to apply_tag and, when that succeeds, emits the
 * text gathered so far under the style that held before the tag. Open colours and open sizes sit
 * in two separate stacks, so a colour and a size may close in either order. Runs are views, so the
 * source must outlive them.
 */
#include "engine/render/rich_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace engine {
namespace {

constexpr int max_depth = 16;
// Far above any size a screen or a label shows; near the float limit a line's
// width would overflow to infinity.
constexpr float max_size = 10000;

// Takes both letter cases; -1 marks any other character and must be tested before the digits are
// combined.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool parse_hex_color(std::string_view hex, color& out) {
    // Allowing only 6 or 8 digits also keeps hex[i + 1] inside the view.
    if (hex.size() != 6 && hex.size() != 8) return false;
    // Alpha starts at 1, so six digits give an opaque colour: FF8000 becomes 1, 128/255 (about
    // 0.502), 0, 1.
    float channels[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = hex_digit(hex[i]), lo = hex_digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        channels[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

bool parse_named_color(std::string_view name, color& out) {
    struct named {
        std::string_view name;
        color value;
    };
    static constexpr std::array names{
        named{"red", {1, 0, 0, 1}},           named{"green", {0, 0.5f, 0, 1}},
        named{"blue", {0, 0, 1, 1}},          named{"white", {1, 1, 1, 1}},
        named{"black", {0, 0, 0, 1}},         named{"yellow", {1, 0.92f, 0.016f, 1}},
        named{"orange", {1, 0.65f, 0, 1}},    named{"cyan", {0, 1, 1, 1}},
        named{"magenta", {1, 0, 1, 1}},       named{"grey", {0.5f, 0.5f, 0.5f, 1}},
        named{"gray", {0.5f, 0.5f, 0.5f, 1}},
    };
    for (const auto& n : names)
        if (n.name == name) {
            out = n.value;
            return true;
        }
    return false;
}

bool parse_color_value(std::string_view v, color& out) {
    // Quotes come off only as a pair; the size check stops a lone quote from counting as both
    // ends.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (!v.empty() && v.front() == '#') return parse_hex_color(v.substr(1), out);
    return parse_named_color(v, out);
}

bool parse_size_value(std::string_view v, float& out) {
    if (v.empty()) return false;
    float f = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), f);
    // The end check refuses trailing text such as "12px", and isfinite refuses "inf" and "nan",
    // which from_chars accepts.
    if (ec != std::errc{} || end != v.data() + v.size() || !std::isfinite(f) || f <= 0 || f > max_size)
        return false;
    out = f;
    return true;
}

// Each depth counts the open tags and is also the next free slot, so the style in force is at
// depth - 1. Slots at or above the depth may hold old values.
struct style_stack {
    std::array<color, max_depth> colors{};
    std::array<float, max_depth> sizes{};
    int color_depth = 0;
    int size_depth = 0;
};

void push_run(std::vector<text_run>& out, std::string_view text, const style_stack& s) {
    if (text.empty()) return;
    text_run run;
    run.text = text;
    run.has_color = s.color_depth > 0;
    if (run.has_color) run.tint = s.colors[static_cast<std::size_t>(s.color_depth - 1)];
    if (s.size_depth > 0) run.size = s.sizes[static_cast<std::size_t>(s.size_depth - 1)];
    // Text that merely continues the previous run (an ignored tag between
    // them) joins it when the two are adjacent in the source.
    if (!out.empty()) {
        text_run& last = out.back();
        if (last.text.data() + last.text.size() == text.data() && last.has_color == run.has_color &&
            last.tint == run.tint && last.size == run.size) {
            last.text = std::string_view(last.text.data(), last.text.size() + text.size());
            return;
        }
    }
    out.push_back(run);
}

// Applies the tag in `tag` (without its angle brackets); false when it is not
// one we understand, so the caller shows it as text.
bool apply_tag(std::string_view tag, style_stack& s) {
    if (tag == "/color") {
        // Refusing here keeps the depth from going negative.
        if (s.color_depth == 0) return false;
        --s.color_depth;
        return true;
    }
    if (tag == "/size") {
        if (s.size_depth == 0) return false;
        --s.size_depth;
        return true;
    }
    if (tag.starts_with("color=")) {
        color c;
        // The depth is tested first: with 16 colours open, another one is refused and stays as
        // text, so the index below remains in the array.
        if (s.color_depth >= max_depth || !parse_color_value(tag.substr(6), c)) return false;
        s.colors[static_cast<std::size_t>(s.color_depth++)] = c;
        return true;
    }
    if (tag.starts_with("size=")) {
        float f = 0;
        if (s.size_depth >= max_depth || !parse_size_value(tag.substr(5), f)) return false;
        s.sizes[static_cast<std::size_t>(s.size_depth++)] = f;
        return true;
    }
    return false;
}

} // namespace

void parse_rich_text(std::string_view source, std::vector<text_run>& out) {
    out.clear();
    style_stack s;
    // Marks the first byte not yet emitted. A refused tag leaves it alone, so the tag's characters
    // stay in the current run.
    std::size_t run_start = 0;
    std::size_t i = 0;
    while (i < source.size()) {
        if (source[i] != '<') {
            ++i;
            continue;
        }
        std::size_t close = source.find('>', i + 1);
        std::size_t next_open = source.find('<', i + 1);
        // In "a < b <size=20>" the first '<' meets another before any '>', so it is text and the
        // scan goes on to find the real tag.
        if (close == std::string_view::npos || (next_open != std::string_view::npos && next_open < close)) {
            ++i; // a lone '<' is text
            continue;
        }
        // apply_tag changes the stack, but the text before the tag belongs to the old style: in
        // "a<color=red>b", "a" goes out uncoloured and "b" red.
        style_stack before = s;
        if (!apply_tag(source.substr(i + 1, close - i - 1), s)) {
            i = close + 1;
            continue;
        }
        push_run(out, source.substr(run_start, i - run_start), before);
        i = close + 1;
        run_start = i;
    }
    push_run(out, source.substr(run_start), s);
}

std::vector<text_run> parse_rich_text(std::string_view source) {
    std::vector<text_run> runs;
    parse_rich_text(source, runs);
    return runs;
}

// Needs pos below text.size(). Every path advances pos by at least one, so a loop over the text
// ends.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b0 = byte(pos);
    int extra = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
        ++pos;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        ++pos;
        return 0xFFFD;
    }
    if (pos + static_cast<std::size_t>(extra) >= text.size()) {
        ++pos;
        return 0xFFFD;
    }
    // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
    for (int k = 1; k <= extra; ++k) {
        unsigned char b = byte(pos + static_cast<std::size_t>(k));
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // The smallest value that needs each length, indexed by extra. It refuses overlong forms: C0
    // 80 decodes to 0, below 0x80.
    static constexpr char32_t min_for[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < min_for[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return cp;
}

} // namespace engine
