/*
 * Pins down the life of scene objects and their components: when hooks run, when destruction takes
 * effect, how lookup, parenting and scene loading behave, and what a copy of a template refers to.
 * A typical test builds a scene through the fixture's load(), steps it with frames(), and compares
 * the lines that recorder components wrote to a shared log. Waking and switching off happen inside
 * the call that causes them, while destruction and requested loads wait for the end of a frame, so
 * where a check stands relative to frames() is part of what it tests. The log is declared before
 * the fixture because tearing the scene down still writes to it.
 */
#include "../core_fixture.h"

#include <gtest/gtest.h>

using namespace engine;
using test::recorder;

namespace {

// Keeps the lines that begin with the prefix, in their original order; rfind with position 0 can
// match nowhere but at the start. A bare tag such as "A" also matches longer tags that begin with
// it, so tags within one test must not be prefixes of each other.
std::vector<std::string> only(const std::vector<std::string>& log, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : log)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

// The log and tag are set only after the component has been added, so the object must not wake it
// in between. Inside a load() builder waking is held back; elsewhere the object has to be inactive
// first, as the starter component further down arranges.
recorder& add_recorder(scene_object& o, std::vector<std::string>& log, std::string tag) {
    auto& r = o.add_component<recorder>();
    r.log = &log;
    r.tag = std::move(tag);
    return r;
}

} // namespace

TEST(SceneHooks, RunInFrameOrderWithCreationStepsFirstInCreationOrder) {
    std::vector<std::string> log; // outlives the scene, which logs as it goes
    test::core_fixture f;
    f.load([&](scene& s) {
        add_recorder(s.create("first"), log, "A");
        add_recorder(s.create("second"), log, "B");
    });
    // Building wakes nothing until the builder is done; then creation order.
    EXPECT_EQ(log, (std::vector<std::string>{"A:awake", "A:on_enable", "B:awake", "B:on_enable"}));
    log.clear();
    f.frames(1);
    EXPECT_EQ(only(log, "A"),
              (std::vector<std::string>{"A:start", "A:fixed_update", "A:update", "A:late_update"}));
    log.clear();
    // Called between frames, yet the hook is expected in the log at once, without another frame.
    f.ctx.current_scene()->find("first")->set_active(false);
    EXPECT_EQ(log, (std::vector<std::string>{"A:on_disable"}));
}

TEST(SceneHooks, ObjectActivatedDuringFrameStartsBeforeItsFirstUpdateNextFrame) {
    std::vector<std::string> log; // outlives the scene, which logs as it goes
    test::core_fixture f;
    scene_object* late = nullptr;
    struct activator : component_of<activator> {
        scene_object* target = nullptr;
        int frames = 0;
        // Switches the target on from the middle of its second update, when the start step of that
        // frame has already gone by.
        void update() override {
            if (++frames == 2) target->set_active(true);
        }
    };
    f.load([&](scene& s) {
        late = &s.create("late");
        add_recorder(*late, log, "L");
        // The builder is still running, so the recorder has not woken yet and switching the object
        // off here leaves the log empty.
        late->set_active(false);
        s.create("driver").add_component<activator>().target = late;
    });
    EXPECT_TRUE(log.empty()); // inactive objects do not wake
    f.frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"L:awake", "L:on_enable"})); // woken at once, no update yet
    f.frames(1);
    // Entries 0 and 1 are the awake and on_enable checked above, so the third frame's hooks begin
    // at index 2.
    EXPECT_EQ(log[2], "L:start");
    EXPECT_EQ(log[3], "L:fixed_update");
}

