#include "content/autopilot/autopilot.h"

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/output_file.h"
#include "engine/core/scene.h"
#include "engine/physics/circle_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/ui_input.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/core/splash_screen.h"
#include "game/ui/cat_items.h"
#include "game/ui/dialog_screen.h"
#include "game/ui/item.h"
#include "game/ui/menu.h"
#include "game/vessel/cat_controller.h"
#include "game/vessel/garbage_collector.h"
#include "game/vessel/grab_target.h"
#include "game/world/gate.h"
#include "game/world/world_controller.h"
#include "game/world/world_part.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace content::autopilot {
namespace {

glm::vec2 xy(engine::vec3 v) {
    return {v.x, v.y};
}

float part_height(const game::world_part& p) {
    return p.back_root ? p.back_root->local_scale().y : 0.0f;
}

// Four seconds without getting closer.
constexpr std::int64_t stuck_frames = 240;
// Two, and the bot searches for a route; it flies by routes for fifteen
// seconds at most, then by its planner for as long.
constexpr std::int64_t route_wait = 120;
constexpr std::int64_t route_mode_frames = 900;
constexpr float route_slack = 0.3f;

// The title screen, where there is no registry: whether the run is on it,
// and whether its consent notice waits for an answer.
struct splash_view {
    bool here = false;
    bool notice = false;
};

splash_view on_splash(const engine::context* ctx) {
    const engine::scene* s = ctx ? ctx->current_scene() : nullptr;
    if (!s || s->name() != "splash") return {};
    const engine::scene_object* holder = s->find("SPLASH");
    const auto* splash = holder ? holder->get_component<game::splash_screen>() : nullptr;
    return {true, splash && splash->notice_shown()};
}

bool ready(const game::G* g) {
    return g && g->catS && g->catS->RB && g->WORLD && g->PL && g->WORLD->parts.size() >= 2 &&
           g->WORLD->parts[0] && g->WORLD->parts[1];
}

} // namespace

goal_zone claim_zone(glm::vec2 target) {
    // The claim needs the root 0.85 above the target and within 2.5 of it;
    // the claw then needs a moment, and lets go beyond 3 or below 0.75.
    return {target + glm::vec2(-0.9f, 1.0f), target + glm::vec2(0.9f, 1.7f)};
}

goal_zone delivery_zone(glm::vec2 machine) {
    // Taken once the point 1.2 below the root is within 0.65 of the machine;
    // the hull may sit on the machine's roof.
    goal_zone z{machine + glm::vec2(-0.6f, 1.3f), machine + glm::vec2(0.6f, 1.85f)};
    z.disc = machine + glm::vec2(0.0f, 1.2f);
    z.radius = 0.6f;
    return z;
}

goal_zone gate_zone(float gate_y) {
    // A unit past the door it shuts behind the boat, and the part moves on.
    return {{-1.8f, gate_y + 1.4f}, {1.8f, gate_y + 3.0f}};
}

goal_zone bonus_zone(float parcel_y) {
    // The gift catches the boat once it is within a unit below it.
    return {{-1.8f, parcel_y - 1.0f}, {1.8f, parcel_y + 1.0f}};
}

autopilot::autopilot(options o) : o_(std::move(o)), sim_(std::make_unique<frame_time_histogram>()) {
    // The flying storage (some 15 MiB) only for a bot that plays: without
    // play the bot only gives the run its fresh store.
    if (o_.play) {
        map_ = std::make_unique<course_map>();
        nav_ = std::make_unique<nav_field>();
        route_ = std::make_unique<route_finder>();
    }
}

autopilot::~autopilot() = default;

std::int64_t autopilot::frame_cap(int levels) {
    // Two minutes of play a level and three restarts, with room to spare.
    return static_cast<std::int64_t>(std::max(levels, 1)) * 60 * 150 + 60 * 60;
}

