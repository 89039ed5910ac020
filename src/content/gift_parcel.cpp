/*
 * Assembles the pool template of a gift parcel and the meshes, materials and clips it shows. These
 * resources sit in one shared object made on first use, and each template only refers to them. The
 * idle clip sways the box; the opening clip shakes it and calls the parcel's sound and burst steps
 * through timed events. The coin label, the paint splash and the garbage turntable each report
 * their own end by calling finish() on the same parcel component.
 */
#include "content/gift_parcel.h"

#include "content/models/mesh_builder.h"
#include "content/models/models.h"
#include "content/paint_splash.h"
#include "content/parcel_label.h"
#include "content/vessel_dress.h"
#include "engine/anim/animation_player.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/text_label.h"
#include "game/vessel/parcel_label.h"
#include "game/vessel/parcels.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>

namespace content {

namespace {

using P = engine::anim_property;
using models::vec3;
using models::vec4;

// Keys that settle on each value instead of overshooting it.
engine::curve keys(std::initializer_list<std::pair<float, float>> tv) {
    engine::curve c;
    for (auto [t, v] : tv)
        c.add_key({t, v, 0, 0});
    return c;
}

// Finds the parcel from whichever object plays the clip: the opening plays on the parcel itself,
// the garbage show on a child, so the search climbs through the parents. Null when none is found,
// and the clip events then do nothing.
game::parcels* parcel_of(engine::scene_object& o) {
    for (engine::transform* t = &o.transform(); t; t = t->parent())
        if (auto* p = t->object().get_component<game::parcels>()) return p;
    return nullptr;
}

// A flat blob facing the camera: a wobbly round edge around its centre.
engine::mesh splat(std::string_view name, float radius, int lobes, float phase, vec4 color) {
    engine::mesh m(name);
    constexpr int steps = 40;
    const std::uint32_t centre = models::add_vertex(m, {0, 0, 0}, color);
    for (int i = 0; i < steps; ++i) {
        const float a = 2 * models::pi * static_cast<float>(i) / steps;
        // The waves repeat a whole number of times around the circle, so the outline closes
        // without a step. Their strengths add up to 0.33, which keeps the edge between 0.67 and
        // 1.33 of the radius: a 0.9 splat stays within about 0.6 to 1.2 and never folds over its
        // centre.
        const float r = radius * (1 + 0.17f * std::sin(static_cast<float>(lobes) * a + phase) +
                                  0.1f * std::sin(static_cast<float>(lobes + 3) * a + 2 * phase) +
                                  0.06f * std::sin(13 * a));
        models::add_vertex(m, {r * std::cos(a), r * std::sin(a), 0}, models::shade(color, 0.92f));
    }
    for (int i = 0; i < steps; ++i) {
        // The centre is vertex 0, so the edge starts at 1. The remainder closes the fan: for i =
        // 39, a is 40 and b wraps back to 1.
        const auto a = static_cast<std::uint32_t>(1 + i);
        const auto b = static_cast<std::uint32_t>(1 + (i + 1) % steps);
        models::add_triangle(m, centre, b, a);
    }
    return m;
}

// Everything the parcel templates share. Renderers are given the addresses of these meshes, so
// `drops` must not grow after construction: a reallocation would leave those pointers dangling.
struct gift_look {
    engine::material box{"gift/box", engine::shader_kind::lit};
    engine::material paint =
        engine::material::transparent("gift/paint", engine::shader_kind::unlit, engine::blend_mode::alpha);
    engine::mesh big = splat("paint_big", 0.9f, 5, 0.3f, models::rgb(models::soft_white));
    engine::mesh mid = splat("paint_mid", 0.55f, 4, 1.7f, models::rgb(models::soft_white));
    // Drops in the parcel's own bright paints, flung around the splat.
    std::vector<engine::mesh> drops;
    std::shared_ptr<engine::animation_clip> idle, open, show_garbage;

