#pragma once

#include <cstddef>
#include <string_view>

namespace test {

// How often `part` occurs in `text` (overlapping ones too): "one warning"
// checks count lines in a log.
inline std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace test