void autopilot::begin(engine::context& ctx) {
    ctx_ = &ctx;
    if (o_.start_level) {
        ctx.prefs().set_int("cur_lvl", *o_.start_level);
        engine::log_info("autopilot: a fresh store in memory, starting at level ", *o_.start_level);
    } else if (o_.play && o_.on_named_data_dir) {
        engine::log_info("autopilot: playing on the saves of the data folder given");
    } else if (o_.play) {
        engine::log_info("autopilot: a fresh store in memory; the player's saves are left alone");
    }
    if (!o_.keys.empty()) keys_text_.reserve(1u << 20);
}

void autopilot::tap(engine::input_state& in, engine::key k, std::int64_t frame) {
    in.press(k);
    if (held_count_ < static_cast<int>(held_.size())) held_[static_cast<std::size_t>(held_count_++)] = k;
    if (o_.keys.empty()) return;
    keys_text_ += std::to_string(frame);
    keys_text_ += ':';
    keys_text_ += engine::key_name(k);
    keys_text_ += '\n';
}

void autopilot::drive(engine::input_state& in, std::int64_t frame) {
    // A tap lasts one frame, as a script's does.
    for (int k = 0; k < held_count_; ++k)
        in.release(held_[static_cast<std::size_t>(k)]);
    held_count_ = 0;
    if (!o_.play) return;
    // Enter takes the consent notice; the title goes on into the game by itself.
    if (const splash_view splash = on_splash(ctx_); splash.here) {
        if (splash.notice) tap(in, engine::key::enter, frame);
        return;
    }
    game::G* g = game::G::AME.get();
    if (!ready(g)) return;
    game::cat_controller& cat = *g->catS;
    game::world_controller& world = *g->WORLD;
    if (answer_dialog(*g, in, frame)) return;
    watch_pause(in, frame);

    // A level frozen behind a parcel that never opens is given up as well.
    if (skip_asked_ && cat.alive() && (!world.wait_parcel() || level_seconds_ > o_.max_level_seconds)) {
        skip_asked_ = false;
        skip_pending_ = true;
        static constexpr const char* goal_names[] = {"nothing", "the garbage", "the machine", "the gate",
                                                     "the gift"};
        engine::log_info("autopilot: giving level ", g->PL->cur_lvl, " up after ", level_losses_,
                         " losses and ", static_cast<int>(level_seconds_), " s, on the way to ",
                         goal_names[static_cast<int>(goal_)],
                         world.wait_parcel() ? ", waiting on a parcel" : "");
        g->PL->skip_lvl(false);
        return;
    }
    if (!cat.alive()) {
        // End a lost run at once rather than wait for the wreck to settle.
        if (!tab_sent_ && cat.dead_timer < 2.5f) {
            tap(in, engine::key::tab, frame);
            tab_sent_ = true;
        }
        return;
    }
    tab_sent_ = false;
    if (answer_star_gift(*g, in, frame)) return;
    // A parcel that is opening holds the boat; pushes would be lost.
    if ((g->MENU && g->MENU->shop_mode) || world.wait_parcel()) return;

    const move m = choose_move(*g, frame);
    if (m == move::left) tap(in, engine::key::left, frame);
    if (m == move::right) tap(in, engine::key::right, frame);
    if (m != move::none) {
        last_move_ = m;
        last_move_frame_ = frame;
    }
}

// The star gift's buttons: the bot takes the gift or leaves it at random, as
// a player might, with Enter (the focused accept) or Escape (decline). Its
// draw is its own, seeded per run, so a run's keys stay the same.
bool autopilot::answer_star_gift(game::G& g, engine::input_state& in, std::int64_t frame) {
    const engine::scene_object* buttons = g.MENU ? g.MENU->bonus_parcel_BTNGO.get() : nullptr;
    if (!buttons || !buttons->active_in_hierarchy()) {
        gift_shown_at_ = -1;
        return false;
    }
    if (gift_shown_at_ < 0) gift_shown_at_ = frame;
    // A look at the gift first, then an answer every second until it closes.
    const std::int64_t waited = frame - gift_shown_at_;
    if (waited < 45 || waited % 60 != 45) return true;
    gift_draw_ = gift_draw_ * 6364136223846793005ull + 1442695040888963407ull;
    const bool accept = ((gift_draw_ >> 33) & 1u) != 0;
    tap(in, accept ? engine::key::enter : engine::key::escape, frame);
    if (waited == 45) ++(accept ? tally_.star_gifts_accepted : tally_.star_gifts_declined);
    return true;
}

