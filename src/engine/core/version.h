#pragma once

#include <string_view>

namespace engine {

// The version the build stamps in (the project version in CMake).
constexpr std::string_view application_version() {
    return WD_VERSION;
}

} // namespace engine
