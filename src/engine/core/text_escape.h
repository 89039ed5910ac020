#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Length of the well-formed UTF-8 sequence at the start of `s`, 0 for none.
std::size_t utf8_length(std::string_view s);

// How a quoted text writes the bytes it cannot show as they are.
enum class escape_style {
    replay, // control and malformed bytes as \xHH, so every byte comes back
    json,   // control bytes as \u00HH; a malformed byte becomes U+FFFD
};

// `text` in double quotes: quotes and backslashes get a backslash, line
// breaks and tabs are \n, \r, \t, other control bytes and DEL follow the
// style, well-formed UTF-8 stays as it is.
std::string quote_text(std::string_view text, escape_style style);

} // namespace engine
