/*
 * Checks which strings count as web links and what happens to a link handed to a context. The
 * first test runs is_web_url over a table; the others go through open_url, which turns away other
 * schemes before the installed service sees them and otherwise returns that service's answer. With
 * nothing installed, the first link brings a recording service into being, and a later install
 * takes its place.
 */
#include "engine/core/context.h"
#include "engine/prefs/preference_store.h"
#include "engine/services/url_service.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(UrlService, OnlyWebLinksWithAHostAndNoBreaksPass) {
    struct row {
        std::string url;
        bool web;
    };
    // The rejected rows cover a scheme cut short, a host missing before the path, query or
    // fragment, other schemes, and spaces or control bytes. The explicit length 21 keeps the NUL
    // and the x after the 19-character link; a plain literal would stop at the NUL.
    const std::vector<row> rows = {
        {"https://play.google.com/store/apps/details?id=com.whiskerdeep.game", true},
        {"http://example.org", true},
        {"HtTp://example.org/x?y=1#z", true},
        {"https://[::1]:8080/", true},
        {"", false},
        {"https", false},
        {"https:", false},
        {"https://", false},
        {"http://", false},
        {"https:///x", false},
        {"https://?q", false},
        {"https://#x", false},
        {"http:/example.org", false},
        {"httpx://example.org", false},
        {" https://example.org", false},
        {"https://exa mple.org", false},
        {"https://example.org\t", false},
        {"https://example.org\r\nx", false},
        {std::string("https://example.org\0x", 21), false},
        {"https://example.org\x7f", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,hi", false},
        {"mailto:a@example.org", false},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(engine::is_web_url(c.url), c.web);
    }
    // Non-ASCII bytes are the browser's to encode; they are not breaks.
    EXPECT_TRUE(engine::is_web_url("https://example.org/\xC3\xA9t\xC3\xA9"));
}

// Stands for the desktop: counts what reached it.
struct counting_opener : engine::url_service {
    // Owned copies, since the views passed to open need not outlive the call.
    std::vector<std::string> seen;
    bool answer = true;
    bool open(std::string_view url) override {
        seen.emplace_back(url);
        return answer;
    }
};

TEST(UrlService, TheContextPassesOnlyWebLinksToTheInstalledService) {
    engine::context ctx(nullptr);
    // Ownership moves into the context; the returned reference keeps the concrete type, so the
    // test can still read what arrived.
    auto& opener = engine::install_url_opener(ctx, std::make_unique<counting_opener>());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ctx.open_url("file:///home"));
    EXPECT_FALSE(ctx.open_url("javascript:void(0)"));
    EXPECT_FALSE(ctx.open_url(""));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(opener.seen.empty());
    EXPECT_NE(log.find("refused to open \"file:///home\""), std::string::npos) << log;
    EXPECT_NE(log.find("refused to open \"javascript:void(0)\""), std::string::npos) << log;

    EXPECT_TRUE(ctx.open_url("https://example.org/"));
    // A service that declines still sees the link, and its false comes back through open_url.
    opener.answer = false;
    EXPECT_FALSE(ctx.open_url("http://example.org/"));
    EXPECT_EQ(opener.seen, (std::vector<std::string>{"https://example.org/", "http://example.org/"}));
}

TEST(UrlService, WithoutADesktopLinksAreRecordedAndNothingIsOpened) {
    engine::context ctx(nullptr);
    EXPECT_EQ(ctx.find_service<engine::url_service>(), nullptr);
    EXPECT_TRUE(ctx.open_url("https://example.org/a"));
    // The lookup yields the interface, so the cast also proves which implementation open_url put
    // there.
    auto* recorder = dynamic_cast<engine::recording_url_service*>(ctx.find_service<engine::url_service>());
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->opened, std::vector<std::string>{"https://example.org/a"});
    // Installing another replaces it rather than sitting beside it.
    auto& other = engine::install_url_opener(ctx, std::make_unique<counting_opener>());
    ctx.open_url("https://example.org/b");
    EXPECT_EQ(other.seen, std::vector<std::string>{"https://example.org/b"});
    EXPECT_EQ(&engine::url_opener(ctx), &other);
}

} // namespace