// A dialog stops the game: the question about rating it, which a star gift
// asks for at the next level start, or the exit question. Enter presses the
// focused button, which the dialogs make the one that neither leaves the game
// nor opens a browser ("no", then the cross), as a player who only wants to
// play on would. A hidden focus is shown first (Tab), as the keys work.
bool autopilot::answer_dialog(game::G& g, engine::input_state& in, std::int64_t frame) {
    const game::dialog_screen* dialog = g.DIALOG.get();
    if (!dialog || !dialog->is_open()) {
        dialog_shown_at_ = -1;
        return false;
    }
    if (dialog_shown_at_ < 0) {
        dialog_shown_at_ = frame;
        engine::log_info("autopilot: answering the dialog \"", dialog->last_ID, "\" at level ",
                         g.PL->cur_lvl);
    }
    const std::int64_t waited = frame - dialog_shown_at_;
    if (waited < 30 || waited % 30 != 0) return true;
    const auto* ui = g.owner_scene().find_system<engine::ui_input>();
    tap(in, ui && !ui->focus_shown() ? engine::key::tab : engine::key::enter, frame);
    return true;
}

// The game standing still with no dialog the bot knows would hang a run
// without a word: say so, and try the back key, which closes what a stray key
// may have opened.
void autopilot::watch_pause(engine::input_state& in, std::int64_t frame) {
    if (!ctx_ || ctx_->time.time_scale != 0) {
        paused_seconds_ = 0;
        return;
    }
    const double before = paused_seconds_;
    paused_seconds_ += ctx_->time.unscaled_delta_time;
    constexpr double warn_after = 10.0;
    if (before < warn_after && paused_seconds_ >= warn_after)
        engine::log_warning("autopilot: the game has stood still for 10 s with nothing the bot can answer; "
                            "pressing Escape");
    if (paused_seconds_ >= warn_after && static_cast<int>(before) != static_cast<int>(paused_seconds_))
        tap(in, engine::key::escape, frame);
}

bool autopilot::find_goal(game::G& g, glm::vec2 boat, goal_zone& zone) {
    const game::world_part& lower = *g.WORLD->parts[0];
    const game::world_part& upper = *g.WORLD->parts[1];
    const game::cat_controller& cat = *g.catS;
    const game::grab_target* cargo = cat.CARGO.get();
    const bool holding = cargo && cat.CARGO_COL && cat.CARGO_COL->enabled();

    if (lower.BONUS) {
        // The gift waits near the top of a bonus part and catches the boat;
        // the door out stays shut, so the gift is the way on.
        goal_ = goal_kind::bonus;
        zone = bonus_zone(xy(lower.TR->position()).y + part_height(lower) - 3.5f);
        return true;
    }
    if (holding && cargo->is_garbage && lower.GCOL) {
        goal_ = goal_kind::deliver;
        zone = delivery_zone(xy(lower.GCOL->transform().position()));
        return true;
    }
    if (lower.garbage_count > 0) {
        const game::grab_target* best = nullptr;
        float best_d = 1e30f;
        for (const auto& t : lower.garbage) {
            if (!t || !t->object().active_in_hierarchy()) continue;
            const auto* gt = t->object().get_component<game::grab_target>();
            if (!gt || !gt->is_garbage || !gt->COL || !gt->COL->enabled()) continue;
            const float d = glm::length(xy(t->position()) - boat);
            if (d < best_d) {
                best_d = d;
                best = gt;
            }
        }
        if (best) {
            goal_ = goal_kind::garbage;
            zone = claim_zone(xy(best->transform().position()));
            return true;
        }
    }
    goal_ = goal_kind::gate;
    zone = gate_zone(xy(upper.TR->position()).y);
    return true;
}

