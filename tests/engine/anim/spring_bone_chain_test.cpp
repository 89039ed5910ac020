/*
 * Swings a chain of bones hanging on a moving boat and checks how it trails, settles, resets,
 * keeps its limits and survives copying. The rig builds the boat and its tail, sail() moves the
 * boat and runs one core frame per step, and the rig's helpers compare the bones with their rest
 * pose. Tests about frame times call simulate() directly, which lets them pass values that normal
 * frames would not give. The first entry of a chain is the root that drives it, and the entries
 * after it are the bones that swing.
 */
#include "../core_fixture.h"
#include "engine/anim/spring_bone_chain.h"
#include "engine/core/scene_object.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using engine::spring_bone_chain;
using engine::vec3;

namespace {

// The tests count in frames of this length, so 240 frames are four seconds.
constexpr double frame = 1.0 / 60.0;
// The place of each bone under its parent; three of them stacked put the tip 1.5 above the boat.
const vec3 rest_offset{0.0f, 0.5f, 0.0f};

// A tail of three bones standing up from a boat, each 0.5 above the last.
struct tail_rig {
    using tuner = std::function<void(spring_bone_chain::chain&)>;

    test::core_fixture f;
    engine::scene_object* boat = nullptr;
    std::vector<engine::scene_object*> tail;
    spring_bone_chain* springs = nullptr;

    // Each chain has the boat in slot 0, so the bones are in slots 1 to 3 and the tip is bones[3].
    // In chain k each bone is shifted by 0.1 * k in x under its parent, which keeps the chains
    // apart. The tuner runs for every chain, but only the first chain's bones go into the tail
    // list, so the helpers below watch that chain alone.
    explicit tail_rig(tuner tune = {}, int chains = 1) {
        f.load([&](engine::scene& s) {
            boat = &s.create("boat");
            springs = &boat->add_component<spring_bone_chain>();
            for (int k = 0; k < chains; ++k) {
                spring_bone_chain::chain c;
                c.bones.emplace_back().target = &boat->transform();
                engine::transform* parent = &boat->transform();
                for (int i = 0; i < 3; ++i) {
                    engine::scene_object& b = s.create("tail" + std::to_string(i), parent);
                    b.transform().set_local_position(rest_offset + vec3(0.1f * static_cast<float>(k), 0, 0));
                    c.bones.emplace_back().target = &b.transform();
                    if (k == 0) tail.push_back(&b);
                    parent = &b.transform();
                }
                if (tune) tune(c);
                springs->chains.push_back(c);
            }
        });
    }

    const spring_bone_chain::chain& chain() const { return springs->chains[0]; }
    // A difference of world positions: the boat's travel drops out, but its rotation does not.
    vec3 tip_from_boat() const { return tail.back()->transform().position() - boat->transform().position(); }

    // The largest distance and turn of any bone from its rest pose under the bone before it.
    float worst_offset() const {
        float worst = 0;
        for (const engine::scene_object* b : tail)
            worst = std::max(worst, glm::length(b->transform().local_position() - rest_offset));
        return worst;
    }
    // The bones rest without any turn of their own, so the angle of the local rotation is the
    // whole deflection.
    float worst_angle() const {
        float worst = 0;
        for (const engine::scene_object* b : tail)
            worst = std::max(worst, glm::degrees(glm::angle(b->transform().local_rotation())));
        return worst;
    }
    // Summing the parts is enough, since one NaN or infinity makes the whole sum non-finite.
    bool all_finite() const {
        for (const engine::scene_object* b : tail) {
            const vec3 p = b->transform().position();
            const engine::quat q = b->transform().rotation();
            if (!std::isfinite(p.x + p.y + p.z + q.w + q.x + q.y + q.z)) return false;
        }
        return true;
    }

    // The boat goes at `velocity` for `seconds`, in frames of 1/60 s.
    void sail(vec3 velocity, double seconds, const std::function<void()>& each_frame = {}) {
        // Rounded, because the division can come out a hair below a whole number and a plain cast
        // would then lose a frame.
        const int n = static_cast<int>(std::lround(seconds / frame));
        for (int i = 0; i < n; ++i) {
            engine::transform& t = boat->transform();
            // The boat moves before the frame runs, so the springs meet the new position in that
            // same frame. With zero velocity this simply lets time pass.
            t.set_position(t.position() + velocity * static_cast<float>(frame));
            f.frames(1, frame);
            if (each_frame) each_frame();
        }
    }
};

} // namespace

// --- swing and settle --------------------------------------------------------

