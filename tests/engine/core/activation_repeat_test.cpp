// Switching on what is on already changes nothing: the title screen asks for
// its fader every frame once it is due, and the fader's tween must run on.
#include "../core_fixture.h"
#include "engine/core/scene_object.h"
#include "engine/core/task.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Counts its activations and runs a task that counts the frames it lives.
class counting : public component_of<counting> {
public:
    int* enables = nullptr;
    int* task_frames = nullptr;
    void on_enable() override {
        ++*enables;
        start_task(live());
    }

private:
    task live() {
        for (;;) {
            co_await frames(1);
            ++*task_frames;
        }
    }
};

TEST(SceneActivation, ActivatingAnActiveObjectAgainRunsNoHookAndRestartsNothing) {
    int parent_enables = 0, child_enables = 0, parent_frames = 0, child_frames = 0;
    test::core_fixture f;
    scene_object* parent = nullptr;
    f.load([&](scene& s) {
        parent = &s.create("fader");
        scene_object& child = s.create("cover", &parent->transform());
        auto& a = parent->add_component<counting>();
        a.enables = &parent_enables;
        a.task_frames = &parent_frames;
        auto& b = child.add_component<counting>();
        b.enables = &child_enables;
        b.task_frames = &child_frames;
        parent->set_active(false);
    });
    EXPECT_EQ(parent_enables, 0);
    parent->set_active(true);
    EXPECT_EQ(parent_enables, 1);
    EXPECT_EQ(child_enables, 1);
    for (int i = 0; i < 30; ++i) {
        parent->set_active(true);
        f.frames(1);
    }
    EXPECT_EQ(parent_enables, 1);
    EXPECT_EQ(child_enables, 1);
    // One task each, running all along: none started over, none doubled.
    EXPECT_EQ(parent_frames, 30);
    EXPECT_EQ(child_frames, 30);

    // Off and on again is a new activation.
    parent->set_active(false);
    parent->set_active(true);
    EXPECT_EQ(parent_enables, 2);
    EXPECT_EQ(child_enables, 2);
}

} // namespace
