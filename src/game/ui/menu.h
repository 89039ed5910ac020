#pragma once

#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/transform.h"
#include "game/core/player.h"

#include <vector>

namespace engine {
class rect_transform;
class text_label;
class ui_button;
class ui_text;
} // namespace engine

namespace game {

class slot_item;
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
    engine::curve shop_zoom = engine::curve::linear(0, 0, 1, 1);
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
    engine::ref<engine::ui_text> version;
    engine::ref<engine::ui_text> musicICO;
    engine::ref<engine::ui_text> soundICO;
    engine::ref<engine::ui_text> hdICO;
    engine::ref<engine::ui_text> FPST;
    float frameCount = 0;
    float nextUpdate = 0;
    float updateRate = 4;
    engine::ref<engine::scene_object> exit_shop_btn;
    engine::ref<engine::scene_object> btn_buy;
    engine::ref<engine::scene_object> btn_ad;
    engine::ref<engine::ui_text> btn_buyTXT;
    engine::ref<engine::ui_text> btn_adTXT;
    engine::ref<engine::ui_text> btn_coinsTXT;
    engine::ref<engine::scene_object> slotGO;
    engine::ref<engine::rect_transform> slotRT;
    std::vector<engine::ref<slot_item>> slot_items;
    engine::ref<slot_item> selected_slot;
    engine::ref<engine::rect_transform> head_line_root;
    engine::ref<engine::rect_transform> body_line_root;
    engine::ref<engine::rect_transform> boat_line_root;
    engine::ref<engine::scene_object> STARTFADER;
    engine::ref<engine::scene_object> MIDFADER;
    engine::ref<engine::scene_object> ENDFADER;
    float phase = 0;
    bool show_menu_btns = false;
    // Off where the scene frames its camera by other means (a fit to the
    // window's shape): the menu's own field of view would fight it.
    bool set_cam_fov = true;
    // Where `set_cam_fov` is off, the field of view the shop zooms from and
    // back to: that fit writes it (0: `cam_fov()`).
    float shop_base_fov = 0;

    void start() override;
    void update() override;
    void late_update() override;
    void on_focus(bool focused) override;
    void on_destroy() override;
    void remap(const engine::ref_remapper& r) override;
    void digest(engine::state_digest& d) const override;

    void update_menu_btns();
    void update_bonus_score();
    void show_bonus_info();
    void bonus_parcel_accept();
    void bonus_parcel_decline();
    void bonus_parcel_btn_share_action();
    void setsGO_active(bool SET);
    void press_sound();
    void press_music();
    void press_hdICO();
    void request_skip_lvl(bool for_coins);
    void press_add_coin();
    float cam_fov() const;

    // What the back key (Escape, the pad's B) does now; `update` does it.
    enum class back_action { none, decline_gift, close_settings, leave_shop, answer_dialog, ask_exit };
    back_action back_step() const;
    // Shows or hides the frames-per-second counter (F3) and keeps the choice.
    void show_fps(bool on);

    // The shop (menu_shop.cpp).
    void prepare_shop();
    void set_shop_mode(bool BOOL);
    void set_shop_cam();
    void update_slot_items();
    void press_purchase_4coin();
    void purchase_4coin();
    void press_purchase_4ad();
    void purchase_4ad();

private:
    void roll_coins(float dt);
    void refresh_gates();
    void update_hints(float dt);
    void check_menu_state();
    void blend_shop_cam(float dt);
    void count_frames();
    void write_switches();
    void fit_camera();
    void shown_fps(bool on);

    // The screen size the camera's field of view was last set for.
    int fov_width_ = -1;
    int fov_height_ = -1;
};

} // namespace game
