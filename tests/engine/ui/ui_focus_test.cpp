#include "engine/ui/ui_focus_scope.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using engine::key;
using engine::pad_button;
using test::painted;

namespace {

// Keys and pad buttons tapped at the next frame's poll (released the frame
// after), on top of the fixture's finger.
class key_taps : public engine::input_source {
public:
    explicit key_taps(test::finger& touch) : touch_(touch) {}
    void tap(key k) { keys_.push_back(k); }
    void tap(pad_button b) { buttons_.push_back(b); }
    void poll(engine::input_state& in, std::int64_t frame) override {
        for (key k : release_keys_)
            in.release(k);
        for (pad_button b : release_buttons_)
            in.pad_release(1, b);
        release_keys_.clear();
        release_buttons_.clear();
        touch_.poll(in, frame);
        for (key k : keys_)
            in.press(k);
        for (pad_button b : buttons_)
            in.pad_press(1, b);
        release_keys_.swap(keys_);
        release_buttons_.swap(buttons_);
    }

private:
    test::finger& touch_;
    std::vector<key> keys_, release_keys_;
    std::vector<pad_button> buttons_, release_buttons_;
};

// The game's view of the keys: what still reads as pressed once the UI has
// had its turn.
class key_reader : public engine::component_of<key_reader> {
public:
    std::vector<key> down;
    bool pad_a = false;
    void update() override {
        const engine::input_state& in = ctx().input;
        down.clear();
        for (key k : {key::left, key::right, key::up, key::down, key::a, key::d, key::space, key::escape,
                      key::tab, key::enter})
            if (in.went_down(k)) down.push_back(k);
        pad_a = in.pad_went_down(pad_button::a);
    }
    bool saw(key k) const { return std::find(down.begin(), down.end(), k) != down.end(); }
};

// A 1080 x 1920 screen with a bottom menu (play, shop, a disabled skip), a
// settings button top left, a hidden button and a button on a second,
// disabled canvas; and a dialog, closed, with its shade, yes/no side by side
// and a close button above them.
struct UiFocus : ::testing::Test {
    test::ui_scene u;
    key_taps keys{u.touch};
    key_reader* reader = nullptr;
    int play = 0, shop = 0, skip = 0, settings = 0, hidden = 0, other = 0, yes = 0, no = 0, close = 0;
    engine::ui_button *play_btn = nullptr, *shop_btn = nullptr, *skip_btn = nullptr, *settings_btn = nullptr;
    engine::ui_button *yes_btn = nullptr, *no_btn = nullptr, *close_btn = nullptr;
    engine::scene_object* dialog = nullptr;
    engine::ui_focus_scope* dialog_scope = nullptr;

    void SetUp() override {
        u.build(1080, 1920, [this](test::ui_scene& self, engine::scene& s) {
            play_btn = &self.button("play", {540, 150}, {400, 140}, &play);
            shop_btn = &self.button("shop", {540, 350}, {400, 140}, &shop);
            skip_btn = &self.button("skip", {540, 550}, {400, 140}, &skip);
            skip_btn->set_interactable(false);
            settings_btn = &self.button("settings", {100, 1820}, {160, 160}, &settings);
            self.button("hidden", {900, 1820}, {160, 160}, &hidden).object().set_active(false);

            engine::scene_object& second = s.create("second canvas");
            auto& rt2 = second.add_component<engine::rect_transform>();
            second.add_component<engine::canvas>().set_enabled(false);
            self.button("other", {900, 900}, {160, 160}, &other, &rt2.transform());

            engine::rect_transform& panel = self.element("dialog", {0, 0}, {1, 1}, {0, 0}, {0, 0});
            dialog = &panel.object();
            panel.object().add_component<engine::ui_image>().blocks_presses = true;
            dialog_scope = &panel.object().add_component<engine::ui_focus_scope>();
            yes_btn = &self.button("yes", {340, 900}, {300, 140}, &yes, &panel.transform());
            no_btn = &self.button("no", {740, 900}, {300, 140}, &no, &panel.transform());
            close_btn = &self.button("close", {740, 1200}, {140, 140}, &close, &panel.transform());
            dialog->set_active(false);

            reader = &s.create("reader").add_component<key_reader>();
        });
        u.f.ctx.set_input_source(&keys);
    }

