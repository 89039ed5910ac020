// The shop's slots, preview, buying and advertisement unlocks, on a small
// stage with a catalogue of its own.
#include "../run_fixture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_focus_scope.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_input.h"
#include "game/ui/shop_keys.h"
#include "game/ui/slot_item.h"
#include "support/key_queue.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using test::run_rig;
using type = game::item::_type;

// Follows a coin price in a slot's info text. The price on the buy button is plain digits, so
// those checks leave it out.
const std::string coin = " <color=#FFCF31>\u03D5</color>";
const std::string ad = " \u039E";
// Two different colours given to the slot template, so a slot's background alone tells whether it
// is drawn as locked or open.
constexpr engine::color locked{0.1f, 0.2f, 0.3f, 1.0f};
constexpr engine::color open_colour{0.6f, 0.7f, 0.8f, 1.0f};

// The rig's menu with a shop: a slot template 100 wide, three lines, the buy
// buttons with their texts. Heads: none (owned), cap (100 coins), crown
// (3 advertisements), gold (300 coins from level 12); bodies: none, scarf
// (50 coins); boats: basic, duck (200 coins); a withdrawn boat.
struct Shop : ::testing::Test {
    std::unique_ptr<run_rig> r;
    // Points into the current rig, so it is stale once r is reset, until launch() sets it again.
    game::menu* ui = nullptr;
    // Extra heads a test adds to the catalogue before the launch.
    std::function<void(test::game_fixture&, engine::scene&)> more_heads;

    // Nothing is built here: each test calls launch() itself, after choosing its extra heads,
    // store and level.
    void SetUp() override {}

    // Builds the rig, sets the level, dresses the cat and then builds the slots, so the slots are
    // made for the level asked for. The default of 11 is one short of what the gold head needs.
    // Passing a store opened on an earlier directory acts as a restart of the program.
    void launch(std::unique_ptr<engine::preference_store> store = engine::preference_store::open_in_memory(),
                int level = 11) {
        r = std::make_unique<run_rig>(
            false, [this](run_rig& rig) { build_shop(rig); }, std::move(store));
        ui = r->ui;
        r->frames(1);
        r->pl().cur_lvl = level;
        r->worn->reload();
        // What the menu does before the first frame.
        ui->prepare_shop();
        r->frames(1);
    }

    // Wires a shop by hand into the rig's menu: catalogue additions, the slot template, the three
    // lines and the two buttons. The gold head is added before the extra ones, so the head line
    // starts none, cap, crown, gold in every test, which the arrow key test counts on.
    void build_shop(run_rig& rig) {
        test::game_fixture& f = *rig.fixture;
        engine::scene& s = *f.ctx.current_scene();
        game::item& gold = f.add_item(s, "head_gold", type::head, &f.ITEMS.head_line);
        gold.lvl_lock = 12;
        gold.coin_lock = 300;
        if (more_heads) more_heads(f, s);

        game::menu& m = *rig.ui;
        engine::scene_object& slot = s.create_template("slot");
        auto& rt = slot.add_component<engine::rect_transform>();
        // The width feeds the line sizes that the tests expect, so changing it changes those
        // numbers too.
        rt.size_delta = {100, 140};
        auto& back = slot.add_component<engine::ui_image>();
        auto& btn = slot.add_component<engine::ui_button>();
        auto& it = slot.add_component<game::slot_item>();
        it.back_lock = locked;
        it.back_open = open_colour;
        it.backIM = &back;
        it.BTN = &btn;
        it.head_root = &s.create_template("head_root", &slot.transform()).transform();
        it.body_root = &s.create_template("body_root", &slot.transform()).transform();
        it.boat_root = &s.create_template("boat_root", &slot.transform()).transform();
        it.info = &s.create_template("info", &slot.transform()).add_component<engine::ui_text>();
        it.selected = &s.create_template("selected", &slot.transform());
        it.to_buy = &s.create_template("to_buy", &slot.transform());
        m.slotGO = &slot;
        m.slotRT = &rt;

        engine::transform& menu_tr = m.transform();
        // Holds the addresses of the menu's own references, so the loop below can assign a new
        // line object to each of them.
        engine::ref<engine::rect_transform>* lines[] = {&m.head_line_root, &m.body_line_root,
                                                        &m.boat_line_root};
        for (auto* line : lines) {
            engine::scene_object& o = s.create("line", &menu_tr);
            *line = &o.add_component<engine::rect_transform>();
            // A placeholder the scene may hold: building the shop clears it.
            s.create("placeholder", &o.transform());
        }
        engine::scene_object& buy = s.create("btn_buy", &menu_tr);
        m.btn_buy = &buy;
        m.btn_buyTXT = &s.create("price", &buy.transform()).add_component<engine::ui_text>();
        engine::scene_object& by_ad = s.create("btn_ad", &menu_tr);
        m.btn_ad = &by_ad;
        m.btn_adTXT = &s.create("progress", &by_ad.transform()).add_component<engine::ui_text>();
    }

