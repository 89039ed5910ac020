#include "game/ui/menu.h"

#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/text_label.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_text.h"
#include "game/core/G.h"
#include "game/ui/screen_effects.h"
#include "game/ui/twik.h"
#include "game/vessel/cat_controller.h"
#include "game/world/gate.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <string>

namespace game {

namespace {

constexpr const char* coin_glyph = " <color=#FFCF31>\xCF\x95</color>";
constexpr const char* star_glyph = " \xC7\xB4";

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

player* the_player() {
    return G::AME ? G::AME->PL.get() : nullptr;
}
world_controller* the_world() {
    return G::AME ? G::AME->WORLD.get() : nullptr;
}
cat_controller* the_vessel() {
    return G::AME ? G::AME->catS.get() : nullptr;
}
world_part* part_at(const world_controller* world, std::size_t i) {
    return world && world->parts.size() > i ? world->parts[i].get() : nullptr;
}

void set_active(engine::scene_object* o, bool on) {
    if (o) o->set_active(on);
}

void write_price(engine::ui_text* txt, int price) {
    if (!txt) return;
    txt->text = std::to_string(price);
    txt->text += coin_glyph;
}

} // namespace

void menu::start() {
    set_active(bonus_parcel_BTNGO.get(), false);
    set_active(setsGO.get(), false);
    if (const player* pl = the_player()) {
        write_price(skip_coinTXT.get(), pl->skip4coins());
        if (btn_coinsTXT) {
            char buf[16] = {'+'};
            const auto end = std::to_chars(buf + 1, buf + sizeof buf, pl->coins4ad).ptr;
            btn_coinsTXT->text.assign(buf, end);
        }
    }
    set_active(MIDFADER.get(), false);
    set_active(ENDFADER.get(), false);
    set_active(exit_shop_btn.get(), false);
    for (engine::ui_button* btn : {shopBTN.get(), skip_adBTN.get(), skip_coinBTN.get()})
        if (btn) btn->set_enabled(false);
    if (set_cam_fov && G::AME && G::AME->cam) G::AME->cam->field_of_view = cam_fov();
}

float menu::cam_fov() const {
    const engine::screen_state& screen = ctx().screen;
    if (screen.width <= 0) return 0;
    return static_cast<float>(screen.height) / static_cast<float>(screen.width) * 12.316f;
}

void menu::update_menu_btns() {
    const player* pl = the_player();
    const world_controller* world = the_world();
    const world_part* here = part_at(world, 0);
    const cat_controller* cat = the_vessel();
    if (!pl || pl->bonus_progress < 0 || (here && here->BONUS) || shop_mode ||
        (world && world->wait_parcel()))
        show_menu_btns = false;
    else
        show_menu_btns = !(cat && cat->start_playing);

    const int price = pl ? pl->skip4coins() : 0;
    const int coins = pl ? pl->coins.count : 0;
    if (skip_adBTN) skip_adBTN->set_enabled(show_menu_btns && coins < price);
    if (skip_coinBTN) skip_coinBTN->set_enabled(show_menu_btns && coins >= price);
    if (shopBTN) shopBTN->set_enabled(show_menu_btns);
    if (pl) write_price(skip_coinTXT.get(), price);
}

void menu::update_bonus_score() {
    const player* pl = the_player();
    if (!pl || !bonus_scoreTXT) return;
    if (engine::transform* box = bonus_scoreTXT->transform().parent())
        box->object().set_active(pl->bonus_progress >= 0);
    std::string& text = bonus_scoreTXT->text;
    text = std::to_string(pl->bonus_progress);
    text += '/';
    text += std::to_string(pl->bonus_progress_req());
    text += star_glyph;
    if (bonus_scoreTW) bonus_scoreTW->set_phase(0);
}

void menu::show_bonus_info() {
    const player* pl = the_player();
    if (bonus_infoTM && pl) {
        const std::string r = std::to_string(pl->bonus_progress_req());
        bonus_infoTM->text = "<size=50>" + r + "/" + r + star_glyph + "</size>\nBONUS!";
    }
    if (G::AME && G::AME->SCREENFX) G::AME->SCREENFX->show_se("parcel");
    if (bonus_infoGO) {
        const float y = G::AME && G::AME->cam_t ? G::AME->cam_t->position().y : 0.0f;
        bonus_infoGO->transform().set_position({0.0f, y + 3.0f, 0.0f});
        bonus_infoGO->set_active(true);
    }
}

void menu::late_update() {
    const float dt = ctx().time.delta_time;
    roll_coins(dt);
    refresh_gates();
    update_hints(dt);
    check_menu_state();
}

void menu::roll_coins(float dt) {
    const player* pl = the_player();
    if (!pl) return;
    curcoins.count = G::coins_add(pl->coins.count, pl->coins_temp.count);
    if (curcoins.count == curcoins.count_old) {
        curcoins.phase = 0;
        return;
    }
    // 64 bits: the two ends of the counter may lie a whole int range apart.
    const std::int64_t from = curcoins.count_old;
    const std::int64_t to = curcoins.count;
    const std::int64_t change = from > to ? from - to : to - from;
    const float rate = static_cast<float>(std::clamp<std::int64_t>(20 - change, 5, 10));
    if (change <= 1) curcoins.phase = 1;
    curcoins.phase = clamp01(curcoins.phase + dt * rate);
    if (engine::ui_text* txt = curcoins.TXT.get()) {
        const double shown = std::nearbyint(
            static_cast<double>(from) + static_cast<double>(to - from) * static_cast<double>(curcoins.phase));
        char buf[24];
        const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(shown)).ptr;
        txt->text.assign(buf, end);
    }
    if (curcoins.phase == 1) curcoins.count_old = curcoins.count;
}