    engine::ui_input& in() { return u.input(); }
    std::string focused() {
        engine::ui_button* b = in().focused();
        return b ? b->object().name() : "";
    }
    void press(key k) {
        keys.tap(k);
        u.frame();
    }
    void press(pad_button b) {
        keys.tap(b);
        u.frame();
    }
    // A pointer tap on nothing: the push controls' half of the screen.
    void tap_water() { u.tap({1000, 1400}); }
    std::vector<painted> rings() {
        std::vector<painted> out;
        for (const painted& p : u.draw())
            if (p.what == painted::kind::rect && p.rect.outline > 0) out.push_back(p);
        return out;
    }
};

TEST_F(UiFocus, TabStepsThroughTheFocusableButtonsInDrawingOrderAndWraps) {
    EXPECT_EQ(focused(), "");
    // The first key shows the focus where it is; later ones move it. The
    // disabled skip, the hidden button and the disabled canvas never take it.
    const std::vector<std::string> order = {"play", "shop", "settings", "play", "shop"};
    for (const std::string& want : order) {
        press(key::tab);
        EXPECT_EQ(focused(), want);
        EXPECT_TRUE(in().focus_shown());
        // Tab also ends a wrecked run: the game sees it too.
        EXPECT_TRUE(reader->saw(key::tab));
    }
    skip_btn->set_interactable(true);
    press(key::tab);
    EXPECT_EQ(focused(), "skip");
    EXPECT_TRUE(in().can_focus(*skip_btn));
    EXPECT_FALSE(in().can_focus(*yes_btn));
}

TEST_F(UiFocus, UpAndDownGoToTheNearestButtonThatWayAndLeaveTheSideKeysToTheBoat) {
    skip_btn->set_interactable(true);
    // Closer as the crow flies than the button straight above the skip
    // button, but far off to the side.
    u.button("aside", {240, 650}, {100, 100});
    u.button("above", {540, 950}, {300, 100});
    u.frame();
    press(key::down); // shows the focus on the first button
    EXPECT_EQ(focused(), "play");
    EXPECT_TRUE(reader->down.empty()) << "the key the UI used is consumed";
    struct row {
        key k;
        const char* to;
    };
    for (const row& r : std::vector<row>{{key::up, "shop"},
                                         {key::up, "skip"},
                                         {key::up, "above"},
                                         {key::up, "settings"},
                                         {key::up, "settings"}, // nothing further up: it stays
                                         {key::down, "aside"},  // straight below is farther off
                                         {key::down, "skip"},
                                         {key::down, "shop"},
                                         {key::down, "play"},
                                         {key::down, "play"}}) {
        press(r.k);
        EXPECT_EQ(focused(), r.to) << engine::key_name(r.k);
        EXPECT_FALSE(reader->saw(r.k)) << engine::key_name(r.k);
    }
    // The d-pad holds Up and Down: it moves the focus the same way, and the
    // button is used up with its key.
    press(pad_button::dpad_up);
    EXPECT_EQ(focused(), "shop");
    EXPECT_FALSE(reader->saw(key::up));
    EXPECT_FALSE(u.f.ctx.input.pad_went_down(pad_button::dpad_up));

    // Outside any panel the side keys push the boat and put the ring away;
    // they are never taken.
    for (key k : {key::left, key::right, key::a, key::d}) {
        press(key::tab);
        ASSERT_TRUE(in().focus_shown());
        std::string before = focused();
        press(k);
        EXPECT_TRUE(reader->saw(k)) << engine::key_name(k);
        EXPECT_EQ(focused(), before) << engine::key_name(k);
        EXPECT_FALSE(in().focus_shown()) << engine::key_name(k);
    }
}

TEST_F(UiFocus, EnterSpaceAndPadAPressTheFocusedButtonOnlyWhileTheFocusShows) {
    in().set_focus(shop_btn);
    tap_water(); // hides it, the focus stays on the shop button
    EXPECT_EQ(focused(), "shop");
    EXPECT_FALSE(in().focus_shown());
    for (key k : {key::enter, key::space}) {
        press(k);
        EXPECT_EQ(shop, 0) << engine::key_name(k);
        EXPECT_TRUE(reader->saw(k)) << "unused, the key is the game's";
    }
    press(pad_button::a);
    EXPECT_EQ(shop, 0);
    EXPECT_TRUE(reader->saw(key::right)) << "outside a panel pad A still pushes the boat";

    EXPECT_FALSE(shop_btn->has_focus());
    press(key::tab);
    EXPECT_EQ(focused(), "shop"); // shown, not moved
    EXPECT_TRUE(shop_btn->has_focus());
    EXPECT_FALSE(play_btn->has_focus());
    for (key k : {key::enter, key::space}) {
        press(k);
        EXPECT_FALSE(reader->saw(k)) << engine::key_name(k);
    }
    EXPECT_EQ(shop, 2);
    press(pad_button::a);
    EXPECT_EQ(shop, 3);
    EXPECT_FALSE(reader->pad_a);
    EXPECT_FALSE(reader->saw(key::right)) << "pressing a button with A must not push the boat";

    // A keyboard Right pressed in the same frame is a push of its own.
    keys.tap(pad_button::a);
    press(key::right);
    EXPECT_EQ(shop, 4);
    EXPECT_TRUE(reader->saw(key::right));
    EXPECT_EQ(play + settings + skip + yes + no, 0);
}

TEST_F(UiFocus, APointerPressHidesTheFocusAndTheRingGoesWithIt) {
    press(key::tab);
    ASSERT_EQ(focused(), "play");
    std::vector<painted> r = rings();
    ASSERT_FALSE(r.empty());
    // Around the play button, a little larger than it.
    for (const painted& p : r) {
        EXPECT_LT(p.lo.x, 340.0f);
        EXPECT_GT(p.hi.x, 740.0f);
        EXPECT_LT(p.lo.x, 340.0f - 5) << "outside the button's edge";
        EXPECT_GT(p.lo.x, 340.0f - 40) << "yet close to it";
        EXPECT_LT(p.lo.y, 80.0f);
        EXPECT_GT(p.hi.y, 220.0f);
    }
    tap_water();
    EXPECT_FALSE(in().focus_shown());
    EXPECT_TRUE(rings().empty());
    press(key::enter);
    EXPECT_EQ(play, 0);
    // A press on a button hides it as well, and clicks that button only.
    press(key::tab);
    ASSERT_TRUE(in().focus_shown());
    u.tap({100, 1820});
    EXPECT_FALSE(in().focus_shown());
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(play, 0);
}

TEST_F(UiFocus, TheFocusLeavesAButtonThatStopsTakingItForTheNearestOne) {
    skip_btn->set_interactable(true);
    press(key::tab);
    press(key::up);
    press(key::up);
    ASSERT_EQ(focused(), "skip");
    skip_btn->set_interactable(false);
    u.frame();
    EXPECT_EQ(focused(), "shop");
    EXPECT_TRUE(in().focus_shown());
    shop_btn->object().set_active(false);
    u.frame();
    EXPECT_EQ(focused(), "play");
    // A destroyed button passes it on too.
    u.s->destroy(play_btn->object());
    u.frame(); // gone at the end of this frame
    u.frame();
    EXPECT_EQ(focused(), "settings");
    settings_btn->set_interactable(false);
    u.frame();
    EXPECT_EQ(focused(), "");
    EXPECT_FALSE(in().focus_shown());
    press(key::enter);
    EXPECT_EQ(shop + skip + settings + play, 0);
}

TEST_F(UiFocus, AnOpenPanelKeepsTheFocusAndTheKeysToItself) {
    press(key::tab);
    press(key::tab);
    ASSERT_EQ(focused(), "shop");
    dialog_scope->first = no_btn;
    dialog->set_active(true);
    u.frame();
    EXPECT_EQ(focused(), "no") << "the panel's first button takes the focus";
    EXPECT_TRUE(in().focus_shown()) << "it was shown before";

    // Only the panel's buttons, in order; the arrows move inside it.
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        press(key::tab);
        seen.push_back(focused());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"close", "yes", "no", "close"}));
    struct row {
        key k;
        const char* to;
    };
    for (const row& r : std::vector<row>{{key::down, "no"},
                                         {key::left, "yes"},
                                         {key::left, "yes"},
                                         {key::right, "no"},
                                         {key::down, "no"}, // the shop below lies behind the panel
                                         {key::up, "close"}}) {
        press(r.k);
        EXPECT_EQ(focused(), r.to) << engine::key_name(r.k);
        EXPECT_FALSE(reader->saw(r.k)) << engine::key_name(r.k) << " was the panel's";
    }
    press(key::enter);
    press(pad_button::a);
    EXPECT_EQ(close, 2);
    EXPECT_FALSE(reader->saw(key::right));
    EXPECT_EQ(shop + play + settings, 0);
    // Nothing behind it can be given the focus from outside either.
    in().set_focus(shop_btn);
    u.frame();
    EXPECT_NE(focused(), "shop");
    press(key::enter);
    EXPECT_EQ(shop, 0);

    // Closed: back to where the focus was before it opened.
    dialog->set_active(false);
    u.frame();
    EXPECT_EQ(focused(), "shop");
    press(key::enter);
    EXPECT_EQ(shop, 1);
}

