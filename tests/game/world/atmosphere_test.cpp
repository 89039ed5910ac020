/*
 * Checks how an atmosphere preset turns its colours into a gradient texture and shader values, and
 * how the world controller blends from one preset to the next. The first tests drive presets
 * directly and compare texels, published values and texture ownership with results worked out by
 * hand. The later ones build a game scene, point the player at another preset, step a fixed number
 * of frames and read the outcome from the shader globals, the controller and the audio manager.
 * The blend runs in two modes, chosen by a flag before the tests start: one mixes colours and
 * rebuilds a texture as it goes, the other hands over two ready textures and moves a phase.
 * Expected colours come from one plain linear mix shared by both modes, so a change to the blend
 * formula has to be made there too.
 */
#include "../game_fixture.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/curve.h"
#include "engine/core/gradient.h"
#include "engine/render/shader_globals.h"
#include "engine/render/texture.h"
#include "game/audio/audio.h"
#include "game/audio/audio_source_controller.h"
#include "game/audio/soundUnit.h"
#include "game/world/atmosphere_preset.h"
#include "game/world/world_controller.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using game::atmosphere_preset;
using P = atmosphere_preset;

// Pairs a shader name with the preset field behind it, so a check can walk the published colours
// in one loop and name the one that failed.
struct named_color {
    const char* name;
    // A pointer to member, not to a colour: it holds no preset and is applied to whichever one is
    // being compared, as in want.*c.field.
    engine::color P::*field;
};

// The eight colours the shaders see, by their published names.
constexpr std::array<named_color, 8> published{{
    {"atm_color1", &P::atm_color1},
    {"atm_color2", &P::atm_color2},
    {"atm_color3", &P::atm_color3},
    {"atm_color4", &P::atm_color4},
    {"atm_color1_down", &P::atm_color1_down},
    {"atm_color2_down", &P::atm_color2_down},
    {"atm_color3_down", &P::atm_color3_down},
    {"atm_color4_down", &P::atm_color4_down},
}};

// The nine colours a blend mixes and a copy takes.
constexpr std::array<engine::color P::*, 9> nine{
    &P::atm_color1,      &P::atm_color1_down, &P::atm_color2,      &P::atm_color2_down, &P::atm_color3,
    &P::atm_color3_down, &P::atm_color4,      &P::atm_color4_down, &P::boat_glow};

// Every colour of a preset differs from the others in every channel.
void paint(atmosphere_preset& a, glm::vec3 tint) {
    a.atm_color1 = {tint * 0.40f, 1};
    a.atm_color1_down = {tint * 0.20f, 1};
    a.atm_color2 = {tint * 0.60f, 1};
    a.atm_color2_down = {tint * 0.30f, 1};
    a.atm_color3 = {tint * 0.80f, 1};
    a.atm_color3_down = {tint * 0.40f, 1};
    a.atm_color4 = {tint * 1.00f, 1};
    a.atm_color4_down = {tint * 0.50f, 1};
    a.boat_glow = {tint, 0.5f};
}

// The three tints differ from each other in each channel (red 1.0, 0.2, 0.1; green 0.5, 0.9, 0.2;
// blue 0.25, 0.3, 0.8), so a blend between two of them moves red, green and blue alike and a stuck
// channel shows.
const glm::vec3 reef_tint{1.0f, 0.5f, 0.25f};
const glm::vec3 kelp_tint{0.2f, 0.9f, 0.3f};
const glm::vec3 abyss_tint{0.1f, 0.2f, 0.8f};

// The reference for what a blend should show: a straight mix of the nine colours, alpha included,
// where t = 0 gives a and t = 1 gives b. With reef and kelp at t = 0.5, red of atm_color1 goes
// from 0.40 and 0.08 to 0.24. The result has colours only; its texture is never built.
atmosphere_preset mixed(const atmosphere_preset& a, const atmosphere_preset& b, float t) {
    atmosphere_preset m;
    for (auto field : nine)
        m.*field = a.*field + (b.*field - a.*field) * t;
    return m;
}

// Euclidean length over all four channels, so a difference in alpha counts as much as one in red,
// and small errors in several channels add up against the tolerance.
float distance(engine::color a, engine::color b) {
    return glm::length(a - b);
}

