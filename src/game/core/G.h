#pragma once

#include "engine/core/component.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class camera;
class canvas;
class rect_transform;
class scene;
struct time_state;
} // namespace engine

namespace game {

class web_link;
class analytic;
class ad_controller;
class ads_service_controller;
class collecting_star;
class dialog_screen;
class fx_controller;
class screen_effects;
class pool_controller;
class cat_controller;
class world_controller;
class menu;
class player;
class audio;
class save_load;

// The registry on the "GAME" object: every component reaches the managers
// through the live one in `AME`, never by a lookup at run time.
class G : public engine::component_of<G> {
public:
    static engine::ref<G> AME;

    engine::ref<engine::camera> cam;
    engine::ref<engine::transform> cam_t;
    engine::ref<engine::rect_transform> CANVAS;
    engine::ref<engine::canvas> CANVASs;
    engine::ref<web_link> RATE_LINK;
    engine::ref<analytic> ANALYT;
    engine::ref<ad_controller> AD;
    engine::ref<ads_service_controller> MEDIATION;
    engine::ref<engine::scene_object> BonusStarGO;
    engine::ref<collecting_star> BonusStarS;
    engine::ref<dialog_screen> DIALOG;
    engine::ref<fx_controller> FX;
    engine::ref<screen_effects> SCREENFX;
    engine::ref<pool_controller> POOL;
    engine::ref<engine::transform> catTR;
    engine::ref<cat_controller> catS;
    engine::ref<world_controller> WORLD;
    engine::ref<menu> MENU;
    engine::ref<player> PL;
    engine::ref<audio> AUDIO;
    engine::ref<save_load> SL;
    engine::ref<engine::scene_object> LABLE;

    bool dbg_show_way = false;
    bool dbg_show_coins = false;
    bool dbg_god_mod = false;
    bool dbg_gates_are_open = false;
    bool dbg_only_extracoins = false;
    bool dbg_broken_glass_on_start = false;
    bool dbg_rnd_lvls = false;
    bool dbg_parcels_every_lvl = false;
    bool dbg_set_force_parcel_id = false;
    int dbg_force_parcel_id = 0;
    int dbg_lvls_seed_offset = 0;
    int dbg_start_bonus_progress = 0;
    bool dbg_use_fps_limit = false;
    int dbg_set_fps_limit = 15;
    bool dbg_ignore_save_load = false;
    bool dbg_only_hard_lvls = false;

    void awake() override;
    void on_destroy() override;
    void on_focus(bool focused) override;
    void remap(const engine::ref_remapper& r) override;

    void set_all();
    // The canvas-local position of a world point; (0, 0) without a camera or
    // canvas, or when the point misses the canvas plane.
    glm::vec2 WP2SP(glm::vec3 world_point) const;

    static G* _AME(const engine::scene& scene);

    // Static so the splash, which has no registry, can use them too; the
    // caller hands in its own clocks.
    static float deltaTime(const engine::time_state& time);
    static float unscaledDeltaTime(const engine::time_state& time);

    static std::string RGB2TXT(glm::vec4 color);
    static std::string RGB2TXT(glm::vec4 color, float alpha);

    static bool V3inTR(const engine::transform* box, glm::vec3 point);
    static bool V3inTRoffset(const engine::transform* box, glm::vec3 point, float offset);

    // The shuffles consume their source and draw from the shared generator.
    template <class T> static std::vector<T> shuffle_list(engine::random& rnd, std::vector<T>& source);
    static std::vector<engine::ref<engine::transform>>
    shuffleTrList(engine::random& rnd, std::vector<engine::ref<engine::transform>>& source);
    static std::vector<engine::ref<engine::scene_object>>
    shuffleGoList(engine::random& rnd, std::vector<engine::ref<engine::scene_object>>& source);
    static std::vector<glm::vec3> shuffleV3List(engine::random& rnd, std::vector<glm::vec3>& source);
    template <class Button>
    static std::vector<engine::ref<Button>> shuffleBtnsList(engine::random& rnd,
                                                            std::vector<engine::ref<Button>>& source) {
        return shuffle_list(rnd, source);
    }

    // Level numbers and coin counts are 32-bit; a sum past either end stops
    // there instead of wrapping (a hand-edited save, a long run, designer values).
    static int lvl_add(int lvl, int by);
    static int coins_add(int count, int by);

    static engine::scene_object* FindObject(engine::scene_object* parent, std::string_view name);
    static engine::transform* FindTransform(engine::scene_object* parent, std::string_view name);
};

template <class T> std::vector<T> G::shuffle_list(engine::random& rnd, std::vector<T>& source) {
    std::vector<T> result;
    const std::size_t n = source.size();
    if (n == 0) return result;
    result.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        auto index =
            static_cast<std::size_t>(rnd.range(std::int32_t{0}, static_cast<std::int32_t>(source.size())));
        result.push_back(std::move(source[index]));
        source.erase(source.begin() + static_cast<std::ptrdiff_t>(index));
    }
    return result;
}

} // namespace game