TEST_F(UiFocus, APanelOpenedByThePointerGetsTheFocusHiddenAndOneOpenedByAKeyShowsIt) {
    // Opened after a tap: the focus moves in (so a key goes on from there)
    // but stays out of sight, and Enter presses nothing.
    tap_water();
    dialog->set_active(true);
    u.frame();
    EXPECT_EQ(focused(), "yes") << "without `first`, the panel's first button";
    EXPECT_FALSE(in().focus_shown());
    press(key::enter);
    EXPECT_EQ(yes, 0);
    dialog->set_active(false);
    u.frame();

    // Opened by Escape (the game's back key, which the UI never takes).
    struct opener : engine::component_of<opener> {
        engine::scene_object* panel = nullptr;
        void update() override {
            if (ctx().input.went_down(key::escape)) panel->set_active(true);
        }
    };
    u.s->create("opener").add_component<opener>().panel = dialog;
    u.frame();
    press(key::escape);
    EXPECT_TRUE(reader->saw(key::escape));
    EXPECT_TRUE(dialog->active_self());
    u.frame();
    EXPECT_EQ(focused(), "yes");
    EXPECT_TRUE(in().focus_shown());
    press(key::escape);
    EXPECT_TRUE(reader->saw(key::escape)) << "Escape stays the game's inside a panel too";
    press(key::enter);
    EXPECT_EQ(yes, 1);
}

