/*
 * Stages a full vessel for tests of the cat controller with its claw, dome, sounds and effects.
 * The constructor passes build to game_fixture; build sets up the camera, audio, effects, menu and
 * world, and build_vessel comes last because it links the cat to the camera. A test then stages a
 * situation through helpers such as target, contact and tap, and steps frames. Results are read
 * from the pointers kept here, the sound sources and the analytics recorder. Member order matters,
 * since the sounds, options and key source have to exist before gf is made and must outlast it.
 */
#pragma once

#include "../audio/audio_fixture.h"
#include "../game_fixture.h"
#include "engine/anim/animation_player.h"
#include "engine/core/curve.h"
#include "engine/physics/circle_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particle_emitter.h"
#include "engine/services/analytics_service.h"
#include "game/services/analytic.h"
#include "game/ui/cat_items.h"
#include "game/ui/fx_controller.h"
#include "game/ui/item.h"
#include "game/ui/menu.h"
#include "game/vessel/cat_controller.h"
#include "game/vessel/garbage_collector.h"
#include "game/vessel/grab_target.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace test {

using engine::vec3;

// Says which optional groups build creates. With a group off, its pointers stay null and build
// makes no registry entry for it, so a test without the world must not call hold_parcel, which
// writes to part[0].
struct vessel_options {
    bool world = true; // the world controller and its two parts
    bool menu = true;
};

// A headless game scene around one vessel, staged the way a level restart
// leaves it: the boat at rest 0.8 above the current part, gravity off, the
// dome whole and kinematic, the cat in the boat, the claw hidden, the camera
// one unit above the boat. Around it: the registry, the player, the menu's
// faders and offer, the world controller with two parts, the effect manager
// with the vessel's bursts, the audio manager on the silent backend and an
// analytics recorder.
//
// The managers around the vessel only lend their fields and answers here: the
// player, the menu and the world controller are switched off, so their own
// ticks (the first-frame level restart, the menu's state checks, the fish
// school) never move the stage under a test.
// Keys pressed at the start of the next frame and let go at the one after.
struct key_taps : engine::input_source {
    // A tap moves through both lists: it waits in next until a poll presses it, then stays in held
    // until the following poll lets it go.
    std::vector<engine::key> next, held;
    void poll(engine::input_state& state, std::int64_t) override {
        // Releases come before presses so that a key tapped in two frames running goes up and then
        // down again. In the other order the new press would be undone within the same poll.
        for (engine::key k : held)
            state.release(k);
        held.clear();
        for (engine::key k : next) {
            state.press(k);
            held.push_back(k);
        }
        next.clear();
    }
};

struct vessel_scene {
    // Content: it outlives the scene.
    std::unique_ptr<engine::audio_clip> push_clip = sine_clip("push", 0.3f);
    std::unique_ptr<engine::audio_clip> hit_clip = sine_clip("hit", 0.3f);
    std::unique_ptr<engine::audio_clip> catch_clip = sine_clip("catch", 0.3f);
    // Each unit takes a raw pointer from its clip while the members are being initialised, so the
    // clips have to be declared above the units.
    game::soundUnit push_su = unit("push", push_clip.get());
    game::soundUnit hit_su = unit("hit", hit_clip.get());
    game::soundUnit catch_su = unit("catch", catch_clip.get());

    vessel_options opt;
    // The context is given the address of this object, so it is declared before gf and destroyed
    // after it.
    key_taps taps;
    std::unique_ptr<game_fixture> gf;
    // Set only once gf exists, since the recorder is installed into its context. Ownership passes
    // on with that call, and this pointer is just for reading the events.
    engine::memory_analytics_service* events = nullptr;

