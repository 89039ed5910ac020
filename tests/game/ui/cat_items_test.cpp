/*
 * Checks how the cat's worn head, body and boat are built from the player's chosen templates and
 * placed in the scene. A reload makes fresh copies, lets a preview replace the one of its own
 * kind, and resets the copies into their worn positions. The same reset has a display mode, which
 * leaves a copy on the stand where it was put. The last tests take away templates or the whole
 * registry and expect empty slots.
 */
#include "../run_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using game::item;
using test::run_rig;

std::string name_of(const engine::ref<item>& it) {
    return it ? it->object().name() : std::string("none");
}

TEST(CatItems, AReloadKeepsTheCrackOnlyWhenAsked) {
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "keeping the crack" : "a whole dome");
        run_rig r;
        r.frames(1);
        r.worn->reload();
        ASSERT_TRUE(r.worn->boat);
        // This bare pointer is good until the next frame, when the replaced set is gone, so no
        // frame may run before the last check on it.
        engine::scene_object* old_boat = &r.worn->boat->object();
        // Just the crack's object is switched on and the broken_glass flag is left alone, so the
        // flag checked below has to be worked out by the reload.
        r.worn->boat->broken_glassGO->set_active(true);
        r.worn->reload(keep);
        EXPECT_NE(&r.worn->boat->object(), old_boat);
        EXPECT_EQ(r.worn->boat->broken_glassGO->active_self(), keep);
        EXPECT_EQ(r.worn->broken_glass, keep);
        // The old set is out of sight at once and gone by the next frame.
        EXPECT_FALSE(old_boat->active_self());
    }
}

TEST(CatItems, APreviewStandsInForItsOwnKindOnly) {
    struct row {
        const char* preview;
        const char *head, *body, *boat;
    };
    // In each row the preview fills its own slot and the other two keep the default set of
    // head_none, body_none and boat_basic.
    const std::vector<row> rows = {
        {"boat_duck", "head_none", "body_none", "boat_duck"},
        {"head_cap", "head_cap", "body_none", "boat_basic"},
        {"body_scarf", "head_none", "body_scarf", "boat_basic"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.preview);
        run_rig r;
        r.frames(1);
        r.worn->reload(r.fixture->item_named(c.preview), false);
        EXPECT_EQ(name_of(r.worn->head), c.head);
        EXPECT_EQ(name_of(r.worn->body), c.body);
        EXPECT_EQ(name_of(r.worn->boat), c.boat);
        // The worn templates themselves are untouched: a preview is a copy.
        EXPECT_EQ(r.pl().boat.get(), r.fixture->item_named("boat_basic"));
    }
}

TEST(CatItems, TheWornSetTakesItsPlacesOnTheVessel) {
    run_rig r;
    r.frames(1);
    r.worn->reload();
    const item& boat = *r.worn->boat;
    const item& head = *r.worn->head;
    const item& body = *r.worn->body;
    // The boat hangs on the item root, while head and body hang on the cat's figure and so move
    // with it.
    EXPECT_EQ(boat.TR->parent(), &r.item_root->transform());
    EXPECT_EQ(head.TR->parent(), &r.cat_figure->transform());
    EXPECT_EQ(body.TR->parent(), &r.cat_figure->transform());
    EXPECT_EQ(boat.TR->local_position(), engine::vec3(0.0f, 0.1f, 0.0f));
    EXPECT_FALSE(body.GO->active_self());
    EXPECT_TRUE(head.GO->active_self());
    EXPECT_FALSE(head.helmet->active_self());
    // A dome recorded without a parent sits on its own boat, whole and held.
    EXPECT_EQ(boat.glassTR->parent(), boat.TR.get());
    EXPECT_EQ(boat.glassTR->local_position(), engine::vec3(0.0f, 0.3f, 0.0f));
    EXPECT_TRUE(boat.glassRB->is_kinematic());
    EXPECT_FALSE(boat.glassCOL->enabled());
    EXPECT_FALSE(boat.broken_glassGO->active_self());
    EXPECT_FALSE(boat.broken_glass_backGO->active_self());
    EXPECT_TRUE(r.cat->alive());
}

TEST(CatItems, AWornResetHidesTheBodyAndADisplayResetLeavesIt) {
    run_rig r;
    r.frames(1);
    engine::scene& s = r.fixture->scene();
    engine::scene_object& stand = s.create("display_stand");
    for (bool shop : {false, true}) {
        SCOPED_TRACE(shop ? "display copy" : "worn");
        // Each pass needs its own copy, because a worn reset moves the copy to the cat and hides
        // it.
        engine::scene_object& copy =
            s.instantiate(r.fixture->item_named("body_scarf")->object(), &stand.transform());
        item& it = *copy.get_component<item>();
        // Active before the call, so a hidden copy afterwards is the work of RESET and not of the
        // template.
        ASSERT_TRUE(copy.active_self());
        it.RESET(shop);
        EXPECT_EQ(copy.active_self(), shop);
        EXPECT_EQ(it.TR->parent(), shop ? &stand.transform() : &r.cat_figure->transform());
        EXPECT_EQ(it.TR->local_position(), engine::vec3(0.0f, 0.1f, 0.0f));
    }
}

TEST(CatItems, ADisplayBoatKeepsItsParentAndItsDome) {
    run_rig r;
    r.frames(1);
    engine::scene& s = r.fixture->scene();
    engine::scene_object& stand = s.create("display_stand");
    engine::scene_object& copy =
        s.instantiate(r.fixture->item_named("boat_duck")->object(), &stand.transform());
    item& it = *copy.get_component<item>();
    it.broken_glassGO->set_active(true);
    // A display reset still clears the crack; what it leaves alone is the boat's parent.
    it.RESET(true);
    EXPECT_EQ(it.TR->parent(), &stand.transform());
    EXPECT_EQ(it.glassTR->parent(), it.TR.get());
    EXPECT_FALSE(it.broken_glassGO->active_self());
}

TEST(CatItems, MissingWornTemplatesLeaveTheirSlotEmpty) {
    // The templates are cleared in the rig's callback, ahead of the first frame and the reload.
    run_rig r(false, [](run_rig& rig) {
        rig.pl().head.reset();
        rig.pl().boat.reset();
    });
    r.frames(1);
    // Asks to keep the crack when there is no boat to carry it, so the flag has to come out false.
    r.worn->reload(true);
    EXPECT_FALSE(r.worn->head);
    EXPECT_FALSE(r.worn->boat);
    EXPECT_EQ(name_of(r.worn->body), "body_none");
    EXPECT_FALSE(r.worn->broken_glass);
    // With head and boat missing the cat does not count as alive, unlike with the complete set.
    EXPECT_FALSE(r.cat->alive());
}

TEST(CatItems, WithoutARegistryThereIsNoPlayerAndNoVessel) {
    engine::context ctx(engine::preference_store::open_in_memory());
    // Filled by the scene callback, which runs during load_scene; it is null until then.
    game::cat_items* worn = nullptr;
    ctx.register_scene(
        "bare", [&](engine::scene& s) { worn = &s.create("vessel").add_component<game::cat_items>(); });
    ctx.load_scene("bare");
    EXPECT_EQ(worn->PL(), nullptr);
    EXPECT_EQ(item::CAT(*ctx.current_scene()), nullptr);
    // There is no player to read a worn set from, so the reload has to return without a crash and
    // leave the boat slot empty.
    worn->reload();
    EXPECT_FALSE(worn->boat);
}

} // namespace
