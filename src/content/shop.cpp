/*
 * Builds the shop's interface once and then runs it frame by frame. build_shop makes the panel,
 * three viewports with a line in each, the slot template and the buttons, and stores pointers to
 * them in the menu, whose shop mode and phase drive the panel. shop_panel reads that state and
 * shows, hides and slides the panel. A shop_line places its slots, then turns pointer, wheel and
 * focus into one x position, clamped last to the range scroll_range gives. Dragging disables the
 * slots' buttons until the release.
 */
#include "content/shop.h"

#include "content/ui_kit.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_focus_scope.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_model.h"
#include "engine/ui/ui_text.h"
#include "game/core/G.h"
#include "game/ui/menu.h"
#include "game/ui/shop_keys.h"
#include "game/ui/slot_item.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace content {
namespace {

constexpr engine::color shop_shadow{0.0f, 0.04f, 0.1f, 0.45f};
constexpr glm::vec2 slot_size{200, 240};
constexpr float row_height = 250;

engine::ui_image& image(engine::scene_object& o, engine::color c, float radius, bool shadow) {
    auto& im = o.add_component<engine::ui_image>();
    im.color = c;
    im.corner_radius = radius;
    if (shadow) {
        im.shadow_color = shop_shadow;
        im.shadow_softness = 10;
        im.shadow_offset = {0, -6};
    }
    return im;
}

// A child of a template is a template too, so clones carry it.
engine::scene_object& part(engine::scene& s, std::string_view name, engine::scene_object& parent) {
    return parent.is_template() ? s.create_template(name, &parent.transform())
                                : s.create(name, &parent.transform());
}

// The slot every catalogue item is shown in: background, the turning model,
// the lock text, the worn tick and the previewed frame.
engine::scene_object& build_slot_template(engine::scene& s) {
    engine::scene_object& slot = s.create_template("slot");
    auto& rt = place(slot, {0, 0.5f}, {0.5f, 0.5f}, {0, 0}, slot_size);
    auto& back = image(slot, {1, 1, 1, 1}, 30, true);
    auto& btn = slot.add_component<engine::ui_button>();
    btn.pressed_scale = 0.96f;
    auto& it = slot.add_component<game::slot_item>();
    it.back_lock = {0.09f, 0.15f, 0.24f, 0.88f};
    it.back_open = {0.20f, 0.44f, 0.55f, 0.94f};
    it.backIM = &back;
    it.BTN = &btn;
    it.turn_speed = 40;

    // The model sits in the slot above its text, seen a little from above.
    engine::scene_object& view = part(s, "model", slot);
    stretch(view, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 22}, {-12, -56});
    auto& model = view.add_component<engine::ui_model>();
    model.field_of_view = 28;
    model.view_height = 1.45f;
    struct pose {
        const char* name;
        glm::vec3 at;
        float scale;
    };
    // The poses and the pointers in roots are matched by index, so both lists must keep the order
    // head, body, boat.
    const pose poses[] = {{"head_root", {0, -0.02f, 0}, 2.6f},
                          {"body_root", {0, 0.02f, 0}, 2.3f},
                          {"boat_root", {0, 0.12f, 0}, 0.95f}};
    engine::ref<engine::transform>* roots[] = {&it.head_root, &it.body_root, &it.boat_root};
    for (int i = 0; i < 3; ++i) {
        engine::scene_object& root = part(s, poses[i].name, view);
        root.set_layer(ui_model_layer);
        root.transform().set_local_position(poses[i].at);
        root.transform().set_local_euler_angles({-16, 0, 0});
        root.transform().set_local_scale(glm::vec3{poses[i].scale});
        *roots[i] = &root.transform();
    }

    engine::scene_object& info = part(s, "info", slot);
    stretch(info, {0, 0}, {1, 0}, {0.5f, 0}, {0, 8}, {-12, 50});
    it.info = &text(info, "", 34, engine::text_alignment::center);

