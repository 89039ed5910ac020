#include "content/cat_clips.h"
#include "content/cat_figure.h"
#include "content/models/models.h"
#include "content/vessel_dress.h"
#include "content/vessel_look.h"
#include "engine/anim/animation_player.h"
#include "engine/anim/spring_bone_chain.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/mesh_renderer.h"
#include "game/ui/reset_jiggle_bones.h"
#include "game/world/npc_eye.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// A path below `root` the way the animation player reads it, or null.
engine::transform* resolve(engine::transform& root, std::string_view path) {
    engine::transform* t = &root;
    while (t && !path.empty()) {
        const std::size_t slash = path.find('/');
        t = t->find(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return t;
}

class cat_figure_test : public testing::Test {
protected:
    engine::context ctx{engine::preference_store::open_in_memory()};
    engine::scene* s = nullptr;
    content::cat_figure cat;

    void SetUp() override {
        ctx.headless = true;
        ctx.audio_disabled = true;
        ctx.register_scene("cat", [this](engine::scene& built) {
            engine::transform& boat = built.create("boat").transform();
            cat = content::build_cat_figure(built, &boat);
        });
        ASSERT_TRUE(ctx.load_scene("cat"));
        s = ctx.current_scene();
        ctx.run_frame(1.0 / 60);
    }
};

} // namespace

// Every track of every clip names a part that exists, so a misspelt or
// moved part fails here rather than silently not moving in play.
TEST_F(cat_figure_test, EveryClipPathResolvesOnTheFigure) {
    ASSERT_NE(cat.root, nullptr);
    for (const auto& clip : content::make_cat_clips()) {
        SCOPED_TRACE(clip->name);
        EXPECT_FALSE(clip->tracks().empty());
        for (const engine::animation_track& track : clip->tracks())
            EXPECT_NE(resolve(*cat.root, track.path), nullptr) << "no part at \"" << track.path << "\"";
    }
    // The handles are the parts the paths name.
    EXPECT_EQ(resolve(*cat.root, content::cat_paths::head), cat.head);
    EXPECT_EQ(resolve(*cat.root, content::cat_paths::eyes), cat.eyes);
    EXPECT_EQ(resolve(*cat.root, content::cat_paths::ear_L), cat.ear_L);
    EXPECT_EQ(resolve(*cat.root, content::cat_paths::ear_R), cat.ear_R);
    EXPECT_EQ(resolve(*cat.root, content::cat_paths::paw_L), cat.paw_L);
    EXPECT_EQ(resolve(*cat.root, content::cat_paths::paw_R), cat.paw_R);
    EXPECT_EQ(resolve(*cat.root, content::cat_paths::tail), cat.tail);
    EXPECT_NE(resolve(*cat.root, content::cat_paths::tail_tip), nullptr);
    EXPECT_EQ(resolve(*cat.root, "head/ear_l"), nullptr); // names are exact
}

// Each visible part draws its own library mesh; ears and tail are apart from
// the head and body so their springs can swing them.
TEST_F(cat_figure_test, PartsDrawTheirOwnMeshes) {
    content::models::vessel_models& m = content::models::library().vessel;
    const struct {
        std::string_view path;
        const engine::mesh* mesh;
    } parts[] = {
        {content::cat_paths::body, &m.cat_body},         {content::cat_paths::head, &m.cat_head},
        {content::cat_paths::eyes, &m.cat_eyes},         {content::cat_paths::ear_L_flap, &m.cat_ear},
        {content::cat_paths::ear_R_flap, &m.cat_ear},    {content::cat_paths::paw_L, &m.cat_paw_L},
        {content::cat_paths::paw_R, &m.cat_paw_R},       {content::cat_paths::tail_root, &m.cat_tail_root},
        {content::cat_paths::tail_tip, &m.cat_tail_tip},
    };
    for (const auto& p : parts) {
        SCOPED_TRACE(std::string(p.path));
        engine::transform* t = resolve(*cat.root, p.path);
        ASSERT_NE(t, nullptr);
        auto* r = t->object().get_component<engine::mesh_renderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->mesh, p.mesh);
        EXPECT_NE(r->material, nullptr);
    }
}

