/*
 * Checks how progress and settings go to the preference store and come back. Most tests fill a
 * player or a store, save or load, and compare both sides; building a fixture already runs a load,
 * so a store prepared beforehand is read at once. Where a restart of the program matters, one
 * fixture is destroyed and another opens the same file. The rest pins the stored format with
 * literal keys and values, and makes a write fail to show that a save takes effect as a whole or
 * not at all.
 */
#include "../game_fixture.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <string>

using game::item;
using game::save_load;

namespace {

constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();

// Gives the object names of a shop line in order, with a marker for an empty reference, so that a
// mismatch prints readable text.
std::vector<std::string> names(const std::vector<engine::ref<item>>& line) {
    std::vector<std::string> out;
    for (const auto& it : line)
        out.push_back(it ? it->object().name() : "<none>");
    return out;
}

// Walks the fixture's templates, not the shop lines, so items withdrawn from the shop would be
// seen too. The result follows the template order, which the expected lists rely on.
std::vector<std::string> owned(const test::game_fixture& f) {
    std::vector<std::string> out;
    for (item* it : f.templates)
        if (it->purchased) out.push_back(it->object().name());
    return out;
}

// Pins the defaults of a player with no save. Three items count as owned without any stored key,
// one for each slot.
TEST(SaveData, FreshStoreStartsAtTheBeginningWithOnlyThePreOwnedItems) {
    test::game_fixture f;
    const game::player& pl = *f.pl;
    EXPECT_EQ(pl.cur_lvl, 0);
    EXPECT_EQ(pl.coins.count, 0);
    EXPECT_EQ(pl.last_parcel_lvl, 0);
    EXPECT_EQ(pl.rewardID, 0);
    EXPECT_EQ(pl.skip_timer, 0);
    EXPECT_EQ(pl.bonus_id, 0);
    EXPECT_EQ(pl.bonus_coin_queue, 0);
    EXPECT_TRUE(pl.enable_VIBRO);
    EXPECT_TRUE(pl.enable_sound);
    EXPECT_TRUE(pl.enable_music);
    EXPECT_FALSE(pl.enable_HD);
    EXPECT_EQ(owned(f), (std::vector<std::string>{"head_none", "body_none", "boat_basic"}));
    EXPECT_EQ(pl.head.get(), f.item_named("head_none"));
    EXPECT_EQ(pl.atmosphere, &f.reef);
    EXPECT_EQ(pl.garbage, &f.can);
    EXPECT_EQ(f.ctx.screen.resolution_requests, 0) << "no stored native size, the screen stays";
    EXPECT_FALSE(f.prefs().has("cur_lvl")) << "loading writes nothing";
}

// The inner block ends the first fixture before the second opens the same file, so what is read
// later can only come from disk. The values differ from the defaults, except enable_music, which
// stays on to show that the switches are stored one by one.
TEST(SaveData, ProgressAndSettingsSurviveARestartOfTheProgram) {
    test::temp_dir dir;
    {
        test::game_fixture f(engine::preference_store::open(dir.store()));
        game::player& pl = *f.pl;
        pl.cur_lvl = 42;
        pl.rewardID = 2;
        pl.skip_timer = 10;
        pl.last_parcel_lvl = 41;
        pl.bonus_id = 3;
        pl.bonus_coin_queue = 4;
        pl.coins.count = 1234;
        pl.bonus_progress = 3; // not saved
        f.item_named("head_cap")->purchased = true;
        f.item_named("boat_duck")->purchased = true;
        f.item_named("head_crown")->ad_lock_progress = 2;
        pl.set_custom_item(f.item_named("head_cap"));
        // The scarf is worn but never bought. It comes back worn and yet missing from the owned
        // list, so wearing and owning are stored separately.
        pl.set_custom_item(f.item_named("body_scarf"));
        pl.set_custom_item(f.item_named("boat_duck"));
        pl.atmosphere = &f.abyss;
        pl.garbage = &f.tyre;
        pl.enable_VIBRO = false;
        pl.enable_sound = false;
        pl.enable_HD = true;
        f.sl->save_all();
        // The native size is written straight to the store, after save_all. The next load finds it
        // together with enable_HD and asks for the full 1080 by 1920 instead of half of it.
        f.prefs().set_float("default_resolution_x", 1080);
        f.prefs().set_float("default_resolution_y", 1920);
    }
    test::game_fixture f(engine::preference_store::open(dir.store()));
    const game::player& pl = *f.pl;
    EXPECT_EQ(pl.cur_lvl, 42);
    EXPECT_EQ(pl.rewardID, 2);
    EXPECT_EQ(pl.skip_timer, 10);
    EXPECT_EQ(pl.last_parcel_lvl, 41);
    EXPECT_EQ(pl.bonus_id, 3);
    EXPECT_EQ(pl.bonus_coin_queue, 4);
    EXPECT_EQ(pl.coins.count, 1234);
    EXPECT_EQ(pl.bonus_progress, 0);
    EXPECT_EQ(owned(f),
              (std::vector<std::string>{"head_none", "head_cap", "body_none", "boat_basic", "boat_duck"}));
    EXPECT_EQ(f.item_named("head_crown")->ad_lock_progress, 2);
    EXPECT_EQ(pl.head.get(), f.item_named("head_cap"));
    EXPECT_EQ(pl.body.get(), f.item_named("body_scarf"));
    EXPECT_EQ(pl.boat.get(), f.item_named("boat_duck"));
    EXPECT_EQ(pl.atmosphere, &f.abyss);
    EXPECT_EQ(pl.garbage, &f.tyre);
    EXPECT_FALSE(pl.enable_VIBRO);
    EXPECT_FALSE(pl.enable_sound);
    EXPECT_TRUE(pl.enable_music);
    EXPECT_TRUE(pl.enable_HD);
    // Loading the settings applied the full resolution.
    EXPECT_EQ(f.ctx.screen.resolution_requests, 1);
    EXPECT_EQ(f.ctx.screen.requested_width, 1080);
    EXPECT_EQ(f.ctx.screen.requested_height, 1920);
}

// The integrity value is a 32-bit product, so large counts wrap. 271'000 * 7919 = 2'146'049'000
// still fits in an int, while 2'000'000'000 does not, and the pair has to match all the same.
TEST(SaveData, EveryCoinCountRoundTripsEvenWhereItsProductWraps) {
    test::game_fixture f;
    for (std::int32_t count : {0, 1, 1234, 271'000, 2'000'000'000, int_max, -1, int_min}) {
        f.pl->coins.count = count;
        f.sl->save_progress();
        EXPECT_EQ(f.prefs().get_int("cur_coins"), count);
        // An unrelated count is put in place so that a load that does nothing cannot pass.
        f.pl->coins.count = 77;
        f.sl->load_progress();
        EXPECT_EQ(f.pl->coins.count, count);
    }
}

// A stored count is taken only if the integrity value equals count * 7919, and otherwise the
// player ends up with 0, not with the coins held before. When the integrity value is absent, the
// count held before the load takes its place. For a stored 3 that works with 3 * 7919 = 23757
// held.
TEST(SaveData, CoinsWithoutTheirMatchingIntegrityValueLoadAsNone) {
    const std::int32_t M = static_cast<std::int32_t>(save_load::coins_hash_multiplier);
    struct row {
        const char* what;
        std::optional<std::int32_t> cur_coins, hash;
        std::int32_t held;
        std::int32_t want;
    };
    // The row with the value raised by one asks for an exact match: 9772047 / 7919 still gives
    // 1234 in integer division, so checking by division would let it through.
    for (const row& r : std::vector<row>{
             {"saved pair", 1234, save_load::coins_hash(1234), 0, 1234},
             {"count edited", 9999, save_load::coins_hash(1234), 0, 0},
             {"integrity value edited", 1234, save_load::coins_hash(1234) + 1, 0, 0},
             {"no integrity value, nothing held", 500, std::nullopt, 0, 0},
             {"no integrity value, fewer than M held", 500, std::nullopt, M - 1, 0},
             {"no integrity value, the held count stands in for it", 3, std::nullopt, 3 * M, 3},
             {"no count", std::nullopt, save_load::coins_hash(1234), 0, 0},
             {"neither", std::nullopt, std::nullopt, 77, 0},
         }) {
        test::game_fixture f;
        if (r.cur_coins) f.prefs().set_int("cur_coins", *r.cur_coins);
        if (r.hash) f.prefs().set_int("hash", *r.hash);
        // Set after the fixture's own load, because that load would replace it; only the explicit
        // call below sees this held count.
        f.pl->coins.count = r.held;
        f.sl->load_progress();
        EXPECT_EQ(f.pl->coins.count, r.want) << r.what;
    }
    test::game_fixture f;
    // The number and its integrity value belong together here, and only the kind of the entry is
    // wrong.
    f.prefs().set_string("cur_coins", "1234");
    f.prefs().set_int("hash", save_load::coins_hash(1234));
    f.sl->load_progress();
    EXPECT_EQ(f.pl->coins.count, 0) << "a count stored as text is no count";
}

// Owning an item is shown by its key being there, not by the value, which is 0. A save adds keys
// for purchased items but does not remove one for an item whose flag is off, so a cleared flag
// comes back on with the next load.
TEST(SaveData, OwnershipIsNeverWithdrawnByLaterSaves) {
    test::temp_dir dir;
    {
        test::game_fixture f(engine::preference_store::open(dir.store()));
        f.item_named("body_scarf")->purchased = true;
        f.sl->save_progress();
    }
    // Several launches in a row, each with its own save, show that repeated loading and saving
    // neither drops the key nor changes its kind or value.
    for (int launch = 0; launch < 4; ++launch) {
        test::game_fixture f(engine::preference_store::open(dir.store()));
        EXPECT_TRUE(f.item_named("body_scarf")->purchased) << "launch " << launch;
        EXPECT_EQ(f.prefs().kind_of("shop_body_scarf"), engine::preference_store::kind::integer);
        EXPECT_EQ(f.prefs().get_int("shop_body_scarf", -1), 0);
        f.item_named("body_scarf")->purchased = false; // even a cleared flag does not remove the key
        f.pl->coins.count += 10;
        f.sl->save_progress();
        f.sl->load_progress();
        EXPECT_TRUE(f.item_named("body_scarf")->purchased);
        // The other direction: saving again and again must not create keys for items that were not
        // bought.
        EXPECT_FALSE(f.prefs().has("shop_head_cap"));
    }
}

// The callback disables the crown before the load, which takes it out of the shop line. The worn
// item must still be found by name, so a player keeps wearing what the shop no longer offers.
TEST(SaveData, DisabledItemsLeaveTheShopLinesButAWornOneStaysWorn) {
    auto store = engine::preference_store::open_in_memory();
    store->set_string("cur_head", "head_crown");
    test::game_fixture f(std::move(store), [](test::game_fixture& fx, engine::scene&) {
        fx.item_named("head_crown")->disabled = true;
    });
    EXPECT_EQ(names(f.ITEMS.head_line), (std::vector<std::string>{"head_none", "head_cap"}));
    EXPECT_EQ(names(f.ITEMS.boat_line), (std::vector<std::string>{"boat_basic", "boat_duck"}));
    EXPECT_EQ(f.pl->head.get(), f.item_named("head_crown"));
    // Removing the disabled items must be repeatable: a second load may not take further entries
    // out of the line.
    f.sl->load_progress(); // the second pass at start-up finds them gone already
    EXPECT_EQ(names(f.ITEMS.head_line), (std::vector<std::string>{"head_none", "head_cap"}));
}

// Covers two kinds of mismatch: names that no entry has, and entries of the wrong kind, such as a
// number for the boat, text for the level and a float for the advertisement count. Each leaves the
// default in place, with no conversion, so the text "12" does not become level 12.
TEST(SaveData, StoredValuesThatMatchNothingChangeNothing) {
    auto store = engine::preference_store::open_in_memory();
    store->set_string("cur_head", "head_gone");
    store->set_string("cur_body", "");
    store->set_int("cur_boat", 5);
    store->set_string("cur_atmosphere", "mars");
    store->set_string("cur_garbage", "banana");
    store->set_string("cur_lvl", "12");
    store->set_float("shop_ad_head_cap", 3.5f);
    test::game_fixture f(std::move(store));
    EXPECT_EQ(f.pl->head.get(), f.item_named("head_none"));
    EXPECT_EQ(f.pl->body.get(), f.item_named("body_none"));
    EXPECT_EQ(f.pl->boat.get(), f.item_named("boat_basic"));
    EXPECT_EQ(f.pl->atmosphere, &f.reef);
    EXPECT_EQ(f.pl->garbage, &f.can);
    EXPECT_EQ(f.pl->cur_lvl, 0);
    EXPECT_EQ(f.item_named("head_cap")->ad_lock_progress, 0);
}

// The search by name runs to the end of the line, so a later entry with the same name replaces an
// earlier match. The purchase key is shared by name too: a single shop_head_cap marks both caps as
// purchased.
TEST(SaveData, WhenEntriesShareANameTheLastInTheLineWins) {
    // Declared before the fixture because its catalogues will hold pointers to them. Locals are
    // destroyed in reverse order, so both outlive it.
    game::atmosphere_preset second_kelp{"kelp"};
    engine::mesh second_can{"can"};
    item* later_cap = nullptr;
    auto store = engine::preference_store::open_in_memory();
    store->set_string("cur_head", "head_cap");
    store->set_string("cur_atmosphere", "kelp");
    store->set_string("cur_garbage", "can");
    store->set_int("shop_head_cap", 0);
    test::game_fixture f(std::move(store), [&](test::game_fixture& fx, engine::scene& s) {
        later_cap = &fx.add_item(s, "head_cap", item::_type::head, &fx.ITEMS.head_line);
        fx.ITEMS.atmospheres.push_back(&second_kelp);
        fx.ITEMS.garbages.push_back(&second_can);
    });
    EXPECT_EQ(f.pl->head.get(), later_cap);
    // The fixture's own lookup gives the first cap, which makes the two objects distinguishable
    // here.
    EXPECT_NE(later_cap, f.item_named("head_cap"));
    EXPECT_TRUE(f.item_named("head_cap")->purchased);
    EXPECT_TRUE(later_cap->purchased);
    EXPECT_EQ(f.pl->atmosphere, &second_kelp);
    EXPECT_EQ(f.pl->garbage, &second_can);
}

// The switch is set in the callback, before the load, and the load then erases the store. Keys
// that save_all did not write, such as GDPR and the native size, go as well, and without that size
// there is no request for a resolution.
TEST(SaveData, IgnoreSaveLoadSwitchWipesTheStoreOnEveryLaunch) {
    test::temp_dir dir;
    {
        test::game_fixture f(engine::preference_store::open(dir.store()));
        f.pl->cur_lvl = 9;
        f.pl->coins.count = 300;
        f.sl->save_all();
        f.prefs().set_float("default_resolution_x", 1080);
        f.prefs().set_float("default_resolution_y", 1920);
        f.prefs().set_int("GDPR", 1);
    }
    test::game_fixture f(engine::preference_store::open(dir.store()),
                         [](test::game_fixture& fx, engine::scene&) { fx.g->dbg_ignore_save_load = true; });
    EXPECT_EQ(f.pl->cur_lvl, 0);
    EXPECT_EQ(f.pl->coins.count, 0);
    for (const char* key : {"cur_lvl", "cur_coins", "enable_HD", "default_resolution_x", "GDPR"})
        EXPECT_FALSE(f.prefs().has(key)) << key;
    EXPECT_EQ(f.ctx.screen.resolution_requests, 0);
}

// Progress and settings are two separate sets. The first save writes the progress keys with their
// kinds and must not touch the switches; these appear only after save_sets.
TEST(SaveData, EachSaveWritesItsWholeSetOfKeys) {
    test::game_fixture f;
    f.item_named("head_cap")->purchased = true;
    f.sl->save_progress();
    using kind = engine::preference_store::kind;
    std::vector<std::pair<std::string, kind>> want = {
        {"bonus_coin_queue", kind::integer},
        {"cur_lvl", kind::integer},
        {"rewardID", kind::integer},
        {"skip_timer", kind::integer},
        {"last_parcel_lvl", kind::integer},
        {"bonus_id", kind::integer},
        {"cur_coins", kind::integer},
        {"hash", kind::integer},
        {"cur_head", kind::text},
        {"cur_body", kind::text},
        {"cur_boat", kind::text},
        {"cur_atmosphere", kind::text},
        {"cur_garbage", kind::text},
    };
    // The expected shop keys are built from the lines left after loading. Each listed item gets
    // its advertisement count, even when it is 0, and only a purchased one gets an ownership key.
    for (const auto* line : {&f.ITEMS.head_line, &f.ITEMS.body_line, &f.ITEMS.boat_line})
        for (const auto& it : *line) {
            want.emplace_back("shop_ad_" + it->object().name(), kind::integer);
            if (it->purchased) want.emplace_back("shop_" + it->object().name(), kind::integer);
        }
    for (const auto& [key, k] : want)
        EXPECT_EQ(f.prefs().kind_of(key), k) << key;
    EXPECT_EQ(f.prefs().get_string("cur_atmosphere"), "reef");
    // The fallback of 99 tells a stored 0 from a missing key.
    EXPECT_EQ(f.prefs().get_int("last_parcel_lvl", 99), 0);
    EXPECT_FALSE(f.prefs().has("shop_head_crown"));
    EXPECT_FALSE(f.prefs().has("enable_HD")) << "settings are saved apart";

    f.sl->save_sets();
    for (const char* key : {"enable_VIBRO", "enable_sound", "enable_music"})
        EXPECT_EQ(f.prefs().get_int(key), 1);
    EXPECT_EQ(f.prefs().get_int("enable_HD", 7), 0);
}

// The stored format, pinned by literal keys, kinds and values: players' saves
// depend on every one of them.
using kind = engine::preference_store::kind;
// One expected store entry. The kind says which of the two values counts: number for an integer,
// text for a text entry. The other keeps a filler value and is not compared.
struct entry {
    const char* key;
    kind k;
    std::int32_t number = 0;
    const char* text = nullptr;
};
entry whole(const char* key, std::int32_t n) {
    return {key, kind::integer, n, nullptr};
}
entry named(const char* key, const char* text) {
    return {key, kind::text, 0, text};
}

// The keys and values are spelled out instead of taken from the code under test, so that a renamed
// key or a changed multiplier fails here even if saving and loading still agree with each other.
TEST(SaveFormat, SavingWritesEveryKeyWithItsLiteralKindAndValue) {
    test::game_fixture f;
    game::player& pl = *f.pl;
    pl.bonus_coin_queue = 4;
    pl.cur_lvl = 42;
    pl.rewardID = 2;
    pl.skip_timer = 10;
    pl.last_parcel_lvl = 41;
    pl.bonus_id = 3;
    pl.coins.count = 500;
    f.item_named("head_cap")->purchased = true;
    f.item_named("boat_duck")->purchased = true;
    f.item_named("head_crown")->ad_lock_progress = 2;
    f.item_named("body_scarf")->ad_lock_progress = 1;
    // The slots are set directly, without set_custom_item, because only the saving is under test.
    // The scarf is worn but not owned, so it gets a cur_body entry and no shop_body_scarf.
    pl.head = f.item_named("head_cap");
    pl.body = f.item_named("body_scarf");
    pl.boat = f.item_named("boat_duck");
    pl.atmosphere = &f.abyss;
    pl.garbage = &f.tyre;
    pl.enable_VIBRO = false;
    pl.enable_sound = true;
    pl.enable_music = false;
    pl.enable_HD = true;
    f.sl->save_progress();
    f.sl->save_sets();

    const std::vector<entry> want = {
        whole("bonus_coin_queue", 4),   whole("cur_lvl", 42),
        whole("rewardID", 2),           whole("skip_timer", 10),
        whole("last_parcel_lvl", 41),   whole("bonus_id", 3),
        whole("cur_coins", 500),        whole("hash", 3959500), // 500 x 7919
        named("cur_head", "head_cap"),  named("cur_body", "body_scarf"),
        named("cur_boat", "boat_duck"), named("cur_atmosphere", "abyss"),
        named("cur_garbage", "tyre"),   whole("shop_head_none", 0),
        whole("shop_head_cap", 0),      whole("shop_body_none", 0),
        whole("shop_boat_basic", 0),    whole("shop_boat_duck", 0),
        whole("shop_ad_head_none", 0),  whole("shop_ad_head_cap", 0),
        whole("shop_ad_head_crown", 2), whole("shop_ad_body_none", 0),
        whole("shop_ad_body_scarf", 1), whole("shop_ad_boat_basic", 0),
        whole("shop_ad_boat_duck", 0),  whole("enable_VIBRO", 0),
        whole("enable_sound", 1),       whole("enable_music", 0),
        whole("enable_HD", 1),
    };
    // A reference to the fixture's live store, so the loop further down sees the result of each
    // new save through it.
    const engine::preference_store& store = f.prefs();
    for (const entry& e : want) {
        EXPECT_EQ(store.kind_of(e.key), e.k) << e.key;
        // The fallbacks -12345 and "<absent>" match no expected entry, so a missing key cannot
        // pass for a stored value.
        if (e.k == kind::integer)
            EXPECT_EQ(store.get_int(e.key, -12345), e.number) << e.key;
        else
            EXPECT_EQ(store.get_string(e.key, "<absent>"), e.text) << e.key;
    }
    // Not owned, or withdrawn from the shop at load: no entry at all.
    for (const char* key : {"shop_head_crown", "shop_body_scarf", "shop_boat_retired", "shop_ad_boat_retired",
                            "bonus_progress", "coins_temp"})
        EXPECT_FALSE(store.has(key)) << key;

    // The integrity value is the count times 7919 in 32-bit arithmetic, wrapping.
    struct row {
        std::int32_t count, hash;
    };
    // For int_max the product is 7919 * 2^31 - 7919. As 7919 is odd, the first term leaves 2^31 in
    // 32 bits, so the stored value is 2^31 - 7919 = 2'147'475'729. The literals hold the result to
    // exactly this wrapping, without saturation.
    for (const row& r : std::vector<row>{{0, 0},
                                         {1, 7919},
                                         {1234, 9772046},
                                         {2'000'000'000, -1'839'387'648},
                                         {int_max, 2'147'475'729},
                                         {-1, -7919}}) {
        pl.coins.count = r.count;
        f.sl->save_progress();
        EXPECT_EQ(store.get_int("cur_coins"), r.count);
        EXPECT_EQ(store.get_int("hash"), r.hash) << r.count;
    }
}

// The counterpart of the saving test: a store written by hand, with no help from save_load, must
// load to these values. The pair 500 and 3959500 has to match, or the coins would load as 0.
TEST(SaveFormat, AStoreMadeEntryByEntryLoadsToKnownValues) {
    auto store = engine::preference_store::open_in_memory();
    store->set_int("bonus_coin_queue", 4);
    store->set_int("cur_lvl", 42);
    store->set_int("rewardID", 2);
    store->set_int("skip_timer", 10);
    store->set_int("last_parcel_lvl", 41);
    store->set_int("bonus_id", 3);
    store->set_int("cur_coins", 500);
    store->set_int("hash", 3959500);
    store->set_string("cur_head", "head_crown");
    store->set_string("cur_body", "body_scarf");
    store->set_string("cur_boat", "boat_duck");
    store->set_string("cur_atmosphere", "kelp");
    store->set_string("cur_garbage", "bottle");
    // The value 0 is right for an owned item, since the presence of the key is what counts. The
    // basic items have no key here and are owned all the same.
    store->set_int("shop_body_scarf", 0);
    store->set_int("shop_boat_duck", 0);
    store->set_int("shop_ad_head_crown", 2);
    store->set_int("shop_ad_head_cap", 1);
    store->set_int("enable_VIBRO", 0);
    store->set_int("enable_sound", 1);
    store->set_int("enable_music", 0);
    store->set_int("enable_HD", 1);
    store->set_float("default_resolution_x", 1080.0f);
    store->set_float("default_resolution_y", 1920.0f);
    test::game_fixture f(std::move(store));
    const game::player& pl = *f.pl;
    EXPECT_EQ(pl.bonus_coin_queue, 4);
    EXPECT_EQ(pl.cur_lvl, 42);
    EXPECT_EQ(pl.rewardID, 2);
    EXPECT_EQ(pl.skip_timer, 10);
    EXPECT_EQ(pl.last_parcel_lvl, 41);
    EXPECT_EQ(pl.bonus_id, 3);
    EXPECT_EQ(pl.coins.count, 500);
    // The crown is worn though the store holds no ownership key for it, and the load does not take
    // it off.
    EXPECT_EQ(pl.head.get(), f.item_named("head_crown"));
    EXPECT_EQ(pl.body.get(), f.item_named("body_scarf"));
    EXPECT_EQ(pl.boat.get(), f.item_named("boat_duck"));
    EXPECT_EQ(pl.atmosphere, &f.kelp);
    EXPECT_EQ(pl.garbage, &f.bottle);
    EXPECT_EQ(owned(f),
              (std::vector<std::string>{"head_none", "body_none", "body_scarf", "boat_basic", "boat_duck"}));
    EXPECT_EQ(f.item_named("head_crown")->ad_lock_progress, 2);
    EXPECT_EQ(f.item_named("head_cap")->ad_lock_progress, 1);
    // The scarf has no advertisement entry, so its count stays at 0.
    EXPECT_EQ(f.item_named("body_scarf")->ad_lock_progress, 0);
    EXPECT_FALSE(pl.enable_VIBRO);
    EXPECT_TRUE(pl.enable_sound);
    EXPECT_FALSE(pl.enable_music);
    EXPECT_TRUE(pl.enable_HD);
    // HD is on in the store, so the stored native size is requested as it is; with HD off it would
    // be halved to 540 by 960.
    EXPECT_EQ(f.ctx.screen.requested_width, 1080);
    EXPECT_EQ(f.ctx.screen.requested_height, 1920);

    // Counts whose product wraps load from their literal integrity value too.
    for (auto [count, hash] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {2'000'000'000, -1'839'387'648}, {int_max, 2'147'475'729}, {-1, -7919}}) {
        // Both halves of the pair are replaced before the load; a new count beside the old
        // integrity value would load as 0.
        f.prefs().set_int("cur_coins", count);
        f.prefs().set_int("hash", hash);
        f.sl->load_progress();
        EXPECT_EQ(pl.coins.count, count);
    }
}

// Makes every write of one key fail, the way a crash between two writes
// would leave the rest of a save unwritten.
void break_key(const std::filesystem::path& file, const std::string& key) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // Both kinds of statement are covered, so the write fails whether the store adds a new row or
    // changes an existing one.
    for (const char* when : {"INSERT", "UPDATE"}) {
        std::string sql = std::string("CREATE TRIGGER break_") + when + " BEFORE " + when +
                          " ON prefs WHEN NEW.key = '" + key +
                          "' BEGIN SELECT RAISE(ABORT, 'interrupted'); END;";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    }
    sqlite3_close(db);
}

// ABORT undoes only the failing statement, so the writes made before it disappear only if the
// whole save is a single transaction. Without one, the store would hold 5000 coins beside the
// integrity value of 1234, and the next load would give the player 0.
TEST(SaveData, AnInterruptedSaveKeepsTheOldConsistentCoinsAndLevel) {
    test::temp_dir dir;
    {
        test::game_fixture f(engine::preference_store::open(dir.store()));
        f.pl->cur_lvl = 5;
        f.pl->coins.count = 1234;
        f.sl->save_progress();
    }
    // The first fixture is gone by now, so the file is changed between two launches, after a
    // complete save.
    break_key(dir.store(), "hash");
    {
        test::game_fixture f(engine::preference_store::open(dir.store()));
        // The broken key must not disturb loading. If the old count were not there, the rest of
        // the test would have nothing to compare with, so it stops here.
        ASSERT_EQ(f.pl->coins.count, 1234);
        f.pl->cur_lvl = 6;
        f.pl->coins.count = 5000;
        f.sl->save_progress(); // "cur_coins" is written, "hash" is not
        // Checked once through the store that saw the failure and again after reopening, so
        // neither this session nor the file keeps part of the new save.
        EXPECT_EQ(f.prefs().get_int("cur_coins"), 1234);
        EXPECT_EQ(f.prefs().get_int("cur_lvl"), 5);
    }
    test::game_fixture f(engine::preference_store::open(dir.store()));
    EXPECT_EQ(f.pl->coins.count, 1234);
    EXPECT_EQ(f.pl->cur_lvl, 5);
}

// Only a stored 1 means on; 2 and -1 are off, unlike the usual C++ rule that anything but 0 is
// true.
TEST(SaveData, SwitchesAreOnExactlyForOneAndKeepTheirValueWhenAbsent) {
    struct row {
        int stored;
        bool want;
    };
    for (const row& r : std::vector<row>{{1, true}, {0, false}, {2, false}, {-1, false}}) {
        EXPECT_EQ(save_load::int2bool(r.stored), r.want) << r.stored;
        auto store = engine::preference_store::open_in_memory();
        // The two switches differ in what happens when the key is absent, as the last part of this
        // test shows, but a stored value is read alike for both.
        store->set_int("enable_sound", r.stored);
        store->set_int("enable_HD", r.stored);
        test::game_fixture f(std::move(store));
        EXPECT_EQ(f.pl->enable_sound, r.want) << r.stored;
        EXPECT_EQ(f.pl->enable_HD, r.want) << r.stored;
    }
    EXPECT_EQ(save_load::bool2int(true), 1);
    EXPECT_EQ(save_load::bool2int(false), 0);

    // Absent switches keep the player's value, except full resolution.
    test::game_fixture f({}, [](test::game_fixture& fx, engine::scene&) {
        // Both are set against their defaults before the load. Music stays off because the load
        // leaves it alone, while full resolution goes back to off without a stored value.
        fx.pl->enable_music = false;
        fx.pl->enable_HD = true;
    });
    EXPECT_FALSE(f.pl->enable_music);
    EXPECT_FALSE(f.pl->enable_HD);
}

// GDPR is not written by save_all, so its absence afterwards shows that the whole store is emptied
// and not just the keys a save knows.
TEST(SaveData, ClearingTheStoreErasesEverything) {
    test::game_fixture f;
    f.sl->save_all();
    f.prefs().set_int("GDPR", 1);
    f.sl->clear_player_prefs();
    for (const char* key : {"cur_lvl", "hash", "enable_HD", "GDPR", "shop_head_none"})
        EXPECT_FALSE(f.prefs().has(key)) << key;
}

} // namespace