TEST(SceneHooks, ChildrenOfInactiveParentsStayAsleepUntilTheParentActivates) {
    std::vector<std::string> log; // outlives the scene, which logs as it goes
    test::core_fixture f;
    scene_object* parent = nullptr;
    scene_object* child = nullptr;
    f.load([&](scene& s) {
        parent = &s.create("parent");
        child = &s.create("child", &parent->transform());
        add_recorder(*child, log, "C");
        parent->set_active(false);
    });
    // An object's own flag and its effective state are separate: the child is still flagged on but
    // counts as inactive because its parent is off.
    EXPECT_TRUE(child->active_self());
    EXPECT_FALSE(child->active_in_hierarchy());
    EXPECT_TRUE(log.empty());
    // Either flag alone keeps the child asleep. Here the parent comes on while the child is off,
    // and the first wake happens only when the child's flag follows.
    child->set_active(false);
    parent->set_active(true);
    EXPECT_TRUE(log.empty()); // the child's own flag is off
    child->set_active(true);
    EXPECT_EQ(log, (std::vector<std::string>{"C:awake", "C:on_enable"}));
    log.clear();
    parent->set_active(false);
    EXPECT_EQ(log, (std::vector<std::string>{"C:on_disable"}));
    EXPECT_FALSE(child->active_in_hierarchy());
}

// A world part switches its borders (children of its back panel) on in its own
// on_enable and lays out against them at once; whether a border was on before,
// and how deep it hangs, must not matter.
struct switches_child_on : component_of<switches_child_on> {
    // Must be set before the owner is enabled, since on_enable uses it without a null check.
    scene_object* child = nullptr;
    // Read in the middle of the enable, because by the time set_active on the parent returns, the
    // child would be live even if it had woken too late for the layout.
    bool child_live_in_enable = false;
    void on_enable() override {
        // When the child's flag is already on, this call does not change the flag, but the child
        // must still be live when it returns.
        child->set_active(true);
        child_live_in_enable = child->active_in_hierarchy();
    }
};

TEST(SceneHooks, ADescendantSwitchedOnInsideAnEnableIsLiveAtOnceWhateverItsFlagWas) {
    // Four passes cover both depths with both starting flags, each with its own scene and log.
    for (bool deep : {false, true})
        for (bool flag_before : {false, true}) {
            SCOPED_TRACE(std::string(deep ? "grandchild" : "child") +
                         (flag_before ? ", already on" : ", off"));
            std::vector<std::string> log;
            test::core_fixture f;
            scene_object* parent = nullptr;
            switches_child_on* sw = nullptr;
            f.load([&](scene& s) {
                parent = &s.create("parent");
                // Switched off before anything is attached, so the end of the build wakes nothing
                // and the enable under test is the one triggered after loading.
                parent->set_active(false);
                sw = &parent->add_component<switches_child_on>();
                transform* above = &parent->transform();
                // The deep case puts a panel between the two, so switching the child on has to
                // bring up an intermediate object whose own flag nobody touches.
                if (deep) {
                    scene_object& panel = s.create("panel", above);
                    add_recorder(panel, log, "P");
                    above = &panel.transform();
                }
                sw->child = &s.create("child", above);
                add_recorder(*sw->child, log, "C");
                sw->child->set_active(flag_before);
            });
            parent->set_active(true);
            EXPECT_TRUE(sw->child_live_in_enable);
            // Each wakes once, the panel before what hangs under it.
            std::vector<std::string> expected{"C:awake", "C:on_enable"};
            // The panel's two lines go in front, giving P:awake, P:on_enable, C:awake,
            // C:on_enable. The switching component has no recorder, so its own enable does not
            // show.
            if (deep) expected.insert(expected.begin(), {"P:awake", "P:on_enable"});
            EXPECT_EQ(log, expected);
        }
}

TEST(SceneHooks, DisabledComponentWakesButGetsNoTicksUntilEnabled) {
    std::vector<std::string> log; // outlives the scene, which logs as it goes
    test::core_fixture f;
    recorder* r = nullptr;
    f.load([&](scene& s) {
        r = &add_recorder(s.create("o"), log, "R");
        // The object itself stays active, which is why awake still runs; only on_enable, start and
        // the ticks are held back.
        r->set_enabled(false);
    });
    f.frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"R:awake"}));
    r->set_enabled(true);
    f.frames(1);
    // The start comes after the enable and not in the two earlier frames, and the first ticks
    // follow it in the same frame.
    EXPECT_EQ(log, (std::vector<std::string>{"R:awake", "R:on_enable", "R:start", "R:fixed_update",
                                             "R:update", "R:late_update"}));
    log.clear();
    r->set_enabled(false);
    EXPECT_EQ(log, (std::vector<std::string>{"R:on_disable"}));
}

