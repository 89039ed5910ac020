/*
 * Checks the atmosphere presets twice over: as a palette in the shared catalogue, and as the water
 * the game scene shows on loading. The palette tests reach the eight colours of a preset through
 * two tables of member pointers and reduce them to brightness, mean colour or distance. Many
 * limits compare one preset with another, so recolouring a single preset can fail a check that
 * names a different one. The last test follows the player's preset into the shader globals and
 * checks the blend curve held by the world.
 */
#include "content/atmospheres.h"
#include "content/catalogue.h"
#include "content/game_scene.h"
#include "engine/core/context.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/shader_globals.h"
#include "game/audio/soundUnit.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/world/atmosphere_preset.h"
#include "game/world/world_controller.h"

#include <algorithm>
#include <array>
#include <functional>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using P = game::atmosphere_preset;

// The order matters: upper[k] and lower[k] form pair k + 1, and the role test compares
// neighbouring entries, so both tables must run from the first colour to the fourth.
constexpr std::array<engine::color P::*, 4> upper{&P::atm_color1, &P::atm_color2, &P::atm_color3,
                                                  &P::atm_color4};
constexpr std::array<engine::color P::*, 4> lower{&P::atm_color1_down, &P::atm_color2_down,
                                                  &P::atm_color3_down, &P::atm_color4_down};

// Perceived brightness, with alpha ignored. The weights add up to 1, so a grey of 0.5 gives 0.5,
// while pure green gives 0.587 and pure blue only 0.114.
float luma(engine::color c) {
    return 0.299f * c.x + 0.587f * c.y + 0.114f * c.z;
}

// Averages the upper four colours only, channel by channel; the conversion to vec3 drops alpha.
glm::vec3 mean_upper(const P& a) {
    glm::vec3 sum(0.0f);
    for (auto f : upper)
        sum += glm::vec3(a.*f);
    return sum / 4.0f;
}

float mean_luma(const P& a) {
    float sum = 0;
    for (auto f : upper)
        sum += luma(a.*f);
    for (auto f : lower)
        sum += luma(a.*f);
    return sum / 8.0f;
}

const std::vector<game::atmosphere_preset*>& catalogue() {
    return content::shared_assets().items.atmospheres;
}

// An unknown name records a failure but doesn't stop the test, so something must still be
// returned. The default preset is static to keep that reference valid after the call.
const P& named(const std::string& name) {
    for (const P* a : catalogue())
        if (a->name == name) return *a;
    ADD_FAILURE() << "no atmosphere " << name;
    static const P none;
    return none;
}

TEST(AtmosphereCatalogue, SixNamedAtmospheresInOrderEachWithItsMusic) {
    const std::vector<std::string> want{"sunny_lagoon", "deep_trench",   "kelp_forest",
                                        "dusky_reef",   "volcanic_vent", "moonlit_night"};
    // Fatal on a mismatch, since the loop indexes the catalogue by the length of the wanted list.
    ASSERT_EQ(catalogue().size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const P& a = *catalogue()[i];
        EXPECT_EQ(a.name, want[i]);
        ASSERT_NE(a.music, nullptr) << a.name;
        EXPECT_EQ(a.music->name, a.name);
        // The item list must point at the very presets held in the shared assets, in the same
        // order, not at equal copies.
        EXPECT_EQ(catalogue()[i], content::shared_assets().atmospheres[i].get());
    }
}

// Mean distance of the eight colours: every two atmospheres must read as different water.
TEST(AtmosphereCatalogue, EveryTwoAreClearlyDifferent) {
    // Starting j after i visits each pair once and never compares a preset with itself: six
    // presets make 15 pairs.
    for (std::size_t i = 0; i < catalogue().size(); ++i)
        for (std::size_t j = i + 1; j < catalogue().size(); ++j) {
            const P& a = *catalogue()[i];
            const P& b = *catalogue()[j];
            float sum = 0;
            for (auto f : upper)
                sum += glm::length(glm::vec3(a.*f) - glm::vec3(b.*f));
            for (auto f : lower)
                sum += glm::length(glm::vec3(a.*f) - glm::vec3(b.*f));
            // The eight RGB distances must add up to more than about 1.2. One large gap can carry
            // the rest: a single distance of 1.5 with seven equal colours gives 0.19 and passes.
            EXPECT_GT(sum / 8.0f, 0.15f) << a.name << " and " << b.name;
        }
}

