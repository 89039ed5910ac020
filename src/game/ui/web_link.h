#pragma once

#include "engine/core/component.h"

#include <string>

namespace game {

// The store links. Opening one hands it to the desktop's browser, and only
// when it is an http or https link.
class web_link : public engine::component_of<web_link> {
public:
    std::string ios_link;     // not used
    std::string android_link; // the store page opened

    void open_link();
};

} // namespace game