    game::player& pl() { return r->pl(); }
    game::item& item(std::string_view name) { return *r->fixture->item_named(name); }
    // Finds a slot by the name of the item it shows, skipping empty entries. A miss is recorded as
    // a failure and the first slot is returned, so the test can run on to its end. This needs at
    // least one slot in the list.
    game::slot_item& slot(std::string_view name) {
        for (auto& s : ui->slot_items)
            if (s && s->ITEM && s->ITEM->object().name() == name) return *s;
        ADD_FAILURE() << "no slot for " << name;
        return *ui->slot_items.front();
    }
    std::string info(std::string_view name) { return slot(name).info->text; }
    bool buy_shown() const { return ui->btn_buy->active_self(); }
    bool ad_shown() const { return ui->btn_ad->active_self(); }
    // The template the worn head on the cat was cloned from, by name.
    std::string head_on_cat() const { return r->worn->head ? r->worn->head->object().name() : ""; }
    // Runs a frame after opening, so the texts, colours and line positions are in place before a
    // test reads them.
    void open() {
        ui->set_shop_mode(true);
        r->frames(1);
    }
};

// The rows show which state wins when several apply: owned first, then the level lock, then
// advertisement progress, then the coin price, and "blocked" when none of them is set. Locked
// slots are also pressed to see which buttons the preview offers.
TEST_F(Shop, SlotStatesShowTheirTextsAndColours) {
    more_heads = [](test::game_fixture& f, engine::scene& s) {
        f.add_item(s, "head_free", type::head, &f.ITEMS.head_line);
        game::item& both = f.add_item(s, "head_both", type::head, &f.ITEMS.head_line);
        // With both prices set, the slot shows the advertisement count while the preview offers
        // both buttons.
        both.ad_lock = 2;
        both.coin_lock = 500;
        game::item& watched = f.add_item(s, "head_watched", type::head, &f.ITEMS.head_line);
        watched.ad_lock = 3;
        watched.ad_lock_progress = 2;
        game::item& owned = f.add_item(s, "head_owned", type::head, &f.ITEMS.head_line);
        owned.coin_lock = 700;
        owned.lvl_lock = 90; // owned comes first: no level text
    };
    launch();
    // The state is set on the items after the launch and before the opening, and the slots show it
    // once the shop opens.
    item("head_owned").purchased = true;
    item("head_watched").ad_lock_progress = 2;
    open();
    struct row {
        const char* name;
        std::string text;
        bool open;
        bool buy, by_ad; // buttons while previewed
        std::string price, progress;
    };
    // The price and progress columns are compared only where the matching button is expected.
    // Owned rows leave the loop before the buttons are looked at.
    const std::vector<row> rows = {
        {"head_none", "", true, false, false, "", ""},
        {"head_owned", "", true, false, false, "", ""},
        {"head_cap", "100" + coin, false, true, false, "100", ""},
        {"head_crown", "0/3" + ad, false, false, true, "", "0/3"},
        {"head_watched", "2/3" + ad, false, false, true, "", "2/3"},
        {"head_both", "0/2" + ad, false, true, true, "500", "0/2"},
        {"head_gold", "\u039012 \u03B9", false, false, false, "", ""},
        {"head_free", "blocked", false, false, false, "", ""},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.name);
        game::slot_item& s = slot(c.name);
        EXPECT_EQ(s.info->text, c.text);
        EXPECT_EQ(s.backIM->color, c.open ? open_colour : locked);
        if (c.open) continue;
        s.press_this();
        EXPECT_EQ(ui->selected_slot.get(), &s);
        EXPECT_TRUE(s.to_buy->active_self());
        EXPECT_EQ(buy_shown(), c.buy);
        EXPECT_EQ(ad_shown(), c.by_ad);
        if (c.buy) {
            EXPECT_EQ(ui->btn_buyTXT->text, c.price);
        }
        if (c.by_ad) {
            EXPECT_EQ(ui->btn_adTXT->text, c.progress);
        }
    }
}

