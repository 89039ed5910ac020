#pragma once

#include "../audio/audio_fixture.h"
#include "../run_fixture.h"
#include "engine/services/url_service.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_focus_scope.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/ui/dialog_screen.h"
#include "game/ui/save_stars.h"
#include "game/ui/twik.h"
#include "game/ui/web_link.h"

#include <memory>
#include <string>

namespace test {

inline const std::string store_page = "https://play.google.com/store/apps/details?id=com.whiskerdeep.game";

// The dialog as scene data builds it: its own object (inactive), the message
// and the two button labels, the two buttons bound to the answers, a focus
// scope, and the store link on the registry.
struct dialog_rig {
    game::dialog_screen* dialog = nullptr;
    engine::ui_button* yes = nullptr;
    engine::ui_button* no = nullptr;
    engine::ui_focus_scope* scope = nullptr;
    game::web_link* link = nullptr;

    void build(engine::scene& s, game::G& g, const std::string& store = store_page) {
        engine::scene_object& root = s.create("DIALOG");
        scope = &root.add_component<engine::ui_focus_scope>();
        dialog = &root.add_component<game::dialog_screen>();
        dialog->GO = &root;
        dialog->SCOPE = scope;
        dialog->LABLE = &s.create("message", &root.transform()).add_component<engine::ui_text>();
        engine::scene_object& y = s.create("yes", &root.transform());
        engine::scene_object& n = s.create("no", &root.transform());
        yes = &y.add_component<engine::ui_button>();
        no = &n.add_component<engine::ui_button>();
        dialog->YES = &s.create("glyph", &y.transform()).add_component<engine::ui_text>();
        dialog->NO = &s.create("glyph", &n.transform()).add_component<engine::ui_text>();
        yes->on_click.add(*dialog, [](game::dialog_screen& d) { d.press_yes(); });
        no->on_click.add(*dialog, [](game::dialog_screen& d) { d.press_no(); });
        dialog->yesBTN = yes;
        dialog->noBTN = no;
        root.set_active(false);
        g.DIALOG = dialog;

        link = &s.create("RATE_LINK").add_component<game::web_link>();
        link->android_link = store;
        g.RATE_LINK = link;
    }

    bool open() const { return dialog->is_open(); }
    std::string message() const { return dialog->LABLE->text; }
};

// What the links service was asked to open in this run.
inline const std::vector<std::string>& opened_links(engine::context& ctx) {
    return static_cast<engine::recording_url_service&>(engine::url_opener(ctx)).opened;
}

// A level on the small stage with the star-saving offer on the menu's
// offer object (inactive until the vessel shows it), the audio manager with
// the offer's two sounds, and the dialog.
struct offer_rig {
    static constexpr engine::color ad_colour{0.4f, 0.3f, 0.8f, 1.0f};
    static constexpr engine::color coin_colour{0.9f, 0.6f, 0.1f, 1.0f};

    // Content first: the sounds outlive the scene.
    std::unique_ptr<engine::audio_clip> tick_clip = sine_clip("tick", 0.05f, 880);
    std::unique_ptr<engine::audio_clip> buy_clip = sine_clip("buy", 0.05f, 660);
    game::soundUnit save_timer = make_unit("save_timer", {tick_clip.get()});
    game::soundUnit purchase_item = make_unit("purchase_item", {buy_clip.get()});

    std::unique_ptr<run_rig> r;
    dialog_rig dialogs;
    game::save_stars* offer = nullptr;
    game::twik* pulse = nullptr;
    engine::ui_image* back = nullptr;

    explicit offer_rig(int level = 12) {
        r = std::make_unique<run_rig>(false, [this](run_rig& rig) { build(rig); });
        r->frames(2);
        r->pl().cur_lvl = level;
        r->pl().restart_world(false, false, false);
        r->worn->reload();
        r->frames(3);
    }

    game::player& pl() { return r->pl(); }
    engine::scene_object& offer_go() { return *r->ui->save_starsGO; }
    bool showing() { return offer_go().active_self(); }
    std::string digit() const { return offer->timerTXT->text; }
    std::string price() const { return offer->condition->text; }
    void frames(int n) { r->frames(n); } // 1/64 s each

    // The wreck as the vessel leaves it: stars on the meter, the offer up.
    void show_offer(int stars = 3) {
        pl().bonus_progress = stars;
        offer_go().set_active(true);
    }

    // Plays of the tick sound over `n` frames.
    int ticks_over(int n) {
        int count = 0;
        float last = save_timer.TIME;
        for (int i = 0; i < n; ++i) {
            r->frames(1);
            if (save_timer.TIME != last) ++count;
            last = save_timer.TIME;
        }
        return count;
    }

private:
    void build(run_rig& rig) {
        engine::context& ctx = rig.fixture->ctx;
        engine::scene& s = *ctx.current_scene();
        ctx.set_service(std::make_unique<engine::audio_engine>(ctx, engine::audio_backend::silent));
        engine::scene_object& audio_go = s.create("AUDIO");
        auto& AUDIO = audio_go.add_component<game::audio>();
        AUDIO.AUDIO_MIXER = &ctx.service<engine::audio_engine>();
        AUDIO.sUnits = {&save_timer, &purchase_item};
        for (int i = 0; i < 4; ++i)
            AUDIO.AScontrollers.push_back(&audio_fixture::add_source(s, audio_go, "sfx", false));
        rig.g().AUDIO = &AUDIO;

        engine::scene_object& go = *rig.ui->save_starsGO;
        offer = &go.add_component<game::save_stars>();
        back = &go.add_component<engine::ui_image>();
        offer->back = back;
        offer->conditionAD = ad_colour;
        offer->conditionCOIN = coin_colour;
        offer->condition = &s.create("price", &go.transform()).add_component<engine::ui_text>();
        engine::scene_object& digit_go = s.create("timer", &go.transform());
        offer->timerTXT = &digit_go.add_component<engine::ui_text>();
        pulse = &digit_go.add_component<game::twik>();
        pulse->speed = 3;
        offer->TWIK = pulse;
        go.set_active(false);

        dialogs.build(s, rig.g());
    }
};

} // namespace test
