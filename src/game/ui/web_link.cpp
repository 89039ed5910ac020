#include "game/ui/web_link.h"

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/services/url_service.h"

namespace game {

void web_link::open_link() {
    if (android_link.empty()) return;
    // Only a link that goes out gets the line that says so; the context
    // refuses, and logs, anything but a web link.
    if (engine::is_web_url(android_link)) engine::log_info("open android_link ", android_link);
    ctx().open_url(android_link);
}

} // namespace game
