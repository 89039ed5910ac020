#include "engine/app/sdl_url_service.h"

#include "engine/core/log.h"
#include "engine/core/text_escape.h"

#include <SDL.h>
#include <string>

namespace engine {

bool sdl_url_service::open(std::string_view url) {
    // The check is the context's, made again here: this is the last stop
    // before another program sees the text.
    if (!is_web_url(url)) return false;
    const std::string link(url);
    if (SDL_OpenURL(link.c_str()) != 0) {
        log_warning("link: the desktop could not open ", quote_text(url, escape_style::json), " (",
                    SDL_GetError(), ")");
        return false;
    }
    return true;
}

} // namespace engine
