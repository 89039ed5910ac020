/*
 * Runs the player's controls around a level: coin counter, skip and shop buttons, bonus score,
 * settings panel, gift answer, back key and frame counter. update takes the keys and counts
 * frames; late_update rolls the coins, refreshes the gates, blends the shop camera and looks for a
 * vessel that is back at rest. The game's objects are looked up through the G::AME registry at
 * each use. Opening the settings panel stops the clock and closing it starts the clock again, so
 * whatever runs on delta_time here stands still meanwhile.
 */
#include "game/ui/menu.h"

#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "engine/core/version.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/camera.h"
#include "engine/render/text_label.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_text.h"
#include "game/audio/audio.h"
#include "game/core/G.h"
#include "game/core/save_load.h"
#include "game/services/ad_controller.h"
#include "game/ui/cat_items.h"
#include "game/ui/dialog_screen.h"
#include "game/ui/screen_effects.h"
#include "game/ui/twik.h"
#include "game/vessel/bonus_parcel.h"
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
// The white frame drawn in front of every settings switch's state glyph.
constexpr const char* switch_frame = "<color=#FFFFFFFF>\u03D7</color>";
// Whether the frames-per-second counter shows (F3 flips it); kept across launches.
constexpr const char* show_fps_key = "show_fps";
// A portrait phone: the widest screen the menu's field of view is made for.
constexpr float widest_aspect = 9.0f / 16.0f;

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// These lookups give null without a registry, so a non-null result also tells the caller that
// G::AME is set; several methods below rely on that.
player* the_player() {
    return G::AME ? G::AME->PL.get() : nullptr;
}
world_controller* the_world() {
    return G::AME ? G::AME->WORLD.get() : nullptr;
}
cat_controller* the_vessel() {
    return G::AME ? G::AME->catS.get() : nullptr;
}
// Index 0 is treated as the part the player is on. An index past the end gives null rather than an
// out-of-range read.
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
            // The plus sign is already in place and the digits go in after it, so 50 coins read
            // "+50". to_chars writes no terminator, which is why the text is assigned up to end.
            char buf[16] = {'+'};
            const auto end = std::to_chars(buf + 1, buf + sizeof buf, pl->coins4ad).ptr;
            btn_coinsTXT->text.assign(buf, end);
        }
    }
    set_active(MIDFADER.get(), false);
    set_active(ENDFADER.get(), false);
    set_active(exit_shop_btn.get(), false);
    // Off until update_menu_btns has looked at the player, the world and the vessel.
    for (engine::ui_button* btn : {shopBTN.get(), skip_adBTN.get(), skip_coinBTN.get()})
        if (btn) btn->set_enabled(false);
    prepare_shop();
    fit_camera();
    // shown_fps applies the stored choice without writing it back; show_fps would store it again.
    shown_fps(ctx().prefs().get_int(show_fps_key, 0) == 1);
}

float menu::cam_fov() const {
    const engine::screen_state& screen = ctx().screen;
    // No width yet (a window being made or minimised): the designed shape.
    if (screen.width <= 0 || screen.height <= 0) return 12.316f / widest_aspect;
    // Up to a portrait phone the view keeps the corridor's width; a wider
    // window keeps the phone's height and sees more at the sides.
    const float height_per_width = static_cast<float>(screen.height) / static_cast<float>(screen.width);
    // A 1080 by 1920 screen gives 1.78 * 12.316, about 21.9. A taller 1080 by 2400 gives about
    // 27.4, while 1920 by 1080 falls below the limit and stays at 21.9.
    return std::max(height_per_width, 1.0f / widest_aspect) * 12.316f;
}

void menu::fit_camera() {
    if (!set_cam_fov || !G::AME || !G::AME->cam) return;
    const engine::screen_state& screen = ctx().screen;
    if (screen.width <= 0) return; // keeps the view it has
    // Recorded only once the width is usable. late_update compares against these two values, so a
    // new size is fitted once and not on every frame.
    fov_width_ = screen.width;
    fov_height_ = screen.height;
    G::AME->cam->field_of_view = cam_fov();
}

