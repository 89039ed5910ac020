#include "content/dialogs.h"

#include "content/ui_kit.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_focus_scope.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/core/G.h"
#include "game/ui/dialog_screen.h"
#include "game/ui/menu.h"
#include "game/ui/save_stars.h"
#include "game/ui/twik.h"
#include "game/ui/twik_scale.h"
#include "game/ui/web_link.h"

#include <string>

namespace content {
namespace {

// The store page the rating prompt sends a player to.
constexpr const char* store_link = "https://play.google.com/store/apps/details?id=com.whiskerdeep.game";

constexpr engine::color backdrop{0.01f, 0.04f, 0.09f, 0.62f};
constexpr engine::color card_blue{0.07f, 0.21f, 0.33f, 1.0f};
constexpr engine::color cross_red{0.86f, 0.34f, 0.31f, 1.0f};
constexpr engine::color tick_green{0.27f, 0.72f, 0.45f, 1.0f};
// The offer's background: gold when the coins pay for it, violet when it
// takes an advertisement.
constexpr engine::color offer_coin{0.86f, 0.6f, 0.14f, 1.0f};
constexpr engine::color offer_ad{0.45f, 0.3f, 0.78f, 1.0f};

// A big rounded icon button; its glyph text is returned.
engine::ui_text& icon_button(engine::scene& s, engine::transform& parent, const char* name, glm::vec2 pos,
                             engine::color c, engine::ui_button*& made) {
    engine::scene_object& o = s.create(name, &parent);
    place(o, {0.5f, 0}, {0.5f, 0}, pos, {300, 210});
    rounded(o, c, 44);
    made = &o.add_component<engine::ui_button>();
    engine::scene_object& glyph = s.create("glyph", &o.transform());
    fill(glyph);
    return text(glyph, "", 130);
}

void build_dialog(engine::scene& s, game::G& registry, engine::transform* canvas) {
    // Full screen and dimmed: nothing behind the question takes a press.
    engine::scene_object& root = s.create("DIALOG", canvas);
    fill(root);
    auto& dim = root.add_component<engine::ui_image>();
    dim.color = backdrop;
    dim.blocks_presses = true;
    auto& scope = root.add_component<engine::ui_focus_scope>();
    auto& dialog = root.add_component<game::dialog_screen>();
    dialog.GO = &root;
    dialog.SCOPE = &scope;

    engine::scene_object& card = s.create("card", &root.transform());
    place(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 60}, {820, 600});
    rounded(card, card_blue, 52);

    engine::scene_object& message = s.create("message", &card.transform());
    place(message, {0.5f, 1}, {0.5f, 1}, {0, -50}, {740, 250});
    engine::ui_text& lable = text(message, "", 72);
    lable.wrap = true;
    dialog.LABLE = &lable;

    engine::ui_button* yes = nullptr;
    engine::ui_button* no = nullptr;
    dialog.YES = &icon_button(s, card.transform(), "yes", {-185, 60}, cross_red, yes);
    dialog.NO = &icon_button(s, card.transform(), "no", {185, 60}, tick_green, no);
    dialog.YES->text = game::dialog_screen::cross_glyph;
    dialog.NO->text = game::dialog_screen::tick_glyph;
    yes->on_click.add(dialog, [](game::dialog_screen& d) { d.press_yes(); });
    no->on_click.add(dialog, [](game::dialog_screen& d) { d.press_no(); });
    dialog.yesBTN = yes;
    dialog.noBTN = no;

    registry.DIALOG = &dialog;
    root.set_active(false);
}

void build_offer(engine::scene& s, game::menu& ui, engine::transform* canvas) {
    // Not a blocker: a tap beside the offer goes to the push controls and
    // ends the run, as a tap does on every wreck.
    engine::scene_object& root = s.create("save_stars", canvas);
    place(root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -120}, {560, 400});
    engine::ui_image& back = rounded(root, offer_coin, 56);
    auto& press = root.add_component<engine::ui_button>();
    press.key_hint = "Enter";
    auto& scope = root.add_component<engine::ui_focus_scope>();
    // The arrow keys stay the boat's: a push skips the wreck, offer and all.
    scope.arrows = false;
    scope.first = &press;
    auto& offer = root.add_component<game::save_stars>();
    offer.back = &back;
    offer.conditionCOIN = offer_coin;
    offer.conditionAD = offer_ad;
    press.on_click.add(offer, [](game::save_stars& o) { o.press_this(); });

    // The stars kept, as the meter writes them.
    engine::scene_object& star = s.create("star", &root.transform());
    place(star, {0, 1}, {0, 1}, {36, -26}, {130, 130});
    text(star, "<color=#FFE27A>\u01F4</color>", 104);

    engine::scene_object& digit = s.create("timer", &root.transform());
    place(digit, {0.5f, 1}, {0.5f, 1}, {0, -20}, {220, 200});
    offer.timerTXT = &text(digit, "3", 170);
    auto& pulse = digit.add_component<game::twik>();
    pulse.speed = 3;
    auto& grow = digit.add_component<game::twik_scale>();
    grow.Xscale = engine::curve({{0, 0.4f}, {0.35f, -0.06f}, {1, 0}});
    grow.scale_Y_by_X = true;
    offer.TWIK = &pulse;

    engine::scene_object& price = s.create("price", &root.transform());
    place(price, {0.5f, 0}, {0.5f, 0}, {0, 40}, {500, 130});
    offer.condition = &text(price, "", 92);

    ui.save_starsGO = &root;
    root.set_active(false);
}

} // namespace

void build_dialogs(engine::scene& s, game::G& registry, game::menu& ui) {
    engine::transform* canvas = registry.CANVAS ? &registry.CANVAS->transform() : nullptr;

    auto& link = s.create("RATE_LINK").add_component<game::web_link>();
    link.android_link = store_link;
    registry.RATE_LINK = &link;

    // The offer under the dialog: a rating question at a restart covers it.
    build_offer(s, ui, canvas);
    build_dialog(s, registry, canvas);
}

} // namespace content