    game::cat_controller* cat = nullptr;
    engine::scene_object* vessel = nullptr;
    engine::rigid_body* RB = nullptr;
    game::cat_items* items = nullptr;
    game::item* boat = nullptr;
    game::item* head = nullptr;
    game::item* body = nullptr;
    engine::rigid_body* dome = nullptr;
    engine::collider* dome_col = nullptr;
    engine::scene_object* crack = nullptr;
    // crack hangs from the dome and moves with it, while this one hangs from the boat and stays
    // there when the dome comes off.
    engine::scene_object* crack_back = nullptr;
    engine::scene_object* helmet = nullptr;
    engine::scene_object* outfit = nullptr;
    engine::scene_object* figure = nullptr;
    engine::animation_player* anim = nullptr;
    engine::transform* item_root = nullptr;
    engine::scene_object* gripper = nullptr;
    engine::transform* claw = nullptr;
    engine::transform* rope = nullptr;
    engine::collider* cargo_col = nullptr;
    engine::transform* arrow = nullptr;
    // Index 0 is the right jet and 1 the left, the same order as in the cat's PS.
    engine::particle_emitter* jet[2] = {nullptr, nullptr};
    engine::particle_emitter* broken_fx = nullptr;
    engine::transform* cam = nullptr;

    game::menu* MENU = nullptr;
    engine::scene_object* endfader = nullptr;
    engine::scene_object* midfader = nullptr;
    engine::scene_object* offer = nullptr;
    game::world_controller* WORLD = nullptr;
    game::world_part* part[2] = {nullptr, nullptr};
    engine::transform* garbage = nullptr;
    game::garbage_collector* collector = nullptr;
    game::fx_controller* FX = nullptr;
    game::audio* AUDIO = nullptr;

    // part[0] stands at height 0, so this is 0.8 above it. The camera's height and the cat's
    // camYpos are both derived from it, 0.8 + 1 = 1.8, and have to agree.
    static constexpr vec3 start{0.0f, 0.8f, 0.0f};
    static constexpr int dome_layer = 9;

    explicit vessel_scene(vessel_options o = {}) : opt(o) {
        gf = std::make_unique<game_fixture>(engine::preference_store::open_in_memory(),
                                            [this](game_fixture& g, engine::scene& s) { build(g, s); });
        events = &engine::install_analytics(gf->ctx, std::make_unique<engine::memory_analytics_service>());
        gf->ctx.set_input_source(&taps);
    }
    ~vessel_scene() {
        // The key source is taken away before the members are torn down, so the context is not
        // left pointing at taps.
        if (gf) gf->ctx.set_input_source(nullptr);
    }
    // The build callback captures this, the sound units point at clips held here and the context
    // points at taps, so a copy would still refer to the first scene.
    vessel_scene(const vessel_scene&) = delete;
    vessel_scene& operator=(const vessel_scene&) = delete;

    engine::scene& scene() { return gf->scene(); }
    engine::context& ctx() { return gf->ctx; }
    game::G& g() { return *gf->g; }
    game::player& pl() { return *gf->pl; }
    void frames(int n, double dt = 1.0 / 60.0) { gf->frames(n, dt); }
    // One frame with keys going down in it (held for that frame only).
    void tap(engine::key k, double dt = 1.0 / 60.0) { tap(k, k, dt); }
    void tap(engine::key k1, engine::key k2, double dt = 1.0 / 60.0) {
        // The one-key form passes the same key twice, so poll presses it twice and later releases
        // it twice. The assignment replaces the list, so keys queued by hand but not yet polled
        // are dropped.
        taps.next = {k1, k2};
        gf->frames(1, dt);
    }

    // Pushes were made, the run is on.
    void play() { cat->start_playing = true; }
    // A parcel on the current part: the game waits for it.
    void hold_parcel(bool on) { part[0]->parcelGO = on ? &scene().create("parcel") : nullptr; }

    // Looks for a source playing this very clip object; one that has the clip but has stopped does
    // not count. To ask about the sounds of a single step, call silence before it.
    bool sounding(const engine::audio_clip* clip) {
        for (const auto& c : AUDIO->AScontrollers)
            if (c->AS->is_playing() && c->AS->clip.get() == clip) return true;
        return false;
    }
    void silence() {
        for (const auto& c : AUDIO->AScontrollers)
            c->AS->stop();
    }
    engine::particle_emitter& effect(std::string_view name) { return *FX->get_effect(name); }

