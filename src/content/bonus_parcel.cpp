/*
 * Builds the bonus parcel's template and runs the stand that displays the item won. The builder
 * hangs a glow, a box, a hidden stand and a coin label under the template and wires them to the
 * game's parcel component; materials and clips come from one shared look. When the stand is
 * enabled it notes where it was placed and decides whether its cat is needed, then it eases toward
 * the camera frame by frame.
 */
#include "content/bonus_parcel.h"

#include "content/cat_clips.h"
#include "content/cat_figure.h"
#include "content/models/models.h"
#include "content/parcel_label.h"
#include "content/sounds/sound_assets.h"
#include "content/vessel_dress.h"
#include "engine/anim/animation_clip.h"
#include "engine/anim/animation_player.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/text_label.h"
#include "game/core/ease.h"
#include "game/ui/item.h"
#include "game/vessel/bonus_parcel.h"
#include "game/vessel/parcel_label.h"

#include <cmath>
#include <memory>

namespace content {
namespace {

using engine::anim_property;

constexpr float box_scale = 1.6f; // the bonus gift is the biggest box of the game
constexpr float idle_length = 3.0f;
constexpr float open_length = 1.5f;

// The path "root" has to match the name of the box's child object in build_bonus_parcel. The scale
// curve replaces the box's own scale, so its keys must already contain box_scale. It is passed on
// without a move because three axes use it.
engine::animation_clip& animate_box(engine::animation_clip& c, engine::curve y, engine::curve turn,
                                    engine::curve tilt, engine::curve scale) {
    c.animate("root", anim_property::local_position_y, std::move(y));
    c.animate("root", anim_property::local_euler_y, std::move(turn));
    c.animate("root", anim_property::local_euler_z, std::move(tilt));
    for (anim_property p :
         {anim_property::local_scale_x, anim_property::local_scale_y, anim_property::local_scale_z})
        c.animate("root", p, scale);
    return c;
}

struct bonus_parcel_look {
    engine::material box{"bonus_parcel/box", engine::shader_kind::lit};
    engine::material glow = engine::material::transparent("bonus_parcel/glow", engine::shader_kind::unlit,
                                                          engine::blend_mode::additive);
    // Waiting: a slow float, a turn to show the star on its side, a breath.
    std::shared_ptr<engine::animation_clip> idle = [] {
        auto c = std::make_shared<engine::animation_clip>(game::bonus_parcel::idle_clip, idle_length,
                                                          engine::wrap_mode::loop);
        const float b = box_scale;
        // Every curve ends on the value it began with, so the loop has no jump at 3 s.
        animate_box(*c, engine::curve({{0, 0}, {1.5f, 0.12f}, {3, 0}}),
                    engine::curve({{0, -18}, {1.5f, 18}, {3, -18}}),
                    engine::curve({{0, 4}, {1.5f, -4}, {3, 4}}),
                    engine::curve({{0, b}, {0.75f, b * 1.04f}, {1.5f, b}, {2.25f, b * 1.04f}, {3, b}}));
        return c;
    }();
    // Opening: it swells, shakes harder and harder and ends at its fullest,
    // where it bursts (the parcel's late tick sees the clip end).
    std::shared_ptr<engine::animation_clip> open = [] {
        auto c = std::make_shared<engine::animation_clip>(game::bonus_parcel::open_clip, open_length);
        const float b = box_scale;
        engine::curve shake;
        // Thirteen keys, 0.125 s apart, swing to alternate sides with a growing reach: key 3
        // stands at 0.375 s with 14 * 3 / 12 = 3.5 degrees, key 12 at 1.5 s with -14.
        for (int i = 0; i <= 12; ++i) {
            const float t = open_length * static_cast<float>(i) / 12;
            const float grow = static_cast<float>(i) / 12;
            shake.add_key({t, i % 2 == 0 ? -14 * grow : 14 * grow});
        }
        // The scale first dips to 1.6 * 0.85 = 1.36 as a wind-up and finishes at 1.6 * 1.55 =
        // 2.48.
        animate_box(*c, engine::curve({{0, 0.06f}, {0.5f, 0.2f}, {open_length, 0.25f}}),
                    engine::curve({{0, 0}, {0.4f, 0}, {open_length, 0}}), shake,
                    engine::curve({{0, b},
                                   {0.35f, b * 0.85f},
                                   {0.9f, b * 1.25f},
                                   {1.2f, b * 1.15f},
                                   {open_length, b * 1.55f}}));
        return c;
    }();
    bonus_parcel_look() {
        box.set_float("_Rim", 1.1f);
        box.set_float("_Keep", 0.8f);
        glow.set_color("_TintColor", {1.0f, 0.8f, 0.3f, 0.75f});
        glow.set_float("_Haze", 0.2f);
        glow.depth_write = false;
    }
};

// Made on the first call and kept until the program ends, so the materials handed out by reference
// outlive the scene objects that use them.
bonus_parcel_look& look() {
    static bonus_parcel_look l;
    return l;
}

// The display's cat is itself a child of the stand, so it is passed over. A boat or an item
// switched off does not count, which leaves the cat hidden for a boat.
bool worn_on_a_cat(const engine::transform& stand, const engine::transform* figure) {
    for (engine::transform* child : stand.children()) {
        if (child == figure) continue;
        const game::item* it = child->object().get_component<game::item>();
        if (it && it->TYPE != game::item::_type::boat && child->object().active_self()) return true;
    }
    return false;
}

} // namespace

void gift_stand::remap(const engine::ref_remapper& r) {
    r(figure);
}

// The display's own cat is made in the live copy the first time a gift is
// shown: a figure cannot be built under a template.
void gift_stand::awake() {
    // A figure that is already set is kept, so a second cat is never built.
    if (figure || object().is_template()) return;
    cat_figure f = build_cat_figure(owner_scene(), &transform());
    if (!f.root) return;
    f.root->set_local_position(engine::vec3(0.0f));
    // The figure's default clip is the push, so the idle has to be asked for.
    if (f.anim) f.anim->play(cat_idle_clip);
    figure = f.root;
}

// The parcel must place the stand and put the item on it before activating it: both are read here
// and not again. Resetting the ease and the clock makes each showing start from the course, facing
// straight ahead.
void gift_stand::on_enable() {
    rest_ = transform().local_position();
    forward_ = 0;
    clock_ = 0;
    if (figure) figure->object().set_active(worn_on_a_cat(transform(), figure.get()));
}

void gift_stand::update() {
    const float dt = ctx().time.delta_time;
    clock_ += dt;
    forward_ = game::ease(forward_, toward_camera, come_rate, dt);
    engine::transform& t = transform();
    const engine::transform* parent = t.parent();
    // The resting place is worked out from the parent each frame, so the stand follows a parent
    // that moves. Starting from rest_ rather than the current position also keeps the forward
    // offset from adding up.
    const engine::vec3 base = parent ? parent->transform_point(rest_) : rest_;
    // The camera looks from the negative z side, so coming forward means subtracting. The offset
    // is along the world's z, whatever way the parent is turned.
    t.set_position(base - engine::vec3(0.0f, 0.0f, forward_));
    // The sine stays within -1..1, so the turn stays within 28 degrees either way; at 0.9 radians
    // per second a full sway takes about 7 s.
    t.set_rotation(engine::transform::quat_from_euler({0.0f, sway * std::sin(clock_ * sway_speed), 0.0f}));
}

void build_bonus_parcel(engine::scene& s, engine::scene_object& t) {
    bonus_parcel_look& l = look();
    auto& parcel = t.add_component<game::bonus_parcel>();
    parcel.TR = &t.transform();

    engine::scene_object& glow = create_child(s, "glow", t.transform());
    glow.transform().set_local_position({0.0f, -0.1f, 0.4f}); // behind the box
    glow.transform().set_local_scale(engine::vec3(3.4f));
    show(glow, &models::library().vessel.star_glow, l.glow);
    parcel.glowGO = &glow;

    engine::scene_object& box = create_child(s, "root", t.transform());
    box.transform().set_local_scale(engine::vec3(box_scale));
    show(box, &models::library().bonus_parcel, l.box);
    parcel.root = &box.transform();

    auto& anim = t.add_component<engine::animation_player>();
    anim.add_clip(l.idle);
    anim.add_clip(l.open);
    anim.default_clip = game::bonus_parcel::idle_clip;
    parcel.ANIM = &anim;
    parcel.SOUND = sound_assets().unit("new_parcel");

    engine::scene_object& display = create_child(s, "gift_display", t.transform());
    display.add_component<gift_stand>();
    // Starts switched off, so that activating it later runs on_enable with the final position and
    // item in place.
    display.set_active(false);
    parcel.impactTR = &display.transform();

    parcel_coin_label label = build_parcel_coin_label(s, t.transform());
    parcel.impact_infoGO = label.go;
    parcel.impact_infoTM = label.text;
    // The end of the label's fade is what calls fin_coin on the parcel.
    if (label.fade) label.fade->faded.add(parcel, [](game::bonus_parcel& p) { p.fin_coin(); });
}

} // namespace content
