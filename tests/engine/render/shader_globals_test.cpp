/*
 * Exercises a store of named shader values. A name holds one slot; colours and vectors share a
 * kind, while floats and textures are kinds of their own. The get calls turn a missing value into
 * zero or null, whereas find_vector gives an empty optional, so a caller can tell unset from zero.
 * Built-in defaults come from static functions, apart from what has been set.
 */
#include "engine/prefs/preference_store.h"
#include "engine/render/shader_globals.h"
#include "engine/render/texture.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(ShaderGlobals, StoresAndReadsBackEachKind) {
    engine::shader_globals g;
    engine::texture ramp("ramp", 4, 4);
    g.set_color("atm_color1", {0.1f, 0.2f, 0.3f, 1});
    g.set_vector("_HeroPos", {1.5f, -2, 1, 0});
    g.set_float("_AtmPhase", 0.25f);
    g.set_texture("_AtmTex1", &ramp);

    EXPECT_EQ(g.get_color("atm_color1"), glm::vec4(0.1f, 0.2f, 0.3f, 1));
    EXPECT_EQ(g.get_vector("_HeroPos"), glm::vec4(1.5f, -2, 1, 0));
    EXPECT_FLOAT_EQ(g.get_float("_AtmPhase"), 0.25f);
    EXPECT_EQ(g.get_texture("_AtmTex1"), &ramp);
    EXPECT_EQ(g.size(), 4u);
}

TEST(ShaderGlobals, WritingANameAgainReplacesItsValue) {
    engine::shader_globals g;
    g.set_vector("_HeroPos", {0, 0, 1, 0});
    // The size stays at 1 on an overwrite, so the revision is what shows a reader that something
    // changed.
    auto before = g.revision();
    g.set_vector("_HeroPos", {3, 4, 1, 0});
    EXPECT_EQ(g.size(), 1u);
    EXPECT_EQ(g.get_vector("_HeroPos"), glm::vec4(3, 4, 1, 0));
    EXPECT_GT(g.revision(), before);
    // A colour and a vector of one name are one slot, as in the shaders.
    g.set_color("_HeroPos", {1, 1, 1, 1});
    EXPECT_EQ(g.get_vector("_HeroPos"), glm::vec4(1));
}

TEST(ShaderGlobals, UnsetNamesReadAsNothingAndKindsDoNotMix) {
    engine::shader_globals g;
    EXPECT_FALSE(g.has("atm_color3"));
    EXPECT_EQ(g.get_color("atm_color3"), glm::vec4(0));
    EXPECT_EQ(g.get_texture("_AtmTex2"), nullptr);
    g.set_float("_AtmPhase", 0.5f);
    EXPECT_FALSE(g.find_vector("_AtmPhase").has_value());
    EXPECT_EQ(g.find_texture("_AtmPhase"), nullptr);
}

TEST(ShaderGlobals, AReleasedTextureReadsAsUnset) {
    engine::shader_globals g;
    auto t = std::make_unique<engine::texture>("old gradient", 128, 128);
    g.set_texture("_AtmTex1", t.get());
    ASSERT_TRUE(g.has("_AtmTex1"));
    // The store does not own the texture, yet destroying the texture must clear the slot, or
    // get_texture would hand out a dangling pointer.
    t.reset();
    EXPECT_EQ(g.get_texture("_AtmTex1"), nullptr);
    EXPECT_FALSE(g.has("_AtmTex1"));
}

TEST(ShaderGlobals, DefaultsDescribeDeepBlueGreenWater) {
    // Without atmosphere data the water is blue-green, darker below than above.
    for (const char* pair : {"atm_color1", "atm_color2", "atm_color3", "atm_color4"}) {
        SCOPED_TRACE(pair);
        auto up = engine::shader_globals::default_vector(pair);
        auto down = engine::shader_globals::default_vector(std::string(pair) + "_down");
        ASSERT_TRUE(up && down);
        EXPECT_GT(up->z, up->x); // more blue than red
        EXPECT_GT(up->y, up->x); // and more green than red
        // Darkness is judged by green plus blue together, so one of the two may rise with depth if
        // the other falls by more.
        EXPECT_LT(down->y + down->z, up->y + up->z);
    }
    EXPECT_EQ(engine::shader_globals::default_vector("_HeroPos"), glm::vec4(0, 0, 1, 0));
    EXPECT_EQ(engine::shader_globals::default_float("_AtmPhase"), 0.0f);
    EXPECT_FALSE(engine::shader_globals::default_vector("no_such_name").has_value());
}

TEST(ShaderGlobals, TheContextHoldsOneStoreWithoutAnyRenderer) {
    // A null preference store is enough here; the second service call must return the object the
    // first one wrote to.
    engine::context ctx(nullptr);
    ctx.service<engine::shader_globals>().set_vector("_HeroPos", {2, 3, 1, 0});
    EXPECT_EQ(ctx.service<engine::shader_globals>().get_vector("_HeroPos"), glm::vec4(2, 3, 1, 0));
}

} // namespace
