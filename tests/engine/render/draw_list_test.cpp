/*
 * Loads small scenes around one fixed camera and checks which renderers reach the opaque and
 * transparent draw lists, and in what order. A test passes build a callback that fills the scene,
 * may change objects or the camera afterwards, and then calls collect, whose sorted lists names
 * turns into strings to compare. The scene and camera pointers are null until build has run, so
 * build comes first. Further tests cover the choice of camera, screen projection, materials owned
 * by one renderer, overlay order and material defaults.
 */
#include "../core_fixture.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/overlay.h"
#include "engine/render/primitives.h"
#include "engine/render/render_library.h"
#include "engine/render/render_world.h"
#include "engine/render/text_label.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using engine::draw_item;
using engine::material;
using engine::mesh_renderer;

// The mesh and the two materials are members because add stores their addresses in the renderers,
// so they must still exist when the lists are collected after the build callback has returned.
struct DrawLists : test::core_fixture, testing::Test {
    engine::mesh box = engine::make_box(glm::vec3(1));
    material solid{"solid"};
    material glass = material::transparent("glass", engine::shader_kind::glass, engine::blend_mode::alpha);
    engine::camera* cam = nullptr;
    engine::scene* s = nullptr;

    DrawLists() {
        // The portrait size is part of the expected numbers: half of it, 270 by 480, is the screen
        // centre that the projection test works from.
        ctx.screen.width = 540;
        ctx.screen.height = 960;
    }

    void build(const std::function<void(engine::scene&)>& more) {
        s = &load([&](engine::scene& sc) {
            // The camera is created before the callback runs, so it precedes other cameras a test
            // adds; the main camera test depends on that.
            auto& c = sc.create("Main Camera");
            cam = &c.add_component<engine::camera>();
            // Unrotated, the camera looks along positive z, so an object at z lies at depth z +
            // 9.25. The expected orders below follow from this.
            c.transform().set_position({0, 0.8f, -9.25f});
            more(sc);
        });
    }

    // Returns the renderer so that a test can override its queue, sorting order or mesh in the
    // same statement that adds it.
    mesh_renderer& add(engine::scene& sc, const char* name, glm::vec3 at, material* m) {
        auto& o = sc.create(name);
        o.transform().set_position(at);
        auto& r = o.add_component<mesh_renderer>();
        r.mesh = &box;
        r.material = m;
        return r;
    }

    static std::vector<std::string> names(const std::vector<draw_item>& items) {
        std::vector<std::string> out;
        for (const draw_item& d : items) {
            // The source tells which type the object pointer refers to, so it has to be tested
            // before the cast. Items from other sources leave no name in the result.
            if (d.source == engine::draw_source::mesh)
                out.push_back(static_cast<const mesh_renderer*>(d.object)->object().name());
            else if (d.source == engine::draw_source::label)
                out.push_back(static_cast<const engine::text_label*>(d.object)->object().name());
        }
        return out;
    }

    // Starts from empty lists on each call, so a test can change the scene and collect again. The
    // main camera is dereferenced unchecked, so one active, enabled camera must exist.
    engine::draw_lists collect() {
        auto& world = s->system<engine::render_world>();
        engine::draw_lists lists;
        engine::collect_draws(world, engine::view_state::of(*world.main_camera()),
                              ctx.service<engine::render_library>(), lists);
        lists.sort();
        return lists;
    }
};