TEST(SceneDestroy, IsDeferredToTheEndOfTheFrameAndReferencesReadAsNone) {
    std::vector<std::string> log; // outlives the scene, which logs as it goes
    test::core_fixture f;
    ref<scene_object> parent_ref;
    ref<transform> child_tr;
    ref<recorder> child_rec;
    struct destroyer : component_of<destroyer> {
        // A ref reads as none once its target is gone, so the early return in update covers frames
        // after the destruction.
        ref<scene_object> target;
        bool seen_alive_after_destroy = false;
        void update() override {
            if (!target) return;
            owner_scene().destroy(*target);
            // Sampled straight after the destroy call, in the same update, to show that the target
            // outlives the request.
            seen_alive_after_destroy = static_cast<bool>(target);
        }
    };
    destroyer* d = nullptr;
    f.load([&](scene& s) {
        scene_object& p = s.create("parent");
        scene_object& c = s.create("child", &p.transform());
        child_rec = &add_recorder(c, log, "C");
        parent_ref = &p;
        child_tr = &c.transform();
        d = &s.create("destroyer").add_component<destroyer>();
        d->target = &p;
    });
    f.frames(1);
    EXPECT_TRUE(d->seen_alive_after_destroy); // still there within the frame
    EXPECT_FALSE(parent_ref);
    EXPECT_FALSE(child_tr);
    EXPECT_FALSE(child_rec);
    EXPECT_EQ(f.ctx.current_scene()->find("child"), nullptr);
    // The "C:on_" prefix drops awake, start and the ticks, leaving the enable and the teardown
    // pair.
    auto c = only(log, "C:on_");
    // Only the parent was destroyed, yet the child goes through on_disable and then on_destroy.
    EXPECT_EQ(c, (std::vector<std::string>{"C:on_enable", "C:on_disable", "C:on_destroy"}));
}

TEST(SceneDestroy, DestroyingAComponentLeavesTheObject) {
    std::vector<std::string> log; // outlives the scene, which logs as it goes
    test::core_fixture f;
    scene_object* o = nullptr;
    recorder* r = nullptr;
    f.load([&](scene& s) {
        o = &s.create("o");
        r = &add_recorder(*o, log, "R");
    });
    ref<recorder> rr = r;
    // Requested between frames, and still deferred: the reference stays valid until the next frame
    // has run.
    o->owner_scene().destroy(*r);
    EXPECT_TRUE(rr);
    f.frames(1);
    EXPECT_FALSE(rr);
    EXPECT_TRUE(o->components().empty());
    EXPECT_EQ(f.ctx.current_scene()->find("o"), o);
}

TEST(SceneFind, ReturnsTheFirstLiveObjectDepthFirstAndSkipsTemplates) {
    test::core_fixture f;
    scene_object *a = nullptr, *nested = nullptr;
    f.load([&](scene& s) {
        // The template comes first in creation order and has the same name, so find would return
        // it if templates were not skipped.
        s.create_template("x");
        a = &s.create("a");
        nested = &s.create("x", &a->transform());
        s.create("x");
        // Inactive objects can still be found. The nested one also wins over the later root of the
        // same name, because the whole subtree of "a" is searched before the next root.
        nested->set_active(false);
    });
    EXPECT_EQ(f.ctx.current_scene()->find("x"), nested);
    EXPECT_EQ(f.ctx.current_scene()->find("missing"), nullptr);
}