void menu::update_menu_btns() {
    const player* pl = the_player();
    const world_controller* world = the_world();
    const world_part* here = part_at(world, 0);
    const cat_controller* cat = the_vessel();
    // A missing player, a negative bonus_progress, a bonus part, the open shop or an awaited
    // parcel each hide the buttons, whatever the vessel is doing.
    if (!pl || pl->bonus_progress < 0 || (here && here->BONUS) || shop_mode ||
        (world && world->wait_parcel()))
        show_menu_btns = false;
    else
        show_menu_btns = !(cat && cat->start_playing);

    const int price = pl ? pl->skip4coins() : 0;
    const int coins = pl ? pl->coins.count : 0;
    // The two skip buttons exclude each other: at a price of 100, a player with 99 coins is
    // offered the advertisement and one with 100 the purchase. Without a player both numbers are
    // 0, but show_menu_btns is already false then.
    if (skip_adBTN) skip_adBTN->set_enabled(show_menu_btns && coins < price);
    if (skip_coinBTN) skip_coinBTN->set_enabled(show_menu_btns && coins >= price);
    if (shopBTN) shopBTN->set_enabled(show_menu_btns);
    if (pl) write_price(skip_coinTXT.get(), price);
}

void menu::update_bonus_score() {
    const player* pl = the_player();
    if (!pl || !bonus_scoreTXT) return;
    // The text's parent is the object that shows or hides. A negative progress switches it off,
    // though the text is still written.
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
        // The requirement stands on both sides of the slash, so a requirement of 5 reads "5/5"
        // whatever bonus_progress holds at this moment.
        const std::string r = std::to_string(pl->bonus_progress_req());
        bonus_infoTM->text = "<size=50>" + r + "/" + r + star_glyph + "</size>\nBONUS!";
    }
    if (G::AME && G::AME->SCREENFX) G::AME->SCREENFX->show_se("parcel");
    if (bonus_infoGO) {
        const float y = G::AME && G::AME->cam_t ? G::AME->cam_t->position().y : 0.0f;
        // Placed before it is switched on, three units above the camera's height, so it does not
        // show at its old position first.
        bonus_infoGO->transform().set_position({0.0f, y + 3.0f, 0.0f});
        bonus_infoGO->set_active(true);
    }
}

void menu::late_update() {
    const float dt = ctx().time.delta_time;
    roll_coins(dt);
    refresh_gates();
    blend_shop_cam(dt);
    update_hints(dt);
    check_menu_state();
    const engine::screen_state& screen = ctx().screen;
    if (screen.width != fov_width_ || screen.height != fov_height_) fit_camera();
}

void menu::blend_shop_cam(float dt) {
    if (shop_mode && shop_mode_phase < 1) {
        // A full blend takes 0.4 seconds of game time. The camera is set on the step that reaches
        // 0 or 1 as well, and then left alone until shop_mode changes.
        shop_mode_phase = clamp01(shop_mode_phase + dt * 2.5f);
        set_shop_cam();
    } else if (!shop_mode && shop_mode_phase > 0) {
        shop_mode_phase = clamp01(shop_mode_phase - dt * 2.5f);
        set_shop_cam();
    }
}

void menu::roll_coins(float dt) {
    const player* pl = the_player();
    if (!pl) return;
    // The counter shows banked coins and those collected in the current run together.
    curcoins.count = G::coins_add(pl->coins.count, pl->coins_temp.count);
    if (curcoins.count == curcoins.count_old) {
        curcoins.phase = 0;
        return;
    }
    // 64 bits: the two ends of the counter may lie a whole int range apart.
    const std::int64_t from = curcoins.count_old;
    const std::int64_t to = curcoins.count;
    const std::int64_t change = from > to ? from - to : to - from;
    // Larger changes roll more slowly within limits: 3 coins run at rate 10 and take 0.1 seconds,
    // 12 coins run at 8, and 15 or more run at 5 and take 0.2 seconds.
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
    // The start value moves only when the roll is done. A total that changes midway is therefore
    // approached from the same start, at the phase already reached.
    if (curcoins.phase == 1) curcoins.count_old = curcoins.count;
}