TEST_F(Shop, LinesAreSizedFromTheirSlotsAndScrollBackToTheirStartOnOpening) {
    launch();
    // Four heads of 100, 5 apart; the withdrawn boat is not in its line.
    EXPECT_EQ(ui->head_line_root->transform().child_count(), 4);
    // Four slots of 100 and three gaps of 5 make 415. The two lines of two slots come to 200 + 5 =
    // 205.
    EXPECT_FLOAT_EQ(ui->head_line_root->size().x, 415.0f);
    EXPECT_FLOAT_EQ(ui->head_line_root->size().y, 120.0f);
    EXPECT_FLOAT_EQ(ui->body_line_root->size().x, 205.0f);
    EXPECT_FLOAT_EQ(ui->boat_line_root->size().x, 205.0f);
    // Four heads, two bodies and two boats.
    EXPECT_EQ(ui->slot_items.size(), 8u);
    // Pushes the line far off to the side, so the opening has something to undo.
    ui->head_line_root->transform().set_local_position({-900, 0, 0});
    open();
    // The start position is half the line's width plus 100: 207.5 + 100 here, and 102.5 + 100 for
    // the bodies.
    EXPECT_FLOAT_EQ(ui->head_line_root->transform().local_position().x, 307.5f);
    EXPECT_FLOAT_EQ(ui->body_line_root->transform().local_position().x, 202.5f);
    // Built again, the shop has the same slots, not twice as many.
    ui->prepare_shop();
    EXPECT_EQ(ui->slot_items.size(), 8u);
    EXPECT_EQ(ui->head_line_root->transform().child_count(), 4);
}

TEST_F(Shop, ALevelLockShowsTheLevelAndOffersNothingUntilItIsReached) {
    launch(engine::preference_store::open_in_memory(), 11);
    open();
    EXPECT_EQ(info("head_gold"), "\u039012 \u03B9");
    slot("head_gold").press_this();
    EXPECT_EQ(head_on_cat(), "head_gold") << "a level-locked item can be tried on";
    EXPECT_FALSE(buy_shown());
    EXPECT_FALSE(ad_shown());
    // More than the price of 300, so only the level can be what stops the purchase. The call goes
    // straight to the menu because no button is shown.
    pl().coins.count = 1000;
    ui->purchase_4coin();
    EXPECT_FALSE(item("head_gold").purchased);
    EXPECT_EQ(pl().coins.count, 1000);

    // The shop is closed and opened again around the change of level, and the slot then shows the
    // new state. Level 12 is enough for a lock of 12, so the coin price takes the place of the
    // level text.
    ui->set_shop_mode(false);
    pl().cur_lvl = 12;
    open();
    EXPECT_EQ(info("head_gold"), "300" + coin);
    slot("head_gold").press_this();
    EXPECT_TRUE(buy_shown());
    EXPECT_EQ(ui->btn_buyTXT->text, "300");
}

// Having no price must mean not for sale, rather than a price of zero that any player could meet.
// Both purchases are therefore tried with the item previewed and coins in hand.
TEST_F(Shop, AnItemWithNeitherPriceIsBlockedAndCannotBeUnlocked) {
    more_heads = [](test::game_fixture& f, engine::scene& s) {
        f.add_item(s, "head_free", type::head, &f.ITEMS.head_line);
    };
    launch();
    open();
    EXPECT_EQ(info("head_free"), "blocked");
    slot("head_free").press_this();
    EXPECT_FALSE(buy_shown());
    EXPECT_FALSE(ad_shown());
    pl().coins.count = 500;
    ui->purchase_4coin();
    ui->purchase_4ad();
    EXPECT_FALSE(item("head_free").purchased);
    EXPECT_EQ(item("head_free").ad_lock_progress, 0);
    EXPECT_EQ(pl().coins.count, 500);
}

