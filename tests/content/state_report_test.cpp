/*
 * Checks the JSON state report by setting game fields by hand and searching the text for exact
 * fragments. The fixture wires a vessel, cargo and two world parts out of templates, but the
 * report sees the vessel and world only after place() has put them in the registry. A case
 * therefore calls place(), changes fields, then calls report(); leaving place() out produces the
 * null answers. Cases driven by a table build a new fixture for every row, so no state carries
 * over.
 */
#include "content/state_report.h"
#include "engine/core/json_writer.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "game/game_fixture.h"
#include "game/services/ad_controller.h"
#include "game/ui/cat_items.h"
#include "game/ui/dialog_screen.h"
#include "game/ui/menu.h"
#include "game/vessel/cat_controller.h"
#include "game/vessel/grab_target.h"
#include "game/world/gate.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <gtest/gtest.h>

namespace {

// The game's pieces as templates: they hold their fields and never run, so
// each case sets exactly the state the report reads.
struct report_fixture {
    test::game_fixture f;
    // Members initialise in declaration order, so the game fixture must come first and this
    // reference before the templates created through it.
    engine::scene& s = f.scene();
    game::cat_controller& cat = s.create_template("vessel").add_component<game::cat_controller>();
    game::cat_items& items = s.create_template("items").add_component<game::cat_items>();
    game::item& boat = s.create_template("tub").add_component<game::item>();
    engine::rigid_body& glass = s.create_template("glass").add_component<engine::rigid_body>();
    engine::scene_object& cracks = s.create_template("cracks");
    game::grab_target& cargo = s.create_template("cargo").add_component<game::grab_target>();
    engine::box_collider& cargo_col = s.create_template("cargo_col").add_component<engine::box_collider>();
    game::world_controller& world = s.create_template("world").add_component<game::world_controller>();
    game::world_part& lower = s.create_template("part_a").add_component<game::world_part>();
    game::world_part& upper = s.create_template("part_b").add_component<game::world_part>();
    game::gate& gate = s.create_template("gate").add_component<game::gate>();
    engine::box_collider& gate_col = s.create_template("gate_col").add_component<engine::box_collider>();