    // A claw target: kinematic, its collider a trigger so the boat flies
    // through it. Its own component is off: the tests stage its state.
    game::grab_target& target(vec3 at, int stack = 0) {
        engine::scene_object& o = scene().create("trash");
        // Off until the fields are set, so the target becomes active already kinematic and already
        // a trigger.
        o.set_active(false);
        o.transform().set_position(at);
        auto& rb = o.add_component<engine::rigid_body>();
        rb.set_is_kinematic(true);
        auto& col = o.add_component<engine::circle_collider>();
        col.set_radius(0.2f);
        col.set_is_trigger(true);
        auto& t = o.add_component<game::grab_target>();
        t.set_enabled(false);
        t.GO = &o;
        t.RB = &rb;
        t.TR = &o.transform();
        t.COL = &col;
        t.stack = stack;
        auto& a = o.add_component<engine::animation_player>();
        // A half-second clip that does not start on its own, so if it plays, something asked for
        // it.
        a.add_clip(std::make_shared<engine::animation_clip>("close", 0.5f));
        a.default_clip = "close";
        a.play_on_enable = false;
        t.ANIM = &a;
        o.set_active(true);
        return t;
    }

    // A contact of the vessel's body as the physics step reports it.
    engine::collision contact(vec3 world_point, vec3 relative_velocity) {
        // Only the first point is filled, so point_count has to be 1. knock passes a point 0.4
        // above the body, which is height 1.2 when the vessel is at its start, just inside the
        // hull circle of radius 0.45.
        engine::collision c;
        c.body = RB;
        c.points[0] = world_point;
        c.point_count = 1;
        c.relative_velocity = relative_velocity;
        return c;
    }
    // A knock on the top of the dome, fast enough to count.
    void knock() { cat->on_collision(contact(RB->position() + vec3(0.0f, 0.4f, 0.0f), {0.0f, 5.0f, 0.0f})); }

private:
    // Runs while the members are being initialised, before gf exists, so it cannot use the scene.
    static game::soundUnit unit(std::string_view name, const engine::audio_clip* clip) {
        game::soundUnit u = make_unit(name, {clip});
        u.shuffle_playback = false; // one variant and a fixed pitch: no draws
        return u;
    }

    engine::particle_emitter& add_emitter(engine::scene& s, engine::transform* parent, const char* name) {
        auto& e = s.create(name, parent).add_component<engine::particle_emitter>();
        // The emitter plays from the start with its emission shut, so the rate yields nothing
        // until something opens it. From then on, 50 a second with a lifetime of 1000 lets
        // particles pile up, and the cap of 500 is reached after ten seconds.
        e.emission_rate = 50;
        e.play_on_awake = true;
        e.start_speed = {0, 0};
        e.start_lifetime = {1000, 1000};
        e.max_particles = 500;
        e.set_emission(false);
        return e;
    }