TEST_F(Shop, BuyingTakesExactlyThePriceAndOneCoinShortDoesNothing) {
    launch();
    open();
    pl().coins.count = 99;
    slot("head_cap").press_this();
    ui->press_purchase_4coin();
    EXPECT_FALSE(item("head_cap").purchased);
    EXPECT_EQ(pl().coins.count, 99);
    EXPECT_EQ(ui->selected_slot.get(), &slot("head_cap")) << "the preview stays";
    EXPECT_TRUE(buy_shown());

    // The preview is still open from the failed attempt, so one more coin is enough without
    // tapping the slot again.
    pl().coins.count = 100;
    ui->press_purchase_4coin();
    EXPECT_TRUE(item("head_cap").purchased);
    EXPECT_EQ(pl().coins.count, 0);
    EXPECT_EQ(pl().head.get(), &item("head_cap")) << "bought is worn";
    EXPECT_EQ(head_on_cat(), "head_cap");
    EXPECT_FALSE(ui->selected_slot);
    EXPECT_FALSE(buy_shown());
    EXPECT_EQ(info("head_cap"), "");
    EXPECT_EQ(slot("head_cap").backIM->color, open_colour);
    EXPECT_TRUE(slot("head_cap").selected->active_self());
    EXPECT_FALSE(slot("head_none").selected->active_self());
    // Saved at once: owned and worn, as the store holds them.
    EXPECT_TRUE(r->fixture->prefs().has("shop_head_cap"));
    EXPECT_EQ(r->fixture->prefs().get_string("cur_head"), "head_cap");
    // The fallback of -1 tells a stored zero from a key that was never written.
    EXPECT_EQ(r->fixture->prefs().get_int("cur_coins", -1), 0);
}

TEST_F(Shop, BuyingWithNothingPreviewedDoesNothing) {
    launch();
    open();
    pl().coins.count = 1000;
    ui->press_purchase_4coin();
    ui->purchase_4ad();
    ui->press_purchase_4ad();
    EXPECT_EQ(pl().coins.count, 1000);
    // Some items are owned from the start, so ownership is compared with pre_purchased rather than
    // with false.
    for (game::item* it : r->fixture->templates) {
        SCOPED_TRACE(it->object().name());
        EXPECT_EQ(it->purchased, it->pre_purchased);
        EXPECT_EQ(it->ad_lock_progress, 0);
    }
}

TEST_F(Shop, APreviewEndsWithTheShopAndTheWornHeadComesBack) {
    launch();
    open();
    // Two things are kept apart here: pl().head is the catalogue item the player wears, while
    // head_on_cat() names what is on the cat at the moment. A preview changes only the second.
    ASSERT_EQ(head_on_cat(), "head_none");
    slot("head_cap").press_this();
    EXPECT_EQ(head_on_cat(), "head_cap");
    EXPECT_EQ(pl().head.get(), &item("head_none")) << "trying on is not wearing";
    EXPECT_EQ(r->worn->boat->object().name(), "boat_basic") << "the other kinds stay";
    ui->set_shop_mode(false);
    EXPECT_EQ(head_on_cat(), "head_none");
    EXPECT_FALSE(ui->selected_slot);
    EXPECT_FALSE(ui->shop_mode);
    EXPECT_FALSE(buy_shown());
    // A slot tapped on its way out after closing takes nothing.
    slot("head_cap").press_this();
    EXPECT_EQ(head_on_cat(), "head_none");
}

TEST_F(Shop, TappingThePreviewedSlotOrTheWornOneAgainDoesNothing) {
    launch();
    open();
    // Putting a head on the cat makes a new copy, so an unchanged pointer shows that no reload
    // took place. It is only compared, never read through.
    const game::item* worn_head = r->worn->head.get();
    slot("head_none").press_this();
    EXPECT_EQ(r->worn->head.get(), worn_head) << "the worn item was tapped with no preview: no reload";
    slot("head_cap").press_this();
    const game::item* tried = r->worn->head.get();
    ASSERT_NE(tried, worn_head);
    slot("head_cap").press_this();
    EXPECT_EQ(r->worn->head.get(), tried) << "the previewed slot again: no reload";
    // The worn item while another is previewed ends the preview.
    slot("head_none").press_this();
    EXPECT_FALSE(ui->selected_slot);
    EXPECT_EQ(head_on_cat(), "head_none");
}

