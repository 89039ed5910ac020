// The settings panel end to end, headless: a tap on the corner button opens it
// and pauses the game, Escape closes it, and the switches reach the store.
#include "engine/prefs/preference_store.h"
#include "run_game.h"

#include <gtest/gtest.h>
#include <string>

namespace {

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(SettingsRun, ATapOnTheCornerButtonPausesInTheSettingsAndEscapeResumesAndSaves) {
    struct row {
        const char* script;
        const char* menu;
        const char* time_scale;
        bool saved;
    };
    // 488,860: the corner button's centre on the 540 x 960 screen, from the bottom left.
    for (const row c : {row{"", "menu", "1", false}, row{"40:tap@488,860", "settings", "0", false},
                        row{"40:tap@488,860;60:escape", "menu", "1", true}}) {
        SCOPED_TRACE(c.script);
        test::temp_dir dir;
        const std::string state = (dir.path / "state.json").string();
        std::vector<std::string> args = {
            "--headless", "--frames", "90", "--scene", "game", "--data-dir", (dir.path / "d").string(), "--state", state};
        if (*c.script) {
            args.push_back("--input");
            args.push_back(c.script);
        }
        auto r = test::run_game(args);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        const std::string text = test::read_file(state);
        EXPECT_TRUE(has(text, std::string("\"time_scale\":") + c.time_scale + ",")) << text;
        EXPECT_TRUE(has(text, std::string("\"menu\":\"") + c.menu + "\",")) << text;
        EXPECT_TRUE(has(text, "\"settings\":{\"sound\":true,\"music\":true,\"hd\":false,\"vibration\":true}"))
            << text;
        auto store = engine::preference_store::open(dir.path / "d" / "prefs.db");
        EXPECT_EQ(store->has("enable_sound"), c.saved);
    }
}

} // namespace
