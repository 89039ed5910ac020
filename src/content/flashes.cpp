#include "content/flashes.h"

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/material.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "game/core/G.h"
#include "game/ui/screen_effects.h"
#include "game/ui/screen_effects_preset.h"

#include <memory>
#include <vector>

namespace content {
namespace {

// What a flash does under its cover.
enum class flash_action { none, start_bonus, end_bonus };

// One flash: transparent at both ends, `tint` (its alpha the strongest
// moment) from `rise` to `hold`. Cover flashes go fully opaque around their
// action, so the level change behind them is never seen.
struct flash_row {
    const char* name;
    engine::color tint;
    float rise;
    float hold;
    float hide_speed; // 1 / seconds on screen
    bool additive_mat;
    flash_action action;
    float action_phase;
};

using enum flash_action;

// clang-format off
constexpr flash_row flash_table[] = {
    // name                  tint, alpha at the peak        rise   hold   speed  additive action      at
    {"parcel",              {1.00f, 0.92f, 0.62f, 0.80f}, 0.12f, 0.25f, 1.60f, true,  none,        0},
    {"bonus_lvl",           {0.86f, 0.97f, 1.00f, 1.00f}, 0.35f, 0.65f, 0.75f, false, start_bonus, 0.5f},
    {"bonus_slow_recieved", {1.00f, 0.88f, 0.50f, 1.00f}, 0.40f, 0.65f, 0.70f, false, end_bonus,   0.5f},
    {"bonus_recieved",      {1.00f, 0.97f, 0.90f, 1.00f}, 0.35f, 0.65f, 0.80f, false, end_bonus,   0.5f},
    {"shop_action",         {1.00f, 0.81f, 0.19f, 0.60f}, 0.10f, 0.18f, 2.50f, true,  none,        0},
    {"save_stars",          {1.00f, 0.95f, 0.60f, 0.75f}, 0.15f, 0.30f, 1.25f, true,  none,        0},
};
// clang-format on

// The presets are data assets of the run: made once, shared by every load of
// the game scene. Their events reach the game through the live registry, so
// binding them once serves every load.
struct flash_library {
    engine::material additive = engine::material::transparent("screen flash", engine::shader_kind::unlit,
                                                              engine::blend_mode::additive);
    std::vector<std::unique_ptr<game::screen_effects_preset>> presets;

    flash_library() {
        for (const flash_row& row : flash_table) {
            auto preset = std::make_unique<game::screen_effects_preset>();
            game::screen_effects_preset* p = preset.get();
            p->name = row.name;
            glm::vec3 rgb{row.tint};
            p->color = engine::gradient(
                {{rgb, 0.0f}, {rgb, 1.0f}},
                {{0.0f, 0.0f}, {row.tint.w, row.rise}, {row.tint.w, row.hold}, {0.0f, 1.0f}});
            p->hide_speed = row.hide_speed;
            p->additive_mat = row.additive_mat;
            if (row.action != none) {
                game::screen_effects_preset::_event e;
                e.phase = row.action_phase;
                if (row.action == start_bonus)
                    e.EV.add([p] { p->restart(true); });
                else
                    e.EV.add([p] { p->fin_bonus(); });
                p->events.push_back(std::move(e));
            }
            presets.push_back(std::move(preset));
        }
    }
};

flash_library& flashes() {
    static flash_library library;
    return library;
}

} // namespace

void build_flashes(engine::scene& s, game::G& registry) {
    flash_library& library = flashes();

    engine::transform* canvas = registry.CANVAS ? &registry.CANVAS->transform() : nullptr;
    engine::scene_object& flash = s.create("ScreenFlash", canvas);
    auto& area = flash.add_component<engine::rect_transform>();
    area.anchor_min = {0, 0};
    area.anchor_max = {1, 1};
    area.size_delta = {0, 0};
    auto& image = flash.add_component<engine::ui_image>();
    image.color = engine::color{0.0f};
    flash.set_active(false);

    // Not on the flash's own object: the manager keeps ticking while it is off.
    auto& fx = s.create("SCREENFX").add_component<game::screen_effects>();
    fx.IM = &image;
    fx.GO = &flash;
    fx.additive_mat = &library.additive;
    for (const auto& p : library.presets)
        fx.se_presets.push_back(p.get());
    registry.SCREENFX = &fx;
}

} // namespace content