// The gradient reads dark to bright across (deep → surface glow) and the
// upper colours are the lighter ones; nothing is pure black or white.
TEST(AtmosphereCatalogue, ColoursPlayTheirRoles) {
    for (const P* a : catalogue()) {
        // Brightness must rise strictly along each row, and each upper colour must beat the lower
        // one of its own pair. Nothing ties different pairs across the rows, so the fourth lower
        // colour may be brighter than the first upper one.
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_GT(luma(a->*upper[k]), luma(a->*lower[k])) << a->name << " pair " << k + 1;
            if (k > 0) {
                EXPECT_GT(luma(a->*upper[k]), luma(a->*upper[k - 1])) << a->name << " upper " << k + 1;
                EXPECT_GT(luma(a->*lower[k]), luma(a->*lower[k - 1])) << a->name << " lower " << k + 1;
            }
        }
        for (auto f : {upper, lower})
            for (auto c : f) {
                // The limits apply to brightness, not channels, so a single channel may still be 0
                // or 1.
                EXPECT_GT(luma(a->*c), 0.01f) << a->name;
                EXPECT_LT(luma(a->*c), 0.97f) << a->name;
            }
        EXPECT_GT(luma(a->boat_glow), 0.5f) << a->name << ": the glow lights the boat";
    }
}

TEST(AtmosphereCatalogue, EachHasItsMood) {
    struct row {
        const char* name;
        std::function<bool(glm::vec3)> hue; // of the mean upper colour
        const char* what;
    };
    // Most rows ask for a fixed gap between channels. The navy row uses ratios, which still work
    // on dark colours: a mean of (0.05, 0.10, 0.25) passes, as 0.25 exceeds both 0.20 and 0.15,
    // though no channel leads by much.
    const row rows[] = {
        {"sunny_lagoon", [](glm::vec3 c) { return c.y > c.x + 0.2f && c.z > c.x + 0.2f; }, "turquoise"},
        {"deep_trench", [](glm::vec3 c) { return c.z > 2.0f * c.y && c.z > 3.0f * c.x; }, "navy"},
        {"kelp_forest", [](glm::vec3 c) { return c.y > c.x + 0.1f && c.y > c.z + 0.1f; }, "green"},
        {"dusky_reef", [](glm::vec3 c) { return c.x > c.y + 0.1f && c.z > c.y + 0.1f; }, "purple"},
        {"volcanic_vent", [](glm::vec3 c) { return c.x > c.y + 0.2f && c.y > c.z; }, "amber and red"},
        {"moonlit_night", [](glm::vec3 c) { return c.z > c.x && c.z - c.x < 0.15f; }, "silver-blue"},
    };
    for (const row& r : rows) {
        const glm::vec3 c = mean_upper(named(r.name));
        EXPECT_TRUE(r.hue(c)) << r.name << " should read " << r.what << ", mean (" << c.x << ", " << c.y
                              << ", " << c.z << ")";
    }
    for (const P* a : catalogue()) {
        // The lagoon is left out of its own comparison, because a strict test against itself would
        // always fail; the trench is skipped below for the same reason.
        if (a->name != "sunny_lagoon") {
            EXPECT_GT(mean_luma(named("sunny_lagoon")), mean_luma(*a))
                << a->name << " is brighter than the lagoon";
        }
        if (a->name != "deep_trench") {
            EXPECT_LT(mean_luma(named("deep_trench")), mean_luma(*a))
                << a->name << " is darker than the trench";
        }
    }
}

// Before any level start the scene already shows its water, at rest, with an easing blend.
TEST(AtmosphereCatalogue, TheGameSceneOpensOnThePlayersAtmosphere) {
    engine::context ctx{engine::preference_store::open_in_memory()};
    content::register_scenes(ctx);
    // No frame is run and no level opened after this, so everything checked below must already be
    // set by loading the scene.
    ASSERT_TRUE(ctx.load_scene("game"));
    game::G* g = game::G::AME.get();
    ASSERT_TRUE(g && g->PL && g->WORLD);
    const P& shown = *g->PL->atmosphere;
    EXPECT_EQ(&shown, catalogue().front());
    const engine::shader_globals& globals = ctx.service<engine::shader_globals>();
    EXPECT_EQ(globals.get_color("atm_color1"), shown.atm_color1);
    EXPECT_EQ(globals.get_color("atm_color4_down"), shown.atm_color4_down);
    // Checked before the comparison, which would also hold if both textures were null.
    ASSERT_NE(globals.find_texture("_AtmTex1"), nullptr);
    EXPECT_EQ(globals.find_texture("_AtmTex1"), shown.atm_colors.get());
    for (const P* a : catalogue())
        EXPECT_TRUE(a->atm_colors) << a->name;

    const engine::curve& blend = g->WORLD->atmosphere_blend;
    ASSERT_FALSE(blend.empty());
    EXPECT_FLOAT_EQ(blend.evaluate(0), 0);
    EXPECT_FLOAT_EQ(blend.evaluate(1), 1);
    // A straight line would give 0.1 here and fail. A smoothstep shape passes both checks, with
    // 0.028 at 0.1 and 0.972 at 0.9.
    EXPECT_LT(blend.evaluate(0.1f), 0.1f) << "eases in";
    EXPECT_GT(blend.evaluate(0.9f), 0.9f) << "eases out";
}

} // namespace