TEST(SceneLoad, LoadingByNameReplacesTheSceneAtTheEndOfTheFrame) {
    std::vector<std::string> log; // outlives the scene, which logs as it goes
    test::core_fixture f;
    // Registering only stores the builder under a name. It runs when the load takes place, so the
    // log it captures by reference must still exist then.
    f.ctx.register_scene("other", [&](scene& s) { add_recorder(s.create("new"), log, "N"); });
    f.load([&](scene& s) { add_recorder(s.create("old"), log, "O"); });
    ref<scene_object> old_obj = f.ctx.current_scene()->find("old");
    log.clear();
    f.ctx.request_load("other");
    f.frames(1);
    EXPECT_FALSE(old_obj);
    EXPECT_EQ(f.ctx.current_scene()->name(), "other");
    // The old scene finishes its whole frame, is disabled and destroyed, and only then does the
    // new one wake. The new object has no start yet, as that belongs to the following frame.
    EXPECT_EQ(log, (std::vector<std::string>{"O:start", "O:fixed_update", "O:update", "O:late_update",
                                             "O:on_disable", "O:on_destroy", "N:awake", "N:on_enable"}));
    // An unknown name is reported by the return value and leaves the current scene in place.
    EXPECT_FALSE(f.ctx.load_scene("no such scene"));
    EXPECT_EQ(f.ctx.current_scene()->name(), "other");
}

namespace {

// A template piece that points at its own child, a sibling component and at
// something outside the template.
struct linked : component_of<linked> {
    ref<engine::transform> inner_tr;
    ref<scene_object> outside;
    ref<linked> other;
    std::vector<ref<scene_object>> list;
    int value = 0;
    // Hands each reference field to the remapper, which redirects those aimed inside the template
    // to the matching piece of the copy and leaves the rest. A reference field added to this
    // struct has to be listed here too, or a copy's field would not be redirected; plain data such
    // as value needs no entry.
    void remap(const ref_remapper& r) override {
        r(inner_tr);
        r(outside);
        r(other);
        r(list);
    }
};

} // namespace

TEST(SceneInstantiate, RemapsReferencesInsideTheTemplateAndKeepsOthers) {
    test::core_fixture f;
    scene_object* manager = nullptr;
    scene_object* tmpl = nullptr;
    f.load([&](scene& s) {
        manager = &s.create("manager");
        tmpl = &s.create_template("coin");
        // The inner piece is also made as a template, parented under the template root, so the two
        // are copied together.
        scene_object& body = s.create_template("body", &tmpl->transform());
        body.transform().set_local_position({0, 2, 0});
        auto& l = tmpl->add_component<linked>();
        auto& l2 = body.add_component<linked>();
        l.inner_tr = &body.transform();
        l.outside = manager;
        l.other = &l2;
        // One entry inside the template and one outside it, so the list has to be remapped element
        // by element.
        l.list = {tmpl, manager};
        l.value = 7;
    });
    scene& s = *f.ctx.current_scene();
    scene_object& parent = s.create("parent");
    parent.transform().set_position({10, 0, 0});
    scene_object& copy = s.instantiate(*tmpl, &parent.transform());
    auto* l = copy.get_component<linked>();
    ASSERT_NE(l, nullptr);
    // The template root has a single child, so child 0 of the copy is the copied body.
    scene_object* copy_body = &copy.transform().child(0)->object();
    EXPECT_EQ(l->inner_tr.get(), &copy_body->transform());
    EXPECT_EQ(l->other.get(), copy_body->get_component<linked>());
    EXPECT_EQ(l->outside.get(), manager);
    EXPECT_EQ(l->list[0].get(), &copy);
    EXPECT_EQ(l->list[1].get(), manager);
    EXPECT_EQ(l->value, 7);
    EXPECT_TRUE(copy.active_in_hierarchy());
    EXPECT_FALSE(copy.is_template());
    EXPECT_EQ(copy.transform().position(), (vec3{10, 0, 0})); // local pose kept under the parent
    // The offsets add up: the parent stands at x = 10, the copied root adds nothing, and the body
    // keeps its local y = 2.
    EXPECT_EQ(copy_body->transform().position(), (vec3{10, 2, 0}));
    // The template itself never wakes or ticks.
    EXPECT_FALSE(tmpl->active_in_hierarchy());
    // The copy keeps the template's name, and find passes over the template itself.
    EXPECT_EQ(s.find("coin"), &copy);
}

