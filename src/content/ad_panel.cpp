#include "content/ad_panel.h"

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/core/G.h"
#include "game/services/ad_controller.h"
#include "game/services/ads_service_controller.h"

namespace content {

namespace {

// The identifiers the advertisement service knows the game by. The local
// service takes any; a real one would get the store's here.
constexpr const char* game_id = "whiskerdeep-local";
constexpr const char* rewarded_placement = "rewarded-local";

} // namespace

void build_ads(engine::scene& s, game::G& registry) {
    engine::transform* canvas = registry.CANVAS ? &registry.CANVAS->transform() : nullptr;

    engine::scene_object& ad_obj = s.create("AD", canvas);
    auto& ad = ad_obj.add_component<game::ad_controller>();

    // A small badge under the top of the screen: the advertisement glyph
    // while the request runs, then the tick or the cross.
    engine::scene_object& holder = s.create("ad_holder", &ad_obj.transform());
    auto& holder_rt = holder.add_component<engine::rect_transform>();
    holder_rt.anchor_min = holder_rt.anchor_max = {0.5f, 1.0f};
    holder_rt.pivot = {0.5f, 1.0f};
    holder_rt.anchored_position = {0, -300};
    holder_rt.size_delta = {170, 170};
    auto& badge = holder.add_component<engine::ui_image>();
    badge.color = {0.05f, 0.27f, 0.40f, 0.92f};
    badge.corner_radius = 48;
    badge.shadow_color = {0.0f, 0.03f, 0.08f, 0.45f};
    badge.shadow_softness = 18;
    badge.shadow_offset = {0, -8};

    engine::scene_object& glyph = s.create("ad_holderTXT", &holder.transform());
    auto& glyph_rt = glyph.add_component<engine::rect_transform>();
    glyph_rt.anchor_min = {0, 0};
    glyph_rt.anchor_max = {1, 1};
    glyph_rt.size_delta = {0, 0};
    auto& glyph_text = glyph.add_component<engine::ui_text>();
    glyph_text.text = game::ad_controller::waiting_glyph;
    glyph_text.font_size = 104;
    glyph_text.color = {0.97f, 0.98f, 1.0f, 1.0f};

    ad.ad_holder = &holder;
    ad.ad_holderTXT = &glyph_text;
    registry.AD = &ad;

    engine::scene_object& mediation = s.create("MEDIATION");
    auto& service = mediation.add_component<game::ads_service_controller>();
    service.GameId = {game_id, game_id};
    service.RewardVideoKey = {rewarded_placement, rewarded_placement};
    service._testMode = true;
    service._enablePerPlacementMode = true;
    registry.MEDIATION = &service;
}

} // namespace content