TEST_F(UiFocus, EscapeIsNeverTakenWhateverElseTheUiDoesThatFrame) {
    for (bool panel : {false, true}) {
        dialog->set_active(panel);
        for (key with : {key::escape, key::tab, key::down, key::left, key::enter, key::space}) {
            keys.tap(key::escape);
            press(with);
            EXPECT_TRUE(reader->saw(key::escape)) << (panel ? "panel, " : "") << engine::key_name(with);
        }
        keys.tap(key::escape);
        press(pad_button::a);
        EXPECT_TRUE(reader->saw(key::escape)) << (panel ? "panel, " : "") << "pad A";
    }
    EXPECT_GT(yes + no + close, 0) << "the presses did reach the panel";
}

TEST_F(UiFocus, PadAInsideAPanelFirstShowsTheFocusAndNeverStepsRight) {
    tap_water();
    dialog->set_active(true);
    u.frame();
    ASSERT_FALSE(in().focus_shown());
    press(pad_button::a);
    EXPECT_TRUE(in().focus_shown());
    EXPECT_EQ(focused(), "yes") << "A is not Right here";
    EXPECT_EQ(yes, 0);
    EXPECT_FALSE(reader->saw(key::right));
    press(pad_button::a);
    EXPECT_EQ(yes, 1);
}

