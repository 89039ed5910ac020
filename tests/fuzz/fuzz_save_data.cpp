// Save data as the game loads it at start-up: a store of any keys, kinds and
// values (the game's own keys and catalogue names among them, so the fuzzer
// reaches every branch of the loader), then the real game scene loads and
// plays its first frames, where the player's level starts. Whatever the
// store holds, the game starts, and what it saves from there loads again to
// the same progress.

#include "content/catalogue.h"
#include "content/game_scene.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/mesh.h"
#include "fuzz_target.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/core/save_load.h"
#include "game/ui/item.h"
#include "game/world/atmosphere_preset.h"

#include <memory>
#include <vector>

namespace {

using engine::preference_store;

const std::vector<std::string> game_keys{
    "cur_lvl",
    "cur_coins",
    "hash",
    "bonus_coin_queue",
    "rewardID",
    "skip_timer",
    "last_parcel_lvl",
    "bonus_id",
    "cur_head",
    "cur_body",
    "cur_boat",
    "cur_atmosphere",
    "cur_garbage",
    "enable_VIBRO",
    "enable_sound",
    "enable_music",
    "enable_HD",
    "default_resolution_x",
    "default_resolution_y",
    "request_rate_ask",
    "show_fps",
};

// The catalogue's names, read from one load of the real scene.
struct catalogue_names {
    std::vector<std::string> items, looks;
};

const catalogue_names& names() {
    static const catalogue_names n = [] {
        catalogue_names out;
        engine::context ctx(preference_store::open_in_memory());
        content::register_scenes(ctx);
        ctx.load_scene("game");
        const game::items_list& items = content::shared_assets().items;
        for (const auto* line : {&items.head_line, &items.body_line, &items.boat_line, &items.bonuses})
            for (const auto& it : *line)
                if (it) out.items.push_back(it->object().name());
        for (const auto* a : items.atmospheres)
            if (a) out.looks.push_back(a->name);
        for (const auto* m : items.garbages)
            if (m) out.looks.push_back(m->name);
        return out;
    }();
    return n;
}

std::string pick_key(fuzz::reader& in) {
    const catalogue_names& n = names();
    const int choice = in.byte();
    if (choice < 96) return game_keys[static_cast<std::size_t>(choice) % game_keys.size()];
    if (choice < 160) return "shop_" + n.items[static_cast<std::size_t>(in.byte()) % n.items.size()];
    if (choice < 200) return "shop_ad_" + n.items[static_cast<std::size_t>(in.byte()) % n.items.size()];
    return in.text(48);
}

std::string pick_text(fuzz::reader& in) {
    const catalogue_names& n = names();
    const int choice = in.byte();
    if (choice < 100) return n.items[static_cast<std::size_t>(in.byte()) % n.items.size()];
    if (choice < 160) return n.looks[static_cast<std::size_t>(in.byte()) % n.looks.size()];
    return in.text(48);
}

std::int32_t pick_int(fuzz::reader& in) {
    switch (in.byte() % 4) {
    case 0:
        return in.byte() % 4 - 1; // -1, 0, 1, 2: flags and small counts
    case 1:
        return in.raw<std::int16_t>();
    default:
        return in.raw<std::int32_t>();
    }
}

// What a launch leaves the player with.
struct progress {
    int cur_lvl = 0, coins = 0, rewardID = 0, skip_timer = 0, last_parcel_lvl = 0, bonus_id = 0,
        bonus_coin_queue = 0;
    std::string head, body, boat, atmosphere, garbage;
    bool sound = false, music = false, vibration = false, hd = false;
    std::vector<std::string> owned;
    bool operator==(const progress&) const = default;
};

std::string describe(const progress& p) {
    std::string out =
        "level " + std::to_string(p.cur_lvl) + ", coins " + std::to_string(p.coins) + ", reward " +
        std::to_string(p.rewardID) + ", skip timer " + std::to_string(p.skip_timer) + ", last parcel " +
        std::to_string(p.last_parcel_lvl) + ", bonus " + std::to_string(p.bonus_id) + ", queue " +
        std::to_string(p.bonus_coin_queue) + ", switches " + std::to_string(p.sound) +
        std::to_string(p.music) + std::to_string(p.vibration) + std::to_string(p.hd) + ", worn " + p.head +
        "/" + p.body + "/" + p.boat + ", looks " + p.atmosphere + "/" + p.garbage + ", owned";
    for (const auto& o : p.owned)
        out += " " + o;
    return out;
}

std::string name_of(const engine::ref<game::item>& it) {
    return it ? it->object().name() : std::string("<none>");
}

// One start of the game on `store`: the scene loads, plays its first frames
// and saves, as it does when the player leaves.
progress launch(std::unique_ptr<preference_store>& store, int frames) {
    engine::context ctx(std::move(store));
    content::register_scenes(ctx);
    fuzz::check(ctx.load_scene("game"), "the game scene did not load");
    for (int i = 0; i < frames; ++i)
        ctx.run_frame(1.0 / 60.0);
    game::G* g = game::G::AME.get();
    fuzz::check(g && g->PL && g->SL, "the game scene has no player");
    g->SL->save_all();
    const game::player& pl = *g->PL;
    progress p;
    p.cur_lvl = pl.cur_lvl;
    p.coins = pl.coins.count;
    p.rewardID = pl.rewardID;
    p.skip_timer = pl.skip_timer;
    p.last_parcel_lvl = pl.last_parcel_lvl;
    p.bonus_id = pl.bonus_id;
    p.bonus_coin_queue = pl.bonus_coin_queue;
    p.head = name_of(pl.head);
    p.body = name_of(pl.body);
    p.boat = name_of(pl.boat);
    p.atmosphere = pl.atmosphere ? pl.atmosphere->name : "<none>";
    p.garbage = pl.garbage ? pl.garbage->name : "<none>";
    p.sound = pl.enable_sound;
    p.music = pl.enable_music;
    p.vibration = pl.enable_VIBRO;
    p.hd = pl.enable_HD;
    if (pl.ITEMS)
        for (const auto* line : {&pl.ITEMS->head_line, &pl.ITEMS->body_line, &pl.ITEMS->boat_line})
            for (const auto& it : *line)
                if (it && it->purchased) p.owned.push_back(it->object().name());
    // The store goes on to the next launch; the context may not outlive it.
    store = preference_store::open_in_memory();
    for (const std::string& key : ctx.prefs().keys()) {
        switch (ctx.prefs().kind_of(key).value_or(preference_store::kind::integer)) {
        case preference_store::kind::integer:
            store->set_int(key, ctx.prefs().get_int(key));
            break;
        case preference_store::kind::real:
            store->set_float(key, ctx.prefs().get_float(key));
            break;
        case preference_store::kind::text:
            store->set_string(key, ctx.prefs().get_string(key));
            break;
        }
    }
    return p;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log_set_min_level(engine::log_level::error);
    names();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::reader in(data, size);
    auto store = preference_store::open_in_memory();
    const int entries = in.in_range(0, 48);
    for (int i = 0; i < entries && !in.empty(); ++i) {
        const std::string key = pick_key(in);
        switch (in.byte() % 3) {
        case 0:
            store->set_int(key, pick_int(in));
            break;
        case 1:
            store->set_float(key, in.raw<float>());
            break;
        default:
            store->set_string(key, pick_text(in));
            break;
        }
    }
    // Three frames: the registry loads the settings at creation, the player
    // its progress and the level on its first frame after.
    const progress first = launch(store, 3);
    progress second = launch(store, 3);
    // Every level start counts towards the skip offer, up to 10.
    if (first.skip_timer <= 9) --second.skip_timer;
    fuzz::check(first == second, "saved progress loads as other progress",
                describe(first) + "\nthen\n" + describe(second));
    return 0;
}
