#pragma once

#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/mesh.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/core/save_load.h"
#include "game/ui/item.h"
#include "game/ui/items_list.h"
#include "game/world/atmosphere_preset.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace test {

// A headless "game" scene with the registry, the player state and save data
// on "GAME", and a small catalogue. One fixture is one launch of the program:
// hand two fixtures the same store file to play across a restart.
struct game_fixture {
    // Runs inside the scene builder, after the content is made and before
    // anything wakes, so a test can set designer values the way scene data would.
    using tuner = std::function<void(game_fixture&, engine::scene&)>;

    // Content first: it is the content library and outlives the scene.
    engine::mesh can{"can"}, bottle{"bottle"}, tyre{"tyre"};
    game::atmosphere_preset reef{"reef"}, kelp{"kelp"}, abyss{"abyss"};
    game::items_list ITEMS;
    std::vector<game::item*> templates;

    engine::context ctx;
    engine::scene_object* GAME = nullptr;
    game::G* g = nullptr;
    game::player* pl = nullptr;
    game::save_load* sl = nullptr;
    // The player's first-frame level start (load, dress, restart) stays out
    // unless a tuner asks for it: most tests lay out the world themselves.
    bool level_start = false;

    explicit game_fixture(
        std::unique_ptr<engine::preference_store> store = engine::preference_store::open_in_memory(),
        tuner tune = {})
        : ctx(std::move(store)) {
        ctx.register_scene("game", [this, tune](engine::scene& s) { build(s, tune); });
        ctx.load_scene("game");
    }

    engine::scene& scene() { return *ctx.current_scene(); }
    engine::preference_store& prefs() { return ctx.prefs(); }
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i)
            ctx.run_frame(dt);
    }

    game::item* item_named(std::string_view name) const {
        for (game::item* it : templates)
            if (it->object().name() == name) return it;
        return nullptr;
    }

    game::item& add_item(engine::scene& s, std::string_view name, game::item::_type type,
                         std::vector<engine::ref<game::item>>* line) {
        engine::scene_object& o = s.create_template(name);
        game::item& it = o.add_component<game::item>();
        it.TYPE = type;
        it.TR = &o.transform();
        it.GO = &o;
        templates.push_back(&it);
        if (line) line->push_back(&it);
        return it;
    }

private:
    void build(engine::scene& s, const tuner& tune) {
        using type = game::item::_type;
        add_item(s, "head_none", type::head, &ITEMS.head_line).pre_purchased = true;
        add_item(s, "head_cap", type::head, &ITEMS.head_line).coin_lock = 100;
        add_item(s, "head_crown", type::head, &ITEMS.head_line).ad_lock = 3;
        add_item(s, "body_none", type::body, &ITEMS.body_line).pre_purchased = true;
        add_item(s, "body_scarf", type::body, &ITEMS.body_line).coin_lock = 50;
        add_item(s, "boat_basic", type::boat, &ITEMS.boat_line).pre_purchased = true;
        add_item(s, "boat_duck", type::boat, &ITEMS.boat_line).coin_lock = 200;
        add_item(s, "boat_retired", type::boat, &ITEMS.boat_line).disabled = true;
        ITEMS.atmospheres = {&reef, &kelp, &abyss};
        ITEMS.garbages = {&can, &bottle, &tyre};

        GAME = &s.create("GAME");
        // The registry comes first so its creation step runs before the others'.
        g = &GAME->add_component<game::G>();
        pl = &GAME->add_component<game::player>();
        sl = &GAME->add_component<game::save_load>();
        g->PL = pl;
        g->SL = sl;
        pl->ITEMS = &ITEMS;
        pl->head = item_named("head_none");
        pl->body = item_named("body_none");
        pl->boat = item_named("boat_basic");
        pl->atmosphere = &reef;
        pl->garbage = &can;
        pl->bonus_ids = {2, 3, 5};
        if (tune) tune(*this, s);
        if (!level_start) pl->set_enabled(false);
    }
};

// A private folder for store files, removed with everything in it.
struct temp_dir {
    std::filesystem::path path;
    temp_dir() {
        static std::atomic<int> counter{0};
        path = std::filesystem::temp_directory_path() /
               ("wd_game_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~temp_dir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    std::filesystem::path store() const { return path / "prefs.db"; }
};

} // namespace test