TEST_F(UiFocus, APanelOverAPanelHandsTheFocusBackWhenItCloses) {
    dialog->set_active(true);
    u.frame();
    press(key::tab);
    press(key::tab);
    ASSERT_EQ(focused(), "no");
    // A second panel drawn over the first.
    engine::rect_transform& top = u.element("confirm", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    top.object().add_component<engine::ui_focus_scope>();
    int ok = 0;
    u.button("ok", {540, 400}, {300, 140}, &ok, &top.transform());
    u.frame();
    EXPECT_EQ(focused(), "ok");
    press(key::tab);
    EXPECT_EQ(focused(), "ok") << "alone in its panel";
    press(key::space);
    EXPECT_EQ(ok, 1);
    top.object().set_active(false);
    u.frame();
    EXPECT_EQ(focused(), "no");
    // Opened again, the dialog starts afresh at its first button.
    dialog->set_active(false);
    u.frame();
    dialog->set_active(true);
    u.frame();
    EXPECT_EQ(focused(), "yes");
    EXPECT_EQ(no + yes, 0);
}

TEST_F(UiFocus, ScopesWithoutArrowsLeaveEveryArrowKeyToTheGame) {
    dialog_scope->arrows = false;
    dialog->set_active(true);
    u.frame();
    press(key::tab);
    ASSERT_EQ(focused(), "yes");
    for (key k : {key::left, key::right, key::up, key::down}) {
        press(k);
        EXPECT_EQ(focused(), "yes") << engine::key_name(k);
        EXPECT_TRUE(reader->saw(k)) << engine::key_name(k);
    }
    press(key::tab);
    EXPECT_EQ(focused(), "no");
}

TEST_F(UiFocus, KeyHintsShowAsBadgesOnEnabledButtonsFocusedOrNot) {
    shop_btn->key_hint = "S";
    skip_btn->key_hint = "W"; // disabled: its key does nothing, so no badge
    settings_btn->key_hint = "Esc";
    u.frame();
    auto badge_text = [&](const char* text) {
        std::vector<painted> found;
        for (const painted& p : u.draw())
            if (p.what == painted::kind::text && p.chars == text) found.push_back(p);
        return found;
    };
    std::vector<painted> s = badge_text("S");
    ASSERT_EQ(s.size(), 1u);
    // At the shop button's top-right corner (540 ± 200, 350 ± 70).
    glm::vec2 centre = (s[0].lo + s[0].hi) * 0.5f;
    EXPECT_NEAR(centre.x, 740.0f, 30.0f);
    EXPECT_NEAR(centre.y, 420.0f, 30.0f);
    EXPECT_LT(s[0].hi.x - s[0].lo.x, 120.0f) << "small";
    EXPECT_TRUE(badge_text("W").empty());
    std::vector<painted> esc = badge_text("Esc");
    ASSERT_EQ(esc.size(), 1u);
    EXPECT_GT(esc[0].hi.x - esc[0].lo.x, s[0].hi.x - s[0].lo.x) << "the pill grows with its text";
    EXPECT_NEAR(esc[0].hi.y, 1900.0f + 10.0f, 15.0f);

    press(key::tab);
    press(key::tab);
    ASSERT_EQ(focused(), "shop");
    EXPECT_EQ(badge_text("S").size(), 1u);
    EXPECT_EQ(rings().size(), 2u) << "the ring and its dark rim";
    shop_btn->object().set_active(false);
    u.frame();
    EXPECT_TRUE(badge_text("S").empty());
}

} // namespace

namespace {

TEST_F(UiFocus, AButtonPressedByAKeyLooksPressedForAMoment) {
    auto shop_width = [&] {
        for (const painted& p : u.draw())
            if (p.what == painted::kind::rect && p.rect.outline == 0 && p.lo.y > 250 && p.hi.y < 450 &&
                p.hi.x - p.lo.x > 300)
                return p.hi.x - p.lo.x;
        return 0.0f;
    };
    in().set_focus(shop_btn);
    u.frame();
    EXPECT_NEAR(shop_width(), 400.0f, 0.01f);
    press(key::enter);
    ASSERT_EQ(shop, 1);
    EXPECT_NEAR(shop_width(), 400.0f * shop_btn->pressed_scale, 0.01f);
    EXPECT_FALSE(shop_btn->is_pressed()) << "no finger holds it";
    u.f.frames(8); // 0.13 s
    EXPECT_NEAR(shop_width(), 400.0f, 0.01f);
}

} // namespace
