#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// `text` as a JSON string, quotes included. Control characters are escaped;
// bytes that are not well-formed UTF-8 become U+FFFD, so the output is always
// valid JSON whatever the text holds.
std::string json_quote(std::string_view text);

// Builds one compact JSON document. Commas and colons are its business: the
// caller says key, value, begin, end. Numbers that are not finite are written
// as null (JSON has no NaN).
class json_writer {
public:
    json_writer& begin_object();
    json_writer& end_object();
    json_writer& begin_array();
    json_writer& end_array();
    json_writer& key(std::string_view name);
    json_writer& value(std::string_view text);
    json_writer& value(const char* text) { return value(std::string_view(text)); }
    json_writer& value(bool b);
    json_writer& value(int n) { return value(static_cast<std::int64_t>(n)); }
    json_writer& value(std::int64_t n);
    json_writer& value(double d);
    // The shortest decimal that reads back to the same float, so 0.1f is 0.1.
    json_writer& value(float f);
    json_writer& null();

    const std::string& text() const { return out_; }

private:
    void before_value();
    std::string out_;
    std::vector<bool> first_; // per open container: nothing written in it yet
    bool after_key_ = false;
};

} // namespace engine
