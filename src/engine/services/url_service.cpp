#include "engine/services/url_service.h"

#include "engine/core/log.h"
#include "engine/core/text_escape.h"

#include <cctype>

namespace engine {
namespace {

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

} // namespace

bool is_web_url(std::string_view url) {
    std::size_t rest = 0;
    if (starts_with_nocase(url, "https://"))
        rest = 8;
    else if (starts_with_nocase(url, "http://"))
        rest = 7;
    else
        return false;
    // A host must follow: "https://" or "https:///etc" names no page.
    if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#') return false;
    // A browser's command line or a desktop's URL handler must never see a
    // break, a space or a control byte it could take for something else.
    for (char c : url) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F) return false;
    }
    return true;
}

bool recording_url_service::open(std::string_view url) {
    opened.emplace_back(url);
    log_info("link: ", quote_text(url, escape_style::json), " not opened (no desktop browser in this run)");
    return true;
}

url_service& url_opener(context& ctx) {
    if (url_service* installed = ctx.find_service<url_service>()) return *installed;
    return install_url_opener(ctx, std::make_unique<recording_url_service>(ctx));
}

} // namespace engine
