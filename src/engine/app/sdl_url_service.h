#pragma once

#include "engine/services/url_service.h"

namespace engine {

// Opens links in the desktop's browser through SDL (a spawned handler, never
// a shell command line). The windowed app installs it once SDL is up.
class sdl_url_service : public url_service {
public:
    sdl_url_service() = default;
    explicit sdl_url_service(context&) {}

    bool open(std::string_view url) override;
};

} // namespace engine