TEST(SpringBoneChain, ATailLagsASidewaysStartSwingsBackAtTheStopAndSettles) {
    for (const float max_offset : {0.05f, 0.0f}) {
        // With its bones pinned in place, like an ear, only their turn swings.
        SCOPED_TRACE(max_offset);
        tail_rig r([max_offset](spring_bone_chain::chain& c) { c.max_offset = max_offset; });
        const vec3 rest = r.tip_from_boat();
        ASSERT_FLOAT_EQ(rest.y, 1.5f);

        float lag = 0, overshoot = 0, worst_offset = 0, worst_angle = 0;
        const auto watch = [&] {
            // The lag is the lowest x seen, so trailing to the left makes it negative; the
            // overshoot is the highest.
            lag = std::min(lag, r.tip_from_boat().x);
            overshoot = std::max(overshoot, r.tip_from_boat().x);
            worst_offset = std::max(worst_offset, r.worst_offset());
            worst_angle = std::max(worst_angle, r.worst_angle());
        };
        // A frame at rest first: right after a reset the root's motion counts as under way.
        r.f.frames(1, frame);
        r.sail({3.0f, 0.0f, 0.0f}, 0.5, watch);
        EXPECT_LT(lag, -0.1f) << "going right, the tip trails to the left";
        // Cleared so that only the swing after the stop counts; the worst offset and angle go on
        // collecting over both phases.
        overshoot = 0;
        r.sail({0.0f, 0.0f, 0.0f}, 4.0, watch);
        EXPECT_GT(overshoot, 0.1f) << "at the stop it swings on past its rest";

        const spring_bone_chain::chain& c = r.chain();
        EXPECT_LE(worst_offset, c.max_offset + 1e-5f);
        EXPECT_LE(worst_angle, c.max_angle + 0.01f);
        const vec3 settled = r.tip_from_boat();
        EXPECT_NEAR(settled.x, rest.x, 1e-3f);
        EXPECT_NEAR(settled.y, rest.y, 1e-3f);
        EXPECT_NEAR(settled.z, rest.z, 1e-3f);
        // The position alone could be caught at the turning point of a swing, so the speeds must
        // have died down as well.
        for (const spring_bone_chain::bone& b : c.bones) {
            EXPECT_LT(glm::length(b.position.velocity), 1e-2f);
            EXPECT_LT(glm::length(b.rotation.angular_velocity), 1e-2f);
        }
    }
}

// Only a change of speed may move the tail. If the speed itself dragged on it, the tip would still
// trail after six seconds on the same course.
TEST(SpringBoneChain, ASteadyCourseLeavesTheTailAtRest) {
    tail_rig r;
    r.f.frames(1, frame);
    r.sail({0.5f, 2.0f, 0.0f}, 6.0);
    EXPECT_NEAR(r.tip_from_boat().x, 0.0f, 1e-3f);
    EXPECT_NEAR(r.tip_from_boat().y, 1.5f, 1e-3f) << "neither trailing nor leading";
}

TEST(SpringBoneChain, ASteadyCourseAndGravityHoldAStillPoseOnceSettled) {
    // Gravity bends the tail over to one side and the springs hold it there;
    // sailing on at a steady speed changes nothing once the start has died down.
    tail_rig r([](spring_bone_chain::chain& c) { c.gravity = {-4.0f, 0.0f, 0.0f}; });
    r.sail({0.0f, 2.0f, 0.0f}, 6.0);
    const vec3 bent = r.tip_from_boat();
    // The bend must be clearly visible, or the comparison below would only show that a straight
    // tail stays straight.
    EXPECT_LT(bent.x, -0.05f);
    r.sail({0.0f, 2.0f, 0.0f}, 1.0);
    const vec3 later = r.tip_from_boat();
    EXPECT_NEAR(later.x, bent.x, 1e-4f);
    EXPECT_NEAR(later.y, bent.y, 1e-4f);
}

