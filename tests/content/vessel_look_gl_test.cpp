// The boat with the cat inside, rendered offscreen over a real course: the cat
// must show through the dome, the dome must stay clear in its middle and
// bright at its edge, and the eyes must read open and shut. Set
// WD_VESSEL_SHOTS to a folder to keep the frames as PNGs. Skips without GL.
#include "content/cat_figure.h"
#include "content/game_scene.h"
#include "content/level_viewer.h"
#include "content/models/models.h"
#include "content/vessel_dress.h"
#include "content/vessel_look.h"
#include "engine/app/sdl_window.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "game/core/G.h"
#include "game/world/npc_eye.h"
#include "support/gl_child.h"
#include "support/gl_window.h"
#include "support/leak_check_pause.h"

#include <SDL.h>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace models = content::models;

using image = test::frame_image;

struct vessel_pieces {
    engine::transform* root = nullptr;
    engine::scene_object* crack = nullptr;
    engine::scene_object* dome = nullptr;
    engine::scene_object* back = nullptr;
    engine::scene_object* helmet = nullptr;
    content::cat_figure cat;
};

engine::mesh_renderer& draw(engine::scene& s, std::string_view name, engine::transform* parent, glm::vec3 at,
                            const engine::mesh* m, engine::material* mat) {
    engine::scene_object& o = s.create(name, parent);
    o.transform().set_local_position(at);
    auto& r = o.add_component<engine::mesh_renderer>();
    r.mesh = m;
    r.material = mat;
    return r;
}

// A whole vessel dressed as the game dresses it: boat, dome, crack and
// broken back, the cat with a head and a body item, the helmet.
vessel_pieces build_vessel(engine::scene& s, glm::vec3 where, std::string_view boat, std::string_view head,
                           std::string_view body) {
    vessel_pieces v;
    v.root = &s.create("vessel").transform();
    v.root->set_position(where);
    draw(s, "glow", v.root, {0, 0.05f, 0.7f}, &models::library().vessel.boat_glow,
         &content::vessel_materials().glow);
    const content::boat_look b = content::dress_boat(s, s.create("boat", v.root).transform(), boat);
    v.dome = &b.glass->object();
    v.crack = b.crack;
    v.crack->transform().set_local_euler_angles({0, 0, 40});
    v.back = b.back;
    v.cat = content::build_cat_figure(s, v.root);
    engine::transform& hat = s.create("head", v.cat.root).transform();
    hat.set_local_position(models::vessel_frame::head_centre);
    v.helmet = &content::dress_head_item(s, hat, head);
    engine::transform& outfit = s.create("body", v.cat.root).transform();
    outfit.set_local_position(models::vessel_frame::body_centre);
    content::dress_body_item(s, outfit, body);
    return v;
}

class vessel_look_gl : public testing::Test {
protected:
    [[maybe_unused]] test::leak_check_pause pause;
    engine::context ctx{engine::preference_store::open_in_memory()};
    std::unique_ptr<engine::sdl_window> window;
    engine::renderer* gfx = nullptr;

    bool open(int width, int height) {
        gfx = test::open_gl_window(ctx, window, "vessel look", width, height);
        if (!gfx) return false;
        content::register_scenes(ctx);
        content::register_level_viewer(ctx, 3, false);
        EXPECT_TRUE(ctx.load_scene("level_viewer"));
        for (int i = 0; i < 3; ++i)
            ctx.run_frame(1.0 / 60);
        return game::G::AME.get() && game::G::AME->cam;
    }

    image frame(std::string_view shot) { return test::draw_frame(ctx, *gfx, "WD_VESSEL_SHOTS", shot); }

    glm::ivec2 pixel_of(glm::vec3 world) const {
        const glm::vec3 p = game::G::AME->cam->world_to_screen_point(world);
        return {static_cast<int>(p.x), static_cast<int>(p.y)};
    }

    void look();
};

using test::in_child;

bool warm(glm::ivec3 c) {
    return c.x > c.z + 40 && c.x >= c.y; // ginger fur: red over green over blue
}

} // namespace

TEST_F(vessel_look_gl, TheCatShowsThroughTheDomeAndItsEyesOpenAndShut) {
    in_child([&] { look(); });
}