TEST_F(DrawLists, OpaqueDrawsRunFrontToBackAndTransparentOnesBackToFront) {
    build([&](engine::scene& sc) {
        // Both groups are added out of depth order, so passing needs a real sort. The rocks lie at
        // depths 15.25, 7.25 and 10.25, the domes at 9.25, 6.25 and 17.25. Blending needs the far
        // surfaces drawn first, while opaque ones gain from near surfaces hiding far ones early.
        add(sc, "rock_far", {0, 0, 6}, &solid);
        add(sc, "rock_near", {0, 0, -2}, &solid);
        add(sc, "rock_mid", {1, 0, 1}, &solid);
        add(sc, "dome_mid", {0, 1, 0}, &glass);
        add(sc, "dome_near", {0, 1, -3}, &glass);
        add(sc, "dome_far", {0, 1, 8}, &glass);
    });
    engine::draw_lists lists = collect();
    EXPECT_EQ(names(lists.opaque), (std::vector<std::string>{"rock_near", "rock_mid", "rock_far"}));
    EXPECT_EQ(names(lists.transparent), (std::vector<std::string>{"dome_far", "dome_mid", "dome_near"}));
}

TEST_F(DrawLists, SortingOrderComesBeforeDepthAndTiesKeepTheirOrder) {
    build([&](engine::scene& sc) {
        add(sc, "glow_near", {0, 0, -4}, &glass);
        // This is the farthest item, at depth 14.25, and by depth alone would come first; its
        // sorting order of 2 moves it behind the items left at the default.
        add(sc, "back_sign", {0, 0, 5}, &glass).sorting_order = 2;
        // The twins share one position, so depth cannot separate them and the order in which they
        // were added has to survive the sort.
        add(sc, "twin_a", {0, 2, 1}, &glass);
        add(sc, "twin_b", {0, 2, 1}, &glass);
        auto& label = sc.create("label");
        label.transform().set_position({0, -1, 3});
        // Labels share the transparent list with meshes and are sorted among them: depth 12.25
        // puts this one ahead of the twins at 10.25 and the glow at 5.25.
        label.add_component<engine::text_label>().text = "3/12";
    });
    engine::draw_lists lists = collect();
    EXPECT_EQ(names(lists.transparent),
              (std::vector<std::string>{"label", "twin_a", "twin_b", "glow_near", "back_sign"}));
}

TEST_F(DrawLists, TheQueueFollowsTheMaterialUnlessTheRendererSaysOtherwise) {
    build([&](engine::scene& sc) {
        add(sc, "glass_forced_opaque", {0, 0, 0}, &glass).queue = engine::render_queue::opaque;
        add(sc, "solid_forced_transparent", {0, 0, 1}, &solid).queue = engine::render_queue::transparent;
        // A renderer without a material is still drawn, in the opaque list and with the library's
        // default lit material. At depth 11.25 it follows the forced glass at 9.25, which is why
        // index 1 is checked below.
        add(sc, "no_material", {0, 0, 2}, nullptr);
    });
    engine::draw_lists lists = collect();
    EXPECT_EQ(names(lists.opaque), (std::vector<std::string>{"glass_forced_opaque", "no_material"}));
    EXPECT_EQ(names(lists.transparent), (std::vector<std::string>{"solid_forced_transparent"}));
    EXPECT_EQ(lists.opaque[1].mat, &ctx.service<engine::render_library>().default_lit());
}

TEST_F(DrawLists, OnlyVisibleActiveEnabledRenderersAreDrawn) {
    mesh_renderer* disabled = nullptr;
    engine::scene_object* hidden = nullptr;
    build([&](engine::scene& sc) {
        add(sc, "shown", {0, 0, 0}, &solid);
        // Depth is -20 + 9.25 = -10.75, behind the camera. The next box is at depth 9.25, where
        // the view reaches about 3 units to either side, so x = -30 is far outside it.
        add(sc, "behind_camera", {0, 0, -20}, &solid);
        add(sc, "far_left", {-30, 0, 0}, &solid);
        disabled = &add(sc, "disabled", {0, 0, 1}, &solid);
        hidden = &add(sc, "inactive", {0, 0, 2}, &solid).object();
        auto& empty = add(sc, "no_mesh", {0, 0, 3}, &solid);
        empty.mesh = nullptr;
        auto& other_layer = add(sc, "ui_layer", {0, 0, 4}, &solid);
        other_layer.object().set_layer(5);
    });
    // The switches are flipped after loading, so this also shows that the next collection picks up
    // changes made to a live scene.
    disabled->set_enabled(false);
    hidden->set_active(false);
    // Clears the bit of layer 5 and keeps the other 31, which hides just the object moved to that
    // layer.
    cam->culling_mask = ~(1u << 5);
    EXPECT_EQ(names(collect().opaque), (std::vector<std::string>{"shown"}));

    // With the switches and the mask restored, three objects return in depth order. The ones
    // without a mesh, behind the camera and far to the left stay out, since nothing about them
    // changed.
    disabled->set_enabled(true);
    hidden->set_active(true);
    cam->culling_mask = 0xffffffffu;
    EXPECT_EQ(names(collect().opaque),
              (std::vector<std::string>{"shown", "disabled", "inactive", "ui_layer"}));
}