TEST_F(Shop, TheWornMarkerIsOnExactlyOneSlotOfEachLine) {
    launch();
    // The duck is owned and worn without going through a purchase, so the marker has to come from
    // what the player wears when the shop opens. The expected names follow slot order: heads,
    // bodies, boats.
    item("boat_duck").purchased = true;
    pl().boat = &item("boat_duck");
    open();
    std::vector<std::string> marked;
    for (auto& s : ui->slot_items)
        if (s->selected->active_self()) marked.push_back(s->ITEM->object().name());
    EXPECT_EQ(marked, (std::vector<std::string>{"head_none", "body_none", "boat_duck"}));
}

TEST_F(Shop, OneMoreAdvertisementUnlocksTheItemAndTheCatWearsIt) {
    launch();
    // One short of the three that the crown needs, so a single reward completes it.
    item("head_crown").ad_lock_progress = 2;
    open();
    EXPECT_EQ(info("head_crown"), "2/3" + ad);
    slot("head_crown").press_this();
    EXPECT_EQ(ui->btn_adTXT->text, "2/3");
    ui->purchase_4ad();
    EXPECT_TRUE(item("head_crown").purchased);
    EXPECT_EQ(item("head_crown").ad_lock_progress, 3);
    EXPECT_EQ(pl().head.get(), &item("head_crown"));
    EXPECT_EQ(head_on_cat(), "head_crown");
    EXPECT_EQ(info("head_crown"), "");
    EXPECT_EQ(slot("head_crown").backIM->color, open_colour);
    EXPECT_FALSE(ad_shown());
    // The finished count stays in the store next to the mark of ownership.
    EXPECT_EQ(r->fixture->prefs().get_int("shop_ad_head_crown", -1), 3);
    EXPECT_TRUE(r->fixture->prefs().has("shop_head_crown"));
}

// The reward of an advertisement goes to the item it was asked for.
TEST_F(Shop, AnAdvertisementRewardCountsForTheItemItWasAskedFor) {
    more_heads = [](test::game_fixture& f, engine::scene& s) {
        f.add_item(s, "head_bow", type::head, &f.ITEMS.head_line).ad_lock = 2;
    };
    launch();
    open();
    slot("head_crown").press_this();
    // The reward is tied to its slot when it is made and runs later, as it would when an
    // advertisement ends. By then the preview has moved to the bow, yet the crown must get the
    // count.
    auto reward = game::shop_ad_reward(&slot("head_crown"));
    // Another item previewed by the time the advertisement ends.
    slot("head_bow").press_this();
    reward();
    EXPECT_EQ(item("head_crown").ad_lock_progress, 1);
    EXPECT_EQ(item("head_bow").ad_lock_progress, 0);
    EXPECT_EQ(ui->selected_slot.get(), &slot("head_bow")) << "the preview goes on";
    EXPECT_EQ(info("head_crown"), "1/3" + ad);

    // A coin-only item previewed instead gains nothing, and is not unlocked.
    slot("head_cap").press_this();
    // Made and run at once. With no advertisement lock on the cap, counting this reward or
    // treating the lock as met would give the item away.
    game::shop_ad_reward (&slot("head_cap"))();
    EXPECT_FALSE(item("head_cap").purchased);
    EXPECT_EQ(item("head_cap").ad_lock_progress, 0);

    // The shop closed before the reward came: the advertisement still counts.
    auto late = game::shop_ad_reward(&slot("head_bow"));
    ui->set_shop_mode(false);
    late();
    EXPECT_EQ(item("head_bow").ad_lock_progress, 1);
    EXPECT_EQ(r->fixture->prefs().get_int("shop_ad_head_bow", -1), 1);
    // The last one unlocks it out of the shop too, without dressing the cat.
    game::shop_ad_reward (&slot("head_bow"))();
    // The bow needs two: the late reward made it 1 of 2 and this one 2 of 2.
    EXPECT_TRUE(item("head_bow").purchased);
    EXPECT_EQ(head_on_cat(), "head_none");
    EXPECT_TRUE(r->fixture->prefs().has("shop_head_bow"));

    // Owned by the time the reward comes: nothing more is counted.
    item("head_crown").purchased = true;
    game::shop_ad_reward (&slot("head_crown"))();
    // Still the 1 of 3 from the first reward of this test.
    EXPECT_EQ(item("head_crown").ad_lock_progress, 1);
}

