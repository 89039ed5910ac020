/*
 * Checks that the state fingerprint is equal for equal scenes and reacts to small differences. Two
 * fixtures are built and stepped alike; one is then changed, compared, and brought back in line
 * before the next change, so each mismatch has a single cause.
 */
#include "../core_fixture.h"
#include "engine/core/scene_object.h"
#include "engine/core/state_digest.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace engine;

namespace {

struct counter_state : component_of<counter_state> {
    int count = 0;
    // A component contributes its own fields through this hook.
    void digest(state_digest& d) const override { d.add(count); }
};

void build(scene& s) {
    scene_object& a = s.create("a");
    a.transform().set_local_position({1, 2, 3});
    s.create("b", &a.transform()).add_component<counter_state>();
}

} // namespace

TEST(StateDigest, EqualStatesAgreeAndEveryKindOfChangeShowsUp) {
    test::core_fixture one, two;
    one.load(build);
    two.load(build);
    one.frames(3);
    two.frames(3);
    const std::uint64_t same = digest_state(one.ctx);
    ASSERT_EQ(same, digest_state(two.ctx));

    // One ulp of one coordinate, a generator draw, a component's own state,
    // an active flag, a clock: each must change the fingerprint.
    scene_object* a = one.ctx.current_scene()->find("a");
    scene_object* b = one.ctx.current_scene()->find("b");
    a->transform().set_local_position({std::nextafter(1.0f, 2.0f), 2, 3});
    EXPECT_NE(digest_state(one.ctx), same);
    a->transform().set_local_position({1, 2, 3});
    ASSERT_EQ(digest_state(one.ctx), same);

    one.ctx.random.next_u32();
    EXPECT_NE(digest_state(one.ctx), digest_state(two.ctx));
    // The draw cannot be taken back, so the other generator is advanced by one as well.
    two.ctx.random.next_u32();
    ASSERT_EQ(digest_state(one.ctx), digest_state(two.ctx));

    b->get_component<counter_state>()->count = 1;
    EXPECT_NE(digest_state(one.ctx), digest_state(two.ctx));
    b->get_component<counter_state>()->count = 0;

    b->set_active(false);
    EXPECT_NE(digest_state(one.ctx), digest_state(two.ctx));
    b->set_active(true);
    ASSERT_EQ(digest_state(one.ctx), digest_state(two.ctx));

    // Different frame times leave the clocks apart for good, which is why this check comes last.
    one.frames(1, 1.0 / 60.0);
    two.frames(1, 1.0 / 59.0);
    EXPECT_NE(digest_state(one.ctx), digest_state(two.ctx));
}
