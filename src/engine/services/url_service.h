#pragma once

#include "engine/core/context.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A link the platform may hand to the desktop's browser: http:// or https://
// (the scheme in any case) followed by a host, with no spaces or control
// bytes anywhere. Everything else (file:, javascript:, an empty text, a bare
// word) is never opened.
bool is_web_url(std::string_view url);

// Where opened links go. The windowed app installs the desktop one; headless
// runs and tests get the recording one, which opens nothing.
class url_service : public context_service {
public:
    // Only web links reach it (`context::open_url` checks first). False when
    // the desktop could not open it.
    virtual bool open(std::string_view url) = 0;
};

// Keeps every link it was asked to open, in order, and opens none.
class recording_url_service : public url_service {
public:
    recording_url_service() = default;
    explicit recording_url_service(context&) {}

    bool open(std::string_view url) override;

    std::vector<std::string> opened;
};

// The installed service; the recording one is installed on first use.
url_service& url_opener(context& ctx);

// Replaces whichever service is installed (a test double, the desktop one).
template <class T> T& install_url_opener(context& ctx, std::unique_ptr<T> service) {
    return static_cast<T&>(ctx.set_service<url_service>(std::move(service)));
}

} // namespace engine
