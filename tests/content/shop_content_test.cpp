// The game scene's shop as content builds it.
#include "content/game_scene.h"
#include "content/shop.h"
#include "engine/core/context.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_focus_scope.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_model.h"
#include "game/core/G.h"
#include "game/core/player.h"
#include "game/ui/item.h"
#include "game/ui/items_list.h"
#include "game/ui/menu.h"
#include "game/ui/slot_item.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Loads the game scene into a context with in-memory preferences for each test, so what one test
// buys or wears is not stored for the next. g and m are borrowed from the loaded scene and can be
// used once SetUp has passed.
struct ShopContent : ::testing::Test {
    engine::context ctx{engine::preference_store::open_in_memory()};
    game::G* g = nullptr;
    game::menu* m = nullptr;
    void SetUp() override {
        ctx.headless = true;
        ctx.audio_disabled = true;
        content::register_scenes(ctx);
        // A failed load stops here and the test body does not run, so g and m are not followed
        // while null.
        ASSERT_TRUE(ctx.load_scene("game"));
        for (int i = 0; i < 3; ++i)
            ctx.run_frame(1.0 / 60);
        g = game::G::AME.get();
        m = g->MENU.get();
        // What the menu does before the first frame; again is harmless.
        m->prepare_shop();
        ctx.run_frame(1.0 / 60);
    }
    // The root counts as part of its own subtree, whatever is_child_of says about an object and
    // itself.
    bool in_subtree(const engine::scene_object& o, const engine::scene_object& root) {
        return o.transform().is_child_of(root.transform()) || &o == &root;
    }
};

TEST_F(ShopContent, EveryCatalogueItemHasASlotShowingItsOwnModelOffTheWorldsCamera) {
    const game::items_list& items = *g->PL->ITEMS;
    ASSERT_EQ(m->slot_items.size(), items.head_line.size() + items.body_line.size() + items.boat_line.size());
    EXPECT_EQ(m->head_line_root->transform().child_count(), static_cast<int>(items.head_line.size()));
    // Slots stand 5 units apart, so n of them have n - 1 gaps: four slots 200 wide make 4 * 200 +
    // 5 * 4 - 5 = 815.
    const float w = m->slotRT->size().x;
    const auto n = static_cast<float>(items.boat_line.size());
    EXPECT_FLOAT_EQ(m->boat_line_root->size().x, n * w + 5 * n - 5);
    // With this bit set, the world's camera would draw the slots' models as well.
    EXPECT_EQ(g->cam->culling_mask & (1u << content::ui_model_layer), 0u);
    int models = 0;
    for (auto& slot : m->slot_items) {
        const std::string name = slot->ITEM->object().name();
        SCOPED_TRACE(name);
        engine::scene_object* shown = slot->model();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->layer(), content::ui_model_layer);
        EXPECT_NE(shown->get_component<game::item>(), slot->ITEM.get()) << "a copy, not the template";
        const auto* view = slot->object().get_component_in_children<engine::ui_model>();
        ASSERT_TRUE(view);
        EXPECT_TRUE(in_subtree(*shown, view->object()));
        // Counts the copies that have at least one child; the limit of 20 below leaves room for
        // items whose copy has none.
        models += shown->transform().child_count() > 0;
    }
    EXPECT_GE(models, 20);
}

TEST_F(ShopContent, TheShopIsAModalPanelWithItsKeysOnItsButtons) {
    ASSERT_TRUE(m->btn_buy && m->btn_ad && m->exit_shop_btn);
    EXPECT_EQ(m->btn_buy->get_component<engine::ui_button>()->key_hint, "B");
    EXPECT_EQ(m->btn_ad->get_component<engine::ui_button>()->key_hint, "W");
    EXPECT_EQ(m->exit_shop_btn->get_component<engine::ui_button>()->key_hint, "Esc");
    // The lines sit in their rows on the shop's panel.
    const engine::scene_object* panel = &m->head_line_root->transform().parent()->parent()->object();
    ASSERT_TRUE(panel->get_component<engine::ui_focus_scope>());
    EXPECT_FALSE(panel->get_component<engine::ui_focus_scope>()->arrows);
    EXPECT_FALSE(panel->active_self()) << "closed at start";
    m->set_shop_mode(true);
    ctx.run_frame(1.0 / 60);
    // The open state is checked through the hierarchy, since an inactive ancestor would hide the
    // panel even with its own flag set.
    EXPECT_TRUE(panel->active_in_hierarchy());
    EXPECT_TRUE(in_subtree(*m->btn_buy, *panel));
    EXPECT_TRUE(m->exit_shop_btn->active_in_hierarchy());
    // The first slot of each line starts 100 units in from the row's left edge.
    const engine::rect_transform& line = *m->head_line_root;
    EXPECT_FLOAT_EQ(line.transform().local_position().x, line.size().x * 0.5f + 100);
    m->set_shop_mode(false);
    ctx.run_frame(1.0 / 60);
    EXPECT_FALSE(m->exit_shop_btn->active_self());
}

} // namespace