// Ears and tail hang from spring roots that the model carries, and the chain
// is reset by the game's jiggle reset on the same object.
TEST_F(cat_figure_test, EarsAndTailSwingOnSpringChains) {
    ASSERT_NE(cat.springs, nullptr);
    ASSERT_EQ(cat.springs->chains.size(), 3u);
    const engine::transform* roots[] = {cat.ear_L, cat.ear_R, cat.tail};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& chain = cat.springs->chains[i];
        ASSERT_FALSE(chain.missing());
        EXPECT_EQ(chain.bones.front().target.get(), roots[i]);
        EXPECT_GE(chain.bones.size(), 3u);
        for (std::size_t b = 1; b < chain.bones.size(); ++b) {
            ASSERT_TRUE(chain.bones[b].target);
            EXPECT_EQ(chain.bones[b].target->parent(), chain.bones[b - 1].target.get()) << "bone " << b;
        }
    }
    ASSERT_NE(cat.jiggle_reset, nullptr);
    EXPECT_EQ(cat.jiggle_reset->chain.get(), cat.springs);

    // A sudden shove of the boat swings the ear flap, and it settles back.
    engine::transform& flap = *resolve(*cat.root, content::cat_paths::ear_L_flap);
    const engine::quat rest = flap.local_rotation();
    engine::transform& boat = *cat.root->parent();
    for (int i = 0; i < 6; ++i) {
        boat.set_position(boat.position() + glm::vec3(0.08f, 0, 0));
        ctx.run_frame(1.0 / 60);
    }
    const float swung = glm::angle(glm::normalize(glm::conjugate(rest) * flap.local_rotation()));
    EXPECT_GT(swung, glm::radians(2.0f));
    for (int i = 0; i < 240; ++i)
        ctx.run_frame(1.0 / 60);
    EXPECT_LT(glm::angle(glm::normalize(glm::conjugate(rest) * flap.local_rotation())), glm::radians(0.5f));
}

// The eyes draw through this figure's own copy of the eye look, which its
// npc_eye drives between the open eye and the closed one.
TEST_F(cat_figure_test, TheEyeDrivesItsOwnMaterialBetweenOpenAndShut) {
    ASSERT_NE(cat.eye, nullptr);
    ASSERT_NE(cat.eye_material, nullptr);
    auto* r = cat.eyes->object().get_component<engine::mesh_renderer>();
    ASSERT_TRUE(r->has_instance_material());
    EXPECT_EQ(&r->instance_material(), cat.eye_material);
    EXPECT_NE(cat.eye_material, &content::vessel_materials().eyes);
    EXPECT_EQ(cat.eye->eyemat.get(), cat.eye_material);
    EXPECT_EQ(cat.eye->close_pos, content::eye_closed_offset);
    EXPECT_EQ(cat.eye_material->main_texture.get(), &content::vessel_materials().eye_atlas);
    EXPECT_EQ(cat.eye_material->main_texture_scale, content::eye_window);

    // Two figures blink apart.
    content::cat_figure other = content::build_cat_figure(*s, nullptr);
    EXPECT_NE(other.eye_material, cat.eye_material);
}

// The atlas: anywhere a glance can look (the window moved by up to 0.035
// across and 0.02 up) shows only the open eye, and the closed window shows
// no pupil. Pinned by texel colours, not by the builder's own numbers.
TEST(eye_atlas, GlancesStayOnTheOpenEyeAndTheClosedEyeShowsNoPupil) {
    const engine::texture t = content::make_eye_atlas();
    ASSERT_EQ(t.width(), 320);
    ASSERT_EQ(t.height(), 128);
    auto texel = [&](float u, float v) {
        return t.get_pixel(std::clamp(static_cast<int>(u * 320), 0, 319),
                           std::clamp(static_cast<int>(v * 128), 0, 127));
    };
    auto dark = [](engine::color c) { return c.x + c.y + c.z < 0.6f; };
    auto furry = [](engine::color c) { return c.x > 0.85f && c.y > 0.55f && c.y < 0.75f && c.z < 0.45f; };
    // Middle of the open window: the pupil.
    EXPECT_TRUE(dark(texel(0.2f, 0.5f)));
    // Every texel a glance can reach is iris, pupil or glint: never fur.
    for (float du : {-0.035f, 0.0f, 0.035f})
        for (float u = 0; u <= 0.4f; u += 0.01f)
            for (float v = 0; v <= 1; v += 0.05f)
                EXPECT_FALSE(furry(texel(u + du, v))) << u + du << "," << v;
    // The closed window: fur with a dark lid line, and no pupil in its middle.
    const float c0 = content::eye_closed_offset.x;
    EXPECT_NEAR(c0, 0.55f, 1e-6f);
    EXPECT_TRUE(furry(texel(c0 + 0.2f, 0.9f)));
    EXPECT_TRUE(furry(texel(c0 + 0.02f, 0.5f)));
    int lid = 0;
    for (float v = 0; v <= 1; v += 0.01f)
        if (texel(c0 + 0.2f, v).x < 0.55f) ++lid; // the lid's brown, well below the fur's red
    EXPECT_GE(lid, 3);
    EXPECT_LE(lid, 15);
}