TEST(SceneInstantiate, CopyOfAnInactiveOriginalIsInactiveAndWakesOnActivation) {
    std::vector<std::string> log; // outlives the scene, which logs as it goes
    test::core_fixture f;
    scene_object* tmpl = nullptr;
    f.load([&](scene& s) {
        tmpl = &s.create_template("t");
        add_recorder(*tmpl, log, "T");
        tmpl->set_active(false);
    });
    // The copied recorder carries over the tag and the log pointer, so whatever the copy does
    // appears in the same log under "T".
    scene_object& copy = f.ctx.current_scene()->instantiate(*tmpl);
    EXPECT_TRUE(log.empty());
    copy.set_active(true);
    EXPECT_EQ(log, (std::vector<std::string>{"T:awake", "T:on_enable"}));
}

TEST(SceneHierarchy, ReparentingRefusesCyclesAndUpdatesActivation) {
    test::core_fixture f;
    scene_object *a = nullptr, *b = nullptr, *off = nullptr;
    f.load([&](scene& s) {
        a = &s.create("a");
        b = &s.create("b", &a->transform());
        off = &s.create("off");
        off->set_active(false);
    });
    // The object "b" already hangs under "a", so this would close a loop. The call returns false
    // and "a" stays a root.
    EXPECT_FALSE(a->transform().set_parent(&b->transform()));
    EXPECT_EQ(a->transform().parent(), nullptr);
    // Activation follows the new parent at once: "b" goes inactive under "off" and comes back when
    // it is made a root again, with its own flag unchanged throughout.
    EXPECT_TRUE(b->transform().set_parent(&off->transform()));
    EXPECT_FALSE(b->active_in_hierarchy());
    EXPECT_TRUE(b->transform().set_parent(nullptr));
    EXPECT_TRUE(b->active_in_hierarchy());
    // An object that becomes a root joins the end of the list, so it now comes after "off"
    // although it was created earlier.
    EXPECT_EQ(f.ctx.current_scene()->roots().back(), b);
}

TEST(SceneHierarchy, AParentFromAnotherSceneIsRefusedWithALogLine) {
    test::core_fixture f;
    scene_object *a = nullptr, *b = nullptr;
    f.load([&](scene& s) {
        a = &s.create("a");
        b = &s.create("b", &a->transform());
    });
    scene& here = *f.ctx.current_scene();
    // A second scene on the same context, built directly instead of through load(), so "here"
    // stays the current one.
    scene other(f.ctx, "other");
    scene_object& stranger = other.create("stranger");
    stranger.transform().set_local_position({5, 0, 0});
    // A distinct pose, and a different one on the stranger, so a refused call that still adjusted
    // the position would show.
    b->transform().set_local_position({1, 2, 3});

    ::testing::internal::CaptureStderr();
    // This is the sole call between starting and ending the capture, so the captured text comes
    // from it.
    EXPECT_FALSE(b->transform().set_parent(&stranger.transform()));
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("another scene"), std::string::npos) << said;
    EXPECT_EQ(b->transform().parent(), &a->transform());
    EXPECT_EQ(b->transform().local_position(), (vec3{1, 2, 3}));
    EXPECT_TRUE(stranger.transform().children().empty());

    // A root moving under a foreign object stays a root of its own scene.
    EXPECT_FALSE(a->transform().set_parent(&stranger.transform(), false));
    EXPECT_EQ(here.roots(), (std::vector<scene_object*>{a}));
    EXPECT_EQ(other.roots(), (std::vector<scene_object*>{&stranger}));

    // Creating or copying under a foreign parent makes a root of the scene that owns the new object.
    scene_object& made = other.create("made", &a->transform());
    // The scene on which create or instantiate is called owns the result, even when the requested
    // parent lives elsewhere. The child counts below show that the foreign parents gained nothing.
    scene_object& copy = other.instantiate(stranger, &b->transform());
    EXPECT_EQ(made.transform().parent(), nullptr);
    EXPECT_EQ(copy.transform().parent(), nullptr);
    EXPECT_EQ(a->transform().child_count(), 1);
    EXPECT_EQ(b->transform().child_count(), 0);
    EXPECT_EQ(other.roots(), (std::vector<scene_object*>{&stranger, &made, &copy}));
}