namespace {

// A finger (or the mouse) doing what the test queues, one step a frame.
struct pointer_steps : engine::input_source {
    struct step {
        enum class kind { press, move, release, wheel } what;
        glm::vec2 at{0.0f};
        float wheel = 0;
    };
    // Taken from the front, one step per poll, so a test has to run at least as many frames as it
    // queues steps.
    std::vector<step> queue;
    void poll(engine::input_state& in, std::int64_t) override {
        if (queue.empty()) return;
        // A copy, since a reference to the front would not survive the erase.
        const step s = queue.front();
        queue.erase(queue.begin());
        switch (s.what) {
        case step::kind::press:
            in.pointer_press(s.at);
            break;
        case step::kind::move:
            in.pointer_move(s.at);
            break;
        case step::kind::release:
            in.pointer_release(s.at);
            break;
        case step::kind::wheel:
            // The pointer goes there first, so the wheel turns over the row under test and not
            // wherever the pointer was left.
            in.pointer_move(s.at);
            in.add_wheel(s.wheel);
            break;
        }
    }
};

} // namespace

// The stages build on one another: the drag, one wheel notch, the run to the end and the tap each
// start from where the stage before left the line, so their order matters.
TEST_F(ShopContent, ALineScrollsByDragAndWheelAndADragTapsNoSlot) {
    pointer_steps finger;
    ctx.set_input_source(&finger);
    m->set_shop_mode(true);
    for (int i = 0; i < 40; ++i)
        ctx.run_frame(1.0 / 60);
    engine::transform& line = m->body_line_root->transform();
    const float start = line.local_position().x;
    const engine::transform& row = *line.parent();
    // Distances here are in canvas units while the pointer works in pixels, hence the factor. With
    // slots 200 wide, 5 apart and the first 100 in, the third spans 510 to 710, so 520 falls on
    // it.
    const float scale = g->CANVASs->scale_factor();
    // On the third slot of the bodies' row, in pixels.
    const glm::vec2 on = glm::vec2(row.position()) + glm::vec2(520 * scale, 0);
    using kind = pointer_steps::step::kind;
    // Ten moves of 20 units take the finger 200 to the left, and it lets go where the last move
    // ended. With press and release that is 12 steps, so 14 frames play them out with two to
    // spare.
    finger.queue = {{kind::press, on}};
    for (int i = 1; i <= 10; ++i)
        finger.queue.push_back({kind::move, on - glm::vec2(20 * scale * static_cast<float>(i), 0)});
    finger.queue.push_back({kind::release, on - glm::vec2(200 * scale, 0)});
    for (int i = 0; i < 14; ++i)
        ctx.run_frame(1.0 / 60);
    EXPECT_NEAR(line.local_position().x, start - 200, 1.0f) << "the line follows the finger";
    EXPECT_FALSE(m->selected_slot) << "letting go after a drag taps nothing";
    for (auto& slot : m->slot_items)
        EXPECT_TRUE(slot->BTN->enabled()) << "the slots take presses again";

    finger.queue = {{kind::wheel, on, -1}};
    ctx.run_frame(1.0 / 60);
    ctx.run_frame(1.0 / 60);
    EXPECT_NEAR(line.local_position().x, start - 310, 1.0f);
    // Not past its end: the line's last slot stays 100 units in.
    finger.queue = {{kind::wheel, on, -40}};
    ctx.run_frame(1.0 / 60);
    ctx.run_frame(1.0 / 60);
    const float vw = row.object().get_component<engine::rect_transform>()->size().x;
    // At the limit the line's right end, its centre plus half its width, is at vw - 100. For a
    // view of 1000 and a line of 2000 the centre is at -100 and the end at 900.
    EXPECT_NEAR(line.local_position().x, vw - 100 - m->body_line_root->size().x * 0.5f, 1.0f);

    // A tap without a drag previews (or wears) the slot under it.
    const engine::ui_button* under = ctx.current_scene()->system<engine::ui_input>().hit_test(on).button;
    game::slot_item* tapped = nullptr;
    for (auto& slot : m->slot_items)
        if (slot->BTN.get() == under) tapped = slot.get();
    ASSERT_TRUE(tapped);
    finger.queue = {{kind::press, on}, {kind::release, on}};
    for (int i = 0; i < 3; ++i)
        ctx.run_frame(1.0 / 60);
    // A tap on an owned item puts it on at once, otherwise it selects the slot. Which case applies
    // depends on the item that scrolling brought under the point.
    if (tapped->ITEM->purchased)
        EXPECT_EQ(g->PL->body.get(), tapped->ITEM.get());
    else
        EXPECT_EQ(m->selected_slot.get(), tapped);
}

TEST_F(ShopContent, ALineBringsTheSlotTheFocusMovesToIntoView) {
    m->set_shop_mode(true);
    for (int i = 0; i < 30; ++i)
        ctx.run_frame(1.0 / 60);
    engine::transform& line = m->boat_line_root->transform();
    const engine::transform& row = *line.parent();
    const float vw = row.object().get_component<engine::rect_transform>()->size().x;
    game::slot_item* last = line.child(line.child_count() - 1)->object().get_component<game::slot_item>();
    ASSERT_TRUE(last);
    // The slot's centre in the row's coordinates plus half a width of 200. It is a lambda because
    // the line moves and the edge must be worked out afresh each time.
    const auto right_edge = [&] { return row.inverse_transform_point(last->transform().position()).x + 100; };
    // If the boat were in view from the start, the checks below could pass without any scrolling.
    ASSERT_GT(right_edge(), vw) << "the last boat starts out of view";
    ctx.current_scene()->system<engine::ui_input>().set_focus(last->BTN.get());
    for (int i = 0; i < 60; ++i)
        ctx.run_frame(1.0 / 60);
    // The edge must end 23 to 40 units inside the view, 960 to 977 for a view of 1000. The lower
    // bound also rules out a line run to its very end, which would put the edge at 900.
    EXPECT_LE(right_edge(), vw - 23);
    EXPECT_GE(right_edge(), vw - 40);
}
