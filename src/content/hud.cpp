#include "content/hud.h"

#include "content/ui_kit.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/material.h"
#include "engine/render/text_label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_focus_scope.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/core/G.h"
#include "game/ui/hidebl_btn.h"
#include "game/ui/how_to_play.h"
#include "game/ui/lable_controller.h"
#include "game/ui/menu.h"
#include "game/ui/twik.h"
#include "game/ui/twik_color.h"
#include "game/ui/twik_scale.h"
#include "game/vessel/cat_controller.h"

#include <algorithm>
#include <string>

namespace content {
namespace {

constexpr engine::color deep_water{0.02f, 0.06f, 0.12f, 1.0f};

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

constexpr engine::color button_shadow{0.0f, 0.03f, 0.08f, 0.45f};
constexpr engine::color coin_gold{1.0f, 0xCF / 255.0f, 0x31 / 255.0f, 1.0f};
constexpr engine::color reef_teal{0.12f, 0.62f, 0.66f, 1.0f};
constexpr engine::color deep_violet{0.42f, 0.3f, 0.72f, 1.0f};
constexpr engine::color slate{0.16f, 0.24f, 0.34f, 1.0f};
constexpr engine::color warm_coral{0.9f, 0.42f, 0.3f, 1.0f};

// A rounded button with a soft shadow under it.
engine::ui_button& rounded_button(engine::scene& s, engine::transform& parent, const char* name,
                                  glm::vec2 anchor, glm::vec2 pos, glm::vec2 size, engine::color fill_color) {
    engine::scene_object& o = s.create(name, &parent);
    place(o, anchor, {0.5f, 0.5f}, pos, size);
    auto& image = o.add_component<engine::ui_image>();
    image.color = fill_color;
    image.corner_radius = std::min(size.x, size.y) * 0.3f;
    image.shadow_color = button_shadow;
    image.shadow_softness = 18;
    image.shadow_offset = {0, -8};
    return o.add_component<engine::ui_button>();
}

// A text filling part of a button, from `bottom` to `top` of its height.
engine::ui_text& label(engine::scene& s, engine::ui_button& on, const char* name, std::string t, float size,
                       float bottom = 0, float top = 1) {
    engine::scene_object& o = s.create(name, &on.transform());
    auto& rt = o.add_component<engine::rect_transform>();
    rt.anchor_min = {0, bottom};
    rt.anchor_max = {1, top};
    rt.size_delta = {0, 0};
    return text(o, std::move(t), size, engine::text_alignment::center);
}

// Slides the button down off the screen while it is disabled.
void slides_away(engine::ui_button& btn) {
    auto& slide = btn.object().add_component<game::hidebl_btn>();
    slide.TR = &btn.transform();
    slide.BTN = &btn;
    slide.hideoffset = {0.0f, -420.0f, 0.0f};
    slide.AC = engine::curve({{0, 0}, {1, 1}});
}

// A short pop each time the object is switched on (a settings switch pressed).
void pops(engine::scene_object& o) {
    auto& tw = o.add_component<game::twik>();
    tw.speed = 4;
    auto& grow = o.add_component<game::twik_scale>();
    grow.Xscale = engine::curve({{0, 0.25f}, {0.4f, -0.06f}, {1, 0}});
    grow.scale_Y_by_X = true;
}

// A full-screen modal layer: a dimmed backdrop that takes every press, and
// keys and the pad kept among its own buttons.
engine::scene_object& modal(engine::scene& s, engine::transform* canvas, const char* name) {
    engine::scene_object& o = s.create(name, canvas);
    fill(o);
    auto& dim = o.add_component<engine::ui_image>();
    dim.color = {0.0f, 0.02f, 0.06f, 0.55f};
    dim.blocks_presses = true;
    o.add_component<engine::ui_focus_scope>();
    return o;
}

// The menu state's buttons along the bottom: the two skips share the left
// place (exactly one of them is on in the menu state), the shop the right.
void build_menu_buttons(engine::scene& s, game::menu& m, engine::transform& root) {
    engine::ui_button& coin_skip =
        rounded_button(s, root, "skip_coin", {0.3f, 0}, {0, 150}, {380, 190}, warm_coral);
    label(s, coin_skip, "word", "SKIP", 60, 0.45f, 1);
    m.skip_coinTXT = &label(s, coin_skip, "price", "", 46, 0.05f, 0.5f);
    coin_skip.on_click.add(m, [](game::menu& menu) { menu.request_skip_lvl(true); });
    slides_away(coin_skip);
    m.skip_coinBTN = &coin_skip;

    engine::ui_button& ad_skip =
        rounded_button(s, root, "skip_ad", {0.3f, 0}, {0, 150}, {380, 190}, deep_violet);
    label(s, ad_skip, "word", "SKIP", 60, 0.45f, 1);
    label(s, ad_skip, "glyph", "\u039E", 58, 0.05f, 0.5f);
    ad_skip.on_click.add(m, [](game::menu& menu) { menu.request_skip_lvl(false); });
    slides_away(ad_skip);
    m.skip_adBTN = &ad_skip;

    engine::ui_button& shop = rounded_button(s, root, "shop", {0.7f, 0}, {0, 150}, {380, 190}, reef_teal);
    label(s, shop, "word", "SHOP", 66);
    shop.key_hint.assign(1, 'S'); // the shop reads the key itself
    shop.on_click.add(m, [](game::menu& menu) { menu.set_shop_mode(true); });
    slides_away(shop);
    m.shopBTN = &shop;
}

// One settings switch: a button whose child text is the switch's glyphs, so
// the press animation can replay on the child while the button stays.
engine::ui_text& settings_switch(engine::scene& s, engine::transform& card, const char* name, float x,
                                 void (game::menu::*press)(), game::menu& m) {
    engine::ui_button& btn = rounded_button(s, card, name, {0.5f, 1}, {x, -230}, {200, 200}, slate);
    engine::ui_text& icon = label(s, btn, "icon", "", 130);
    icon.color = coin_gold;
    pops(icon.object());
    btn.on_click.add(m, [press](game::menu& menu) { (menu.*press)(); });
    return icon;
}

// The settings panel: the music, sound and HD switches, coins for an
// advertisement, the version and a close button.
void build_settings(engine::scene& s, game::menu& m, engine::transform* canvas, engine::transform& hud) {
    engine::ui_button& open = rounded_button(s, hud, "sets_btn", {1, 1}, {-104, -200}, {112, 112}, slate);
    // A pause sign: the panel is also where a run waits.
    for (float x : {-17.0f, 17.0f}) {
        engine::scene_object& bar = s.create("bar", &open.transform());
        place(bar, {0.5f, 0.5f}, {0.5f, 0.5f}, {x, 0}, {20, 54});
        auto& im = bar.add_component<engine::ui_image>();
        im.color = near_white;
        im.corner_radius = 6;
    }
    open.on_click.add(m, [](game::menu& menu) { menu.setsGO_active(true); });
    m.sets_btnGO = &open.object();

    engine::scene_object& panel = modal(s, canvas, "settings");
    engine::scene_object& card = s.create("card", &panel.transform());
    place(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {820, 900});
    auto& back = card.add_component<engine::ui_image>();
    back.color = {0.06f, 0.13f, 0.22f, 0.96f};
    back.corner_radius = 60;
    back.shadow_color = {0.0f, 0.0f, 0.0f, 0.5f};
    back.shadow_softness = 40;
    back.shadow_offset = {0, -16};
    engine::transform& c = card.transform();

    engine::scene_object& title = s.create("title", &c);
    place(title, {0.5f, 1}, {0.5f, 1}, {0, -30}, {700, 90});
    text(title, "PAUSED", 64, engine::text_alignment::center);

    m.musicICO = &settings_switch(s, c, "music", -250, &game::menu::press_music, m);
    m.soundICO = &settings_switch(s, c, "sound", 0, &game::menu::press_sound, m);
    m.hdICO = &settings_switch(s, c, "hd", 250, &game::menu::press_hdICO, m);

    engine::ui_button& coins =
        rounded_button(s, c, "coins_for_ad", {0.5f, 1}, {0, -500}, {560, 170}, deep_violet);
    label(s, coins, "glyph", "\u039E", 70, 0, 1).alignment = engine::text_alignment::left;
    m.btn_coinsTXT = &label(s, coins, "amount", "", 70);
    label(s, coins, "coin", "<color=#FFCF31>\u03D5</color>", 70).alignment = engine::text_alignment::right;
    coins.on_click.add(m, [](game::menu& menu) { menu.press_add_coin(); });

    engine::ui_button& close = rounded_button(s, c, "close", {0.5f, 0}, {0, 150}, {300, 150}, reef_teal);
    label(s, close, "glyph", "\u03A7", 80);
    close.key_hint = "Esc";
    close.on_click.add(m, [](game::menu& menu) { menu.setsGO_active(false); });
    panel.get_component<engine::ui_focus_scope>()->first = &close;

    engine::scene_object& ver = s.create("version", &c);
    place(ver, {0.5f, 0}, {0.5f, 0}, {0, 22}, {700, 50});
    m.version = &text(ver, "", 30, engine::text_alignment::center);
    m.version->color = {0.7f, 0.78f, 0.86f, 1.0f};

    m.setsGO = &panel;
}

// The star gift's two answers, low in the middle under the shown item.
void build_gift_buttons(engine::scene& s, game::menu& m, engine::transform* canvas) {
    engine::scene_object& box = s.create("bonus_parcel_btns", canvas);
    fill(box);
    auto& scope = box.add_component<engine::ui_focus_scope>();
    engine::transform& b = box.transform();
    engine::ui_button& no = rounded_button(s, b, "decline", {0.5f, 0}, {-200, 330}, {300, 170}, slate);
    label(s, no, "glyph", "\u03A7", 90);
    no.key_hint = "Esc"; // the menu's back key declines
    no.on_click.add(m, [](game::menu& menu) { menu.bonus_parcel_decline(); });
    engine::ui_button& yes = rounded_button(s, b, "accept", {0.5f, 0}, {200, 330}, {300, 170}, reef_teal);
    label(s, yes, "glyph", "\u03A5", 90);
    yes.key_hint = "Enter"; // the focus starts here, so Enter wears the gift
    yes.on_click.add(m, [](game::menu& menu) { menu.bonus_parcel_accept(); });
    scope.first = &yes;
    m.bonus_parcel_BTNGO = &box;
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

    build_menu_buttons(s, m, menu_obj.transform());

    // The frames-per-second counter, top middle; F3 shows it.
    engine::scene_object& fps = s.create("fps", &menu_obj.transform());
    place(fps, {0.5f, 1}, {0.5f, 1}, {0, -40}, {300, 60});
    m.FPST = &text(fps, "fps", 36, engine::text_alignment::center);
    fps.set_active(false);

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

    // Over the faders: a paused or finished run still shows them whole.
    build_settings(s, m, canvas, menu_obj.transform());
    build_gift_buttons(s, m, canvas);
    return m;
}

} // namespace content
