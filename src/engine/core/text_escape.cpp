/*
 * Writes text as a quoted literal, walking it byte by byte and copying whole UTF-8 sequences
 * through once utf8_length has accepted them. Bytes that belong to no valid sequence are handled
 * singly, in the way the style asks.
 */
#include "engine/core/text_escape.h"

#include <cstdio>

namespace engine {

std::size_t utf8_length(std::string_view s) {
    if (s.empty()) return 0;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    std::size_t n = 0;
    unsigned min = 0;
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
        min = 0x80;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        min = 0x800;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < n) return 0;
    // Keeps the payload bits of the lead byte: for n = 2 the mask is 0x1f, so c3 a9 gives 3, then
    // 3 << 6 | 0x29 = 0xe9.
    unsigned code = c & (0x7fu >> n);
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xc0) != 0x80) return 0;
        code = (code << 6) | (b(i) & 0x3fu);
    }
    // Refuses overlong forms (e0 80 80 decodes to 0, below 0x800), surrogates and values past the
    // Unicode range.
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
    return n;
}

std::string quote_text(std::string_view text, escape_style style) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    auto escaped = [&](unsigned char c) {
        char buf[8];
        std::snprintf(buf, sizeof buf, style == escape_style::json ? "\\u%04x" : "\\x%02x", c);
        out += buf;
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            escaped(c);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (std::size_t n = utf8_length(text.substr(i)); n > 0) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        } else if (style == escape_style::json) {
            out += "\\ufffd";
        } else {
            escaped(c);
        }
        // A malformed byte is consumed alone, so a cut-off e2 82 gives two escapes.
        ++i;
    }
    out += '"';
    return out;
}

} // namespace engine