    gift_look() {
        // Something to take: it keeps its colours in any water.
        box.set_float("_Rim", 1.2f);
        box.set_float("_Keep", 0.85f);
        // Both faces are drawn, so a blob shows whichever way its triangles wind.
        paint.cull = engine::cull_mode::off;
        const std::uint32_t paints[] = {0xFF6FA0, 0xFFCF31, 0x37C6D0, 0xFF8A3D, 0xB36BFF, 0x7BE06A};
        // Radii cycle through 0.11, 0.14 and 0.17, while the phase differs for each drop, so two
        // drops of one size still have different outlines.
        for (std::size_t i = 0; i < std::size(paints); ++i)
            drops.push_back(splat("paint_drop", 0.11f + 0.03f * static_cast<float>(i % 3), 3,
                                  static_cast<float>(i), models::rgb(paints[i])));
        idle = make_idle();
        open = make_open();
        show_garbage = make_show_garbage();
    }

    // A gentle sway on the root; it also sets every channel the opening
    // moves, so a parcel used before starts from its rest pose.
    static std::shared_ptr<engine::animation_clip> make_idle() {
        constexpr float length = 3.2f;
        auto clip =
            std::make_shared<engine::animation_clip>(idle_parcel_clip, length, engine::wrap_mode::loop);
        // First and last keys match in value and are flat, so the loop has no visible seam. A
        // channel added to the opening clip needs a track here as well.
        clip->animate("root", P::local_euler_z, keys({{0, 0}, {0.8f, 7}, {2.4f, -7}, {3.2f, 0}}));
        clip->animate("root", P::local_euler_x, keys({{0, 0}, {1.6f, 5}, {3.2f, 0}}));
        clip->animate("root", P::local_position_y, keys({{0, 0}, {1.6f, 0.04f}, {3.2f, 0}}));
        for (P axis : {P::local_scale_x, P::local_scale_y, P::local_scale_z})
            clip->animate("root", axis, keys({{0, 1}, {1.6f, 1.03f}, {3.2f, 1}}));
        return clip;
    }

    // A shiver that grows into a shake while the box swells, then the burst.
    static std::shared_ptr<engine::animation_clip> make_open() {
        constexpr float burst = 1.35f;
        // The clip runs 0.15 s past the burst, so the burst event lies inside it and not on its
        // last instant.
        auto clip = std::make_shared<engine::animation_clip>(open_parcel_clip, 1.5f, engine::wrap_mode::once);
        engine::curve shake;
        shake.add_key({0, 0, 0, 0});
        float t = 0.1f;
        // Swings alternate in sign every 0.07 s, the last at about 1.29 s, which leaves the
        // closing zero key at the burst as the final one.
        for (int i = 0; t < burst; ++i, t += 0.07f) {
            // The swing grows from about 5 degrees at 0.1 s (0.22 of 22) and is held at the full
            // 22 from about 1.15 s on.
            const float grow = std::min(1.0f, t / burst + 0.15f);
            shake.add_key({t, (i % 2 == 0 ? 1.0f : -1.0f) * 22 * grow, 0, 0});
        }
        shake.add_key({burst, 0, 0, 0});
        clip->animate("root", P::local_euler_z, shake);
        // Held at zero so that a tilt left by the idle sway does not stay on during the shake.
        clip->animate("root", P::local_euler_x, keys({{0, 0}, {burst, 0}}));
        clip->animate("root", P::local_position_y,
                      keys({{0, 0}, {0.18f, -0.06f}, {0.45f, 0.12f}, {burst, 0.1f}}));
        // Width and height work against each other at first: 1.18 wide and 0.8 tall at 0.18 s,
        // then 0.92 and 1.15 at 0.45 s. From 1.2 s both swell together into the burst.
        const engine::curve wide =
            keys({{0, 1}, {0.18f, 1.18f}, {0.45f, 0.92f}, {0.7f, 1.05f}, {1.2f, 1.3f}, {burst, 1.55f}});
        const engine::curve tall =
            keys({{0, 1}, {0.18f, 0.8f}, {0.45f, 1.15f}, {0.7f, 1.0f}, {1.2f, 1.3f}, {burst, 1.6f}});
        clip->animate("root", P::local_scale_x, wide);
        clip->animate("root", P::local_scale_z, wide);
        clip->animate("root", P::local_scale_y, tall);
        // The clip is shared by all parcels, so an event can't capture one; it looks up the parcel
        // from the player that fires it.
        clip->add_event(0.05f, "open_sound", [](engine::animation_player& p) {
            if (game::parcels* g = parcel_of(p.object())) g->open_sound();
        });
        clip->add_event(burst, "parcel_fin", [](engine::animation_player& p) {
            if (game::parcels* g = parcel_of(p.object())) g->parcel_fin();
        });
        return clip;
    }