// The eight published colours match `want` within `tol`.
::testing::AssertionResult shows(const engine::shader_globals& g, const atmosphere_preset& want,
                                 float tol = 1e-4f) {
    for (const named_color& c : published) {
        // The lookup can come back empty, so it is tested before it is read; an unpublished colour
        // then fails with its name instead of being compared as some default.
        const auto v = g.find_vector(c.name);
        if (!v) return ::testing::AssertionFailure() << c.name << " is not set";
        if (distance(*v, want.*c.field) > tol)
            return ::testing::AssertionFailure()
                   << c.name << " is (" << v->x << ", " << v->y << ", " << v->z << ", " << v->w << "), want ("
                   << (want.*c.field).x << ", " << (want.*c.field).y << ", " << (want.*c.field).z << ", "
                   << (want.*c.field).w << ")";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult same_colors(const atmosphere_preset& a, const atmosphere_preset& b,
                                       float tol = 1e-4f) {
    // Goes over all nine colours, boat_glow included, which the published list leaves out. The
    // comparison is a strict "greater than", so a tolerance of 0 accepts only exactly equal
    // colours; the copy tests rely on that.
    for (std::size_t i = 0; i < nine.size(); ++i)
        if (distance(a.*nine[i], b.*nine[i]) > tol)
            return ::testing::AssertionFailure() << "colour " << i << " differs";
    return ::testing::AssertionSuccess();
}

// One texel as 0..255 per channel.
std::array<int, 4> texel(const engine::texture& t, int x, int y) {
    // Texels lie row by row with four bytes each, so (x, y) starts at byte (y * width + x) * 4.
    // There is no bounds check: callers must pass coordinates inside the texture and an rgba8
    // format.
    const auto* p = t.texels().data() + (static_cast<std::size_t>(y) * t.width() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult texel_is(const engine::texture& t, int x, int y, glm::vec3 want) {
    const std::array<int, 4> got = texel(t, x, y);
    for (int k = 0; k < 3; ++k) {
        // The wanted value is clamped and rounded to a byte, and one step either way is accepted,
        // so it doesn't matter whether the texture code rounds or truncates. A want of 0.2 becomes
        // 51 and lets 50 to 52 pass.
        const float w = std::round(std::clamp(want[k], 0.0f, 1.0f) * 255.0f);
        if (std::abs(static_cast<float>(got[static_cast<std::size_t>(k)]) - w) > 1.0f)
            return ::testing::AssertionFailure() << "texel (" << x << ", " << y << ") channel " << k << " is "
                                                 << got[static_cast<std::size_t>(k)] << ", want " << w;
    }
    // Alpha gets no such tolerance: a texel must be fully opaque.
    if (got[3] != 255)
        return ::testing::AssertionFailure() << "texel (" << x << ", " << y << ") is not opaque";
    return ::testing::AssertionSuccess();
}

// Colours far apart, so a wrong key or a swapped row shows in every channel.
atmosphere_preset gradient_preset() {
    atmosphere_preset a("test");
    a.atm_color1 = {0.8f, 0.2f, 0.4f, 1};
    a.atm_color2 = {0.1f, 0.9f, 0.3f, 1};
    a.atm_color3 = {0.3f, 0.3f, 1.0f, 1};
    a.atm_color4 = {1.0f, 0.9f, 0.6f, 1};
    a.atm_color1_down = {0.4f, 0.6f, 0.2f, 1};
    a.atm_color2_down = {0.9f, 0.1f, 0.7f, 1};
    a.atm_color3_down = {0.0f, 0.5f, 0.5f, 1};
    a.atm_color4_down = {0.2f, 0.1f, 0.0f, 1};
    return a;
}

glm::vec3 rgb(engine::color c) {
    return glm::vec3(c);
}
glm::vec3 lerp(glm::vec3 a, glm::vec3 b, float t) {
    return a + (b - a) * t;
}

// --- the gradient texture ----------------------------------------------------

TEST(AtmosphereGradient, CornersAndKeyColumns) {
    atmosphere_preset a = gradient_preset();
    // The method returns nothing; the texture it builds is kept in atm_colors, which is why that
    // pointer is asserted before it is dereferenced.
    a.create_gradient();
    ASSERT_TRUE(a.atm_colors);
    const engine::texture& t = *a.atm_colors;
    ASSERT_EQ(t.width(), 128);
    ASSERT_EQ(t.height(), 128);
    ASSERT_EQ(t.format(), engine::texture_format::rgba8);

    const glm::vec3 c1 = rgb(a.atm_color1), c2 = rgb(a.atm_color2), c3 = rgb(a.atm_color3),
                    c4 = rgb(a.atm_color4);
    const glm::vec3 d1 = rgb(a.atm_color1_down), d2 = rgb(a.atm_color2_down), d3 = rgb(a.atm_color3_down),
                    d4 = rgb(a.atm_color4_down);
    // Column i sits at u = i / 128, so 0.2 and 0.225 fall between columns 25 | 26 and 28 | 29.
    struct row {
        int x, y;
        glm::vec3 want;
        const char* what;
    };
    // Along x the keys sit at 0, 0.2, 0.225, 0.65 and 1, the first holding half of pair 1. Each
    // weight is the distance past the key on the left divided by the gap: column 26 is u =
    // 0.203125, so (0.203125 - 0.2) / 0.025 = 0.125. Along y the weight is row / 128, so row 0 is
    // purely the lower colour while row 127 stops at 127/128 and never fully reaches the upper
    // one.
    const row rows[] = {
        {0, 0, d1 * 0.5f, "half the lower pair 1"},
        {0, 127, lerp(d1 * 0.5f, c1 * 0.5f, 127.0f / 128), "127/128 of the way to half the upper pair 1"},
        {25, 127, lerp(lerp(d1 * 0.5f, d1, 0.9765625f), lerp(c1 * 0.5f, c1, 0.9765625f), 127.0f / 128),
         "just short of the full pair 1"},
        {26, 0, lerp(d1, d2, 0.125f), "an eighth of the quick step from pair 1 to pair 2"},
        {27, 0, lerp(d1, d2, 0.4375f), "half way through the quick step"},
        {28, 64, lerp(lerp(d1, d2, 0.75f), lerp(c1, c2, 0.75f), 0.5f), "three quarters through, mid row"},
        {29, 0, lerp(d2, d3, 0.0015625f / 0.425f), "pair 2, just past its key"},
        {29, 127, lerp(lerp(d2, d3, 0.0015625f / 0.425f), lerp(c2, c3, 0.0015625f / 0.425f), 127.0f / 128),
         "pair 2 at the top row"},
        {84, 0, d3 + (d4 - d3) * ((84.0f / 128 - 0.65f) / 0.35f), "just past pair 3"},
        {127, 127,
         lerp(lerp(d3, d4, (127.0f / 128 - 0.65f) / 0.35f), lerp(c3, c4, (127.0f / 128 - 0.65f) / 0.35f),
              127.0f / 128),
         "127/128 along both ways, short of pair 4"},
    };
    for (const row& r : rows)
        EXPECT_TRUE(texel_is(t, r.x, r.y, r.want)) << r.what;
}

// Every texel against the engine's own gradient holding the five keys.
TEST(AtmosphereGradient, EveryTexelMixesTheTwoGradients) {
    atmosphere_preset a = gradient_preset();
    // Builds the expected five-key gradient from four colours; the key at 0 is the first colour
    // halved, so it needs no argument of its own.
    auto keys = [](engine::color k1, engine::color k2, engine::color k3, engine::color k4) {
        engine::gradient g;
        g.add_color_key({rgb(k1) * 0.5f, 0.0f});
        g.add_color_key({rgb(k1), 0.2f});
        g.add_color_key({rgb(k2), 0.225f});
        g.add_color_key({rgb(k3), 0.65f});
        g.add_color_key({rgb(k4), 1.0f});
        return g;
    };
    const engine::gradient top = keys(a.atm_color1, a.atm_color2, a.atm_color3, a.atm_color4);
    const engine::gradient bottom =
        keys(a.atm_color1_down, a.atm_color2_down, a.atm_color3_down, a.atm_color4_down);
    std::unique_ptr<engine::texture> t =
        a.Create(engine::texture_wrap::clamp, engine::texture_filter::bilinear, false, false);
    ASSERT_NE(t, nullptr);
    int wrong = 0;
    for (int i = 0; i < 128; ++i)
        for (int j = 0; j < 128; ++j) {
            // Dividing by 128 and not 127 is part of what is tested: neither the last column nor
            // the last row lands on 1.
            const float u = static_cast<float>(i) / 128;
            const glm::vec3 want =
                lerp(rgb(bottom.evaluate(u)), rgb(top.evaluate(u)), static_cast<float>(j) / 128);
            // The counter goes up for each mismatch, but only the first five are reported, so a
            // wrong formula doesn't print up to 16384 failures. The check is repeated to obtain
            // the message.
            if (!texel_is(*t, i, j, want) && ++wrong <= 5)
                ADD_FAILURE() << texel_is(*t, i, j, want).message();
        }
    EXPECT_EQ(wrong, 0);
}

TEST(AtmosphereGradient, CreateTakesTheAskedSamplingAndOwnsNothing) {
    atmosphere_preset a = gradient_preset();
    struct row {
        engine::texture_wrap wrap;
        engine::texture_filter filter;
    };
    for (const row r : {row{engine::texture_wrap::clamp, engine::texture_filter::bilinear},
                        row{engine::texture_wrap::repeat, engine::texture_filter::point}}) {
        // The caller owns the result, so each texture is freed at the end of its pass. The preset
        // must stay without one, which is checked after the loop.
        std::unique_ptr<engine::texture> t = a.Create(r.wrap, r.filter, false, false);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->wrap, r.wrap);
        EXPECT_EQ(t->filter, r.filter);
        EXPECT_EQ(t->width(), atmosphere_preset::size);
    }
    EXPECT_FALSE(a.atm_colors) << "Create hands its texture to the caller";
    a.create_gradient();
    EXPECT_EQ(a.atm_colors->wrap, engine::texture_wrap::clamp);
    EXPECT_EQ(a.atm_colors->filter, engine::texture_filter::bilinear);
}

// --- publishing and ownership ----------------------------------------------

TEST(AtmosphereShow, PublishesTheEightColoursANewTextureAndPhaseZero) {
    engine::shader_globals g;
    // Starts the phase at a value other than zero, so the zero expected later proves that
    // show_this wrote it.
    g.set_float("_AtmPhase", 0.7f);
    atmosphere_preset a = gradient_preset();
    a.create_gradient();
    // The reference turns null when its texture is destroyed, unlike a raw pointer. That lets the
    // test see the release without touching freed memory.
    engine::ref<const engine::texture> before = a.atm_colors.get();

    a.show_this(g);
    EXPECT_TRUE(shows(g, a));
    ASSERT_TRUE(a.atm_colors);
    EXPECT_EQ(g.find_texture("_AtmTex1"), a.atm_colors.get());
    EXPECT_FALSE(before) << "the texture built before is released";
    // Having a value at all is asserted first, because the next line dereferences the optional.
    ASSERT_TRUE(g.find_float("_AtmPhase").has_value());
    EXPECT_EQ(*g.find_float("_AtmPhase"), 0.0f);
    EXPECT_TRUE(texel_is(*a.atm_colors, 0, 0, rgb(a.atm_color1_down) * 0.5f));
}

TEST(AtmosphereShow, ARebuildReleasesTheOldTextureAndKeepsItsTexels) {
    engine::shader_globals g;
    atmosphere_preset a = gradient_preset();
    a.show_this(g);
    engine::ref<const engine::texture> old = a.atm_colors.get();
    // Kept only to compare addresses after the rebuild; the old texture is gone by then, so
    // nothing may be read through it on the strength of this test.
    const std::uint8_t* buffer = a.atm_colors->texels().data();
    const std::uint64_t revision = a.atm_colors->revision();

    a.atm_color1_down = {0.2f, 0.4f, 1.0f, 1};
    // Rebuilding alone doesn't publish. The globals still refer to the old texture and so find
    // none until something shows the preset again.
    a.create_gradient();
    EXPECT_FALSE(old);
    EXPECT_EQ(g.find_texture("_AtmTex1"), nullptr) << "a released texture reads as unset";
    ASSERT_TRUE(a.atm_colors);
    EXPECT_EQ(a.atm_colors->texels().data(), buffer) << "the texel buffer is handed on, not reallocated";
    EXPECT_GT(a.atm_colors->revision(), revision) << "the renderer must upload the new texels";
    // Texel (0, 0) is half of the lower first colour: {0.2, 0.4, 1.0} becomes {0.1, 0.2, 0.5}. The
    // value set after show_this has therefore reached the reused buffer.
    EXPECT_TRUE(texel_is(*a.atm_colors, 0, 0, {0.1f, 0.2f, 0.5f}));
}

TEST(AtmospherePreset, CopiesTakeTheDataButNeverTheTexture) {
    game::soundUnit music;
    atmosphere_preset a = gradient_preset();
    a.music = &music;
    a.create_gradient();
    const engine::texture* own = a.atm_colors.get();

    // Copy construction leaves the new preset without a texture, so whoever needs one must build
    // it on the copy.
    atmosphere_preset copy = a;
    EXPECT_EQ(copy.name, a.name);
    EXPECT_EQ(copy.music, &music);
    EXPECT_TRUE(same_colors(copy, a, 0));
    EXPECT_FALSE(copy.atm_colors);

    atmosphere_preset other("other");
    other.create_gradient();
    const engine::texture* others = other.atm_colors.get();
    // Assignment takes name, music and colours but leaves the target's texture in place, so that
    // texture still shows the former colours until the next rebuild.
    other = a;
    EXPECT_EQ(other.name, "test");
    EXPECT_TRUE(same_colors(other, a, 0));
    EXPECT_EQ(other.atm_colors.get(), others) << "an assigned preset keeps its own texture";
    EXPECT_EQ(a.atm_colors.get(), own);

    // Moving, in contrast to copying, hands the texture itself over: the address stays the same
    // and pointers to it remain good.
    atmosphere_preset moved = std::move(a);
    EXPECT_EQ(moved.atm_colors.get(), own);
    // Every preset frees only its own texture: a double free or a leak fails under the sanitizers.
}

// --- the world controller's blend -------------------------------------------

// A game scene with the world controller and an audio manager whose music
// sources play on the silent backend. The catalogue is reef, kelp and abyss.
struct atmosphere_rig {
    engine::audio_clip loop{"loop", std::vector<std::int16_t>(4410, 0), 1, 44100};
    game::soundUnit reef_music, kelp_music, abyss_music;
    game::world_controller* WORLD = nullptr;
    game::audio* AUDIO = nullptr;
    // Must stay the last member. Its constructor runs build, which fills WORLD and AUDIO and
    // points at the clip and the music units; declared earlier, those members would be initialised
    // after build and lose what it set. Being last, it is also destroyed first, before the clip
    // and units its scene points to.
    test::game_fixture f;

    explicit atmosphere_rig(bool decor_V2, engine::curve blend = engine::curve::linear(0, 0, 1, 1))
        : f(engine::preference_store::open_in_memory(),
            [this, decor_V2, blend](test::game_fixture& gf, engine::scene& s) {
                build(gf, s, decor_V2, blend);
            }) {}

    engine::shader_globals& globals() { return f.ctx.service<engine::shader_globals>(); }
    game::player& pl() { return *f.pl; }
    void frames(int n) { f.frames(n); }
    float tex_phase() { return globals().get_float("_AtmPhase"); }
    const engine::texture* tex(const char* name) { return globals().find_texture(name); }

private:
    void build(test::game_fixture& gf, engine::scene& s, bool decor_V2, const engine::curve& blend) {
        // The presets get their colours before the controller exists, since the textures found
        // after creation must already be made from these colours.
        paint(gf.reef, reef_tint);
        paint(gf.kelp, kelp_tint);
        paint(gf.abyss, abyss_tint);
        std::pair<atmosphere_preset*, game::soundUnit*> music[] = {
            {&gf.reef, &reef_music}, {&gf.kelp, &kelp_music}, {&gf.abyss, &abyss_music}};
        // Gives each preset a music unit of its own, so the unit the audio manager reports as
        // current tells which atmosphere was asked for.
        for (auto [a, su] : music) {
            su->name = a->name;
            su->spatial = 0;
            su->units.push_back({true, &loop, 1, 1, 1});
            a->music = su;
        }

        engine::scene_object& audio_go = s.create("AUDIO");
        AUDIO = &audio_go.add_component<game::audio>();
        for (const char* name : {"music_0", "music_1"}) {
            engine::scene_object& o = s.create(name, &audio_go.transform());
            auto& src = o.add_component<engine::audio_source>();
            src.loop = true;
            auto& c = o.add_component<game::audio_source_controller>();
            c.AS = &src;
            c.TR = &o.transform();
            c.ignore_add_to_ASlist = true;
            AUDIO->ambientAS.push_back(&c);
        }
        gf.g->AUDIO = AUDIO;

        WORLD = &s.create("WORLD").add_component<game::world_controller>();
        WORLD->decor_V2 = decor_V2;
        WORLD->atmosphere_blend = blend;
        gf.g->WORLD = WORLD;
    }
};

// The parameter is the controller's decor_V2 flag: false mixes colours, true blends two textures.
// Each TEST_P below runs once for either value.
class AtmosphereModes : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Atmosphere, AtmosphereModes, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& mode) {
                             // These become part of the test names, where googletest accepts only
                             // letters, digits and underscores and needs each to be unique.
                             return mode.param ? "GradientTexture" : "ColourBlend";
                         });

// The scene opens on the player's water at rest, every texture built.
TEST_P(AtmosphereModes, CreationBuildsEveryTextureAndShowsThePlayersAtmosphere) {
    atmosphere_rig r(GetParam());
    for (atmosphere_preset* a : {&r.f.reef, &r.f.kelp, &r.f.abyss}) {
        ASSERT_TRUE(a->atm_colors) << a->name;
        EXPECT_TRUE(texel_is(*a->atm_colors, 0, 0, rgb(a->atm_color1_down) * 0.5f)) << a->name;
    }
    EXPECT_TRUE(shows(r.globals(), r.f.reef));
    EXPECT_EQ(r.tex("_AtmTex1"), r.f.reef.atm_colors.get());
    EXPECT_EQ(r.tex_phase(), 0.0f);
    EXPECT_EQ(r.WORLD->atmosphere_new, &r.f.reef);
    EXPECT_EQ(r.WORLD->atmosphere_phase, 1.0f);
    // Only the colour mode keeps the start and the current mix as presets holding copied colours,
    // so only there are they compared by value. The texture mode points straight at the presets of
    // the catalogue.
    if (!GetParam()) {
        EXPECT_TRUE(same_colors(*r.WORLD->atmosphere_old, r.f.reef, 0));
        EXPECT_TRUE(same_colors(*r.WORLD->atmosphere_cur, r.f.reef, 0));
    }

    // The revision is used as a change counter: if it stands still over 30 frames, nothing was
    // published in them.
    const std::uint64_t revision = r.globals().revision();
    r.frames(30);
    EXPECT_EQ(r.globals().revision(), revision) << "no blend starts at load";
}

TEST(AtmosphereBlend, ColourBlendMixesAndRepublishesEveryFrameForTwoSeconds) {
    atmosphere_rig r(false);
    // Changing the player's pointer is all it takes to start a blend. The next frame notices it
    // and already advances, so the phase is 1/120 after one frame.
    r.pl().atmosphere = &r.f.kelp;
    int done = 0;
    engine::ref<const engine::texture> last;
    // These are frame numbers counted from the change, not steps; the loop runs only the
    // difference from the previous one. At 60 frames a second the blend takes 120, so frame 30
    // means t = 0.25.
    for (const int at : {1, 2, 30, 60, 90, 119}) {
        r.frames(at - done);
        done = at;
        const float t = static_cast<float>(at) / 120;
        EXPECT_NEAR(r.WORLD->atmosphere_phase, t, 1e-4f) << at;
        EXPECT_NEAR(r.WORLD->phase, t, 1e-4f) << at;
        EXPECT_TRUE(shows(r.globals(), mixed(r.f.reef, r.f.kelp, t))) << at;
        EXPECT_TRUE(same_colors(*r.WORLD->atmosphere_cur, mixed(r.f.reef, r.f.kelp, t))) << at;
        const engine::texture* shown = r.tex("_AtmTex1");
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown, r.WORLD->atmosphere_cur->atm_colors.get()) << at;
        EXPECT_TRUE(texel_is(*shown, 0, 0, rgb(mixed(r.f.reef, r.f.kelp, t).atm_color1_down) * 0.5f)) << at;
        EXPECT_EQ(r.tex_phase(), 0.0f);
        // Has to come before the reassignment below, as it looks at the texture of the previous
        // checkpoint. On the first pass the reference is still empty and the check holds
        // trivially.
        EXPECT_FALSE(last) << "the texture of the frame before is released (" << at << ")";
        last = shown;
    }
    EXPECT_EQ(r.AUDIO->currentAMBIENT, &r.kelp_music);
    EXPECT_EQ(r.AUDIO->fade_ambient_speed, 0.25f);

    // This reaches frame 121, one beyond the nominal end, so rounding in the summed frame times
    // can't leave the phase just short. The exact 1.0 also shows that it is held at the end and
    // does not run past it.
    r.frames(2);
    EXPECT_EQ(r.WORLD->atmosphere_phase, 1.0f);
    EXPECT_TRUE(shows(r.globals(), r.f.kelp));
    const engine::ref<const engine::texture> final_texture = r.tex("_AtmTex1");
    const std::uint64_t revision = r.globals().revision();
    r.frames(30);
    EXPECT_EQ(r.globals().revision(), revision) << "the blend is over";
    EXPECT_TRUE(final_texture) << "the last texture stays";
    EXPECT_EQ(r.tex("_AtmTex1"), final_texture.get());
}