void menu::refresh_gates() {
    player* pl = the_player();
    // coins_temp.count_old marks what the gates were last told. It is separate from
    // curcoins.count_old, which belongs to the rolling counter.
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
    // The value runs below 0 while only its positive part is drawn. After a long absence the hints
    // thus stay invisible for one second of game time, then take another second to reach their
    // full 0.7 opacity.
    LRalpha = std::clamp(LRalpha + (away ? -dt : dt), -1.0f, 1.0f);
    const engine::color c{1.0f, 1.0f, 1.0f, 0.7f * clamp01(LRalpha)};
    if (leftTXT) leftTXT->color = c;
    if (rightTXT) rightTXT->color = c;
}

// Puts the game back into the menu state when a started vessel has come to rest near the bottom of
// its part with nothing gained: alive, no run coins, no cargo and no parcel awaited.
void menu::check_menu_state() {
    cat_controller* cat = the_vessel();
    const player* pl = the_player();
    const world_controller* world = the_world();
    const world_part* here = part_at(world, 0);
    if (!cat || !cat->start_playing || !pl || !here || !G::AME->catTR) return;
    if (pl->coins_temp.count != 0 || (world && world->wait_parcel()) || cat->CARGO || !cat->alive()) return;
    // With the part at height 20, the vessel has to be below 21.1.
    if (G::AME->catTR->position().y >= here->transform().position().y + 1.1f) return;
    // A vessel without a rigid body counts as standing still.
    const float speed = cat->RB ? glm::length(cat->RB->velocity()) : 0.0f;
    if (speed >= 0.1f) return;
    cat->start_playing = false;
    // start_playing has to be cleared first, since update_menu_btns reads it to decide whether the
    // buttons show.
    update_menu_btns();
}

void menu::update() {
    const engine::input_state& in = ctx().input;
    // One press takes one step, so leaving several open layers needs several presses. The two
    // dialog cases use G::AME and DIALOG unchecked because back_step returns them only after
    // finding both.
    if (in.went_down(engine::key::escape)) {
        switch (back_step()) {
        case back_action::decline_gift:
            bonus_parcel_decline();
            break;
        case back_action::close_settings:
            setsGO_active(false);
            break;
        case back_action::leave_shop:
            set_shop_mode(false);
            break;
        case back_action::answer_dialog:
            G::AME->DIALOG->back();
            break;
        case back_action::ask_exit:
            G::AME->DIALOG->show_exit();
            break;
        case back_action::none:
            break;
        }
    }
    if (in.went_down(engine::key::f3)) show_fps(!(FPST && FPST->object().active_self()));
    count_frames();
}

// The order of the tests is the priority of the back key. A busy advertisement swallows it, and
// the gift is tested before wait_parcel, which would otherwise swallow the key too if it held
// while the gift is on show.
menu::back_action menu::back_step() const {
    const G* g = G::AME.get();
    const world_controller* world = the_world();
    if (g && g->AD && g->AD->busy()) return back_action::none;
    // The gift waits for its answer with the world standing still; the key
    // says no, as the button it is drawn on.
    if (bonus_parcel_BTNGO && bonus_parcel_BTNGO->active_self()) return back_action::decline_gift;
    if (world && world->wait_parcel()) return back_action::none;
    if (setsGO && setsGO->active_self()) return back_action::close_settings;
    if (shop_mode) return back_action::leave_shop;
    if (!g || !g->DIALOG) return back_action::none;
    return g->DIALOG->is_open() ? back_action::answer_dialog : back_action::ask_exit;
}

void menu::show_fps(bool on) {
    if (!FPST) return;
    shown_fps(on);
    ctx().prefs().set_int(show_fps_key, on ? 1 : 0);
}

void menu::shown_fps(bool on) {
    if (!FPST) return;
    FPST->object().set_active(on);
    if (!on) return;
    // A fresh count from now: the clock ran on while the counter was hidden.
    frameCount = 0;
    nextUpdate = static_cast<float>(ctx().time.time) + 1.0f / updateRate;
    FPST->text = "fps";
}