void vessel_look_gl::look() {
    if (!open(540, 960)) GTEST_SKIP() << "no OpenGL 3.3 context could be made here";
    engine::scene& s = *ctx.current_scene();
    engine::transform& cam = *game::G::AME->cam_t;
    const glm::vec3 eye = cam.position();
    // The boat where the game frames it, a little above the middle of the view.
    const glm::vec3 spot(eye.x, eye.y - 1, -1.6f); // in front of the rocks
    vessel_pieces v = build_vessel(s, spot, "tub", "cap", "striped_shirt");
    ctx.run_frame(1.0 / 60);
    image play = frame("vessel_in_play");
    // The head's middle is fur seen through the glass; the eyes are dark.
    const glm::vec3 head = spot + models::vessel_frame::head_centre;
    const glm::ivec2 forehead = pixel_of(head + glm::vec3(-0.15f, 0.03f, -0.2f));
    EXPECT_TRUE(warm(play.at(forehead.x, forehead.y)))
        << play.at(forehead.x, forehead.y).x << "," << play.at(forehead.x, forehead.y).y << ","
        << play.at(forehead.x, forehead.y).z;

    // Close up for the rest, and every boat in a row.
    cam.set_position({spot.x, spot.y + 0.1f, spot.z - 3.0f});
    const glm::ivec2 pupil = pixel_of(head + glm::vec3(-0.075f, 0.015f, -0.19f));
    v.cat.eye->set_enabled(false); // hold the eye still while it is looked at
    v.cat.eye_material->set_texture_offset("_MainTex", content::eye_open_offset);
    image open_eye = frame("vessel_close_open_eye");
    v.cat.eye_material->set_texture_offset("_MainTex", content::eye_closed_offset);
    image shut_eye = frame("vessel_close_shut_eye");
    const glm::ivec3 o = open_eye.at(pupil.x, pupil.y), c = shut_eye.at(pupil.x, pupil.y);
    EXPECT_LT(2 * (o.x + o.y + o.z), c.x + c.y + c.z) << "an open eye shows its dark pupil, a shut one fur";
    EXPECT_TRUE(warm(c)) << "a shut eye shows fur: " << c.x << "," << c.y << "," << c.z;

    // Cracked, then broken with the helmet on.
    v.crack->set_active(true);
    frame("vessel_cracked");
    v.dome->set_active(false);
    v.back->set_active(true);
    v.helmet->set_active(true);
    frame("vessel_broken");

    if (!std::getenv("WD_VESSEL_SHOTS")) return;
    v.root->object().set_active(false);
    const auto boats = models::boat_names();
    const auto heads = models::head_item_names();
    const auto bodies = models::body_item_names();
    std::vector<vessel_pieces> row;
    for (std::size_t i = 0; i < boats.size(); ++i) {
        const float x = (static_cast<float>(i % 4) - 1.5f) * 1.25f;
        const float y = i < 4 ? 0.9f : -0.9f;
        row.push_back(build_vessel(s, spot + glm::vec3(x, y, 0), boats[i], heads[i % heads.size()],
                                   bodies[i % bodies.size()]));
    }
    cam.set_position({spot.x, spot.y, spot.z - 6.5f});
    frame("boats_and_items");
    for (auto& p : row) {
        p.dome->set_active(false);
        p.back->set_active(true);
        p.helmet->set_active(true);
    }
    frame("boats_and_items_broken");

    // The claw on its rope under a boat, the arrow and the star with its glow.
    for (auto& p : row)
        p.root->object().set_active(false);
    models::model_library& lib = models::library();
    content::vessel_look& look = content::vessel_materials();
    vessel_pieces one = build_vessel(s, spot + glm::vec3(0, 0.6f, 0), "golden_shell", "crown", "");
    engine::transform& rope =
        draw(s, "rope", one.root, {0, -0.4f, 0}, &lib.vessel.rope, &look.steel).transform();
    rope.set_local_euler_angles({0, 0, 180}); // hanging down from the hull
    rope.set_local_scale({1, 0.7f, 1});
    draw(s, "claw", one.root, {0, -1.1f, 0}, &lib.vessel.claw, &look.steel);
    draw(s, "arrow", one.root, {0.9f, 0.1f, 0}, &lib.vessel.arrow, &look.arrow)
        .transform()
        .set_local_euler_angles({0, 0, -60});
    draw(s, "star_glow", nullptr, spot + glm::vec3(-1.1f, -0.8f, 0.05f), &lib.vessel.star_glow, &look.glow);
    draw(s, "star", nullptr, spot + glm::vec3(-1.1f, -0.8f, 0), &lib.vessel.bonus_star, &look.star);
    cam.set_position({spot.x, spot.y, spot.z - 4.0f});
    frame("claw_arrow_star");
}