TEST(AtmosphereBlend, ColourBlendChangedMidwayStartsFromWhatIsOnScreen) {
    atmosphere_rig r(false);
    r.pl().atmosphere = &r.f.kelp;
    r.frames(60);
    // Worked out before the second change, as this mix is the start of the next blend. Red of
    // atm_color1 is 0.24 here; half way on to abyss, whose red is 0.04, it must be 0.14.
    const atmosphere_preset on_screen = mixed(r.f.reef, r.f.kelp, 0.5f);
    ASSERT_TRUE(shows(r.globals(), on_screen));

    r.pl().atmosphere = &r.f.abyss;
    r.frames(1);
    EXPECT_NEAR(r.WORLD->atmosphere_phase, 1.0f / 120, 1e-5f);
    EXPECT_TRUE(same_colors(*r.WORLD->atmosphere_old, on_screen));
    EXPECT_TRUE(shows(r.globals(), mixed(on_screen, r.f.abyss, 1.0f / 120)));
    EXPECT_EQ(r.AUDIO->currentAMBIENT, &r.abyss_music);

    r.frames(59);
    EXPECT_TRUE(shows(r.globals(), mixed(on_screen, r.f.abyss, 0.5f)));
    // 1 + 59 + 62 = 122 frames since the second change, again a little over the 120 needed.
    r.frames(62);
    EXPECT_EQ(r.WORLD->atmosphere_phase, 1.0f);
    EXPECT_TRUE(shows(r.globals(), r.f.abyss));
}

