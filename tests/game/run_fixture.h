/*
 * Sets up a whole run around a game_fixture. Making a run_rig makes the fixture, and the fixture's
 * scene builder calls back into the rig, which adds the course, vessel and menu to the scene and
 * hooks them into the fixture's registry; the caller's tuner comes last, while the scene is still
 * being built. The scene owns what is built and the rig only keeps pointers to it, so these are
 * good while that scene is loaded. Tests then step the run with frames and reach the pieces
 * through those pointers.
 */
#pragma once

#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/text_label.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_text.h"
#include "game/ui/cat_items.h"
#include "game/ui/fx_controller.h"
#include "game/ui/hidebl_btn.h"
#include "game/ui/menu.h"
#include "game/ui/twik.h"
#include "game/vessel/cat_controller.h"
#include "game/world/gate.h"
#include "game/world/pool_controller.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"
#include "game_fixture.h"

#include <functional>
#include <memory>
#include <string>

namespace test {

// One run of the game on a small stage: the course (two parts with their
// gates, the pools and effects they build from), the vessel with its worn set
// and the menu with its buttons, faders and texts. Each worn template carries
// the pieces the restart touches: the boat a dome with its crack, the head a
// helmet. The player's level start runs only when asked (`level_start`).
struct run_rig {
    using tuner = std::function<void(run_rig&)>;

    engine::scene_object* vessel = nullptr;
    engine::scene_object* cat_figure = nullptr;
    engine::scene_object* item_root = nullptr;
    engine::scene_object* arrow = nullptr;
    engine::scene_object* gripper = nullptr;
    engine::scene_object* label = nullptr;
    engine::scene_object* star = nullptr;
    engine::scene_object* camera = nullptr;
    engine::rigid_body* RB = nullptr;
    engine::box_collider* cargo = nullptr;
    game::cat_controller* cat = nullptr;
    game::cat_items* worn = nullptr;
    game::menu* ui = nullptr;
    game::world_controller* WORLD = nullptr;
    // One index goes through part, gates and goal: gates[1] stands in part[1], and goal[1] is the
    // label on that gate.
    game::world_part* part[2] = {nullptr, nullptr};
    game::gate* gates[2] = {nullptr, nullptr};
    engine::text_label* goal[2] = {nullptr, nullptr};
    // Assigned only once the fixture's constructor has returned. The build and the tuner run
    // inside that constructor, when gf is still empty, which is why pl, g, ctx and frames go
    // through fixture.
    std::unique_ptr<game_fixture> gf;
    game_fixture* fixture = nullptr; // set before the tuner runs, unlike gf

    // Keep a rig where it was made: the scene builder holds this, and after a move it would still
    // write to the old address.
    explicit run_rig(
        bool level_start = false, tuner tune = {},
        std::unique_ptr<engine::preference_store> store = engine::preference_store::open_in_memory()) {
        gf = std::make_unique<game_fixture>(std::move(store),
                                            [this, level_start, tune](game_fixture& f, engine::scene& s) {
                                                // Set before the tuner and read by the fixture after
                                                // it, so a tuner can still change it. With false the
                                                // fixture disables the player, and the level start
                                                // stays out of the run.
                                                f.level_start = level_start;
                                                fixture = &f;
                                                build(f, s);
                                                if (tune) tune(*this);
                                            });
    }

    game::player& pl() { return *fixture->pl; }
    game::G& g() { return *fixture->g; }
    engine::context& ctx() { return fixture->ctx; }
    // 1/64 has an exact binary form, unlike the fixture's 1/60, so times add up without rounding:
    // 64 frames are exactly 1 s.
    void frames(int n, double dt = 1.0 / 64.0) { fixture->frames(n, dt); }

    // Any name but "start" and "mid" gives the end fader, so a misspelt name doesn't fail here.
    engine::scene_object& fader(const char* which) {
        if (std::string(which) == "start") return *ui->STARTFADER;
        if (std::string(which) == "mid") return *ui->MIDFADER;
        return *ui->ENDFADER;
    }

private:
    static engine::scene_object& child(engine::scene& s, engine::scene_object& parent, const char* name) {
        return s.create_template(name, &parent.transform());
    }