move autopilot::choose_move(game::G& g, std::int64_t frame) {
    game::cat_controller& cat = *g.catS;
    const engine::rigid_body& rb = *cat.RB;
    boat_state s;
    s.p = xy(rb.position());
    s.v = xy(rb.velocity());
    s.gravity = rb.use_gravity();
    s.turn = turn_of(glm::radians(rb.rotation()));
    s.spin = rb.angular_velocity();
    rules_.center_of_mass = rb.local_center_of_mass();
    rules_.max_spin = rb.max_angular_velocity();
    rules_.angular_drag = rb.angular_drag();
    if (auto* physics = g.owner_scene().find_system<engine::physics_world>())
        rules_.gravity = physics->gravity();
    rules_.drag = rb.drag();
    rules_.border = cat.border_pos;
    rules_.control_side = cat.control_side;
    if (ctx_) rules_.dt = ctx_->time.fixed_delta_time;
    // The hull and the cargo's stand-in, as the scene made them.
    if (auto* hull = cat.object().get_component<engine::circle_collider>()) hull_radius_ = hull->radius();
    if (auto* c = dynamic_cast<const engine::circle_collider*>(cat.CARGO_COL.get())) {
        cargo_radius_ = c->radius();
        cargo_offset_ = glm::vec2(c->transform().local_position()) + c->offset();
    }

    const game::grab_target* cargo = cat.CARGO.get();
    const bool holding = cargo && cat.CARGO_COL && cat.CARGO_COL->enabled();
    if (holding && cargo->stack > 0) {
        // Stuck: every push pulls, and turns about keep the boat in place.
        last_pull_ = last_pull_ == move::left ? move::right : move::left;
        return last_pull_;
    }

    reader_.update(*map_, *g.WORLD);
    reader_.set_doors(*map_, *g.WORLD);

    goal_zone zone;
    const goal_kind before = goal_;
    if (!find_goal(g, s.p, zone)) return move::none;
    const glm::vec2 point = zone.center();
    const bool moved = glm::length(point - goal_point_) > 0.15f || goal_ != before;
    // Held garbage that caught on the machine's roof leaves the boat
    // hovering beside it: once the bot stalls on the way to the machine, or
    // flies a level lost before, its way in leaves the garbage room as well.
    // Not before: the hull's way is the quicker one wherever nothing catches.
    if (goal_ != before) cargo_room_ = false;
    if (moved) route_mode_ = on_route_ = false;
    const bool room =
        holding && goal_ == goal_kind::deliver && (level_losses_ >= 1 || frame - stuck_since_ > stuck_frames);
    if (room && !cargo_room_) {
        cargo_room_ = true;
        nav_version_ = -1;
    }
    if (moved || reader_.version() != nav_version_ || frame - nav_frame_ > 30) {
        const float lo = std::min(s.p.y, point.y) - 5.0f, hi = std::max(s.p.y, point.y) + 5.0f;
        nav_field::costs costs;
        // Through any gap the hull fits, with a little to spare.
        costs.clearance = hull_radius_ + 0.04f;
        costs.comfort = hull_radius_ + 0.5f;
        costs.border = rules_.border;
        if (holding && cargo_room_) {
            costs.cargo_offset = cargo_offset_;
            costs.cargo_clearance = cargo_radius_ + 0.04f;
        }
        nav_->solve(*map_, zone, lo, hi, costs);
        nav_version_ = reader_.version();
        nav_frame_ = frame;
        goal_point_ = point;
    }

    // No way on without a knock (a rock right over the start, a machine in
    // a pocket): after a while a whole dome may take one.
    const float to_go = nav_->cost(s.p);
    if (to_go < best_to_go_ - 0.5f || goal_ != before || zone.contains(s.p)) {
        best_to_go_ = to_go;
        stuck_since_ = frame;
    }
    const bool cracked = cat.dome_cracked();
    plan_settings ps;
    ps.cargo = holding;
    ps.boat_radius = hull_radius_;
    ps.cargo_offset = cargo_offset_;
    ps.cargo_radius = cargo_radius_;
    // A level lost before is flown otherwise: the same moves would only
    // lose it the same way again. After a loss the bot looks twice as far
    // ahead once it makes no headway for a second, and waits twice as long
    // before it pushes at a venture; after two, it keeps wider of the walls
    // and, stalled, decides twice as often.
    const int lost = std::min(level_losses_, 2);
    // A cracked dome waits twice as long: the knock ends the run, and the
    // restart brings a whole dome, which beats waiting out the level.
    std::int64_t patience = cracked ? 2 * stuck_frames : stuck_frames;
    if (lost >= 1) {
        if (frame - stuck_since_ > 60) {
            ps.depth = 2 * ps.depth;
            ps.beam = 2 * ps.beam;
        }
        patience *= 2;
    }
    if (lost >= 2) {
        ps.contact_slack = 0.1f;
        ps.margin = 0.4f;
        if (frame - stuck_since_ > 60) {
            ps.decision_steps = 3;
            ps.depth = 2 * ps.depth;
        }
    }
    // Stalled, the bot searches the boat's whole motion for a way in and
    // flies it, searching again at each decision from where the boat is.
    if (!route_mode_ && frame - stuck_since_ > route_wait && frame >= route_banned_until_) {
        route_mode_ = true;
        route_mode_since_ = frame;
    }
    if (route_mode_ && frame - route_mode_since_ > route_mode_frames) {
        route_mode_ = false;
        route_banned_until_ = frame + route_mode_frames;
    }
    if (route_mode_) {
        const std::int64_t offset = frame - route_frame_;
        // The route is kept while the boat keeps near it: against a wall
        // the real boat bounces and rubs where the model only slides.
        boat_state expected;
        if (on_route_ && offset < route_->frames() &&
            (!route_->expects(static_cast<int>(offset), expected) ||
             (glm::length(expected.p - s.p) < route_slack &&
              glm::length(expected.v - s.v) < 4 * route_slack)))
            return route_->move_at(static_cast<int>(offset));
        route_settings rs;
        rs.boat_radius = hull_radius_;
        rs.cargo = holding;
        rs.cargo_offset = cargo_offset_;
        rs.cargo_radius = cargo_radius_;
        on_route_ = route_->find(s, rules_, *map_, *nav_, zone, rs);
        if (on_route_) {
            route_frame_ = frame;
            return route_->move_at(0);
        }
        route_mode_ = false;
        route_banned_until_ = frame + 60;
    }
    const plan_result plan = planner_.choose(s, rules_, *map_, *nav_, zone, ps);
    // Only where the boat stalled, or in a pocket with no safe way out: a
    // venture that threw the boat back down the way is for the planner to
    // make good, and pushing on from there only drives it up, away from the
    // goal, into what is over it.
    const bool at_stall = to_go < best_to_go_ + 2.0f || !plan.safe || frame - stuck_since_ > 3 * patience;
    if (frame - stuck_since_ > patience && frame - forced_at_ > 60 && at_stall) {
        // Push anyway, toward the side the way on lies, and let the knock
        // throw the boat where it will; the planner takes it from there.
        forced_at_ = frame;
        // The side the best plans that begin with it score better on, which
        // knows about a rock over the boat; the side the way on lies when
        // neither kind of plan is left in the beam.
        const float by_left = plan.by_first[static_cast<std::size_t>(move::left)];
        const float by_right = plan.by_first[static_cast<std::size_t>(move::right)];
        if (by_left < 1e29f && by_right < 1e29f) return by_left < by_right ? move::left : move::right;
        const float left = nav_->cost(s.p + glm::vec2(-0.8f, 0.8f));
        const float right = nav_->cost(s.p + glm::vec2(0.8f, 0.8f));
        return left < right ? move::left : move::right;
    }
    // When every plan ends in a knock, a push only makes it a faster one:
    // the boat slows down by itself, and what it rests on does no harm.
    if (!plan.safe) return move::none;
    return plan.first;
}