TEST(AtmosphereBlend, GradientTextureHandsOverBothTexturesForTwoSeconds) {
    atmosphere_rig r(true);
    // The addresses are taken before the blend, so the comparisons below prove that the same two
    // textures serve from start to end.
    const engine::texture* reef_tex = r.f.reef.atm_colors.get();
    const engine::texture* kelp_tex = r.f.kelp.atm_colors.get();
    r.pl().atmosphere = &r.f.kelp;
    int done = 0;
    for (const int at : {1, 30, 60, 119}) {
        r.frames(at - done);
        done = at;
        const float t = static_cast<float>(at) / 120;
        EXPECT_EQ(r.WORLD->atmosphere_old, &r.f.reef);
        EXPECT_EQ(r.WORLD->atmosphere_new, &r.f.kelp);
        EXPECT_EQ(r.tex("_AtmTex1"), reef_tex) << at;
        EXPECT_EQ(r.tex("_AtmTex2"), kelp_tex) << at;
        EXPECT_NEAR(r.tex_phase(), t, 1e-4f) << at;
        EXPECT_TRUE(shows(r.globals(), mixed(r.f.reef, r.f.kelp, t))) << at;
    }
    EXPECT_EQ(r.f.reef.atm_colors.get(), reef_tex) << "no texture is rebuilt in this mode";
    EXPECT_EQ(r.f.kelp.atm_colors.get(), kelp_tex);
    EXPECT_EQ(r.AUDIO->currentAMBIENT, &r.kelp_music);

    r.frames(2);
    EXPECT_EQ(r.tex_phase(), 1.0f);
    EXPECT_TRUE(shows(r.globals(), r.f.kelp));
    const std::uint64_t revision = r.globals().revision();
    r.frames(30);
    EXPECT_EQ(r.globals().revision(), revision);
}