    void dress_templates(game_fixture& f, engine::scene& s) {
        // Goes through every template the fixture made, including the disabled boat. Each gets a
        // small offset, heads a helmet too, and boats the dome; a body item leaves at the continue
        // with the offset alone.
        for (game::item* it : f.templates) {
            engine::scene_object& o = it->object();
            it->local.pos = {0.0f, 0.1f, 0.0f};
            if (it->TYPE == game::item::_type::head) it->helmet = &child(s, o, "helmet");
            if (it->TYPE != game::item::_type::boat) continue;
            engine::scene_object& glass = child(s, o, "glass");
            auto& body = glass.add_component<engine::rigid_body>();
            body.set_use_gravity(false);
            auto& col = glass.add_component<engine::box_collider>();
            it->glassTR = &glass.transform();
            it->glassRB = &body;
            it->glassCOL = &col;
            it->local_glass.pos = {0.0f, 0.3f, 0.0f};
            // Both crack pieces hang under the glass, so they move with the dome. The next line
            // reads the object set here, so the two can't change places.
            it->broken_glassGO = &child(s, glass, "broken_glass");
            it->broken_glassTR = &it->broken_glassGO->transform();
            it->broken_glass_backGO = &child(s, glass, "broken_glass_back");
        }
    }

    void build_course(game_fixture& f, engine::scene& s) {
        auto& pool = s.create("POOL").add_component<game::pool_controller>();
        pool.root = &s.create("pool_root").transform();
        // Each name gets a template of its own as the source and a count of 4. The entry is copied
        // into the list, so p can start afresh each time round.
        for (const char* name : {"coin", "extra_coin", "garbage", "garbage_collector", "heal", "platform1",
                                 "gift_parcel", "bonus_parcel"}) {
            game::pool_controller::_pool p;
            p.name = name;
            p.source = &s.create_template(name);
            p.count = 4;
            pool.pool.push_back(p);
        }
        f.g->POOL = &pool;

        engine::scene_object& fx_go = s.create("FX");
        auto& fx = fx_go.add_component<game::fx_controller>();
        engine::scene_object& effects = s.create("effects", &fx_go.transform());
        auto& fishes = s.create("fishes", &effects.transform()).add_component<engine::particle_emitter>();
        fishes.play_on_awake = false;
        fx.effects_root = &effects.transform();
        f.g->FX = &fx;

        engine::scene_object& world_go = s.create("WORLD");
        WORLD = &world_go.add_component<game::world_controller>();
        WORLD->builder = &s.create("builder").transform();
        WORLD->V3inTR_offset = engine::curve{{0.0f, 0.49f}};
        WORLD->platforms.assign(1, 0);
        for (int i = 0; i < 2; ++i) {
            engine::scene_object& go = s.create(i == 0 ? "part_a" : "part_b");
            // The parts stand as far apart as the height scale of their backs: part_a at y 0 and
            // part_b at y 20.
            go.transform().set_position({0.0f, 20.0f * static_cast<float>(i), 0.0f});
            engine::scene_object& back = s.create("back", &go.transform());
            back.transform().set_local_scale({1.0f, 20.0f, 1.0f});
            part[i] = &go.add_component<game::world_part>();
            part[i]->TR = &go.transform();
            part[i]->back_root = &back.transform();
            part[i]->IDtxt = &s.create("id", &go.transform()).add_component<engine::text_label>();
            engine::scene_object& gate_go = s.create("gate", &go.transform());
            gates[i] = &gate_go.add_component<game::gate>();
            gates[i]->WP = part[i];
            gates[i]->COL = &gate_go.add_component<engine::box_collider>();
            goal[i] = &s.create("goal", &gate_go.transform()).add_component<engine::text_label>();
            gates[i]->coin_progress = goal[i];
            // Gate and part refer to each other, and both links have to be set by hand.
            part[i]->GATE = gates[i];
            WORLD->parts.push_back(part[i]);
            // Comes after all pieces are attached; both parts leave the build switched off.
            go.set_active(false);
        }
        f.g->WORLD = WORLD;
    }

