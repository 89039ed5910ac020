/*
 * Moves the course on and keeps its scenery in step. add_part raises the level; add_part_fin then
 * carries the passed part above the other, lets offset_world pull the scene back towards the
 * origin, renews the part for the level ahead and decides between a parcel and a shoal of fish.
 * Meanwhile update times the next shoal and blends the colours towards the player's atmosphere.
 * parts[0] is the lower part and parts[1] the upper, an order the code here relies on. awake comes
 * first: without decor_V2 it makes the presets that the blend writes into.
 */
#include "game/world/world_controller.h"

#include "engine/anim/animation_player.h"
#include "engine/core/context.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/render/shader_globals.h"
#include "engine/ui/ui_button.h"
#include "game/audio/audio.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/services/analytic.h"
#include "game/ui/cat_items.h"
#include "game/ui/fx_controller.h"
#include "game/ui/item.h"
#include "game/ui/items_list.h"
#include "game/ui/menu.h"
#include "game/ui/reset_jiggle_bones.h"
#include "game/vessel/cat_controller.h"
#include "game/vessel/collecting_star.h"
#include "game/vessel/parcels.h"
#include "game/world/atmosphere_preset.h"
#include "game/world/gate.h"
#include "game/world/gate_fader.h"
#include "game/world/particle_decor.h"
#include "game/world/pool_controller.h"
#include "game/world/world_part.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <glm/geometric.hpp>
#include <string>