    // The worn tick, a badge on the top left corner.
    engine::scene_object& worn = part(s, "selected", slot);
    place(worn, {0, 1}, {0.5f, 0.5f}, {22, -22}, {58, 58});
    image(worn, {0.30f, 0.78f, 0.45f, 1}, 29, true);
    engine::scene_object& tick = part(s, "tick", worn);
    stretch(tick, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    text(tick, "\u03A5", 40, engine::text_alignment::center);
    it.selected = &worn;

    // The previewed frame: four gold edges over the slot.
    engine::scene_object& frame = part(s, "to_buy", slot);
    stretch(frame, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    const engine::color gold{1.0f, 0xCF / 255.0f, 0x31 / 255.0f, 1.0f};
    struct edge {
        glm::vec2 amin, amax, pivot, size;
    };
    const edge edges[] = {{{0, 1}, {1, 1}, {0.5f, 1}, {0, 8}},
                          {{0, 0}, {1, 0}, {0.5f, 0}, {0, 8}},
                          {{0, 0}, {0, 1}, {0, 0.5f}, {8, 0}},
                          {{1, 0}, {1, 1}, {1, 0.5f}, {8, 0}}};
    for (const edge& e : edges) {
        engine::scene_object& bar = part(s, "edge", frame);
        stretch(bar, e.amin, e.amax, e.pivot, {0, 0}, e.size);
        image(bar, gold, 4, false);
    }
    it.to_buy = &frame;
    frame.set_active(false);
    worn.set_active(false);
    (void)rt;
    return slot;
}

engine::ui_button& shop_button(engine::scene& s, engine::scene_object& parent, const char* name,
                               glm::vec2 anchor, glm::vec2 pos, glm::vec2 size, engine::color c,
                               const char* key) {
    engine::scene_object& o = s.create(name, &parent.transform());
    place(o, anchor, {0.5f, 0.5f}, pos, size);
    image(o, c, size.y * 0.5f, true);
    auto& btn = o.add_component<engine::ui_button>();
    btn.key_hint = key;
    return btn;
}

// A price on a button: the amount and, beside it, its glyph.
engine::ui_text& price_texts(engine::scene& s, engine::scene_object& button, const char* glyph) {
    engine::scene_object& amount = s.create("amount", &button.transform());
    stretch(amount, {0, 0}, {0.62f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto& t = text(amount, "", 54, engine::text_alignment::right);
    engine::scene_object& mark = s.create("glyph", &button.transform());
    stretch(mark, {0.62f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    text(mark, glyph, 54, engine::text_alignment::center);
    return t;
}

} // namespace

void build_shop(engine::scene& s, game::G& registry, game::menu& ui) {
    s.ctx().layers.set_name(ui_model_layer, "UI");
    // Clearing bit 5 (value 32) leaves the camera's other layers as they were. Without it the
    // slots' models would also be drawn in the world.
    if (registry.cam) registry.cam->culling_mask &= ~(1u << ui_model_layer);
    engine::transform* canvas = registry.CANVAS ? &registry.CANVAS->transform() : nullptr;

    engine::scene_object& shop = s.create("SHOP", canvas);
    stretch(shop, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    shop.add_component<game::shop_keys>();
    // This component sits on SHOP, not on the panel: the panel is switched off while the shop is
    // closed, and a component on it could not switch it on again.
    auto& slide = shop.add_component<shop_panel>();

    engine::scene_object& panel = s.create("panel", &shop.transform());
    auto& panel_rt = stretch(panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    slide.panel = &panel_rt;
    // Keys stay inside the shop; the arrows are its own (the lines).
    panel.add_component<engine::ui_focus_scope>().arrows = false;

    engine::scene_object& backdrop = s.create("backdrop", &panel.transform());
    stretch(backdrop, {0, 0}, {1, 0}, {0.5f, 0}, {0, -40}, {40, 3 * row_height + 140});
    image(backdrop, {0.02f, 0.07f, 0.13f, 0.55f}, 44, false);

    // Heads on top, then bodies, then boats.
    engine::ref<engine::rect_transform>* roots[] = {&ui.head_line_root, &ui.body_line_root,
                                                    &ui.boat_line_root};
    const char* names[] = {"head_line", "body_line", "boat_line"};
    for (int i = 0; i < 3; ++i) {
        engine::scene_object& row = s.create(std::string(names[i]) + "_view", &panel.transform());
        // Row centres come out at 695, 445 and 195 from the bottom for i = 0, 1, 2, so the rows
        // fill 70 to 820 without gaps. The pivot is on the left edge, which makes a line's local x
        // count from the viewport's left; scroll_range and the focus code in late_update depend on
        // that.
        auto& row_rt =
            stretch(row, {0, 0}, {1, 0}, {0, 0.5f}, {0, 70 + row_height * (2.5f - i)}, {0, row_height});
        engine::scene_object& line = s.create(names[i], &row.transform());
        auto& line_rt = place(line, {0, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 120});
        auto& scroll = line.add_component<shop_line>();
        scroll.line = &line_rt;
        scroll.viewport = &row_rt;
        *roots[i] = &line_rt;
    }

    engine::scene_object& slot = build_slot_template(s);
    ui.slotGO = &slot;
    ui.slotRT = slot.get_component<engine::rect_transform>();

    // 70 + 750 + 95 = 915, the buttons' centre. At 116 high they span 857 to 973 and clear the
    // backdrop, whose top is at 850.
    const float buttons_y = 70 + 3 * row_height + 95;
    engine::ui_button& buy = shop_button(s, panel, "btn_buy", {0.5f, 0}, {-175, buttons_y}, {310, 116},
                                         {0.93f, 0.62f, 0.16f, 1}, "B");
    buy.on_click.add(ui, [](game::menu& m) { m.press_purchase_4coin(); });
    ui.btn_buy = &buy.object();
    ui.btn_buyTXT = &price_texts(s, buy.object(), "<color=#FFCF31>\u03D5</color>");
    engine::ui_button& ad = shop_button(s, panel, "btn_ad", {0.5f, 0}, {175, buttons_y}, {310, 116},
                                        {0.36f, 0.40f, 0.86f, 1}, "W");
    ad.on_click.add(ui, [](game::menu& m) { m.press_purchase_4ad(); });
    ui.btn_ad = &ad.object();
    ui.btn_adTXT = &price_texts(s, ad.object(), "\u039E");
    buy.object().set_active(false);
    ad.object().set_active(false);

    engine::ui_button& exit = shop_button(s, panel, "exit_shop_btn", {1, 0}, {-100, buttons_y}, {116, 116},
                                          {0.12f, 0.22f, 0.32f, 0.95f}, "Esc");
    exit.on_click.add(ui, [](game::menu& m) { m.set_shop_mode(false); });
    engine::scene_object& cross = s.create("cross", &exit.transform());
    stretch(cross, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    text(cross, "\u03A7", 58, engine::text_alignment::center);
    ui.exit_shop_btn = &exit.object();

    // A gentle start and stop of the zoom.
    ui.shop_zoom = engine::curve::ease_in_out(0, 0, 1, 1);
    panel.set_active(false);
}

// The panel's place is worked out from the phase alone, so opening and closing follow the same
// path. The distance falls with the square of what remains: at phase 0.5 it is -1100 * 0.25 =
// -275, at 1 it is 0, so for an even phase the panel slows as it arrives.
void shop_panel::late_update() {
    game::menu* m = game::G::AME ? game::G::AME->MENU.get() : nullptr;
    engine::rect_transform* rt = panel.get();
    if (!m || !rt) return;
    const float phase = std::clamp(m->shop_mode_phase, 0.0f, 1.0f);
    // The phase keeps the panel up after the shop mode ends, until the slide down is over; the
    // mode brings it up while the phase is still 0.
    const bool show = m->shop_mode || phase > 0;
    engine::scene_object& o = rt->object();
    if (o.active_self() != show) o.set_active(show);
    const float away = 1.0f - phase;
    rt->anchored_position.y = hidden_y * away * away;
}

void shop_line::awake() {
    ui_ = &owner_scene().system<engine::ui_input>();
}

void shop_line::on_enable() {
    // The shop sets the line's place through its transform when it opens,
    // which may be before the line was ever laid out; the layout would then
    // put it back where its anchored position says. Take it in first; from
    // then on the layout takes transform moves in itself.
    if (shown_before_) return;
    shown_before_ = true;
    engine::rect_transform* l = line.get();
    const engine::rect_transform* parent = l ? l->parent_rect() : nullptr;
    if (!parent) return;
    // Where the anchors put the pivot, measured from the parent's pivot. For a line as built here,
    // anchors and parent pivot are both (0, 0.5), so this is (0, 0) and the anchored position
    // equals the local one; with a parent pivot at x 0.5 and a width of 1000, x would be -500.
    const glm::vec2 anchor_point =
        (l->anchor_min + (l->anchor_max - l->anchor_min) * l->pivot - parent->pivot) * parent->size();
    const engine::vec3 p = l->transform().local_position();
    l->anchored_position = glm::vec2(p.x, p.y) - anchor_point;
}

void shop_line::scroll_range(float& lo, float& hi) const {
    const engine::rect_transform* l = line.get();
    const engine::rect_transform* v = viewport.get();
    const float w = l ? l->size().x : 0.0f;
    const float vw = v ? v->size().x : 0.0f;
    hi = w * 0.5f + margin;
    lo = std::min(hi, vw - margin - w * 0.5f);
}

// Called from each late_update, so slots that were added, removed or resized fall into place by
// themselves. Slots 200 wide with spacing 5 get centres at 100, 305 and 510 from the line's left
// edge. The line's own width is not set here, though scroll_range reads it.
void shop_line::lay_out() {
    engine::rect_transform* l = line.get();
    if (!l) return;
    float x = 0;
    const int n = l->transform().child_count();
    for (engine::transform* child : l->transform().children()) {
        auto* rt = child->object().get_component<engine::rect_transform>();
        if (!rt) continue;
        const float w = rt->size().x;
        rt->anchor_min = rt->anchor_max = {0, 0.5f};
        rt->pivot = {0.5f, 0.5f};
        rt->anchored_position = {x + w * 0.5f, 0};
        x += w + spacing;
    }
    // The clip is handed out again only when the number of children changes. The count starts at
    // -1, so the first pass goes through even for an empty line.
    if (n == laid_out_count_) return;
    laid_out_count_ = n;
    // New slots: their models are cut to this line's viewport.
    for (engine::transform* child : l->transform().children())
        if (auto* model = child->object().get_component_in_children<engine::ui_model>())
            model->clip_to = viewport;
}

void shop_line::set_slots_pressable(bool on) {
    if (!line) return;
    for (engine::transform* child : line->transform().children())
        if (auto* b = child->object().get_component<engine::ui_button>()) b->set_enabled(on);
}

// Gives the pointer's x in the viewport's own units. When the point can be converted, local_x is
// written even if the result is false because the pointer is outside; a drag needs that to go on
// beyond the viewport's edge.
bool shop_line::pointer_in_viewport(float& local_x) const {
    const engine::rect_transform* v = viewport.get();
    if (!v) return false;
    const game::G* g = game::G::AME.get();
    const engine::camera* cam = g && g->CANVASs ? g->CANVASs->event_camera() : nullptr;
    glm::vec2 local{0.0f};
    if (!engine::screen_point_to_local_point(*v, ctx().input.pointer_position(), cam, local)) return false;
    local_x = local.x;
    return v->contains(local);
}

// Input is gathered into pos and written back once at the end. Dragging is settled first, since
// the wheel and the focus follow give way to it, and the clamp comes last so none of them can
// leave the range.
void shop_line::late_update() {
    engine::rect_transform* l = line.get();
    if (!l) return;
    lay_out();
    engine::transform& t = l->transform();
    engine::vec3 pos = t.local_position();
    const engine::input_state& in = ctx().input;
    float at = 0;
    const bool inside = pointer_in_viewport(at);

    if (in.pointer_went_down() && inside) {
        pressing_ = true;
        dragging_ = false;
        press_x_ = at;
        press_line_x_ = pos.x;
    }
    if (pressing_ && in.pointer_held()) {
        const float moved = at - press_x_;
        if (!dragging_ && std::abs(moved) > drag_start) {
            dragging_ = true;
            // The press becomes a drag: no slot takes it when it ends.
            set_slots_pressable(false);
        }
        // Counted from the press, not from the last frame. A press at 300 moved to 320 gives 20,
        // past the 18 of drag_start, and the line jumps the whole 20. Beyond an end, the finger
        // has to come back the same way before the line moves again.
        if (dragging_) pos.x = press_line_x_ + moved;
    } else if (pressing_) {
        pressing_ = false;
        if (dragging_) set_slots_pressable(true);
        dragging_ = false;
    }
    if (in.wheel() != 0 && inside && !dragging_) pos.x += in.wheel() * wheel_step;

    // A slot the focus moves to comes into view; a drag or the wheel since
    // leaves the line where the player put it.
    const engine::ui_button* focused = ui_ ? ui_->focused() : nullptr;
    if (focused != last_focus_.get()) {
        last_focus_ = focused;
        following_ = focused && focused->transform().parent() == &t;
    }
    if (dragging_ || in.wheel() != 0) following_ = false;
    const engine::rect_transform* v = viewport.get();
    if (following_ && v) {
        const auto* slot = focused->object().get_component<engine::rect_transform>();
        const float w = slot ? slot->size().x : 0.0f;
        const float centre = v->transform().inverse_transform_point(focused->transform().position()).x;
        const float vw = v->size().x;
        float shift = 0;
        // With a viewport 1000 wide and a slot of 200, centre 60 puts the left side at -40, so the
        // line shifts by 64 to reach 24; centre 950 puts the right side at 1050, so it shifts by
        // -74 to reach 976. A slot already in view gives 0.
        if (centre - w * 0.5f < keep_in) shift = keep_in - (centre - w * 0.5f);
        if (centre + w * 0.5f > vw - keep_in) shift = (vw - keep_in) - (centre + w * 0.5f);
        // Unscaled time keeps this going when game time is slowed or stopped. At 60 frames a
        // second k is about 0.23 of the remaining way; the clamp at 1 stops a long frame from
        // overshooting.
        const float k = std::clamp(follow_rate * ctx().time.unscaled_delta_time, 0.0f, 1.0f);
        pos.x += shift * k;
        if (std::abs(shift) < 0.5f) following_ = false;
    }

    float lo = 0, hi = 0;
    scroll_range(lo, hi);
    pos.x = std::clamp(pos.x, lo, hi);
    t.set_local_position(pos);
}

} // namespace content
