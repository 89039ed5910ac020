/*
 * Opens links through a dialog's link component and reads the result from two places: the links
 * the context recorded as opened, and the text written to stderr. A link that passes must show up
 * in both, while a refused one leaves only a refusal in the log. Each case builds its own dialog
 * and game, so a link opened in one cannot count in the next.
 */
#include "dialogs_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(WebLink, OnlyAnHttpOrHttpsLinkIsOpenedAndLogged) {
    struct row {
        std::string link;
        bool opened;
    };
    const std::vector<row> rows = {
        {test::store_page, true},
        {"http://example.org/whisker", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/game", false},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"http:/example.org", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--new-window", false},
        {"market://details?id=com.whiskerdeep.game", false},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.link);
        test::dialog_rig d;
        test::game_fixture f(engine::preference_store::open_in_memory(),
                             [&](test::game_fixture& gf, engine::scene& s) { d.build(s, *gf.g, c.link); });
        // Capturing starts after the scene is built, so the log holds only what open_link writes.
        testing::internal::CaptureStderr();
        d.link->open_link();
        const std::string log = testing::internal::GetCapturedStderr();
        const std::vector<std::string>& opened = test::opened_links(f.ctx);
        if (c.opened) {
            EXPECT_EQ(opened, std::vector<std::string>{c.link});
            EXPECT_NE(log.find("open android_link " + c.link + "\n"), std::string::npos) << log;
        } else {
            EXPECT_TRUE(opened.empty());
            EXPECT_EQ(log.find("open android_link"), std::string::npos) << log;
            EXPECT_NE(log.find("refused"), std::string::npos) << log;
        }
    }
}

TEST(WebLink, AnEmptyLinkDoesNothingAtAll) {
    test::dialog_rig d;
    test::game_fixture f(engine::preference_store::open_in_memory(),
                         [&](test::game_fixture& gf, engine::scene& s) { d.build(s, *gf.g, ""); });
    testing::internal::CaptureStderr();
    d.link->open_link();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(test::opened_links(f.ctx).empty());
    // Not even a refusal is logged, which sets an empty link apart from a bad one.
    EXPECT_EQ(log, "");
}

} // namespace