    // The new garbage look pops up on a turntable, turns and shrinks away.
    static std::shared_ptr<engine::animation_clip> make_show_garbage() {
        constexpr float length = 2.6f;
        auto clip =
            std::make_shared<engine::animation_clip>(show_garbage_clip, length, engine::wrap_mode::once);
        // The empty path moves the object that holds the player, not a named child. The size
        // overshoots to 3.6 before settling, and is back at zero when the last event ends the
        // parcel.
        const engine::curve size = keys({{0, 0}, {0.3f, 3.6f}, {0.5f, 3.0f}, {2.15f, 3.2f}, {length, 0}});
        for (P axis : {P::local_scale_x, P::local_scale_y, P::local_scale_z})
            clip->animate("", axis, size);
        // Up out of the burst and toward the camera, where it reads large.
        clip->animate("", P::local_position_y, keys({{0, 0}, {0.4f, 0.9f}, {2.15f, 1.0f}, {length, 0.6f}}));
        clip->animate("", P::local_position_z, keys({{0, 0}, {0.4f, -1.2f}, {length, -1.2f}}));
        // Linear, for an even spin without easing: 540 degrees, one and a half turns, over the
        // clip.
        clip->animate("", P::local_euler_y, engine::curve::linear(0, -60, length, 480));
        clip->animate("", P::local_euler_x, keys({{0, -15}, {length, -15}}));
        clip->add_event(length, "finish", [](engine::animation_player& p) {
            if (game::parcels* g = parcel_of(p.object())) g->finish();
        });
        return clip;
    }
};

// Built on the first call and kept until the program exits, so it outlives the scenes whose
// renderers point into it.
gift_look& look() {
    static gift_look l;
    return l;
}

void build_bubbles(engine::scene_object& o) {
    auto& e = o.add_component<engine::particle_emitter>();
    e.max_particles = 30;
    e.start_lifetime = {0.9f, 1.6f};
    e.start_speed = {0.15f, 0.45f};
    e.start_size = {0.05f, 0.13f};
    // Negative gravity makes the bubbles rise.
    e.gravity_modifier = -0.05f;
    e.shape = engine::emitter_shape::sphere;
    e.radius = 0.45f;
    // At 9 a second and at most 1.6 s of life about 15 are alive at once, well under the limit of
    // 30.
    e.emission_rate = 9;
    e.start_color = {{1.0f, 0.95f, 0.7f, 0.9f}, {0.75f, 1.0f, 1.0f, 0.8f}};
    // Fades in over the first 15% of a bubble's life, then out to nothing, so none pops into view
    // or vanishes abruptly.
    e.color_over_lifetime = engine::gradient({{{1, 1, 1}, 0}, {{1, 1, 1}, 1}}, {{0, 0}, {1, 0.15f}, {0, 1}});
    e.material_name = "particles/additive";
}

engine::scene_object& build_paint(engine::scene& s, engine::transform& parent, game::parcels& gift) {
    gift_look& l = look();
    engine::scene_object& paint = create_child(s, "paint", parent);
    auto& splash = paint.add_component<paint_splash>();
    auto blob = [&](const char* name, const engine::mesh& m, vec3 at, paint_splash::tint from, int order) {
        engine::scene_object& o = create_child(s, name, paint.transform());
        o.transform().set_local_position(at);
        auto& mr = show(o, &m, l.paint);
        mr.sorting_order = order;
        // Its own material already on the template: a clone copies it while
        // the pools fill instead of making one in play.
        mr.instance_material().set_color("_TintColor", {1.0f, 1.0f, 1.0f, 0.0f});
        splash.blobs.push_back({&mr, from});
    };
    // The layers are stacked twice, by sorting order and by a small step in z toward the camera:
    // large splat, inner splat, drops.
    blob("splat", l.big, {0, 0, 0}, paint_splash::tint::surface_glow, 5);
    blob("splat_inner", l.mid, {0.12f, -0.08f, -0.01f}, paint_splash::tint::lit_water, 6);
    for (std::size_t i = 0; i < l.drops.size(); ++i) {
        // Six drops stand 60 degrees apart, alternately 1.05 and 1.3 from the centre, both beyond
        // the large splat's nominal radius of 0.9.
        const float a = 0.6f + 2 * models::pi * static_cast<float>(i) / static_cast<float>(l.drops.size());
        const float r = 1.05f + 0.25f * static_cast<float>(i % 2);
        blob("drop", l.drops[i], {r * std::cos(a), r * std::sin(a), -0.02f}, paint_splash::tint::own, 7);
    }
    // Thrown out fast, then spreading slowly while the water changes colour.
    splash.grow = keys({{0, 0.2f}, {0.18f, 1.25f}, {0.35f, 1.15f}, {2.2f, 1.6f}});
    // Reaches zero at 2.2 s, the same moment the growth ends.
    splash.alpha = keys({{0, 0.95f}, {1.1f, 0.9f}, {2.2f, 0}});
    splash.done.add(gift, [](game::parcels& p) { p.finish(); });
    return paint;
}

} // namespace

void build_gift_parcel(engine::scene& s, engine::scene_object& t) {
    gift_look& l = look();
    engine::transform& top = t.transform();

    auto& anim = t.add_component<engine::animation_player>();
    anim.add_clip(l.idle);
    anim.add_clip(l.open);
    anim.default_clip = idle_parcel_clip;
    // The parcel starts its clip itself when it is laid.
    anim.play_on_enable = false;
    auto& gift = t.add_component<game::parcels>();
    gift.TR = &top;
    gift.ANIM = &anim;

    // The clips find this child by its name, "root"; renaming it here alone would leave the box
    // still.
    engine::scene_object& root = create_child(s, "root", top);
    gift.root = &root.transform();
    // The mesh has its own object because the clips overwrite the root's scale. The two multiply:
    // at the burst the box is 1.5 × 1.55, about 2.3 wide.
    engine::scene_object& box = create_child(s, "mesh", root.transform());
    // The box a little larger than a pickup: it is the thing to look at.
    box.transform().set_local_scale({1.5f, 1.5f, 1.5f});
    show(box, &models::library().gift_parcel, l.box);
    gift.meshTR = &box.transform();

    // Attached to the top and not to the root, so the bubbles don't shake and swell with the box.
    engine::scene_object& bubbles = create_child(s, "bubbles", top);
    build_bubbles(bubbles);
    gift.prtsTR = &bubbles.transform();

    const parcel_coin_label label = build_parcel_coin_label(s, top);
    gift.impact_infoGO = label.go;
    gift.impact_infoTM = label.text;
    label.fade->faded.add(gift, [](game::parcels& p) { p.finish(); });

    gift.paintGO = &build_paint(s, top, gift);

    engine::scene_object& turntable = create_child(s, "garbage_show", top);
    auto& turn = turntable.add_component<engine::animation_player>();
    turn.add_clip(l.show_garbage);
    turn.default_clip = show_garbage_clip;
    // Unlike the parcel's own player, this one starts by itself, so switching the turntable on is
    // enough to run the show.
    turn.play_on_enable = true;
    gift.impactGO = &turntable;
    gift.impactTR = &turntable.transform();
}

} // namespace content
