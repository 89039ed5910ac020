#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "game/core/player.h"

namespace engine {
class text_label;
class ui_button;
class ui_text;
} // namespace engine

namespace game {

class twik;

// The interface of a run: the rolling coin counter, the bonus meter, the tap
// hints, the menu state and its buttons, the "BONUS!" banner and the faders.
class menu : public engine::component_of<menu> {
public:
    player::_coins curcoins;
    engine::ref<engine::ui_text> bonus_scoreTXT;
    engine::ref<twik> bonus_scoreTW;
    engine::ref<engine::scene_object> bonus_infoGO;
    engine::ref<engine::scene_object> save_starsGO;
    engine::ref<engine::text_label> bonus_infoTM;
    engine::ref<engine::scene_object> bonus_parcel_BTNGO;
    engine::ref<engine::scene_object> sets_btnGO;
    engine::ref<engine::ui_text> leftTXT;
    engine::ref<engine::ui_text> rightTXT;
    float LRalpha = 0;
    bool shop_mode = false;
    float shop_mode_phase = 0;
    engine::ref<engine::ui_button> shopBTN;
    engine::ref<engine::ui_button> skip_adBTN;
    engine::ref<engine::ui_button> skip_coinBTN;
    engine::ref<engine::ui_text> skip_coinTXT;
    engine::ref<engine::scene_object> setsGO;
    engine::ref<engine::ui_text> btn_coinsTXT;
    engine::ref<engine::scene_object> exit_shop_btn;
    engine::ref<engine::scene_object> STARTFADER;
    engine::ref<engine::scene_object> MIDFADER;
    engine::ref<engine::scene_object> ENDFADER;
    bool show_menu_btns = false;
    // Off where the scene frames its camera by other means (a fit to the
    // window's shape): the menu's own field of view would fight it.
    bool set_cam_fov = true;

    void start() override;
    void late_update() override;
    void remap(const engine::ref_remapper& r) override;
    void digest(engine::state_digest& d) const override;

    void update_menu_btns();
    void update_bonus_score();
    void show_bonus_info();
    float cam_fov() const;

private:
    void roll_coins(float dt);
    void refresh_gates();
    void update_hints(float dt);
    void check_menu_state();
};

} // namespace game
