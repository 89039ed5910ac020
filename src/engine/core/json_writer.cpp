/*
 * Appends JSON text straight to one string as the calls come in, with no tree in between. Keys,
 * values and container openings pass through before_value, which decides whether a comma is due
 * from a stack holding one flag per open container. The caller must pair begins with ends and give
 * each key one value, since nesting is not checked.
 */
#include "engine/core/json_writer.h"

#include "engine/core/text_escape.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace engine {

std::string json_quote(std::string_view text) {
    return quote_text(text, escape_style::json);
}

void json_writer::before_value() {
    // Inside an object the key writes the comma, so its value must not: in {"a":1,"b":2} the comma
    // comes from key("b"), and after_key_ keeps another from appearing before the 2.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
}

json_writer& json_writer::begin_object() {
    before_value();
    out_ += '{';
    first_.push_back(true);
    return *this;
}

json_writer& json_writer::end_object() {
    out_ += '}';
    if (!first_.empty()) first_.pop_back();
    return *this;
}

json_writer& json_writer::begin_array() {
    before_value();
    out_ += '[';
    first_.push_back(true);
    return *this;
}

json_writer& json_writer::end_array() {
    out_ += ']';
    if (!first_.empty()) first_.pop_back();
    return *this;
}

json_writer& json_writer::key(std::string_view name) {
    before_value();
    out_ += json_quote(name);
    out_ += ':';
    after_key_ = true;
    return *this;
}

json_writer& json_writer::value(std::string_view text) {
    before_value();
    out_ += json_quote(text);
    return *this;
}

json_writer& json_writer::value(bool b) {
    before_value();
    out_ += b ? "true" : "false";
    return *this;
}

json_writer& json_writer::value(std::int64_t n) {
    before_value();
    std::array<char, 24> buf;
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), n);
    out_.append(buf.data(), end);
    return *this;
}

json_writer& json_writer::value(double d) {
    // Returns ahead of before_value because null() calls it itself; running it twice would put a
    // comma after the colon.
    if (!std::isfinite(d)) return null();
    before_value();
    std::array<char, 40> buf;
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), d);
    out_.append(buf.data(), end);
    return *this;
}

json_writer& json_writer::value(float f) {
    if (!std::isfinite(f)) return null();
    before_value();
    std::array<char, 40> buf;
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), f);
    out_.append(buf.data(), end);
    return *this;
}

json_writer& json_writer::null() {
    before_value();
    out_ += "null";
    return *this;
}

} // namespace engine