TEST(AtmosphereBlend, GradientTextureChangedMidwayStartsFromThePreviousTarget) {
    atmosphere_rig r(true);
    r.pl().atmosphere = &r.f.kelp;
    r.frames(60);
    r.pl().atmosphere = &r.f.abyss;
    r.frames(1);
    // In this mode a blend starts from a whole preset with a finished texture, so the former
    // target becomes the start. Frame 60 showed 0.24 as red of atm_color1, while frame 61 mixes
    // from kelp's full 0.08 and gives about 0.0797.
    EXPECT_EQ(r.WORLD->atmosphere_old, &r.f.kelp);
    EXPECT_EQ(r.WORLD->atmosphere_new, &r.f.abyss);
    EXPECT_EQ(r.tex("_AtmTex1"), r.f.kelp.atm_colors.get());
    EXPECT_EQ(r.tex("_AtmTex2"), r.f.abyss.atm_colors.get());
    EXPECT_NEAR(r.tex_phase(), 1.0f / 120, 1e-5f);
    EXPECT_TRUE(shows(r.globals(), mixed(r.f.kelp, r.f.abyss, 1.0f / 120)));
    EXPECT_EQ(r.AUDIO->currentAMBIENT, &r.abyss_music);
    r.frames(121);
    EXPECT_EQ(r.tex_phase(), 1.0f);
    EXPECT_TRUE(shows(r.globals(), r.f.abyss));
}

