/*
 * Builds the "game" scene in code and registers the scene builders with the platform. One function
 * creates the registry and the core components, fills in the player's starting values and the
 * camera, then passes the registry to a chain of content builders that add their own objects and
 * store pointers back into it. The chain is ordered: the canvas must be in the registry before the
 * interface builders look for a parent, and the menu returned by the HUD is handed on to the shop
 * and the dialogs.
 */
#include "content/game_scene.h"

#include "content/ad_panel.h"
#include "content/bonus_star.h"
#include "content/camera_fit.h"
#include "content/catalogue.h"
#include "content/course.h"
#include "content/dialogs.h"
#include "content/flashes.h"
#include "content/hud.h"
#include "content/level_viewer.h"
#include "content/shop.h"
#include "content/sounds/sound_assets.h"
#include "content/splash_scene.h"
#include "content/vessel.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/core/save_load.h"
#include "game/services/analytic.h"
#include "game/vessel/push_controls.h"

namespace content {
namespace {

// The player's designer values.
void tune_player(game::player& pl, game_assets& assets) {
    pl.bonus_ids = {3, 4, 5, 5, 6, 7};
    pl.rate_ask_at_rewardID = {2, 6};
    pl.coins4parcel = {50, 75, 100, 150};
    pl.coin_color = {1.0f, 0xCF / 255.0f, 0x31 / 255.0f, 1.0f}; // #FFCF31
    pl.ITEMS = &assets.items;
    // The starting look is the first entry of each catalogue line, so every line read here must
    // hold at least one.
    pl.head = assets.items.head_line.front();
    pl.body = assets.items.body_line.front();
    pl.boat = assets.items.boat_line.front();
    pl.atmosphere = assets.items.atmospheres.front();
    pl.garbage = assets.items.garbages.front();
}

} // namespace

void build_game_scene(engine::scene& s) {
    game_assets& assets = shared_assets();

    // The registry is created first: its creation step runs before all others.
    engine::scene_object& game_obj = s.create("GAME");
    auto& registry = game_obj.add_component<game::G>();
    auto& pl = game_obj.add_component<game::player>();
    auto& sl = game_obj.add_component<game::save_load>();
    registry.PL = &pl;
    registry.SL = &sl;
    registry.ANALYT = &s.create("ANALYTICS").add_component<game::analytic>();

    build_item_templates(s, assets);
    tune_player(pl, assets);

    // Frames about 6 units of width and 10.7 of height at the boat's depth
    // on a portrait screen; other shapes are fitted from there.
    engine::scene_object& cam_obj = s.create("Main Camera");
    auto& cam = cam_obj.add_component<engine::camera>();
    cam.field_of_view = designed_field_of_view;
    cam_obj.add_component<camera_fit>();
    cam_obj.transform().set_position({0, 0.8f, -designed_camera_distance});
    registry.cam = &cam;
    registry.cam_t = &cam_obj.transform();

    // The HUD, dialog and flash builders fall back to a null parent when the registry has no
    // canvas, so it is stored before any of them runs.
    engine::scene_object& canvas_obj = s.create("Canvas");
    auto& canvas_rt = canvas_obj.add_component<engine::rect_transform>();
    auto& canvas = canvas_obj.add_component<engine::canvas>();
    registry.CANVAS = &canvas_rt;
    registry.CANVASs = &canvas;

    build_course(s, registry);
    build_vessel(s, registry);
    game::menu& ui = build_hud(s, registry);
    build_shop(s, registry, ui);
    // After the HUD, because the star-saving offer is stored in the menu made there.
    build_dialogs(s, registry, ui);
    build_ads(s, registry);
    build_bonus_star(s, registry);
    build_flashes(s, registry);
    build_audio(s, registry);
    s.create("PUSH_CONTROLS").add_component<game::push_controls>();
}

void register_scenes(engine::context& ctx) {
    // Layers belong to the run, not to a scene, so they are set here and not in a builder that
    // runs again on a reload.
    setup_layers(ctx);
    ctx.register_scene("splash", [](engine::scene& s) { build_splash_scene(s); });
    ctx.register_scene("game", [](engine::scene& s) { build_game_scene(s); });
}

} // namespace content