void menu::count_frames() {
    engine::ui_text* txt = FPST.get();
    // A rate of zero or below stops the count before the divisions by it further down.
    if (!txt || !txt->is_active_and_enabled() || !(updateRate > 0)) return;
    const engine::time_state& time = ctx().time;
    // Frames of a standing clock are not counted, or the first reading after
    // a pause would pile up every paused frame.
    if (time.delta_time > 0) frameCount += 1;
    if (time.time <= nextUpdate) return;
    // Stepped from the last mark and not from the current time, so a reading that comes late does
    // not push the following ones back.
    nextUpdate += 1.0f / updateRate;
    char buf[32] = "fps ";
    const auto end =
        std::to_chars(buf + 4, buf + sizeof buf, static_cast<std::int64_t>(frameCount * updateRate)).ptr;
    txt->text.assign(buf, end);
    frameCount = 0;
}

// Losing the window's focus during a run opens the settings panel, which pauses the game. A clock
// that is already stopped, the shop, a busy advertisement or the menu state leaves things as they
// are.
void menu::on_focus(bool focused) {
    if (focused) return;
    const G* g = G::AME.get();
    const cat_controller* cat = the_vessel();
    if (ctx().time.time_scale != 1 || shop_mode || (g && g->AD && g->AD->busy())) return;
    if (cat && cat->start_playing) setsGO_active(true);
}

// Every way out (the exit question's yes, the window's close button) is a
// quit request; the scene is torn down after it, the registry last, so the
// settings still reach the store here.
void menu::on_destroy() {
    if (!ctx().quit_requested()) return;
    if (G* g = G::AME.get(); g && g->SL) g->SL->save_sets();
}

void menu::setsGO_active(bool SET) {
    // Read before the panel is switched, because the save below depends on it: closing a panel
    // that was already closed writes nothing, while a menu without a panel object saves on each
    // close.
    const bool was_open = setsGO && setsGO->active_self();
    if (SET) {
        // Refused before the clock is touched, so a request to open during the parcel wait changes
        // neither the time scale nor the panel.
        if (const world_controller* world = the_world(); world && world->wait_parcel()) return;
        ctx().time.time_scale = 0;
    } else {
        ctx().time.time_scale = 1;
    }
    set_active(setsGO.get(), SET);
    if (version) version->text = engine::application_version();
    write_switches();
    // Saved as the panel closes, so what the player switched is kept even
    // when the game ends without passing another gate.
    if (!SET && (was_open || !setsGO))
        if (G* g = G::AME.get(); g && g->SL) g->SL->save_sets();
}

void menu::write_switches() {
    const player* pl = the_player();
    if (!pl) return;
    auto write = [](engine::ui_text* txt, bool on, const char* on_glyph, const char* off_glyph) {
        if (!txt) return;
        txt->text = switch_frame;
        txt->text += on ? on_glyph : off_glyph;
    };
    write(musicICO.get(), pl->enable_music, "\u03DA", "\u03DB");
    write(soundICO.get(), pl->enable_sound, "\u03DC", "\u03DD");
    write(hdICO.get(), pl->enable_HD, "\u0376", "\u0377");
}

namespace {

// Off and on again replays the switch's press animation.
void replay_press(engine::ui_text* icon) {
    if (!icon) return;
    icon->object().set_active(false);
    icon->object().set_active(true);
}

} // namespace

void menu::press_sound() {
    replay_press(soundICO.get());
    player* pl = the_player();
    if (!pl) return;
    pl->enable_sound = !pl->enable_sound;
    // Opening the already open panel again redraws the switch glyphs from the new flags. The
    // choice reaches the store when the panel closes.
    setsGO_active(true);
    if (G::AME->AUDIO) G::AME->AUDIO->update_audio_enable();
}

void menu::press_music() {
    replay_press(musicICO.get());
    player* pl = the_player();
    if (!pl) return;
    pl->enable_music = !pl->enable_music;
    setsGO_active(true);
    if (G::AME->AUDIO) G::AME->AUDIO->update_audio_enable();
}