// The designer's curve shapes the blend; without one it runs straight.
TEST(AtmosphereBlend, TheBlendCurveShapesThePhase) {
    struct row {
        engine::curve blend;
        float at_quarter;
        const char* what;
    };
    const row rows[] = {
        {engine::curve::linear(0, 0, 1, 1), 0.25f, "linear"},
        {engine::curve::ease_in_out(0, 0, 1, 1), 0.15625f, "ease: 3t^2 - 2t^3"},
        {engine::curve(), 0.25f, "no curve"},
    };
    for (const row& c : rows)
        for (const bool decor_V2 : {false, true}) {
            // Each case needs a new scene, since the curve and the mode are handed over while it
            // is built.
            atmosphere_rig r(decor_V2, c.blend);
            r.pl().atmosphere = &r.f.kelp;
            r.frames(30);
            // Two values are kept apart: atmosphere_phase counts time evenly whatever the curve,
            // while phase is the curve's output and is what mixes the colours. For the ease at
            // 0.25 that is 3 * 0.0625 - 2 * 0.015625 = 0.15625.
            EXPECT_NEAR(r.WORLD->atmosphere_phase, 0.25f, 1e-4f) << c.what;
            EXPECT_NEAR(r.WORLD->phase, c.at_quarter, 1e-4f) << c.what;
            EXPECT_TRUE(shows(r.globals(), mixed(r.f.reef, r.f.kelp, c.at_quarter))) << c.what;
        }
}