TEST_F(Shop, AdvertisementProgressSurvivesARestartOfTheProgram) {
    test::temp_dir dir;
    launch(engine::preference_store::open(dir.store()));
    open();
    slot("head_crown").press_this();
    // Two rewards in a row take the crown from 0 to 2 of 3, leaving the last one for after the
    // restart.
    game::shop_ad_reward (&slot("head_crown"))();
    game::shop_ad_reward (&slot("head_crown"))();
    EXPECT_EQ(info("head_crown"), "2/3" + ad);
    // The old rig has to go before the directory is opened again. Left to launch(), the new rig
    // would be built while the old one still held its store.
    r.reset();
    {
        // As the store holds it.
        auto store = engine::preference_store::open(dir.store());
        EXPECT_EQ(store->get_int("shop_ad_head_crown", -1), 2);
        EXPECT_FALSE(store->has("shop_head_crown"));
    }
    launch(engine::preference_store::open(dir.store()));
    // The count is back as soon as the launch is done, before the shop is opened.
    EXPECT_EQ(item("head_crown").ad_lock_progress, 2);
    EXPECT_FALSE(item("head_crown").purchased);
    open();
    EXPECT_EQ(info("head_crown"), "2/3" + ad);
    slot("head_crown").press_this();
    ui->purchase_4ad();
    EXPECT_TRUE(item("head_crown").purchased);
}

TEST_F(Shop, TheCameraZoomsOnTheCatWithTheBlend) {
    launch();
    engine::scene_object& cam_go = *r->camera;
    auto& cam = cam_go.add_component<engine::camera>();
    r->g().cam = &cam;
    // A portrait screen, 1920 high by 1080 wide. The last check depends on this ratio.
    r->ctx().screen.width = 1080;
    r->ctx().screen.height = 1920;
    ui->shop_base_fov = 25;
    // With this off, the zoom starts from shop_base_fov, so 25 is the value at blend 0.
    ui->set_cam_fov = false;
    r->vessel->transform().set_position({0.8f, 3, 0});
    cam_go.transform().set_position({0, 4, -10});
    ui->shop_mode_phase = 0.5f;
    ui->set_shop_cam();
    // The blend passes through the shop_zoom curve first, so the checks below use the resulting
    // phase and not 0.5 itself.
    EXPECT_FLOAT_EQ(ui->phase, ui->shop_zoom.evaluate(0.5f));
    // A straight mix from 25 to 14: a phase of 0 gives 25, and 1 gives 14. In the same way x moves
    // from 0 towards the vessel's 0.8 and the tilt from 0 towards 6 degrees, while the height
    // stays at 4.
    EXPECT_NEAR(cam.field_of_view, 25 + (14 - 25) * ui->phase, 1e-4);
    EXPECT_NEAR(cam_go.transform().position().x, 0.8f * ui->phase, 1e-5);
    EXPECT_FLOAT_EQ(cam_go.transform().position().y, 4);
    EXPECT_NEAR(cam_go.transform().euler_angles().x, 6 * ui->phase, 1e-3);
    ui->shop_mode_phase = 1;
    ui->set_shop_cam();
    EXPECT_FLOAT_EQ(cam.field_of_view, 14);
    ui->shop_mode_phase = 0;
    ui->set_shop_cam();
    EXPECT_FLOAT_EQ(cam.field_of_view, 25) << "back on the scene's own fit";
    EXPECT_NEAR(cam_go.transform().position().x, 0, 1e-6);
    // Where the menu sets the field of view itself, the zoom starts from its value.
    ui->set_cam_fov = true;
    ui->set_shop_cam();
    // Height over width is about 1.778, and times 12.316 that gives about 21.9. The blend is still
    // 0, so nothing of the shop's 14 is mixed in.
    EXPECT_NEAR(cam.field_of_view, 1920.0f / 1080.0f * 12.316f, 1e-3);
}

} // namespace

namespace {

// Works the shop through queued keys, reading the result from the focus and the menu.
struct ShopKeys : Shop {
    test::key_queue keys;
    engine::ui_input* focus = nullptr;

