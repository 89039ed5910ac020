#include "content/hud.h"

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/material.h"
#include "engine/render/text_label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/core/G.h"
#include "game/ui/how_to_play.h"
#include "game/ui/lable_controller.h"
#include "game/ui/menu.h"
#include "game/ui/twik.h"
#include "game/ui/twik_color.h"
#include "game/ui/twik_scale.h"
#include "game/vessel/cat_controller.h"

#include <string>

namespace content {
namespace {

constexpr engine::color near_white{0.97f, 0.98f, 1.0f, 1.0f};
constexpr engine::color deep_water{0.02f, 0.06f, 0.12f, 1.0f};

engine::rect_transform& place(engine::scene_object& o, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 pos,
                              glm::vec2 size) {
    auto& rt = o.add_component<engine::rect_transform>();
    rt.anchor_min = anchor;
    rt.anchor_max = anchor;
    rt.pivot = pivot;
    rt.anchored_position = pos;
    rt.size_delta = size;
    return rt;
}

engine::rect_transform& fill(engine::scene_object& o) {
    auto& rt = o.add_component<engine::rect_transform>();
    rt.anchor_min = {0, 0};
    rt.anchor_max = {1, 1};
    rt.size_delta = {0, 0};
    return rt;
}

engine::ui_text& text(engine::scene_object& o, std::string s, float size, engine::text_alignment align) {
    auto& t = o.add_component<engine::ui_text>();
    t.text = std::move(s);
    t.font_size = size;
    t.alignment = align;
    t.color = near_white;
    t.shadow_color = {0.0f, 0.05f, 0.1f, 0.45f};
    return t;
}

// A full-screen cover driven by a colour tween from `from` to `to` alpha.
game::twik& fader(engine::scene& s, engine::transform* canvas, const char* name, float from, float to,
                  float seconds, bool hide_on_end) {
    engine::scene_object& o = s.create(name, canvas);
    fill(o);
    auto& image = o.add_component<engine::ui_image>();
    image.color = deep_water;
    auto& tw = o.add_component<game::twik>();
    tw.speed = 1.0f / seconds;
    tw.hide_on_end = hide_on_end;
    // Faders run on game time: a paused game keeps its cover where it is.
    tw.unscaled_time = false;
    auto& c = o.add_component<game::twik_color>();
    c.UseStartColor = false;
    const glm::vec3 rgb{deep_water};
    c.Gradient = engine::gradient({{rgb, 0.0f}, {rgb, 1.0f}}, {{from, 0.0f}, {to, 1.0f}});
    return tw;
}

} // namespace

game::menu& build_hud(engine::scene& s, game::G& registry) {
    engine::transform* canvas = registry.CANVAS ? &registry.CANVAS->transform() : nullptr;
    engine::scene_object& menu_obj = s.create("MENU", canvas);
    fill(menu_obj);
    auto& m = menu_obj.add_component<game::menu>();
    m.set_cam_fov = false; // the camera is fitted to the window (camera_fit)
    registry.MENU = &m;

    // Coins, top right, with the coin glyph after the count.
    engine::scene_object& coins = s.create("coins", &menu_obj.transform());
    place(coins, {1, 1}, {1, 1}, {-48, -40}, {420, 96});
    engine::scene_object& coin_count = s.create("count", &coins.transform());
    place(coin_count, {0, 0.5f}, {0, 0.5f}, {0, 0}, {330, 96});
    m.curcoins.TXT = &text(coin_count, "0", 64, engine::text_alignment::right);
    engine::scene_object& coin_glyph = s.create("glyph", &coins.transform());
    place(coin_glyph, {1, 0.5f}, {1, 0.5f}, {0, 0}, {80, 96});
    text(coin_glyph, "<color=#FFCF31>\u03D5</color>", 64, engine::text_alignment::center);

    // The bonus meter, top left; it pulses on every star.
    engine::scene_object& meter = s.create("bonus_score", &menu_obj.transform());
    place(meter, {0, 1}, {0, 1}, {48, -40}, {360, 96});
    auto& pulse = meter.add_component<game::twik>();
    pulse.speed = 3;
    pulse.phase = 1;
    pulse.start_phase = 1;
    auto& grow = meter.add_component<game::twik_scale>();
    grow.Xscale = engine::curve({{0, 0.35f}, {0.35f, -0.08f}, {1, 0}});
    grow.scale_Y_by_X = true;
    engine::scene_object& meter_text = s.create("text", &meter.transform());
    fill(meter_text);
    m.bonus_scoreTXT = &text(meter_text, "", 60, engine::text_alignment::left);
    m.bonus_scoreTW = &pulse;

    // The tap hints, low on each half.
    for (int side = 0; side < 2; ++side) {
        engine::scene_object& hint = s.create(side == 0 ? "hint_left" : "hint_right", &menu_obj.transform());
        place(hint, {side == 0 ? 0.25f : 0.75f, 0}, {0.5f, 0}, {0, 300}, {460, 200});
        auto& t = text(hint, side == 0 ? "\u25C0\nTAP LEFT" : "\u25B6\nTAP RIGHT", 46,
                       engine::text_alignment::center);
        t.color = {1, 1, 1, 0};
        (side == 0 ? m.leftTXT : m.rightTXT) = &t;
    }

    // Covers: the start fader uncovers the level, the middle one dims the
    // course behind a wreck or a parcel, the end one covers the screen and
    // restarts the level.
    game::twik& start = fader(s, canvas, "STARTFADER", 1.0f, 0.0f, 0.6f, true);
    m.STARTFADER = &start.object();
    game::twik& mid = fader(s, canvas, "MIDFADER", 0.0f, 0.35f, 0.5f, false);
    m.MIDFADER = &mid.object();
    game::twik& end = fader(s, canvas, "ENDFADER", 0.0f, 1.0f, 0.45f, false);
    end.ev_on_end.add([] {
        if (game::G::AME && game::G::AME->catS) game::G::AME->catS->restart_lvl();
    });
    m.ENDFADER = &end.object();
    for (game::twik* f : {&mid, &end})
        f->object().set_active(false);

    // The title, fading in while the level waits for its first push.
    static engine::material title_fade{"hud/title", engine::shader_kind::flat};
    engine::scene_object& title = s.create("LABLE", canvas);
    place(title, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 275}, {1000, 420});
    auto& lable = title.add_component<game::lable_controller>();
    lable.TR = &title.transform();
    lable.MAT = &title_fade;
    lable.AC = engine::curve({{0, 0}, {1, 1}});
    engine::scene_object& name = s.create("name", &title.transform());
    place(name, {0.5f, 1}, {0.5f, 1}, {0, 0}, {1000, 300});
    auto& name_text = text(name, "Whisker\nDeep", 150, engine::text_alignment::center);
    name_text.color = {1.0f, 0.95f, 0.82f, 1.0f};
    name_text.line_spacing = 0.85f;
    name_text.material = &title_fade;
    engine::scene_object& level = s.create("how_to_play", &title.transform());
    // Above the name: below it the lines would cover the waiting boat.
    place(level, {0.5f, 1}, {0.5f, 0}, {0, 0}, {1000, 140});
    auto& how = text(level, "", 36, engine::text_alignment::center);
    how.material = &title_fade;
    how.line_spacing = 1.1f;
    level.add_component<game::how_to_play>().TXT = &how;
    registry.LABLE = &title;

    // The banner of a bonus level, in the world above the camera's centre.
    engine::scene_object& banner = s.create("bonus_info");
    auto& banner_text = banner.add_component<engine::text_label>();
    banner_text.font_size = 90;
    banner_text.color = {1.0f, 0.86f, 0.3f, 1.0f};
    m.bonus_infoTM = &banner_text;
    m.bonus_infoGO = &banner;
    banner.set_active(false);
    return m;
}

} // namespace content