    void build(game_fixture& gfx, engine::scene& s) {
        game::G& reg = *gfx.g;
        gfx.pl->set_enabled(false);
        // The engine has to be in the context before AUDIO asks for it as its mixer below.
        gfx.ctx.set_service(std::make_unique<engine::audio_engine>(gfx.ctx, engine::audio_backend::silent));

        engine::scene_object& cam_go = s.create("camera");
        cam_go.transform().set_position({0.0f, start.y + 1.0f, -10.0f});
        cam = &cam_go.transform();
        reg.cam_t = cam;

        engine::scene_object& audio_go = s.create("AUDIO");
        AUDIO = &audio_go.add_component<game::audio>();
        AUDIO->AUDIO_MIXER = &gfx.ctx.service<engine::audio_engine>();
        AUDIO->sUnits = {&push_su, &hit_su, &catch_su};
        // Four sources allow up to four sounds at once; sounding and silence walk over this list.
        for (int i = 0; i < 4; ++i)
            AUDIO->AScontrollers.push_back(&audio_fixture::add_source(s, audio_go, "sfx", false));
        reg.AUDIO = AUDIO;

        reg.ANALYT = &s.create("ANALYT").add_component<game::analytic>();

        engine::scene_object& fx_go = s.create("FX");
        FX = &fx_go.add_component<game::fx_controller>();
        engine::scene_object& effects = s.create("EFFECTS");
        FX->effects_root = &effects.transform();
        for (const char* name : {"hit_fx", "coins_lose"})
            add_emitter(s, &effects.transform(), name);
        reg.FX = FX;

        if (opt.menu) {
            engine::scene_object& menu_go = s.create("MENU");
            MENU = &menu_go.add_component<game::menu>();
            MENU->set_enabled(false);
            endfader = &s.create("ENDFADER", &menu_go.transform());
            midfader = &s.create("MIDFADER", &menu_go.transform());
            offer = &s.create("save_stars", &menu_go.transform());
            // These start hidden, so one found active later was opened during the test.
            for (engine::scene_object* o : {endfader, midfader, offer})
                o->set_active(false);
            MENU->ENDFADER = endfader;
            MENU->MIDFADER = midfader;
            MENU->save_starsGO = offer;
            reg.MENU = MENU;
        }

        if (opt.world) {
            engine::scene_object& world_go = s.create("WORLD");
            WORLD = &world_go.add_component<game::world_controller>();
            WORLD->set_enabled(false);
            for (int i = 0; i < 2; ++i) {
                // Never active: a part builds itself when it is, and these are staged by hand.
                engine::scene_object& p = s.create(i == 0 ? "part_a" : "part_b");
                p.set_active(false);
                // part_a stands at height 0 and part_b at 20, so the vessel starts just above the
                // first.
                p.transform().set_position({0.0f, 20.0f * static_cast<float>(i), 0.0f});
                part[i] = &p.add_component<game::world_part>();
                part[i]->TR = &p.transform();
                WORLD->parts.push_back(part[i]);
            }
            // A bare transform: it has a place and an entry in the part's list, but no body and no
            // grab_target.
            garbage = &s.create("garbage").transform();
            garbage->set_position({1.0f, 5.0f, 0.0f});
            part[0]->garbage.push_back(garbage);
            engine::scene_object& gc = s.create("collector");
            // Kept off, so the collector serves as a position and a link for the part and does not
            // act by itself.
            gc.set_active(false);
            gc.transform().set_position({-1.0f, 12.0f, 0.0f});
            collector = &gc.add_component<game::garbage_collector>();
            part[0]->GCOL = collector;
            reg.WORLD = WORLD;
        }

        build_vessel(s, reg);
    }

