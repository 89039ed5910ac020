#include "game/world/gate.h"

#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"
#include "engine/physics/collider.h"
#include "engine/render/text_label.h"
#include "game/audio/audio.h"
#include "game/audio/soundUnit.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/core/save_load.h"
#include "game/ui/fx_controller.h"
#include "game/ui/menu.h"
#include "game/ui/twik.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

namespace game {

namespace {

constexpr float label_size = 35;
constexpr float star_size = 55;
constexpr engine::color label_grey{0.0f, 0.0f, 0.0f, 0.3f};
constexpr float door_speed = 3;

player* the_player() {
    return G::AME ? G::AME->PL.get() : nullptr;
}

world_part* part_at(std::size_t i) {
    world_controller* w = G::AME ? G::AME->WORLD.get() : nullptr;
    return w && w->parts.size() > i ? w->parts[i].get() : nullptr;
}

// Without a vessel there is nobody to shut a door behind.
std::optional<float> vessel_y() {
    if (!G::AME || !G::AME->catTR) return std::nullopt;
    return G::AME->catTR->position().y;
}

void append_int(std::string& out, int v) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Without a menu play never stands in the shop.
float shop_mode_phase() {
    return G::AME && G::AME->MENU ? G::AME->MENU->shop_mode_phase : 0.0f;
}

} // namespace

void gate::remap(const engine::ref_remapper& r) {
    r(COL);
    r(gateR);
    r(gateL);
    r(WP);
    r(fade1);
    r(fade2);
    r(IDTXT);
    r(coin_progress);
    r(coin_progressTWIK);
    r(coin_progressTR);
}

void gate::digest(engine::state_digest& d) const {
    d.add(gate_phase);
    d.add(COL && COL->enabled());
}

void gate::reset_coin_progress() {
    if (coin_progress) {
        coin_progress->text.clear();
        coin_progress->font_size = label_size;
        coin_progress->color = label_grey;
    }
    if (coin_progressTWIK) coin_progressTWIK->set_enabled(false);
    if (coin_progressTR) coin_progressTR->set_local_scale({1.0f, 1.0f, 1.0f});
}

void gate::on_enable() {
    reset_coin_progress();
    if (COL) COL->set_enabled(false);
    const std::optional<float> y = vessel_y();
    if (!gateR || !y || gateR->position().y > *y) {
        gate_phase = 1;
    } else {
        gate_phase = 0;
        if (COL) COL->set_enabled(true);
    }
    place_gate();
}

void gate::place_gate() {
    const float c = std::clamp(gate_anim.evaluate(gate_phase), 0.0f, 1.0f);
    if (gateL) gateL->set_local_position({(2.5f - open_dist) * c - 2.5f, 0.0f, 1.5f});
    if (gateR) gateR->set_local_position({(open_dist - 2.5f) * c + 2.5f, 0.0f, 1.5f});
}

bool gate::is_lower_part() const {
    return WP && WP.get() == part_at(0);
}

void gate::restart_label_tween() {
    if (!coin_progressTWIK) return;
    coin_progressTWIK->set_enabled(false);
    coin_progressTWIK->set_enabled(true);
}

void gate::update() {
    // Doors run on the platform's own frame time, unclamped like the physics.
    const float dt = ctx().time.delta_time;
    player* pl = the_player();
    world_part* lower = part_at(0);
    world_part* upper = part_at(1);
    const std::optional<float> cat_y = vessel_y();
    const bool is_lower = is_lower_part();

    if (pl && upper && upper->GATE && upper->GATE->gate_phase > 0.9f && WP &&
        pl->coins_temp.count == WP->total_coins && is_lower && cat_y && upper->TR &&
        *cat_y > upper->TR->position().y - 1.5f && coin_progress && coin_progress->font_size < 50) {
        // The size doubles as the "shown already" mark, so the star comes once per part.
        coin_progress->font_size = star_size;
        coin_progress->text = "\u01F4";
        coin_progress->color = pl->coin_color;
        restart_label_tween();
        const engine::vec3 at = coin_progress->transform().position();
        if (G::AME->FX) G::AME->FX->add_effect("get_star", at + engine::vec3(0.0f, 0.0f, -0.25f), 20);
        if (G::AME->AUDIO) G::AME->AUDIO->play("star_progress", at);
    }

    const bool shown = gate_phase != 1.0f;
    if (fade1 && fade1->active_self() != shown) fade1->set_active(shown);
    if (fade2 && fade2->active_self() != shown) fade2->set_active(shown);

    if (IDTXT) {
        const float shop = 1.0f - shop_mode_phase();
        const bool below = gateR && cat_y && gateR->position().y < *cat_y;
        IDTXT->color = {1.0f, 1.0f, 1.0f, below ? 0.5f * shop : gate_phase * 0.5f * shop};
    }

    const bool shut = COL && COL->enabled();
    if (COL && !shut && ((gateR && cat_y && gateR->position().y + 1.0f < *cat_y) || is_lower)) {
        if (gate_close && !(pl && pl->restart_world_mode) && WP && WP->TR)
            gate_close->play(WP->TR->position());
        COL->set_enabled(true);
    }

    if (COL && COL->enabled()) {
        gate_phase = std::clamp(gate_phase - door_speed * dt, 0.0f, 1.0f);
        if (gate_phase == 0.0f && !is_lower) pass_finished();
    } else {
        float f = door_speed;
        const G* g = G::AME.get();
        // A bonus level ends through its gift, never through its door.
        if (!is_lower && lower && (lower->garbage_count > 0 || lower->BONUS) && !(g && g->dbg_gates_are_open))
            f = -door_speed;
        gate_phase = std::clamp(gate_phase + f * dt, 0.0f, 1.0f);
    }
    place_gate();
}

// The vessel has left the lower part through this door: bank, reward, save,
// and let the world move the part left behind on top. The move comes at the
// end of the frame and makes this part the lower one, so this runs once.
void gate::pass_finished() {
    player* pl = the_player();
    G* g = G::AME.get();
    if (!g) return;
    world_part* lower = part_at(0);
    if (pl && lower && lower->total_coins == pl->coins_temp.count && g->BonusStarGO)
        g->BonusStarGO->set_active(true);
    if (g->WORLD) g->WORLD->add_part(false);
    if (g->FX && WP && WP->TR)
        g->FX->add_effect("buble_gate", WP->TR->position() + engine::vec3(0.0f, -0.5f, 0.0f), 15);
    if (pl) {
        pl->coins.add(pl->coins_temp.count);
        pl->coins_temp.count = 0;
    }
    if (g->SL) g->SL->save_progress();
}

void gate::update_coin_progress() {
    player* pl = the_player();
    if (!pl || !WP || !coin_progress) return;
    const int have = pl->coins_temp.count;
    const int goal = WP->total_coins;
    if (coin_progress->color == pl->coin_color && have >= goal) return;

    restart_label_tween();
    if (coin_progressTWIK) coin_progressTWIK->set_phase(0.7f);
    coin_progress->font_size = label_size;
    // Written into the label's own buffer: a rebuilt part shows its goal
    // without allocating once the label has held a goal before. Room for
    // the longest count from the first goal on, so a count that grows a
    // digit in play does not allocate either.
    std::string& text = coin_progress->text;
    text.reserve(64);
    text.clear();
    if (goal > 0) {
        append_int(text, have);
        text += '/';
        append_int(text, goal);
        text += " <color=#FFCF31>\u03D5</color>";
    }
    coin_progress->color = have == goal ? pl->coin_color : label_grey;
}

} // namespace game