    void start_keys() {
        launch();
        // The focus walks the buttons of live canvases only.
        if (!r->ui->object().get_component<engine::rect_transform>())
            r->ui->object().add_component<engine::rect_transform>();
        r->ui->object().add_component<engine::canvas>();
        // As the shop panel is: the arrows are the shop's own.
        r->ui->object().add_component<engine::ui_focus_scope>().arrows = false;
        r->ui->object().add_component<game::shop_keys>();
        // From here on the context takes its keys from the queue, so tap() decides what is
        // pressed.
        r->ctx().set_input_source(&keys);
        focus = &r->fixture->scene().system<engine::ui_input>();
        // Restarts the world and lets it settle for two frames, after which the menu buttons are
        // expected to show. The S key test asserts this before it presses anything.
        pl().restart_world(false, false, false);
        r->frames(2);
    }
    // Queues one key and runs two frames, so the state a test reads is the one after the key was
    // handled.
    void tap(engine::key k) {
        keys.queue.push_back(k);
        r->frames(2);
    }
    // Gives the item name of the slot whose button has the focus. The result is empty when nothing
    // is focused, and also when the focus is on a button outside the slots.
    std::string focused() {
        for (auto& s : ui->slot_items)
            if (s->BTN.get() == focus->focused()) return s->ITEM->object().name();
        return "";
    }
};

TEST_F(ShopKeys, SOpensTheShopOnlyInTheMenuState) {
    start_keys();
    ASSERT_TRUE(ui->show_menu_btns);
    ui->setsGO->set_active(true);
    tap(engine::key::s);
    EXPECT_FALSE(ui->shop_mode) << "not over the settings panel";
    ui->setsGO->set_active(false);
    r->cat->start_playing = true;
    // Called by hand after each change of start_playing, so the menu state already matches when
    // the key arrives.
    ui->update_menu_btns();
    tap(engine::key::s);
    EXPECT_FALSE(ui->shop_mode) << "not during a run";
    r->cat->start_playing = false;
    ui->update_menu_btns();
    // The same key now works, which shows that the two refusals came from the state and not from a
    // key that was never delivered.
    tap(engine::key::s);
    EXPECT_TRUE(ui->shop_mode);
}

TEST_F(ShopKeys, TheArrowsWalkTheLinesAndBBuysThePreviewedItem) {
    start_keys();
    ui->set_shop_mode(true);
    tap(engine::key::left);
    EXPECT_EQ(focused(), "head_none") << "the first arrow finds the worn head";
    tap(engine::key::left);
    EXPECT_EQ(focused(), "head_none") << "the line's start holds";
    // Three steps from the start: none to cap, to crown, to gold, the last of the four.
    for (int i = 0; i < 3; ++i)
        tap(engine::key::right);
    EXPECT_EQ(focused(), "head_gold");
    tap(engine::key::right);
    EXPECT_EQ(focused(), "head_gold") << "and its end";
    tap(engine::key::down);
    // Place 3 among the heads does not exist in a line of two, so the focus lands on place 1.
    EXPECT_EQ(focused(), "body_scarf") << "the place is kept, clamped to the shorter line";
    tap(engine::key::down);
    EXPECT_EQ(focused(), "boat_duck");
    tap(engine::key::down);
    EXPECT_EQ(focused(), "boat_duck");
    // Going back up carries the clamped place 1 and not the earlier 3, so the walk ends on the cap
    // and not on the gold head.
    tap(engine::key::up);
    tap(engine::key::up);
    EXPECT_EQ(focused(), "head_cap");

    // Enough for the cap's price of 100 with 50 left over, so a purchase by the first B would show
    // in the coins.
    pl().coins.count = 150;
    tap(engine::key::b);
    EXPECT_EQ(pl().coins.count, 150) << "B with nothing previewed";
    // Enter presses the focused slot, which starts the preview that B needs.
    tap(engine::key::enter);
    EXPECT_EQ(ui->selected_slot.get(), &slot("head_cap"));
    tap(engine::key::b);
    EXPECT_TRUE(item("head_cap").purchased);
    EXPECT_EQ(pl().coins.count, 50);
    EXPECT_EQ(pl().head.get(), &item("head_cap"));
    // W offers nothing for an owned item; the keys do nothing out of the shop.
    tap(engine::key::w);
    ui->set_shop_mode(false);
    tap(engine::key::right);
    // Had the arrow still worked after closing, the focus would have moved on to the crown.
    EXPECT_EQ(focused(), "head_cap");
}

} // namespace