    void build_vessel(engine::scene& s, game::G& reg) {
        vessel = &s.create("cat");
        vessel->transform().set_position(start);
        engine::transform& V = vessel->transform();
        RB = &vessel->add_component<engine::rigid_body>();
        RB->set_use_gravity(false);
        vessel->add_component<engine::circle_collider>().set_radius(0.45f);
        items = &vessel->add_component<game::cat_items>();
        cat = &vessel->add_component<game::cat_controller>();

        // The boat and the figure hang from this node, while the arrow, gripper and jets hang from
        // the vessel itself, so moving or turning the node leaves those where they are.
        item_root = &s.create("root", &V).transform();
        items->root = item_root;

        engine::scene_object& boat_go = s.create("boat_basic", item_root);
        boat = &boat_go.add_component<game::item>();
        boat->TYPE = game::item::_type::boat;
        boat->TR = &boat_go.transform();
        boat->GO = &boat_go;
        engine::scene_object& glass = s.create("glass", &boat_go.transform());
        // The dome falls clear of the boat it sat on instead of being pushed off it.
        glass.set_layer(dome_layer);
        s.ctx().layers.set_collides(dome_layer, 0, false);
        glass.transform().set_local_position({0.0f, 0.15f, 0.0f});
        glass.transform().set_local_scale(vec3(0.9f));
        dome = &glass.add_component<engine::rigid_body>();
        dome->set_is_kinematic(true);
        dome->set_use_gravity(false);
        auto& dome_c = glass.add_component<engine::circle_collider>();
        dome_c.set_radius(0.5f);
        // Off while the dome sits on the boat; a dome that breaks loose can touch nothing until
        // this is turned on.
        dome_c.set_enabled(false);
        dome_col = &dome_c;
        boat->glassTR = &glass.transform();
        boat->glassRB = dome;
        boat->glassCOL = dome_col;
        boat->local_glass = game::item::get_local(glass.transform());
        // The record is taken from the dome's transform, but its scale is then set to 0.8 where
        // the dome itself has 0.9. A dome scaled from the record can therefore be told from one
        // left alone.
        boat->local_glass.scl = vec3(0.8f);
        crack = &s.create("crack", &glass.transform());
        crack->set_active(false);
        boat->broken_glassGO = crack;
        boat->broken_glassTR = &crack->transform();
        crack_back = &s.create("crack_back", &boat_go.transform());
        crack_back->set_active(false);
        boat->broken_glass_backGO = crack_back;

        figure = &s.create("figure", item_root);
        figure->transform().set_local_position({0.3f, 0.1f, 0.0f});
        figure->transform().set_local_scale(vec3(0.7f));
        anim = &figure->add_component<engine::animation_player>();
        anim->add_clip(std::make_shared<engine::animation_clip>("paddle", 1.0f, engine::wrap_mode::loop));
        anim->default_clip = "paddle";
        engine::scene_object& head_go = s.create("head_none", &figure->transform());
        head = &head_go.add_component<game::item>();
        head->TR = &head_go.transform();
        head->GO = &head_go;
        helmet = &s.create("helmet", &head_go.transform());
        helmet->set_active(false);
        head->helmet = helmet;
        outfit = &s.create("body_none", &figure->transform());
        // The body item sits on this same object, so it is off together with the outfit until
        // something activates it.
        outfit->set_active(false);
        body = &outfit->add_component<game::item>();
        body->TYPE = game::item::_type::body;
        body->TR = &outfit->transform();
        body->GO = outfit;
        items->head = head;
        items->body = body;
        items->boat = boat;

        gripper = &s.create("gripper", &V);
        // Claw and rope are children of this object, so hiding it hides both.
        gripper->set_active(false);
        claw = &s.create("claw", &gripper->transform()).transform();
        rope = &s.create("rope", &gripper->transform()).transform();
        rope->set_local_position({0.0f, -0.1f, 0.0f});
        // Hangs from the vessel and not from the gripper, so showing or hiding the claw does not
        // touch it. With the vessel at its start the centre is at height 0.8 - 0.6 = 0.2, and the
        // radius of 0.2 takes it down to 0, the level of part[0].
        engine::scene_object& cc = s.create("cargo_col", &V);
        cc.transform().set_local_position({0.0f, -0.6f, 0.0f});
        auto& cargo_c = cc.add_component<engine::circle_collider>();
        cargo_c.set_radius(0.2f);
        cargo_c.set_enabled(false);
        cargo_col = &cargo_c;

        arrow = &s.create("arrow", &V).transform();
        // At scale 0 the arrow cannot be seen until something enlarges it.
        arrow->set_local_scale(vec3(0.0f));
        jet[0] = &add_emitter(s, &V, "jet_right");
        jet[1] = &add_emitter(s, &V, "jet_left");
        broken_fx = &add_emitter(s, &V, "broken_fx");

        // The links take the addresses of objects made above, so they come last. They are set
        // within build, before a test can step a frame.
        cat->RB = RB;
        cat->CAM = cam;
        cat->TR = &V;
        cat->ITEMS = items;
        cat->ANIM = anim;
        cat->arrowTR = arrow;
        cat->arrowSC = engine::curve::linear(0, 0, 1, 1);
        cat->add_forceSU = &push_su;
        cat->hit_wallSU = &hit_su;
        cat->magnit = &catch_su;
        cat->PS = {jet[0], jet[1]};
        cat->PStime = {0, 0};
        cat->brokenFX = broken_fx;
        cat->gripperGO = gripper;
        // The line runs from 0.5 to 1.5, so an input of 0.5 gives a length of 1, and even at 0 the
        // length is not zero.
        cat->gripperLength = engine::curve::linear(0, 0.5f, 1, 1.5f);
        cat->gripperTR = claw;
        cat->gripper_ropeTR = rope;
        cat->CARGO_COL = cargo_col;
        cat->catTR = &figure->transform();
        cat->camYpos = start.y + 1;
        reg.catTR = &V;
        reg.catS = cat;
    }
};

} // namespace test