// The boat turns 60 degrees in 30 frames, two degrees each. A rigid tip would end at x = -1.5 *
// sin(60), about -1.3, and y = 0.75; the tail may fall behind on the way but must arrive there.
TEST(SpringBoneChain, TurningTheRootLeavesTheTailBehindAndItFollows) {
    tail_rig r;
    const engine::quat turned = glm::angleAxis(glm::radians(60.0f), vec3(0, 0, 1));
    float trail = 0;
    for (int i = 1; i <= 30; ++i) {
        r.boat->transform().set_rotation(glm::slerp(engine::quat(1, 0, 0, 0), turned, i / 30.0f));
        r.f.frames(1, frame);
        // Turning left pushes the tip toward -x; a lagging tip stays right of where it would be.
        const vec3 rigid = r.boat->transform().rotation() * vec3(0, 1.5f, 0);
        trail = std::max(trail, r.tip_from_boat().x - rigid.x);
    }
    EXPECT_GT(trail, 0.05f);
    r.f.frames(240, frame);
    const vec3 rigid = turned * vec3(0, 1.5f, 0);
    EXPECT_NEAR(r.tip_from_boat().x, rigid.x, 1e-3f);
    EXPECT_NEAR(r.tip_from_boat().y, rigid.y, 1e-3f);
}

// --- reset -------------------------------------------------------------------

TEST(SpringBoneChain, ResetAfterAShiftOfFiveUnitsLeavesNothingToSwing) {
    // The last row is the control: it makes the same shift without a reset and must swing, which
    // proves that the shift is large enough to matter. The climbing row checks that a reset does
    // not make the boat's steady speed look like a sudden start.
    struct row {
        const char* name;
        vec3 velocity;
        bool reset;
    };
    for (const row& w : std::vector<row>{{"still", {0, 0, 0}, true},
                                         {"climbing", {0.7f, 2.5f, 0}, true},
                                         {"still, not reset", {0, 0, 0}, false}}) {
        SCOPED_TRACE(w.name);
        tail_rig r;
        r.sail(w.velocity, 6.0);
        const vec3 before = r.tip_from_boat();

        // The world shift at the end of a frame: everything goes down by 5.
        engine::transform& t = r.boat->transform();
        // Taken as motion, 5 units within one frame would be a speed of 300 units a second.
        t.set_position(t.position() - vec3(0, 5, 0));
        if (w.reset) r.springs->reset();

        float moved = 0;
        // The largest distance over all frames is kept, so a short jerk that settles within the
        // second still counts.
        r.sail(w.velocity, 1.0, [&] { moved = std::max(moved, glm::length(r.tip_from_boat() - before)); });
        if (w.reset)
            EXPECT_LT(moved, 1e-4f);
        else
            EXPECT_GT(moved, 0.1f) << "the rig must show the swing a reset takes away";
    }
}

TEST(SpringBoneChain, ResetStopsAtTheFirstMissingChainAndTheChainsBeyondNeverRun) {
    tail_rig r({}, 3);
    // The middle slot loses its root: the third chain is beyond the end of the list.
    r.springs->chains[1].bones[0].target = nullptr;
    // A marker value in every bone: the reset overwrites it in the chains it reaches, so a 9 that
    // is still there shows a chain that was left alone.
    for (spring_bone_chain::chain& c : r.springs->chains)
        for (spring_bone_chain::bone& b : c.bones)
            b.position.position = vec3(9.0f);
    r.springs->reset();
    r.f.frames(1, frame);
    EXPECT_EQ(r.springs->chains[0].bones[3].position.position, r.tail.back()->transform().position());
    EXPECT_EQ(r.springs->chains[1].bones[3].position.position, vec3(9.0f));
    // This chain has a root of its own and is skipped only because it comes after the broken slot.
    EXPECT_EQ(r.springs->chains[2].bones[3].position.position, vec3(9.0f));
    r.sail({3, 0, 0}, 0.3);
    EXPECT_LT(r.tip_from_boat().x, -0.01f) << "the first chain swings";
    for (std::size_t i = 1; i < 4; ++i) {
        const engine::transform& t = *r.springs->chains[2].bones[i].target;
        EXPECT_EQ(t.local_position(), rest_offset + vec3(0.2f, 0, 0)) << "carried rigidly by the boat";
        EXPECT_EQ(t.local_rotation(), engine::quat(1, 0, 0, 0));
    }
}

// Nothing calls reset() here, so switching the object on must itself take the new place as the
// starting point.
TEST(SpringBoneChain, SwitchingTheModelOnAgainElsewhereDoesNotSwing) {
    tail_rig r;
    r.f.frames(10, frame);
    const vec3 rest = r.tip_from_boat();
    r.boat->set_active(false);
    r.boat->transform().set_position({4, -20, 0});
    r.boat->set_active(true);
    float moved = 0;
    r.sail({0, 0, 0}, 0.5, [&] { moved = std::max(moved, glm::length(r.tip_from_boat() - rest)); });
    EXPECT_LT(moved, 1e-4f);
}

// --- limits --------------------------------------------------------------------