void menu::refresh_gates() {
    player* pl = the_player();
    if (!pl || pl->coins_temp.count == pl->coins_temp.count_old) return;
    const world_controller* world = the_world();
    for (std::size_t i = 0; i < 2; ++i)
        if (world_part* p = part_at(world, i); p && p->GATE) p->GATE->update_coin_progress();
    pl->coins_temp.count_old = pl->coins_temp.count;
}

void menu::update_hints(float dt) {
    const cat_controller* cat = the_vessel();
    const world_controller* world = the_world();
    const bool away = (cat && cat->start_playing) || (world && world->wait_parcel());
    LRalpha = std::clamp(LRalpha + (away ? -dt : dt), -1.0f, 1.0f);
    const engine::color c{1.0f, 1.0f, 1.0f, 0.7f * clamp01(LRalpha)};
    if (leftTXT) leftTXT->color = c;
    if (rightTXT) rightTXT->color = c;
}

void menu::check_menu_state() {
    cat_controller* cat = the_vessel();
    const player* pl = the_player();
    const world_controller* world = the_world();
    const world_part* here = part_at(world, 0);
    if (!cat || !cat->start_playing || !pl || !here || !G::AME->catTR) return;
    if (pl->coins_temp.count != 0 || (world && world->wait_parcel()) || cat->CARGO || !cat->alive()) return;
    if (G::AME->catTR->position().y >= here->transform().position().y + 1.1f) return;
    const float speed = cat->RB ? glm::length(cat->RB->velocity()) : 0.0f;
    if (speed >= 0.1f) return;
    cat->start_playing = false;
    update_menu_btns();
}

void menu::update() {}

void menu::on_focus(bool) {}

void menu::bonus_parcel_accept() {}
void menu::bonus_parcel_decline() {}
void menu::bonus_parcel_btn_share_action() {}
void menu::setsGO_active(bool) {}
void menu::press_sound() {}
void menu::press_music() {}
void menu::press_hdICO() {}
void menu::request_skip_lvl(bool) {}
void menu::press_add_coin() {}

void menu::remap(const engine::ref_remapper& r) {
    r(curcoins.TXT);
    r(bonus_scoreTXT);
    r(bonus_scoreTW);
    r(bonus_infoGO);
    r(save_starsGO);
    r(bonus_infoTM);
    r(bonus_parcel_BTNGO);
    r(sets_btnGO);
    r(leftTXT);
    r(rightTXT);
    r(shopBTN);
    r(skip_adBTN);
    r(skip_coinBTN);
    r(skip_coinTXT);
    r(setsGO);
    r(version);
    r(musicICO);
    r(soundICO);
    r(hdICO);
    r(FPST);
    r(exit_shop_btn);
    r(btn_buy);
    r(btn_ad);
    r(btn_buyTXT);
    r(btn_adTXT);
    r(btn_coinsTXT);
    r(slotGO);
    r(slotRT);
    for (auto& slot : slot_items)
        r(slot);
    r(selected_slot);
    r(head_line_root);
    r(body_line_root);
    r(boat_line_root);
    r(STARTFADER);
    r(MIDFADER);
    r(ENDFADER);
}

void menu::digest(engine::state_digest& d) const {
    d.add(curcoins.count);
    d.add(curcoins.count_old);
    d.add(curcoins.phase);
    d.add(LRalpha);
    d.add(shop_mode);
    d.add(shop_mode_phase);
    d.add(show_menu_btns);
}

} // namespace game