// A push squashes the cat and eases into the idle loop when it is done.
TEST_F(cat_figure_test, PushSquashesThenEasesIntoIdle) {
    ASSERT_NE(cat.anim, nullptr);
    EXPECT_EQ(cat.anim->default_clip, "push");
    cat.anim->stop();
    cat.anim->play();
    cat.anim->advance(0.07f);
    EXPECT_LT(cat.root->local_scale().y, 0.9f);
    EXPECT_GT(cat.root->local_scale().x, 1.05f);
    cat.anim->advance(0.12f);
    EXPECT_GT(cat.root->local_scale().y, 1.05f);
    cat.anim->advance(0.35f);
    EXPECT_TRUE(cat.anim->is_playing("idle"));
    cat.anim->advance(0.4f);
    EXPECT_FALSE(cat.anim->is_playing("push"));
    EXPECT_NEAR(cat.root->local_scale().y, 1.0f, 0.03f);
    // Idle loops.
    cat.anim->advance(10);
    EXPECT_TRUE(cat.anim->is_playing("idle"));
}

// A dressed boat template gives every clone the pieces its item points at:
// the dome at its place on the boat, the crack on the dome's centre drawn over
// it, the broken back on the boat; crack, back and helmet start hidden.
TEST_F(cat_figure_test, DressedItemsCloneWithTheirPieces) {
    engine::scene_object& shelf = s->create_template("items");
    engine::scene_object& boat = s->create_template("teacup", &shelf.transform());
    content::dress_boat(*s, boat.transform(), "teacup");
    engine::scene_object& hat = s->create_template("crown", &shelf.transform());
    content::dress_head_item(*s, hat.transform(), "crown");
    engine::scene_object& none = s->create_template("body_none", &shelf.transform());
    content::dress_body_item(*s, none.transform(), "body_none");
    EXPECT_EQ(none.transform().child_count(), 0);

    engine::scene_object& copy = s->instantiate(boat);
    ctx.run_frame(1.0 / 60);
    engine::transform* glass = copy.transform().find("glass");
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(glass->local_position(), content::models::vessel_frame::dome_centre);
    EXPECT_EQ(glass->object().get_component<engine::mesh_renderer>()->mesh,
              &content::models::library().vessel.dome);
    engine::transform* crack = glass->find("broken_glass");
    ASSERT_NE(crack, nullptr);
    EXPECT_EQ(crack->local_position(), glm::vec3(0));
    EXPECT_FALSE(crack->object().active_self());
    EXPECT_GT(crack->object().get_component<engine::mesh_renderer>()->sorting_order,
              glass->object().get_component<engine::mesh_renderer>()->sorting_order);
    engine::transform* back = copy.transform().find("broken_glass_back");
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->object().active_self());
    EXPECT_EQ(copy.transform().find("hull")->object().get_component<engine::mesh_renderer>()->mesh,
              content::models::library().find("teacup"));

    engine::scene_object& worn = s->instantiate(hat);
    engine::transform* helmet = worn.transform().find("helmet");
    ASSERT_NE(helmet, nullptr);
    EXPECT_FALSE(helmet->object().active_self());
    EXPECT_EQ(helmet->child_count(), 2);
    EXPECT_EQ(worn.transform().find("look")->object().get_component<engine::mesh_renderer>()->mesh,
              content::models::library().find("crown"));
}