void autopilot::keep_books(game::G& g, float dt) {
    game::player& pl = *g.PL;
    const game::cat_controller& cat = *g.catS;
    const bool alive = cat.alive();
    // A bonus part is no try of the level: a loss there does not count.
    const bool bonus = g.WORLD->parts[0]->BONUS;
    if (bonus && !in_bonus_) ++tally_.bonus_levels;
    in_bonus_ = bonus;
    // Each gift parcel that pays out marks its level as rewarded.
    if (pl.last_parcel_lvl != last_parcel_lvl_) {
        if (started_) ++tally_.parcels_opened;
        last_parcel_lvl_ = pl.last_parcel_lvl;
    }
    if (!started_) {
        // The first level starts on the scene's second frame, dome and all.
        if (!alive) return;
        started_ = true;
        level_ = pl.cur_lvl;
        ++tally_.levels[level_].attempts;
        coins_at_start_ = pl.coins.count;
        was_alive_ = alive;
        return;
    }
    if (pl.cur_lvl != level_) {
        auto& e = tally_.levels[level_];
        if (skip_pending_)
            e.skipped = true;
        else if (pl.cur_lvl == level_ + 1)
            e.cleared = true;
        skip_pending_ = false;
        ++levels_done_;
        // The soak runs read the memory curve from these lines.
        if (levels_done_ % 100 == 0)
            engine::log_info("autopilot: ", levels_done_, " levels behind, resident memory ", resident_kib(),
                             " KiB");
        level_ = pl.cur_lvl;
        level_losses_ = 0;
        level_seconds_ = 0;
        ++tally_.levels[level_].attempts;
        was_alive_ = alive;
        return;
    }
    if (was_alive_ && !alive) {
        ++tally_.losses;
        if (!bonus) ++level_losses_;
    }
    if (!was_alive_ && alive && !bonus) {
        ++tally_.levels[level_].attempts;
        if (level_losses_ >= o_.max_losses) skip_asked_ = true;
    }
    was_alive_ = alive;
    if (!bonus || g.WORLD->wait_parcel()) level_seconds_ += dt;
    if (level_seconds_ > o_.max_level_seconds && !skip_pending_) skip_asked_ = true;
}

