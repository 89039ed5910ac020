#include "content/splash_scene.h"

#include "content/camera_fit.h"
#include "content/catalogue.h"
#include "content/models/models.h"
#include "content/ui_kit.h"
#include "content/vessel.h"
#include "content/vessel_dress.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/text_label.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_focus_scope.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/core/player.h"
#include "game/core/splash_screen.h"
#include "game/ui/twik.h"
#include "game/ui/twik_color.h"
#include "game/vessel/cat_controller.h"

#include <algorithm>
#include <cstdint>

namespace content {
namespace {

constexpr engine::color deep_water{0.02f, 0.06f, 0.12f, 1.0f};
constexpr engine::color card_blue{0.07f, 0.21f, 0.33f, 0.97f};
constexpr engine::color tick_green{0.27f, 0.72f, 0.45f, 1.0f};
constexpr engine::color title_cream{1.0f, 0.95f, 0.82f, 1.0f};

// The title screen's materials: data assets for the whole run, like the
// course's, with the same light on the same stone.
struct splash_look {
    engine::material wall{"splash/back_wall", engine::shader_kind::lit};
    engine::material cliff{"splash/cliff", engine::shader_kind::lit};
    engine::material rock{"splash/rock", engine::shader_kind::lit};
    engine::material plant{"splash/plant", engine::shader_kind::lit};
    engine::material coral{"splash/coral", engine::shader_kind::lit};
    engine::material fish{"splash/fish", engine::shader_kind::lit};
    // The title's letters; everything of the title fades with it by "_Fade".
    engine::material title =
        engine::material::transparent("splash/title", engine::shader_kind::text, engine::blend_mode::alpha);
    splash_look() {
        title.cull = engine::cull_mode::off;
        wall.set_float("_Rim", 0.0f);
        wall.set_float("_Caustics", 0.45f);
        wall.set_float("_Haze", 1.6f);
        cliff.set_float("_Rim", 0.1f);
        cliff.set_float("_Caustics", 0.35f);
        rock.set_float("_Rim", 0.1f);
        rock.set_float("_Caustics", 0.5f);
        rock.set_float("_Haze", 1.4f);
        // Kelp sways from its foot up, and is seen from both sides.
        plant.set_float("_Sway", 0.035f);
        plant.set_float("_Rim", 0.3f);
        plant.set_float("_Caustics", 0.3f);
        plant.cull = engine::cull_mode::off;
        coral.set_float("_Rim", 0.5f);
        coral.set_float("_Keep", 0.5f);
        coral.cull = engine::cull_mode::off;
        fish.set_float("_Rim", 0.6f);
        fish.set_float("_Haze", 1.2f);
    }
};

splash_look& look() {
    static splash_look l;
    return l;
}

engine::scene_object& piece(engine::scene& s, engine::transform& parent, const char* name,
                            const engine::mesh* m, engine::material& mat, engine::vec3 at, engine::vec3 euler,
                            engine::vec3 scale) {
    engine::scene_object& o = s.create(name, &parent);
    o.transform().set_local_position(at);
    o.transform().set_local_euler_angles(euler);
    o.transform().set_local_scale(scale);
    show(o, m, mat);
    return o;
}

// The reef behind the boat: the back wall and the cliffs of the course,
// a floor of boulders under the view's lower edge with kelp and corals on
// it. A generator of its own keeps the shared one for the game's draws.
void build_reef(engine::scene& s) {
    models::model_library& m = models::library();
    engine::scene_object& reef = s.create("background");
    engine::transform& root = reef.transform();
    const float bottom = splash_camera_height - 6.2f;

    // The panels are of unit height, so their scale is the height they span.
    engine::scene_object& back = s.create("back", &root);
    back.transform().set_local_position({0, bottom - 4, 0});
    back.transform().set_local_scale({1, 20, 1});
    piece(s, back.transform(), "back_wall", &m.back_wall, look().wall, {0, 0.5f, 3}, {0, 0, 0}, {1, 1, 1});
    piece(s, back.transform(), "cliff_L", &m.cliff_L, look().cliff, {0, 0.5f, 0}, {0, 0, 0}, {1, 1, 1});
    piece(s, back.transform(), "cliff_R", &m.cliff_R, look().cliff, {0, 0.5f, 0}, {0, 0, 0}, {1, 1, 1});

    engine::random rnd(0x5b1a54);
    engine::scene_object& floor = s.create("floor", &root);
    floor.transform().set_local_position({0, bottom, 0});
    for (float x = -5.5f; x < 5.6f; x += rnd.range(1.1f, 1.6f)) {
        const auto& looks = m.rocks[static_cast<std::size_t>(rnd.range(0, static_cast<int>(m.rocks.size())))];
        const float size = rnd.range(1.3f, 2.2f);
        piece(s, floor.transform(), "boulder",
              &looks[static_cast<std::size_t>(rnd.range(0, static_cast<int>(looks.size())))], look().rock,
              {x, rnd.range(-0.5f, 0.1f), rnd.range(0.4f, 1.4f)}, {0, 0, rnd.range(0.0f, 360.0f)},
              {size * rnd.range(0.9f, 1.3f), size, 1.3f});
    }
    // Kelp in the corners, where it frames the boat and never hides it.
    const float kelp_x[] = {-2.9f, -2.45f, -3.4f, 2.6f, 3.1f, 2.2f};
    for (std::size_t i = 0; i < std::size(kelp_x); ++i) {
        const engine::mesh* kelp = &m.plants[i % m.plants.size()];
        const float tall = rnd.range(1.8f, 3.2f);
        piece(s, floor.transform(), "kelp", kelp, look().plant, {kelp_x[i], 0.35f, rnd.range(0.6f, 1.2f)},
              {0, rnd.range(0.0f, 360.0f), 0}, {tall * 0.8f, tall, tall * 0.8f});
    }
    const struct {
        float x;
        std::size_t kind;
        float size;
    } corals[] = {{-1.6f, 0, 1.3f}, {-0.5f, 2, 1.1f}, {0.9f, 1, 1.4f},
                  {1.8f, 2, 0.9f},  {-3.8f, 1, 1.6f}, {3.8f, 0, 1.5f}};
    for (const auto& c : corals)
        piece(s, floor.transform(), "coral", &m.corals[c.kind % m.corals.size()], look().coral,
              {c.x, 0.45f, rnd.range(0.2f, 0.8f)}, {0, rnd.range(-30.0f, 30.0f), 0}, engine::vec3{c.size});

    // Bubbles rising from the floor, and now and then a fish crossing far
    // behind: the water never stands still.
    engine::scene_object& bubbles = s.create("bubbles", &root);
    bubbles.transform().set_local_position({0, bottom + 0.3f, 0.5f});
    auto& b = bubbles.add_component<engine::particle_emitter>();
    b.max_particles = 80;
    b.shape = engine::emitter_shape::box;
    b.box_size = {7.5f, 0.2f, 1.5f};
    b.shape_axis = engine::emitter_axis::up;
    b.start_lifetime = {6.0f, 9.0f};
    b.start_speed = {0.4f, 0.9f};
    b.start_size = {0.05f, 0.14f};
    b.gravity_modifier = -0.02f;
    b.emission_rate = 7;
    b.material_name = "particles/additive";
    b.set_random_seed(0x5b1a);

    engine::scene_object& school = s.create("fishes", &root);
    school.transform().set_local_position({-9, splash_camera_height + 2, 2.2f});
    school.transform().set_local_euler_angles({0, 90, 0});
    auto& f = school.add_component<engine::particle_emitter>();
    f.max_particles = 16;
    f.render_mode = engine::particle_render_mode::mesh;
    f.render_mesh = &m.fish.front();
    f.material_name = "particles/mesh";
    f.shape = engine::emitter_shape::cone;
    f.cone_angle = 5;
    f.radius = 1.5f;
    f.start_lifetime = {11.0f, 12.0f};
    f.start_speed = {1.4f, 1.8f};
    f.start_size = {0.7f, 1.0f};
    f.emission_rate = 0.7f;
    f.set_random_seed(0xf15);
}

// The game's name in the water behind the boat, which swims in front of it
// at the top of its bob; a coin-gold line under it. Faded as one by the
// title material.
void build_title(engine::scene& s) {
    engine::material& fade = look().title;
    engine::scene_object& title = s.create("TITLE");
    title.transform().set_position({0, splash_camera_height + 3.7f, 1.2f});
    engine::scene_object& name = s.create("name", &title.transform());
    auto& name_text = name.add_component<engine::text_label>();
    name_text.text = "Whisker\nDeep";
    name_text.font_size = 112;
    name_text.character_size = 0.0105f;
    name_text.line_spacing = 0.85f;
    name_text.color = title_cream;
    name_text.label_material = &fade;

    engine::scene_object& line = s.create("tagline", &title.transform());
    line.transform().set_local_position({0, -1.8f, 0});
    auto& tag = line.add_component<engine::text_label>();
    tag.text = "<color=#FFCF31>\u03D5</color>  a cat, a boat, the deep  <color=#FFCF31>\u03D5</color>";
    tag.font_size = 33;
    tag.character_size = 0.0105f;
    tag.color = title_cream;
    tag.label_material = &fade;
}

// The consent notice: asked once, on a card over the dimmed water. Nothing
// behind it takes a press (a tap there only hurries the title along), and
// keys stay on its button.
engine::scene_object& build_notice(engine::scene& s, engine::transform& canvas, game::splash_screen& splash) {
    engine::scene_object& root = s.create("GDPR", &canvas);
    fill(root);
    auto& dim = root.add_component<engine::ui_image>();
    dim.color = {0.01f, 0.04f, 0.09f, 0.5f};
    dim.blocks_presses = true;
    auto& scope = root.add_component<engine::ui_focus_scope>();

    engine::scene_object& card = s.create("card", &root.transform());
    place(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -380}, {900, 820});
    rounded(card, card_blue, 56);