TEST(SceneFind, SkipsObjectsWhoseDestroyIsPending) {
    test::core_fixture f;
    scene_object *doomed = nullptr, *survivor = nullptr;
    f.load([&](scene& s) {
        doomed = &s.create("x");
        s.create("y", &doomed->transform());
        survivor = &s.create("x");
    });
    scene& s = *f.ctx.current_scene();
    s.destroy(*doomed);
    // The object is marked at once although its removal waits for the end of a frame, and no frame
    // runs in this test.
    ASSERT_TRUE(doomed->is_destroy_pending());
    EXPECT_EQ(s.find("x"), survivor) << "the doomed one is still in the tree until the frame ends";
    EXPECT_EQ(s.find("y"), nullptr) << "its children go with it";
}

TEST(SceneHooks, AComponentSwitchedOffBeforeItsFirstFrameStartsOnlyOnceSwitchedOn) {
    std::vector<std::string> log; // outlives the scene, which logs as it goes
    test::core_fixture f;
    recorder *disabled = nullptr, *deactivated = nullptr;
    f.load([&](scene& s) {
        disabled = &add_recorder(s.create("disabled"), log, "D");
        deactivated = &add_recorder(s.create("deactivated"), log, "A");
    });
    // Both woke and wait for their start; now they are switched off before it.
    disabled->set_enabled(false);
    // Two different ways to switch off, by component flag and by object, each of which has to hold
    // back the pending start.
    deactivated->object().set_active(false);
    // Drops the awake and enable lines and the two disables, so that anything logged in the next
    // frames is a fault.
    log.clear();
    f.frames(2);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_TRUE(log.empty()) << log.front();
    disabled->set_enabled(true);
    deactivated->object().set_active(true);
    f.frames(2);
    EXPECT_EQ(only(log, "D:start"), (std::vector<std::string>{"D:start"}));
    EXPECT_EQ(only(log, "A:start"), (std::vector<std::string>{"A:start"}));
    // The pending start was kept and not repeated: one start, then one update in each of the two
    // frames after switching on.
    EXPECT_EQ(only(log, "D:update").size(), 2u);
}

TEST(SceneHooks, ObjectsActivatedOrMadeInsideAStartStartInThatSamePhase) {
    std::vector<std::string> log; // outlives the scene, which logs as it goes
    test::core_fixture f;
    struct starter : component_of<starter> {
        scene_object* target = nullptr;
        std::vector<std::string>* log = nullptr;
        // Covers two cases from inside the start phase: an object that existed but was asleep, and
        // one that did not exist before. Both have to be picked up while that phase is still
        // running.
        void start() override {
            target->set_active(true);
            scene_object& made = owner_scene().create("made");
            made.set_active(false); // so the recorder has its log before it wakes
            add_recorder(made, *log, "M");
            made.set_active(true);
        }
    };
    f.load([&](scene& s) {
        scene_object& late = s.create("late");
        add_recorder(late, log, "L");
        late.set_active(false);
        auto& st = s.create("starter").add_component<starter>();
        st.target = &late;
        st.log = &log;
    });
    f.frames(1);
    const std::vector<std::string> first_frame = {"awake",        "on_enable", "start",
                                                  "fixed_update", "update",    "late_update"};
    // Each tag is filtered and compared on its own, so the order of the two objects relative to
    // each other is left open.
    for (const char* tag : {"L", "M"}) {
        std::vector<std::string> want;
        for (const auto& hook : first_frame)
            want.push_back(std::string(tag) + ":" + hook);
        EXPECT_EQ(only(log, std::string(tag) + ":"), want) << tag;
    }
}