void autopilot::frame_done(engine::context& ctx, double sim_seconds) {
    sim_->add(sim_seconds);
    if (!o_.play) return;
    game::G* g = game::G::AME.get();
    if (!ready(g)) return;
    keep_books(*g, ctx.time.delta_time);
    if (o_.levels && levels_done_ >= *o_.levels) ctx.quit();
}

int autopilot::end(engine::context& ctx) {
    if (!o_.play) return 0;
    tally_.frames = ctx.time.frame_count;
    tally_.game_seconds = ctx.time.time;
    if (const game::G* g = game::G::AME.get(); g && g->PL)
        tally_.coins_banked = g->PL->coins.count - coins_at_start_;
    int result = 0;
    engine::log_info("autopilot: ", levels_done_, " levels behind, ", tally_.levels_cleared(), " cleared of ",
                     tally_.levels_attempted(), " attempted, ", tally_.losses, " losses, ", tally_.frames,
                     " frames");
    if (o_.levels && levels_done_ < *o_.levels) {
        engine::log_error("autopilot: the run ended after ", levels_done_, " of ", *o_.levels, " levels");
        result = 1;
    }
    std::string error;
    if (!o_.report.empty()) {
        if (!engine::write_whole_file(o_.report, report_json(tally_, *sim_), error)) {
            engine::log_error("autopilot: report: ", error);
            result = 1;
        }
    }
    if (!o_.keys.empty()) {
        if (!engine::write_whole_file(o_.keys, keys_text_, error)) {
            engine::log_error("autopilot: keys: ", error);
            result = 1;
        }
    }
    return result;
}

} // namespace content::autopilot