    engine::scene_object& heading = s.create("heading", &card.transform());
    place(heading, {0.5f, 1}, {0.5f, 1}, {0, -50}, {800, 110});
    text(heading, "Before you dive in", 66).color = title_cream;

    engine::scene_object& body = s.create("message", &card.transform());
    place(body, {0.5f, 1}, {0.5f, 1}, {0, -175}, {780, 380});
    engine::ui_text& message = text(
        body,
        "Whisker Deep keeps your progress on this device and counts a few anonymous game events, "
        "like the levels you reach, to help us make the game better. Nothing of it tells us who you are.",
        42);
    message.wrap = true;
    message.line_spacing = 1.15f;
    message.vertical = engine::text_vertical::top;

    engine::scene_object& accept = s.create("accept", &card.transform());
    place(accept, {0.5f, 0}, {0.5f, 0}, {0, 60}, {560, 180});
    rounded(accept, tick_green, 54);
    auto& press = accept.add_component<engine::ui_button>();
    press.key_hint = "Enter";
    press.on_click.add(splash, [](game::splash_screen& sp) { sp.press_accept(); });
    engine::scene_object& word = s.create("word", &accept.transform());
    fill(word);
    text(word, "\u03A5  SOUNDS GOOD", 60);
    scope.first = &press;
    return root;
}

// Covers the screen in deep water; its end opens the game.
engine::scene_object& build_fader(engine::scene& s, engine::transform& canvas, game::splash_screen& splash) {
    engine::scene_object& o = s.create("FADER", &canvas);
    fill(o);
    auto& image = o.add_component<engine::ui_image>();
    image.color = deep_water;
    image.blocks_presses = true;
    auto& tw = o.add_component<game::twik>();
    tw.speed = 1.0f / 0.6f;
    tw.unscaled_time = false;
    tw.ev_on_end.add(splash, [](game::splash_screen& sp) { sp.start_game(); });
    auto& c = o.add_component<game::twik_color>();
    c.UseStartColor = false;
    const glm::vec3 rgb{deep_water};
    c.Gradient = engine::gradient({{rgb, 0.0f}, {rgb, 1.0f}}, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    return o;
}

} // namespace

void build_splash_scene(engine::scene& s) {
    game_assets& assets = shared_assets();
    build_item_templates(s, assets);

    engine::scene_object& cam_obj = s.create("Main Camera");
    auto& cam = cam_obj.add_component<engine::camera>();
    cam.field_of_view = designed_field_of_view;
    cam_obj.add_component<camera_fit>();
    cam_obj.transform().set_position({0, splash_camera_height, -splash_camera_distance});

    build_reef(s);

    game::cat_controller& cat = build_demo_vessel(s);
    cat.transform().set_position({0, 0, 0});

    // The holder the demo cat's item loader looks for by name.
    engine::scene_object& holder = s.create("SPLASH");
    auto& splash = holder.add_component<game::splash_screen>();
    auto& pl = holder.add_component<game::player>();
    pl.ITEMS = &assets.items;
    splash.CAT = &cat;
    splash.PL = &pl;
    splash.ITEMS = &assets.items;
    splash.MAT = &look().title;
    // In over the first second and a half, then held; presentation mode
    // stops at 2, where it is still whole.
    splash.AC = engine::curve({{0, 0}, {0.2f, 0}, {0.75f, 1}, {1, 1}});
    splash.infinity_wait = false;

    engine::scene_object& canvas_obj = s.create("Canvas");
    canvas_obj.add_component<engine::rect_transform>();
    canvas_obj.add_component<engine::canvas>();
    build_title(s);
    splash.GDPR = &build_notice(s, canvas_obj.transform(), splash);
    splash.FADER = &build_fader(s, canvas_obj.transform(), splash);
    // Hidden until the splash screen asks for them.
    splash.GDPR->set_active(false);
    splash.FADER->set_active(false);
}

} // namespace content