TEST_F(DrawLists, TheFirstActiveEnabledCameraRenders) {
    engine::camera* second = nullptr;
    build([&](engine::scene& sc) { second = &sc.create("Second").add_component<engine::camera>(); });
    auto& world = s->system<engine::render_world>();
    EXPECT_EQ(world.main_camera(), cam);
    // The main camera is looked up anew after each change: disabling the component or deactivating
    // its object passes the role on, and null is the answer once no candidate is left.
    cam->set_enabled(false);
    EXPECT_EQ(world.main_camera(), second);
    second->object().set_active(false);
    EXPECT_EQ(world.main_camera(), nullptr);
}

TEST_F(DrawLists, WorldToScreenAgreesWithTheMatricesTheRendererDrawsWith) {
    build([](engine::scene&) {});
    const glm::mat4 clip = cam->projection_matrix() * cam->view_matrix();
    // The boat's depth frames about 6 units across and 10.7 up.
    glm::vec3 centre = cam->world_to_screen_point({0, 0.8f, 0});
    // The point is straight ahead of the camera, so it lands on the centre of the 540 by 960
    // screen. The third component is the distance along the view in world units, not a normalised
    // depth.
    EXPECT_NEAR(centre.x, 270, 1e-3f);
    EXPECT_NEAR(centre.y, 480, 1e-3f);
    EXPECT_NEAR(centre.z, 9.25f, 1e-4f);
    // Half the visible height at depth 9.25 is about 5.34, and 5.34 * 540 / 960 gives about 3.0
    // for half the width. Both inputs are rounded, hence the tolerance of two pixels.
    EXPECT_NEAR(cam->world_to_screen_point({3.0f, 0.8f, 0}).x, 540, 2.0f);
    EXPECT_NEAR(cam->world_to_screen_point({0, 0.8f + 5.34f, 0}).y, 960, 2.0f);
    for (glm::vec3 p : {glm::vec3{1.5f, -2, 0}, glm::vec3{-1.8f, 4, 3}, glm::vec3{0.3f, 0.1f, -5}}) {
        SCOPED_TRACE(p.x);
        glm::vec4 c = clip * glm::vec4(p, 1);
        // Dividing by w gives coordinates from -1 to 1, which (ndc + 1) * 270 and (ndc + 1) * 480
        // map to pixels. There is no flip in y, so screen y grows upwards.
        glm::vec2 ndc = glm::vec2(c) / c.w;
        glm::vec3 s = cam->world_to_screen_point(p);
        EXPECT_NEAR(s.x, (ndc.x + 1) * 270, 0.01f);
        EXPECT_NEAR(s.y, (ndc.y + 1) * 480, 0.01f);
        EXPECT_NEAR(s.z, p.z + 9.25f, 1e-4f);
        // The depth kept in z is what makes the way back possible; x and y alone would fix a ray,
        // not a point.
        glm::vec3 back = cam->screen_to_world_point(s);
        EXPECT_NEAR(glm::distance(back, p), 0, 1e-3f);
    }
}