TEST(SpringBoneChain, LimitsHoldWhateverTheFrameTime) {
    struct row {
        const char* name;
        float dt;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (const row& w : std::vector<row>{{"a hitch", 0.333f},
                                         {"ten seconds", 10.0f},
                                         {"huge", 1e30f},
                                         {"infinite", inf},
                                         {"not a number", std::nanf("")},
                                         {"none", 0.0f},
                                         {"negative", -1.0f}}) {
        SCOPED_TRACE(w.name);
        // Stiff springs and strong gravity push the bones hard, so that the limits have work to do
        // at every frame time.
        tail_rig r([](spring_bone_chain::chain& c) {
            c.position_stiffness = 5000.0f;
            c.rotation_stiffness = 5000.0f;
            c.gravity = {0.0f, -50.0f, 0.0f};
        });
        for (int i = 0; i < 20; ++i) {
            // The boat is thrown about: far and turned each time.
            engine::transform& t = r.boat->transform();
            t.set_position(t.position() + vec3(i % 2 ? 40.0f : -25.0f, 15.0f, 0));
            t.set_rotation(
                glm::angleAxis(glm::radians(70.0f * static_cast<float>(i)), vec3(0.3f, 0.2f, 1.0f)));
            r.springs->simulate(w.dt);
            // This has to come before the limit checks: std::max(worst, x) keeps worst when x is
            // NaN, so the worst-value helpers would hide a broken bone.
            ASSERT_TRUE(r.all_finite());
            EXPECT_LE(r.worst_offset(), r.chain().max_offset + 1e-4f);
            EXPECT_LE(r.worst_angle(), r.chain().max_angle + 0.05f);
        }
    }
}

// The same move is simulated once with ten seconds and once with the longest allowed frame. The
// tips must match exactly, without a tolerance, because the longer time is cut to the shorter one
// first.
TEST(SpringBoneChain, AHitchIsSimulatedAsTheLongestFrame) {
    std::vector<vec3> tips;
    for (float dt : {10.0f, spring_bone_chain::max_frame_time}) {
        tail_rig r;
        // One step at rest, so that the move after it counts as a real start and not as motion
        // already under way.
        r.springs->simulate(frame);
        r.boat->transform().set_position({0.2f, 0.0f, 0.0f});
        r.springs->simulate(dt);
        tips.push_back(r.tail.back()->transform().position());
    }
    EXPECT_EQ(tips[0], tips[1]);
}

// The settings are wrong in different ways, being negative, not a number, infinite or more than a
// full turn, and they all act together for sixty frames.
TEST(SpringBoneChain, BadSettingsNeverBreakTheChain) {
    tail_rig r([](spring_bone_chain::chain& c) {
        c.position_stiffness = -10.0f;
        c.rotation_damping = std::nanf("");
        c.inertia = std::numeric_limits<float>::infinity();
        c.max_offset = -1.0f;
        c.max_angle = 1000.0f;
    });
    r.sail({5, 1, 0}, 1.0);
    EXPECT_TRUE(r.all_finite());
    EXPECT_LE(r.worst_offset(), 1e-5f) << "a negative limit pins the bones";
}

// --- copies --------------------------------------------------------------------

TEST(SpringBoneChain, ACopyOfATemplateSwingsItsOwnBones) {
    test::core_fixture f;
    spring_bone_chain* copy = nullptr;
    engine::scene_object* copy_go = nullptr;
    f.load([&](engine::scene& s) {
        engine::scene_object& t = s.create_template("ear");
        engine::scene_object& tip = s.create_template("tip", &t.transform());
        tip.transform().set_local_position({0, 0.3f, 0});
        auto& springs = t.add_component<spring_bone_chain>();
        spring_bone_chain::chain c;
        c.bones.emplace_back().target = &t.transform();
        c.bones.emplace_back().target = &tip.transform();
        springs.chains.push_back(c);
        copy_go = &s.instantiate(t);
        copy_go->set_active(true);
        copy = copy_go->get_component<spring_bone_chain>();
    });
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->chains[0].bones[0].target.get(), &copy_go->transform());
    EXPECT_EQ(copy->chains[0].bones[1].target.get(), copy_go->transform().child(0));
    // The rest pose has already been recorded when loading ends, taken from where the bone stood
    // under its parent.
    EXPECT_TRUE(copy->chains[0].bones[1].has_rest);
    EXPECT_EQ(copy->chains[0].bones[1].rest_position, vec3(0, 0.3f, 0));
}
