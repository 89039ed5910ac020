#pragma once

#include <string>

namespace game {

// A water colour scheme, shared by reference and saved by its name.
struct atmosphere_preset {
    std::string name;
};

} // namespace game