void menu::press_hdICO() {
    replay_press(hdICO.get());
    player* pl = the_player();
    if (!pl) return;
    pl->enable_HD = !pl->enable_HD;
    // Called after the flip, so the player's enable_HD already holds the new choice.
    pl->update_resolution();
    setsGO_active(true);
}

void menu::request_skip_lvl(bool for_coins) {
    player* pl = the_player();
    if (!pl) return;
    if (for_coins) {
        // The button is off below the price; a press that comes some other
        // way must not take the coins below zero.
        if (pl->coins.count < pl->skip4coins()) return;
        pl->skip_lvl(true);
        return;
    }
    // The callback captures nothing and looks the player up again when it runs, so no pointer is
    // held across the advertisement. Passing false marks this skip as not paid with coins.
    if (ad_controller* ad = G::AME->AD.get())
        ad->show("skip lvl for AD", [] {
            if (player* p = the_player()) p->skip_lvl(false);
        });
}

void menu::press_add_coin() {
    ad_controller* ad = G::AME ? G::AME->AD.get() : nullptr;
    if (!ad) return;
    // The button sits in the settings panel, which stops the clock; the
    // advertisement flow waits on game time and turns a paused request
    // down, so the panel closes first and the game runs under the holder.
    if (setsGO && setsGO->active_self()) setsGO_active(false);
    ad->show("coins for AD", [] {
        G* g = G::AME.get();
        if (!g) return;
        if (g->AUDIO) g->AUDIO->play("purchase_item");
        // The coins are added before save_progress is called, so the reward is in the player's
        // total by then.
        if (player* p = g->PL.get()) p->coins.add(p->coins4ad);
        if (g->SL) g->SL->save_progress();
        if (g->SCREENFX) g->SCREENFX->show_se("shop_action");
    });
}

namespace {

// The gift on show: the bonus parcel the current part waits for.
bonus_parcel* shown_gift() {
    world_part* here = part_at(the_world(), 0);
    engine::scene_object* parcel = here ? here->parcelGO.get() : nullptr;
    return parcel ? parcel->get_component<bonus_parcel>() : nullptr;
}

} // namespace

void menu::bonus_parcel_accept() {
    const bonus_parcel* gift = shown_gift();
    player* pl = the_player();
    if (gift && gift->BONUS && pl) {
        // The player's worn choice is set before the reload, because the worn set is cloned from
        // the player's templates. The true argument keeps the broken glass as it was.
        pl->set_custom_item(gift->BONUS.get());
        const cat_controller* cat = the_vessel();
        if (cat_items* worn = cat ? cat->ITEMS.get() : nullptr) worn->reload(nullptr, true);
    }
    bonus_parcel_btn_share_action();
}

void menu::bonus_parcel_decline() {
    bonus_parcel_btn_share_action();
}

// Ends the gift for both answers: clears the garbage copies, hides the parcel, the fader and the
// buttons, plays the closing effects and saves. An accepted item is set on the player before this
// runs, so the save comes after it.
void menu::bonus_parcel_btn_share_action() {
    G* g = G::AME.get();
    if (bonus_parcel* gift = shown_gift(); gift && gift->temp_garbage1) {
        for (engine::scene_object* copy : {gift->temp_garbage1.get(), gift->temp_garbage2.get()}) {
            if (!copy) continue;
            // Without a parent the copy no longer moves or switches with the object it hung on.
            // The second copy may be missing and is then skipped.
            copy->transform().set_parent(nullptr);
            copy->set_active(false);
        }
    }
    if (world_part* here = part_at(the_world(), 0)) set_active(here->parcelGO.get(), false);
    set_active(MIDFADER.get(), false);
    if (g && g->SCREENFX) g->SCREENFX->show_se("bonus_recieved");
    if (g && g->AUDIO) g->AUDIO->play("purchase_item");
    set_active(bonus_parcel_BTNGO.get(), false);
    if (g && g->SL) g->SL->save_progress();
}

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
    // The slots are refs held in a container, so each one goes through the remapper by itself.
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

// The frame counter's fields and the recorded screen size are left out, so they do not make two
// digests differ.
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