TEST_P(AtmosphereModes, UnchangedAtRestChangesNothing) {
    atmosphere_rig r(GetParam());
    r.pl().atmosphere = &r.f.kelp;
    r.frames(130);
    ASSERT_EQ(r.WORLD->atmosphere_phase, 1.0f);
    const std::uint64_t revision = r.globals().revision();
    const auto* old = r.WORLD->atmosphere_old;
    const auto* cur = r.WORLD->atmosphere_cur;
    // The current mix may be null depending on the mode, so it is copied only if present. A copy
    // is needed because the pointer could stay equal while the colours behind it change.
    const atmosphere_preset cur_colors = cur ? *cur : atmosphere_preset();
    const engine::texture* shown = r.tex("_AtmTex1");
    const engine::texture* target = r.tex("_AtmTex2");

    // An explicit call with the same target must be as harmless as the frames that follow: no new
    // blend and nothing published.
    r.WORLD->update_atmosphere();
    r.frames(30);
    EXPECT_EQ(r.globals().revision(), revision);
    EXPECT_EQ(r.WORLD->atmosphere_old, old);
    EXPECT_EQ(r.WORLD->atmosphere_cur, cur);
    EXPECT_EQ(r.WORLD->atmosphere_new, &r.f.kelp);
    if (cur) {
        EXPECT_TRUE(same_colors(*cur, cur_colors, 0));
    }
    EXPECT_EQ(r.tex("_AtmTex1"), shown);
    EXPECT_EQ(r.tex("_AtmTex2"), target);
}