namespace game {

namespace {

// The shift and the parcel pick send an exact half to the even neighbour, as
// the level tables were worked out; nearbyint does that in the default mode.
float round_half_even(float v) {
    return std::nearbyint(v);
}

void lower(engine::transform* TR, float d) {
    if (!TR) return;
    engine::vec3 p = TR->position();
    p.y -= d;
    TR->set_position(p);
}

// A bonus parcel also marks the part it holds, but it opens itself.
parcels* gift_parcel(const world_part& part) {
    return part.parcelGO ? part.parcelGO->get_component<parcels>() : nullptr;
}

bool carries_parcel(const world_part& part) {
    return gift_parcel(part) != nullptr;
}

bool bonus_star_in_flight() {
    return G::AME && G::AME->BonusStarGO && G::AME->BonusStarGO->active_in_hierarchy();
}

player* the_player() {
    return G::AME ? G::AME->PL.get() : nullptr;
}

// A blend lasts two seconds of game time.
constexpr float atmosphere_blend_rate = 0.5f;
constexpr float music_fade_speed = 0.25f;

void play_music(const atmosphere_preset& a) {
    if (audio* manager = G::AME ? G::AME->AUDIO.get() : nullptr)
        manager->play_ambient(a.music, music_fade_speed);
}

// A preset that never built its texture (one from outside the catalogue)
// builds it when a blend first needs it.
const engine::texture* texture_of(atmosphere_preset* a) {
    if (!a) return nullptr;
    if (!a->atm_colors) a->create_gradient();
    return a->atm_colors.get();
}

// A t of 0 gives from and 1 gives target; a curve that leaves this range carries the colours
// beyond either end.
void mix_colors(atmosphere_preset& to, const atmosphere_preset& from, const atmosphere_preset& target,
                float t) {
    for (atmosphere_preset::color_field c : atmosphere_preset::colors())
        to.*c = from.*c + (target.*c - from.*c) * t;
}

} // namespace

world_controller::blend_presets::blend_presets() = default;
// Copies nothing on purpose: a copied controller starts without presets and gets its own in awake,
// so two controllers never own the same one.
world_controller::blend_presets::blend_presets(const blend_presets&) {}
world_controller::blend_presets::~blend_presets() = default;

// The copied pointers may still lead to presets this controller owns and will delete, so those are
// cleared in the copy. Pointers to presets from elsewhere are kept.
std::unique_ptr<engine::component> world_controller::clone() const {
    auto made = component_of::clone();
    auto& copy = static_cast<world_controller&>(*made);
    auto drop_ours = [this](atmosphere_preset*& slot) {
        if (slot && (slot == owned_presets_.old_preset.get() || slot == owned_presets_.cur_preset.get()))
            slot = nullptr;
    };
    drop_ours(copy.atmosphere_old);
    drop_ours(copy.atmosphere_cur);
    drop_ours(copy.atmosphere_new);
    return made;
}

void world_controller::awake() {
    world_mask = ctx().layers.mask({"Default"});
    player* pl = the_player();
    // Built once here, so the gradient-texture blend never builds one.
    if (pl && pl->ITEMS)
        for (atmosphere_preset* a : pl->ITEMS->atmospheres)
            if (a) a->create_gradient();
    // Without decor_V2 the blend is mixed on the CPU into these two presets, so the colours of the
    // catalogue's presets stay untouched.
    if (!decor_V2) {
        owned_presets_.old_preset = std::make_unique<atmosphere_preset>();
        owned_presets_.cur_preset = std::make_unique<atmosphere_preset>();
        atmosphere_old = owned_presets_.old_preset.get();
        atmosphere_cur = owned_presets_.cur_preset.get();
    }
    // The water shows from the first frame, at rest as a level start leaves it, rather than
    // blending in from nothing; the music waits for the level start.
    if (pl) {
        // With no choice made yet the first catalogue entry is shown. update_atmosphere does
        // nothing until the player has an atmosphere, and then blends from this one if it differs.
        atmosphere_preset* shown = pl->atmosphere;
        if (!shown && pl->ITEMS && !pl->ITEMS->atmospheres.empty()) shown = pl->ITEMS->atmospheres.front();
        settle_atmosphere(shown);
    }
    if (coin_burstGO) coin_burstGO->set_active(false);

    pool_controller* pool = G::AME ? G::AME->POOL.get() : nullptr;
    if (!pool) return;
    // A missing pool gives -1. Pools made from a group exist only after start_pool, so the pool
    // controller must have started before this for their names to be found.
    coin_index = pool->get_index("coin");
    extracoin_index = pool->get_index("extra_coin");
    garbage_index = pool->get_index("garbage");
    garbage_collector_index = pool->get_index("garbage_collector");
    platforms_count = static_cast<int>(platforms.size());
    // Names count from 1 and slots from 0, so "platform1" fills slot 0.
    for (int i = 1; i <= platforms_count; ++i)
        platforms[static_cast<std::size_t>(i - 1)] = pool->get_index("platform" + std::to_string(i));
    // Room for every pooled piece at once, so lending garbage out in play never grows the register.
    if (garbage_index >= 0) {
        const auto& p = pool->pool[static_cast<std::size_t>(garbage_index)];
        // The larger of the two numbers is taken, so the reserve also fits when the pool holds
        // fewer clones than its count asks for.
        GARBAGE.reserve(GARBAGE.size() +
                        std::max(p.GOS.size(), static_cast<std::size_t>(std::max(p.count, 0))));
    }
}

void world_controller::update() {
    const cat_controller* cat = G::AME ? G::AME->catS.get() : nullptr;
    const menu* m = G::AME ? G::AME->MENU.get() : nullptr;
    // Without a vessel the run counts as on; without a menu the shop is shut.
    const bool run_on = !cat || cat->alive();
    const bool in_shop = m && m->shop_mode;
    // The clock stands still while a parcel is due, the vessel is lost or the shop is open, and
    // then goes on from where it was.
    if (!wait_parcel() && run_on && !in_shop) front_fish_timer += ctx().time.delta_time;
    if (front_fish_timer > front_fish_timer_limit) {
        add_forward_fishes();
        if (G::AME && G::AME->LABLE) G::AME->LABLE->set_active(true);
    }
    update_atmosphere();
}

// Moves atmosphere_phase from 0 to 1 and sends the matching colours. A frame of 0.02 s adds 0.01,
// so the blend takes 100 such frames. The frame that reaches 1 still draws the final colours;
// later calls return early until the player's atmosphere changes.
void world_controller::update_atmosphere() {
    player* pl = the_player();
    atmosphere_preset* target = pl ? pl->atmosphere : nullptr;
    if (!target) return;
    if (!decor_V2 && (!atmosphere_old || !atmosphere_cur)) return;
    engine::shader_globals& globals = ctx().service<engine::shader_globals>();

    const bool started = atmosphere_new != target;
    if (started) {
        play_music(*target);
        if (decor_V2) {
            atmosphere_old = atmosphere_new;
            atmosphere_new = target;
            // Both textures are set once, when the blend starts; after that a frame sends only
            // _AtmPhase and the plain colours.
            globals.set_texture("_AtmTex1", texture_of(atmosphere_old));
            globals.set_texture("_AtmTex2", texture_of(atmosphere_new));
        } else {
            atmosphere_new = target;
            // Starts from the colours now on screen, so a change in the middle of a blend carries
            // on without a jump.
            copy_atmosphere(atmosphere_old, atmosphere_cur);
        }
        atmosphere_phase = 0;
    } else if (atmosphere_phase >= 1) {
        return;
    }

    const float before = atmosphere_phase;
    atmosphere_phase =
        std::clamp(atmosphere_phase + ctx().time.delta_time * atmosphere_blend_rate, 0.0f, 1.0f);
    // Without a designer's curve the blend runs straight, rather than never leaving the old colours.
    phase = atmosphere_blend.empty() ? atmosphere_phase : atmosphere_blend.evaluate(atmosphere_phase);

    if (decor_V2) {
        globals.set_float("_AtmPhase", phase);
        // The shaders also light and haze with the plain colours, which must follow the textures.
        atmosphere_preset mixed;
        // With no old preset both ends are the target, and the mix is the target's own colours at
        // any phase.
        mix_colors(mixed, atmosphere_old ? *atmosphere_old : *target, *target, phase);
        mixed.show_colors(globals);
        return;
    }
    // Paused in the middle of a blend: the picture on screen is already this one.
    if (!started && atmosphere_phase == before) return;
    mix_colors(*atmosphere_cur, *atmosphere_old, *target, phase);
    atmosphere_cur->show_this(globals);
}

// Carries over the colour fields alone; music and gradient texture stay with their own preset.
void world_controller::copy_atmosphere(atmosphere_preset* to, const atmosphere_preset* from) {
    if (!to || !from || to == from) return;
    for (atmosphere_preset::color_field c : atmosphere_preset::colors())
        to->*c = from->*c;
}

// Shows the player's atmosphere at once, with no blend. Settling makes atmosphere_new equal to the
// target, so update_atmosphere will see no change and start no music; that is why the music is
// started here.
void world_controller::start_atmosphere() {
    player* pl = the_player();
    if (!pl || !pl->atmosphere) return;
    if (decor_V2) atmosphere_old = pl->atmosphere;
    settle_atmosphere(pl->atmosphere);
    play_music(*pl->atmosphere);
}

// Phase 1 together with a matching atmosphere_new is the state of a finished blend. Without
// decor_V2 both working presets take the target's colours as well, since the next blend starts
// from atmosphere_cur.
void world_controller::settle_atmosphere(atmosphere_preset* target) {
    if (!target) return;
    if (!decor_V2) {
        copy_atmosphere(atmosphere_old, target);
        copy_atmosphere(atmosphere_cur, target);
    }
    atmosphere_new = target;
    atmosphere_phase = 1;
    target->show_this(ctx().service<engine::shader_globals>());
}

void world_controller::remap(const engine::ref_remapper& r) {
    r(particle_decors);
    r(sideColliderGO);
    r(back_fishes);
    r(parts);
    r(way_template);
    r(builder);
    r(coin_burstGO);
    r(coin_burstTR);
    r(faders);
    r(reset_jiggle_boneses);
    r(background_tr);
    r(GARBAGE);
}

// The level rises at once even when the part itself waits, so code running later in this frame
// already sees the new level. Unless immediately is set, the parts are moved at the end of the
// frame, after the frame's other work is done with them.
void world_controller::add_part(bool immediately) {
    player* pl = G::AME ? G::AME->PL.get() : nullptr;
    if (!pl) return;
    pl->cur_lvl = G::lvl_add(pl->cur_lvl, 1);
    if (!pl->restart_world_mode && !pl->BONUS && G::AME->ANALYT) G::AME->ANALYT->report_level_achieved();
    if (immediately)
        add_part_fin(true);
    else
        start_task(delayed_add_part());
}

engine::task world_controller::delayed_add_part() {
    co_await engine::end_of_frame();
    add_part_fin(true);
}

// The order matters: stack the passed part on top, rotate the list, shift the world, then renew
// the part, so that whatever the part places on being switched on lands at its final height.
// Nothing happens with fewer than two parts or without the upper part's back_root, which gives the
// height to stack at.
void world_controller::add_part_fin(bool check_parcel) {
    player* pl = G::AME ? G::AME->PL.get() : nullptr;
    if (!pl || parts.size() < 2) return;
    world_part* old = parts[0].get();
    world_part* cur = parts[1].get();
    if (!old || !cur || !cur->back_root) return;

    const engine::transform& cur_back = *cur->back_root;
    // back_root's vertical scale serves as the part's height: at y 20 with a scale of 10, the
    // passed part goes to y 30.
    old->transform().set_position(cur_back.position() + engine::vec3(0, cur_back.local_scale().y, 0));
    // Done before the shift, because offset_world measures from parts[0], which must by then be
    // the new lower part.
    std::rotate(parts.begin(), parts.begin() + 1, parts.end());
    offset_world();

    // Switched off and on around the new ID, so that the part's enabling code runs again for the
    // level it will show. The component is enabled in between in case it had been turned off.
    old->object().set_active(false);
    old->set_enabled(true);
    const int next = G::lvl_add(pl->cur_lvl, 1);
    old->ID = next;
    old->object().set_active(true);

    world_part& top = *old;
    const engine::vec3 top_pos = top.transform().position();
    // A bonus takes precedence over a gift parcel. It sits 3.5 units below the part's upper end:
    // 16.5 above the base of a part 20 high.
    if (pl->TEMP_BONUS) {
        float height = top.back_root ? top.back_root->local_scale().y : 0.0f;
        // The upper part shows the level after the current one, hence next. The check on
        // last_parcel_lvl keeps a parcel from being laid out again for a level that has already
        // had it.
        top.add_pool_go("bonus_parcel", top_pos + engine::vec3(0, height - 3.5f, 0));
    } else if (check_parcel && next == parcel_lvl() && pl->last_parcel_lvl < pl->cur_lvl) {
        if (engine::transform* parcel = top.add_pool_go("gift_parcel", top_pos))
            top.parcelGO = &parcel->object();
    }

    world_part* here = parts[0].get();
    if (here && here->parcelGO && carries_parcel(*here)) {
        // While a bonus star is still flying the parcel stays shut.
        if (!bonus_star_in_flight()) open_parcel();
    } else if (ctx().random.range(0, 3) != 0) {
        // Two times in three a shoal greets the new part.
        add_forward_fishes();
    }
    // Comes after the rotation and shift, as check_y measures against the new parts[0].
    for (const auto& decor : particle_decors)
        if (decor) decor->check_y();
}

// Gives the level of the next parcel for the current level. Levels -2 to 4 give 3; beyond that
// there is one parcel for each group of seven levels, moved up by r. Levels 5 to 8 give a = 1, a
// negative sine and so 7; levels 9 to 15 give a = 2, a sine near 0.99 and so 15.
int world_controller::parcel_lvl() const {
    const player* pl = G::AME ? G::AME->PL.get() : nullptr;
    if (!pl) return 0;
    const int lvl = pl->cur_lvl;
    if (G::AME->dbg_parcels_every_lvl) return G::lvl_add(lvl, 1);
    if (lvl >= -2 && lvl < 5) return 3;
    // Wide enough that the ends of the level range cannot overflow; 7a + r
    // then stays within 32 bits.
    const std::int64_t a = (std::int64_t{lvl} + 5) / 7;
    // The sine is a repeatable coin toss: a given level always yields the same answer, and no draw
    // is taken from the shared generator. Negative values clamp to 0, and those above one half
    // round to 1.
    const float s = std::sin(static_cast<float>(a + 4) * 153.1264f);
    const int r = static_cast<int>(round_half_even(std::clamp(s, 0.0f, 1.0f)));
    return static_cast<int>(7 * a + r);
}

// Lowers the scene by a multiple of 5 to keep heights small however far the run goes. A lower part
// at y 23 gives 4.6, rounded to 5, so d is 25 and the part ends at -2; it always ends within about
// 2.5 of zero. Whatever keeps its own world position must move by the same d, or it would jump
// against the course.
void world_controller::offset_world() {
    if (parts.empty() || !parts[0]) return;
    const float y0 = parts[0]->transform().position().y;
    // Multiplying keeps d an exact multiple of 5, which dividing by 0.2 in float would not promise.
    const float d = round_half_even(y0 * 0.2f) * 5.0f;

    if (parts.size() > 1 && parts[1]) lower(&parts[1]->transform(), d);
    if (G::AME) {
        lower(G::AME->catTR.get(), d);
        lower(G::AME->cam_t.get(), d);
    }
    lower(background_tr.get(), d);
    lower(&parts[0]->transform(), d);
    if (cat_controller* cat = G::AME ? G::AME->catS.get() : nullptr) {
        // These heights are stored apart from the transforms, so lowering the transforms alone
        // would leave them pointing at the old place.
        cat->camYpos -= d;
        cat->gripperPOS.y -= d;
        cat->set_gripper();
    }
    if (G::AME && G::AME->FX) G::AME->FX->offset_effects({0.0f, d, 0.0f});
    if (bonus_star_in_flight()) {
        lower(&G::AME->BonusStarGO->transform(), d);
        if (G::AME->BonusStarS) G::AME->BonusStarS->POS.y -= d;
    }
    RESET_BB();
    if (G::AME) {
        if (menu* m = G::AME->MENU.get(); m && m->bonus_infoGO) lower(&m->bonus_infoGO->transform(), d);
        // A head that came off with the wreck floats free of the boat.
        const cat_controller* cat = G::AME->catS.get();
        item* head = cat && cat->ITEMS ? cat->ITEMS->head.get() : nullptr;
        if (cat && !cat->alive() && head && head->TR && !head->TR->parent()) lower(head->TR.get(), d);
    }
    // Sent again from the lowered camera, so the shaders do not work with the height from before
    // the shift.
    if (G::AME && G::AME->cam_t) {
        const engine::vec3 cam = G::AME->cam_t->position();
        ctx().service<engine::shader_globals>().set_vector("_HeroPos", {cam.x, cam.y, 1.0f, 0.0f});
    }
    // Comes last because a fader places itself by the vessel's position, which has to be the
    // shifted one.
    for (const auto& fader : faders)
        if (fader) fader->set_fader();
}

// True when the lower part holds a parcel, when the upper part holds one and its gate's collider
// is on, or when the flying bonus star would complete the bonus: with progress 4 of 5 required, 4
// + 1 is enough. update stops the shoal clock meanwhile.
bool world_controller::wait_parcel() const {
    if (!parts.empty() && parts[0] && parts[0]->parcelGO) return true;
    if (parts.size() > 1 && parts[1] && parts[1]->parcelGO && parts[1]->GATE && parts[1]->GATE->COL &&
        parts[1]->GATE->COL->enabled())
        return true;
    if (!bonus_star_in_flight()) return false;
    const player* pl = G::AME->PL.get();
    return pl && pl->bonus_progress + 1 >= pl->bonus_progress_req();
}

// Opens only the lower part's gift parcel; a part without one leaves the menu as it was. The
// animation needs no menu, so it is started before the menu is looked up.
void world_controller::open_parcel() {
    if (parts.empty() || !parts[0]) return;
    parcels* gift = gift_parcel(*parts[0]);
    if (!gift) return;
    if (gift->ANIM) gift->ANIM->play("open_parcel");
    menu* m = G::AME ? G::AME->MENU.get() : nullptr;
    if (!m) return;
    if (m->MIDFADER) m->MIDFADER->set_active(true);
    if (m->skip_coinBTN) m->skip_coinBTN->set_enabled(false);
    if (m->skip_adBTN) m->skip_adBTN->set_enabled(false);
    if (m->bonus_infoGO) m->bonus_infoGO->set_active(false);
}

void world_controller::add_forward_fishes() {
    engine::random& rnd = ctx().random;
    // Wrapped to 32 bits, so a clock that has run for weeks still gives a seed.
    const auto ticks = static_cast<std::int64_t>(std::nearbyint(ctx().time.time * 1210.0));
    // This reseeds the game's shared generator, so later draws elsewhere also follow from this
    // moment's clock. At 10 s the seed is 12100.
    rnd.seed(static_cast<std::int32_t>(static_cast<std::uint32_t>(ticks)));

    const int s = rnd.range(0, 2);
    const float u = rnd.range(-2.0f, 2.0f);
    const float h = (G::AME && G::AME->cam_t) ? G::AME->cam_t->position().y : 0.0f;
    const float z = rnd.range(-20.0f, -12.0f);
    // s is 0 or 1, which puts one end at x -4 or 4 and the other on the opposite side. The ends
    // are thus 8 apart in x, and the normalizing below never meets a zero vector.
    const float c = static_cast<float>(8 * s - 4);
    fishpos_from = {c, u + h + 1, z};
    fishpos_to = {-c, u + h + 1 + rnd.range(-2.0f, 2.0f), -1};

    engine::vec3 from, to;
    // Two shoals in three swim from the far end to the near one, starting 3 units further back on
    // the same line. The others swim the opposite way, with the near end moved out from 4 to 4.6
    // and the start 3 units beyond it.
    if (rnd.range(0, 3) != 0) {
        const engine::vec3 n = glm::normalize(fishpos_from - fishpos_to);
        from = fishpos_from + 3.0f * n;
        to = fishpos_to;
    } else {
        fishpos_to.x *= 1.15f;
        const engine::vec3 n = glm::normalize(fishpos_from - fishpos_to);
        from = fishpos_to - 3.0f * n;
        to = fishpos_from;
    }
    if (G::AME && G::AME->FX) G::AME->FX->add_effect("fishes", from, to, 2);

    // Restarting the clock here also counts for shoals sent by add_part_fin, so a timed one cannot
    // follow right behind.
    front_fish_timer = 0;
    front_fish_timer_limit = rnd.range(3.0f, 6.0f);
}

// offset_world calls this once the vessel has been lowered, so the resets happen at the new
// height.
void world_controller::RESET_BB() {
    for (std::size_t i = 0; i < reset_jiggle_boneses.size(); ++i)
        if (reset_jiggle_bones* r = reset_jiggle_boneses[i].get()) r->reset();
}

} // namespace game