    void build_vessel(game_fixture& f, engine::scene& s) {
        camera = &s.create("camera");
        camera->transform().set_position({0.0f, 0.0f, -10.0f});
        f.g->cam_t = &camera->transform();

        vessel = &s.create("vessel");
        RB = &vessel->add_component<engine::rigid_body>();
        // Nothing pulls the vessel down between frames, so its speed comes from the game's code or
        // the test.
        RB->set_use_gravity(false);
        item_root = &s.create("root", &vessel->transform());
        cat_figure = &s.create("cat", &item_root->transform());
        arrow = &s.create("arrow", &vessel->transform());
        arrow->transform().set_local_scale({1.0f, 1.0f, 1.0f});
        gripper = &s.create("gripper", &vessel->transform());
        engine::scene_object& hold = s.create("cargo", &gripper->transform());
        cargo = &hold.add_component<engine::box_collider>();
        worn = &vessel->add_component<game::cat_items>();
        worn->root = &item_root->transform();
        cat = &vessel->add_component<game::cat_controller>();
        cat->RB = RB;
        cat->TR = &vessel->transform();
        cat->CAM = &camera->transform();
        cat->ITEMS = worn;
        cat->arrowTR = &arrow->transform();
        cat->gripperGO = gripper;
        cat->CARGO_COL = cargo;
        cat->catTR = &cat_figure->transform();
        f.g->catS = cat;
        // The name catTR stands for two things: in the registry it is the vessel's transform, in
        // the controller the cat figure's, two levels further down. Swapping them would compile
        // without complaint.
        f.g->catTR = &vessel->transform();

        label = &s.create("LABLE");
        f.g->LABLE = label;
        star = &s.create("bonus_star");
        f.g->BonusStarGO = star;
    }

    engine::ui_button& button(engine::scene& s, engine::transform& parent, const char* name) {
        engine::scene_object& o = s.create(name, &parent);
        auto& btn = o.add_component<engine::ui_button>();
        auto& slide = o.add_component<game::hidebl_btn>();
        slide.TR = &o.transform();
        slide.BTN = &btn;
        slide.hideoffset = {0.0f, -300.0f, 0.0f};
        slide.AC = engine::curve::linear(0, 0, 1, 1);
        return btn;
    }

    engine::ui_text& text(engine::scene& s, engine::transform& parent, const char* name) {
        return s.create(name, &parent).add_component<engine::ui_text>();
    }

    void build_menu(game_fixture& f, engine::scene& s) {
        engine::scene_object& menu_go = s.create("MENU");
        engine::transform& m = menu_go.transform();
        ui = &menu_go.add_component<game::menu>();
        ui->curcoins.TXT = &text(s, m, "coins");
        engine::scene_object& meter = s.create("meter", &m);
        ui->bonus_scoreTXT = &text(s, meter.transform(), "bonus_score");
        engine::scene_object& pulse = s.create("pulse", &meter.transform());
        ui->bonus_scoreTW = &pulse.add_component<game::twik>();
        // Made at the top of the scene, unlike the other menu pieces, so moving or switching off
        // the menu object doesn't carry over to it.
        ui->bonus_infoGO = &s.create("bonus_info");
        ui->bonus_infoTM = &ui->bonus_infoGO->add_component<engine::text_label>();
        ui->save_starsGO = &s.create("save_stars", &m);
        ui->bonus_parcel_BTNGO = &s.create("bonus_parcel_btns", &m);
        ui->leftTXT = &text(s, m, "left");
        ui->rightTXT = &text(s, m, "right");
        ui->shopBTN = &button(s, m, "shop");
        ui->skip_adBTN = &button(s, m, "skip_ad");
        ui->skip_coinBTN = &button(s, m, "skip_coin");
        ui->skip_coinTXT = &text(s, m, "skip_price");
        ui->setsGO = &s.create("settings", &m);
        ui->btn_coinsTXT = &text(s, m, "coins_for_ad");
        ui->exit_shop_btn = &s.create("exit_shop", &m);
        ui->STARTFADER = &s.create("start_fader", &m);
        ui->MIDFADER = &s.create("mid_fader", &m);
        ui->ENDFADER = &s.create("end_fader", &m);
        f.g->MENU = ui;
    }

    void build(game_fixture& f, engine::scene& s) {
        // Needs the fixture's full catalogue. That is there because the fixture calls back only
        // after making it, along with the registry that the next three steps write to.
        dress_templates(f, s);
        build_course(f, s);
        build_vessel(f, s);
        build_menu(f, s);
        // Replaces the fixture's 2, 3 and 5 with a single id. The tuner runs after this and can
        // set others.
        f.pl->bonus_ids = {10};
    }
};

} // namespace test