TEST_P(AtmosphereModes, TimeScaleZeroHoldsTheBlend) {
    atmosphere_rig r(GetParam());
    r.pl().atmosphere = &r.f.kelp;
    r.frames(30);
    r.f.ctx.time.time_scale = 0;
    r.frames(1);
    const float held = r.WORLD->atmosphere_phase;
    const engine::texture* shown = r.tex("_AtmTex1");
    const atmosphere_preset on_screen = mixed(r.f.reef, r.f.kelp, held);

    r.frames(60);
    EXPECT_EQ(r.WORLD->atmosphere_phase, held);
    // One frame of a running blend would add 1/120, about 0.0083, far over this tolerance, so the
    // frame run at time scale 0 is shown to have added nothing.
    EXPECT_NEAR(held, 0.25f, 1e-4f);
    EXPECT_TRUE(shows(r.globals(), on_screen));
    EXPECT_EQ(r.tex("_AtmTex1"), shown) << "nothing is rebuilt while the game stands";

    r.f.ctx.time.time_scale = 1;
    // The 61 stopped frames must not be made up for: 30 moving frames before and 30 after give
    // 60/120 = 0.5.
    r.frames(30);
    EXPECT_NEAR(r.WORLD->atmosphere_phase, 0.5f, 1e-4f);
    EXPECT_TRUE(shows(r.globals(), mixed(r.f.reef, r.f.kelp, 0.5f)));
}

TEST(AtmosphereCopy, CopiesTheNineColoursButNotTheTextureOrTheMusic) {
    atmosphere_rig r(false);
    game::soundUnit other_music;
    atmosphere_preset to("target");
    to.music = &other_music;
    to.create_gradient();
    const engine::texture* own = to.atm_colors.get();

    // The target comes first and the source second. Name, music and texture of the target stay, so
    // its texture no longer matches its colours until it is rebuilt.
    r.WORLD->copy_atmosphere(&to, &r.f.abyss);
    for (auto field : nine)
        EXPECT_EQ(to.*field, r.f.abyss.*field);
    EXPECT_EQ(to.atm_colors.get(), own);
    EXPECT_EQ(to.music, &other_music);
    EXPECT_EQ(to.name, "target");

    // A null on either side makes the call do nothing; the target must still hold the colours of
    // the copy before.
    r.WORLD->copy_atmosphere(&to, nullptr);
    r.WORLD->copy_atmosphere(nullptr, &r.f.abyss);
    EXPECT_TRUE(same_colors(to, r.f.abyss, 0));
}

// What a level start does: the player's water at once, no blend, its music.
TEST_P(AtmosphereModes, ALevelStartShowsTheAtmosphereAtOnce) {
    atmosphere_rig r(GetParam());
    r.pl().atmosphere = &r.f.kelp;
    // Leaves a blend to kelp a quarter done, so the level start has to cut off a running blend and
    // not just set up an idle controller.
    r.frames(30);
    r.pl().atmosphere = &r.f.abyss;
    // No frame is run before the checks, so all of this must have happened within the call itself.
    r.WORLD->start_atmosphere();

    EXPECT_EQ(r.WORLD->atmosphere_new, &r.f.abyss);
    EXPECT_EQ(r.WORLD->atmosphere_phase, 1.0f);
    if (GetParam()) {
        EXPECT_EQ(r.WORLD->atmosphere_old, &r.f.abyss);
    } else {
        EXPECT_TRUE(same_colors(*r.WORLD->atmosphere_old, r.f.abyss, 0));
        EXPECT_TRUE(same_colors(*r.WORLD->atmosphere_cur, r.f.abyss, 0));
    }
    EXPECT_TRUE(shows(r.globals(), r.f.abyss));
    // In both modes the preset's own texture is shown, even in the colour mode, where a running
    // blend shows that of the current mix.
    EXPECT_EQ(r.tex("_AtmTex1"), r.f.abyss.atm_colors.get());
    EXPECT_EQ(r.tex_phase(), 0.0f);
    EXPECT_EQ(r.AUDIO->currentAMBIENT, &r.abyss_music);
    EXPECT_EQ(r.AUDIO->fade_ambient_speed, 0.25f);

    const std::uint64_t revision = r.globals().revision();
    r.frames(10);
    EXPECT_EQ(r.globals().revision(), revision) << "no blend follows a level start";
}

} // namespace