    report_fixture() {
        boat.glassRB = &glass;
        boat.broken_glassGO = &cracks;
        cracks.set_active(false);
        // A kinematic body together with hidden cracks is what the report calls a whole dome, the
        // starting point for every case.
        glass.set_is_kinematic(true);
        items.boat = &boat;
        cat.ITEMS = &items;
        cargo.COL = &cargo_col;
        // The numbers go on the lower part and the gate on the upper one, because the report takes
        // its id and counts from the first entry and its gate from the second.
        lower.ID = 4;
        lower.garbage_count = 2;
        lower.total_coins = 17;
        upper.GATE = &gate;
        gate.COL = &gate_col;
        // The order matters: swapping the two would report the wrong id and lose the gate.
        world.parts = {&lower, &upper};
    }
    // Kept apart from the constructor so that a case can also report on a registry with no vessel
    // or world.
    void place() {
        f.g->catS = &cat;
        f.g->WORLD = &world;
    }
    std::string report() {
        engine::json_writer w;
        // The report writes only its members, so the caller has to open and close the object
        // around it.
        w.begin_object();
        content::write_state_report(f.ctx, w);
        w.end_object();
        return w.text();
    }
};

bool has(const std::string& text, const std::string& part) {
    // The fragments include neighbouring keys and closing braces, which pins the order of members
    // too; they hold no spaces because the writer puts none between tokens.
    return text.find(part) != std::string::npos;
}

TEST(StateReport, MissingPiecesReportNullAndTheVesselsFlagsFalse) {
    report_fixture r;
    // Two different counts, so that swapped fields would show.
    r.f.pl->coins.count = 12;
    r.f.pl->coins_temp.count = 3;
    const std::string text = r.report();
    // A reverse search limited to position 0 can match only at the start, so a result of 0 means
    // the text begins with this prefix. The list of owned items is left open, as its contents are
    // not checked here.
    EXPECT_EQ(
        text.rfind("{\"level\":0,\"coins\":12,\"coins_temp\":3,\"bonus_progress\":0,"
                   "\"start_playing\":false,\"alive\":false,\"dome\":null,\"boat\":null,\"cargo\":\"none\","
                   "\"part\":null,\"worn\":{\"head\":\"head_none\",\"body\":\"body_none\",\"boat\":"
                   "\"boat_basic\"},\"owned\":[",
                   0),
        0u)
        << text;
    EXPECT_TRUE(has(text, "\"atmosphere\":\"reef\",\"garbage\":\"can\",\"menu\":\"menu\","
                          "\"settings\":{\"sound\":true,\"music\":true,\"hd\":false,\"vibration\":true}}"))
        << text;

    engine::json_writer w;
    w.begin_object();
    // Cleared after the first report has been taken. The player still holds 12 coins, yet they now
    // read null, because the report reaches the player through the registry.
    game::G::AME = nullptr; // no registry at all
    content::write_state_report(r.f.ctx, w);
    w.end_object();
    EXPECT_TRUE(has(w.text(), "\"level\":null,\"coins\":null")) << w.text();
    // The menu still reads "menu" where its neighbours turn null, and the owned list becomes empty
    // rather than null.
    EXPECT_TRUE(has(w.text(),
                    "\"worn\":null,\"owned\":[],\"atmosphere\":null,\"garbage\":null,\"menu\":\"menu\","
                    "\"settings\":null}"))
        << w.text();
}

TEST(StateReport, TheCargoFollowsItsColliderAndStack) {
    struct row {
        bool claimed, col_on;
        int stack;
        const char* want;
    };
    // The collider is judged before the stack: with it on, a stack of 3 still reads "claimed".
    // With it off, a stack of 0 is "held" and 1 or more is "stuck". Without a claim the answer is
    // "none", whatever the collider says.
    for (const row c :
         {row{false, true, 0, "none"}, row{true, true, 3, "claimed"}, row{true, false, 0, "held"},
          row{true, false, 1, "stuck"}, row{true, false, 4, "stuck"}}) {
        report_fixture r;
        r.place();
        r.cat.CARGO = c.claimed ? &r.cargo : nullptr;
        r.cargo_col.set_enabled(c.col_on);
        r.cargo.stack = c.stack;
        const std::string text = r.report();
        EXPECT_TRUE(has(text, std::string("\"cargo\":\"") + c.want + "\"")) << c.want << ": " << text;
    }
}

TEST(StateReport, TheDomeAndTheMenuFollowTheVessel) {
    struct row {
        bool kinematic, cracked, started;
        const char* dome;
        bool alive;
        const char* menu;
    };
    // Loose glass outranks cracks, so the last row is "broken" although cracked. The menu looks at
    // the start flag first: a broken vessel is "wrecked" in a started run but "menu" before one.
    for (const row c :
         {row{true, false, false, "whole", true, "menu"}, row{true, true, true, "cracked", true, "playing"},
          row{false, false, true, "broken", false, "wrecked"},
          row{false, true, false, "broken", false, "menu"}}) {
        report_fixture r;
        r.place();
        r.glass.set_is_kinematic(c.kinematic);
        r.cracks.set_active(c.cracked);
        r.cat.start_playing = c.started;
        const std::string text = r.report();
        EXPECT_TRUE(has(text, std::string("\"alive\":") + (c.alive ? "true" : "false") + ",\"dome\":\"" +
                                  c.dome + "\""))
            << c.dome << ": " << text;
        EXPECT_TRUE(has(text, std::string("\"menu\":\"") + c.menu + "\",")) << c.menu << ": " << text;
    }
}

TEST(StateReport, ThePartAndItsUpperGate) {
    struct row {
        bool col_on;
        float phase;
        bool open;
    };
    // The gate counts as open when its collider is off and its phase is above 0. A phase of 0.25
    // is enough, 0 is not, and a collider that is on keeps it closed even at 1.
    for (const row c :
         {row{false, 1, true}, row{false, 0.25f, true}, row{false, 0, false}, row{true, 1, false}}) {
        report_fixture r;
        r.place();
        // The part's "collected" value comes from the player's temporary coins, not from the part.
        r.f.pl->coins_temp.count = 5;
        r.gate_col.set_enabled(c.col_on);
        r.gate.gate_phase = c.phase;
        const std::string text = r.report();
        EXPECT_TRUE(
            has(text, std::string("\"part\":{\"id\":4,\"garbage_count\":2,\"total_coins\":17,\"collected\":5,"
                                  "\"gate_open\":") +
                          (c.open ? "true" : "false") + "}"))
            << text;
    }
    report_fixture r;
    r.place();
    r.world.parts.resize(1); // no upper part: nothing to pass through
    // A missing upper part gives false, not null; the part itself stays in the report.
    EXPECT_TRUE(has(r.report(), "\"gate_open\":false}")) << r.report();
}

TEST(StateReport, TheSettingsAreThePlayersSwitches) {
    report_fixture r;
    // Sound, HD and vibration are set opposite to the values in the first case's report, so a
    // hard-coded answer would fail.
    r.f.pl->enable_sound = false;
    r.f.pl->enable_music = true;
    r.f.pl->enable_HD = true;
    r.f.pl->enable_VIBRO = false;
    EXPECT_TRUE(
        has(r.report(), "\"settings\":{\"sound\":false,\"music\":true,\"hd\":true,\"vibration\":false}}"))
        << r.report();
}

TEST(StateReport, WhatHoldsTheScreenGoesAdvertisementDialogSettingsShopStarOfferThenTheRun) {
    // Each row opens everything up to and including its own state; the
    // report names the first that applies.
    const std::vector<const char*> order = {"advertisement", "dialog", "settings", "shop", "star_offer"};
    // Runs once more than there are rows: pass 0 opens nothing and expects the run itself.
    for (std::size_t top = 0; top <= order.size(); ++top) {
        report_fixture r;
        r.place();
        r.cat.start_playing = true; // a run, so the last row reads "playing"
        // The glass must be whole, or the bottom answer would be "wrecked" instead of "playing".
        r.glass.set_is_kinematic(true);
        engine::scene& s = r.s;
        auto& ad = s.create_template("AD").add_component<game::ad_controller>();
        ad.ad_holder = &s.create_template("holder");
        auto& dialog = s.create_template("DIALOG").add_component<game::dialog_screen>();
        dialog.GO = &dialog.object();
        auto& m = s.create_template("MENU").add_component<game::menu>();
        m.setsGO = &s.create_template("settings");
        m.save_starsGO = &s.create_template("save_stars");
        r.f.g->AD = &ad;
        r.f.g->DIALOG = &dialog;
        r.f.g->MENU = &m;
        // Everything starts closed, so each pass shows just what it opens. The shop has no object
        // here; it is a flag on the menu.
        for (engine::scene_object* o :
             {ad.ad_holder.get(), dialog.GO.get(), m.setsGO.get(), m.save_starsGO.get()})
            o->set_active(false);
        // With top at 2 this is 3, which opens the shop and the star offer and expects "shop"; at
        // 5 it is 0, so all are open and the advertisement wins.
        const std::size_t first_open = order.size() - top; // rows open from the bottom of the list up
        for (std::size_t i = first_open; i < order.size(); ++i) {
            const std::string which = order[i];
            if (which == "advertisement") ad.ad_holder->set_active(true);
            if (which == "dialog") dialog.GO->set_active(true);
            if (which == "settings") m.setsGO->set_active(true);
            if (which == "shop") m.shop_mode = true;
            if (which == "star_offer") m.save_starsGO->set_active(true);
        }
        // Pass 0 must not index the list, as first_open is then 5, one past its last entry.
        const std::string want = top == 0 ? "playing" : order[first_open];
        EXPECT_TRUE(has(r.report(), "\"menu\":\"" + want + "\",")) << want << ": " << r.report();
    }
}

} // namespace