TEST_F(DrawLists, AnInstanceMaterialIsTheRenderersOwnCopy) {
    mesh_renderer* a = nullptr;
    mesh_renderer* b = nullptr;
    solid.set_color("_TintColor", {1, 0, 0, 1});
    build([&](engine::scene& sc) {
        a = &add(sc, "a", {0, 0, 0}, &solid);
        b = &add(sc, "b", {0, 0, 1}, &solid);
    });
    // The first call gives the renderer a private copy and points its material at it. The second
    // call returns that same copy, so repeated calls do not pile up materials or lose changes.
    engine::material& own = a->instance_material();
    EXPECT_EQ(&own, a->material);
    EXPECT_EQ(&a->instance_material(), &own);
    own.set_color("_TintColor", {0, 1, 0, 1});
    // The other renderer still refers to the shared material, so both reads must stay red after
    // the copy turned green.
    EXPECT_EQ(b->material->get_color("_TintColor"), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(solid.get_color("_TintColor"), glm::vec4(1, 0, 0, 1));

    // A clone gets a copy of the recoloured instance, not the same one.
    auto& copy = s->instantiate(a->object());
    auto* cr = copy.get_component<mesh_renderer>();
    ASSERT_NE(cr, nullptr);
    // Different addresses rule out sharing, and the green colour shows that the clone was taken
    // from the instance, not from the red material it began as.
    EXPECT_NE(cr->material, a->material);
    EXPECT_EQ(cr->material->get_color("_TintColor"), glm::vec4(0, 1, 0, 1));
}

struct named_overlay : engine::overlay_layer {
    explicit named_overlay(int order) { overlay_order = order; }
    void draw_overlay(engine::overlay_painter&) override {}
};

TEST_F(DrawLists, OverlaysDrawByOrderThenByArrival) {
    build([](engine::scene&) {});
    named_overlay hud(5), menu(0), dialog(5), fader(9);
    auto& world = s->system<engine::render_world>();
    // One overlay is added twice on purpose. It appears once in the result and keeps its first
    // arrival, ahead of the other overlay with order 5.
    for (named_overlay* o : {&hud, &menu, &dialog, &fader, &hud})
        world.add(*o);
    std::vector<const engine::overlay_layer*> got(world.overlays().begin(), world.overlays().end());
    EXPECT_EQ(got, (std::vector<const engine::overlay_layer*>{&menu, &hud, &dialog, &fader}));
    world.remove(hud);
    EXPECT_EQ(world.overlays().size(), 3u);
}

TEST(Material, UnsetParametersReadAsTheShaderDefaults) {
    material m("plain");
    EXPECT_EQ(m.get_color("_TintColor"), glm::vec4(1));
    EXPECT_FLOAT_EQ(m.get_float("_Fade"), 1);
    // The optional form tells an unset parameter from one that was set, which the plain getters
    // cannot do because they fill in a default: white for the tint, 1 for the fade.
    EXPECT_FALSE(m.find_float("_UnscaledTime").has_value());
    m.set_float("_Fade", 0.25f);
    m.set_float("_UnscaledTime", 3);
    m.set_texture_offset("_MainTex", {0.5f, 0});
    EXPECT_FLOAT_EQ(m.get_float("_Fade"), 0.25f);
    EXPECT_FLOAT_EQ(*m.find_float("_UnscaledTime"), 3);
    EXPECT_EQ(m.get_texture_offset("_MainTex"), glm::vec2(0.5f, 0));
    EXPECT_FALSE(m.is_transparent());
    auto t = material::transparent("glow", engine::shader_kind::unlit, engine::blend_mode::additive);
    EXPECT_TRUE(t.is_transparent());
    // A transparent material leaves depth writing off, since otherwise its surface could hide
    // things drawn later behind it.
    EXPECT_FALSE(t.depth_write);
}

} // namespace