TEST(SceneDestroy, ObjectsThatNeverWokeGetNoDestroyHook) {
    std::vector<std::string> log; // outlives the scene, which logs as it goes
    test::core_fixture f;
    scene_object *sleeper = nullptr, *sleeping_parent = nullptr;
    recorder* lone = nullptr;
    f.load([&](scene& s) {
        // Three ways of never having woken: an object that is off itself, a child under a parent
        // that is off, and a single component on an inactive object. The object "awake" is the
        // control that must get its hooks.
        sleeper = &s.create("sleeper");
        add_recorder(*sleeper, log, "S");
        sleeper->set_active(false);
        sleeping_parent = &s.create("parent");
        add_recorder(s.create("child", &sleeping_parent->transform()), log, "C");
        sleeping_parent->set_active(false);
        scene_object& holder = s.create("holder");
        lone = &add_recorder(holder, log, "O");
        holder.set_active(false);
        add_recorder(s.create("awake"), log, "W");
    });
    scene& s = *f.ctx.current_scene();
    s.destroy(*sleeper);
    s.destroy(*sleeping_parent);
    s.destroy(*lone); // a component alone, on an object that never woke
    s.destroy(*s.find("awake"));
    // Cleared after the destroy calls, so the control's two lines can only come from the frame
    // that follows.
    log.clear();
    f.frames(1);
    EXPECT_EQ(only(log, "S"), (std::vector<std::string>{}));
    EXPECT_EQ(only(log, "C"), (std::vector<std::string>{}));
    EXPECT_EQ(only(log, "O"), (std::vector<std::string>{}));
    EXPECT_EQ(only(log, "W:on_"), (std::vector<std::string>{"W:on_disable", "W:on_destroy"}));
    // Removing the component leaves its inactive object in place, and find still returns it.
    EXPECT_EQ(s.find("holder")->components().size(), 0u);
}

// The registry is made first so that everything else can reach it; unloading
// must therefore take it down last.
TEST(SceneDestroy, UnloadingTearsTheRootsDownInReverseCreationOrder) {
    std::vector<std::string> log;
    {
        // The inner block ends the fixture's life, and with it the scene's, while the log in the
        // outer scope stays readable.
        test::core_fixture f;
        f.load([&](scene& s) {
            add_recorder(s.create("first"), log, "A");
            add_recorder(s.create("second"), log, "B");
            add_recorder(s.create("third"), log, "C");
        });
        f.frames(1);
        // Leaves only what the unloading writes when the block closes.
        log.clear();
    }
    std::vector<std::string> destroyed;
    // Teardown also logs on_disable lines; these are filtered out, as only the order of
    // destruction is checked.
    for (const auto& l : log)
        if (l.ends_with(":on_destroy")) destroyed.push_back(l);
    EXPECT_EQ(destroyed, (std::vector<std::string>{"C:on_destroy", "B:on_destroy", "A:on_destroy"}));
}

TEST(SceneInstantiate, ReferencesIntoTheCopyFollowTheCopysLifeNotTheTemplates) {
    test::core_fixture f;
    scene_object* tmpl = nullptr;
    f.load([&](scene& s) {
        tmpl = &s.create_template("coin");
        scene_object& body = s.create_template("body", &tmpl->transform());
        auto& l = tmpl->add_component<linked>();
        l.inner_tr = &body.transform();
        l.other = &body.add_component<linked>();
        l.list = {&body};
    });
    scene& s = *f.ctx.current_scene();
    scene_object& first = s.instantiate(*tmpl);
    scene_object& second = s.instantiate(*tmpl);
    // These components sit on the roots of the copies, which are not destroyed here, so the plain
    // C++ references stay valid throughout.
    linked& a = *first.get_component<linked>();
    linked& b = *second.get_component<linked>();
    // The first copy's inner piece goes: only the first copy's references read as none.
    s.destroy(first.transform().child(0)->object());
    // The destruction takes effect at the end of this frame; only then do the references read as
    // none.
    f.frames(1);
    EXPECT_FALSE(a.inner_tr);
    EXPECT_FALSE(a.other);
    EXPECT_FALSE(a.list[0]);
    ASSERT_TRUE(b.inner_tr);
    EXPECT_EQ(b.inner_tr.get(), &second.transform().child(0)->object().transform());
    // The template goes: the second copy's references still stand.
    s.destroy(*tmpl);
    // The second copy's references were redirected to its own body when it was made, so the end of
    // the template does not reach them.
    f.frames(1);
    EXPECT_TRUE(b.inner_tr);
    EXPECT_TRUE(b.other);
    EXPECT_TRUE(b.list[0]);
}
