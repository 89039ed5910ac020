#include "ui_fixture.h"

#include <gtest/gtest.h>
#include <vector>

using engine::rect_transform;

namespace {

// Where an element's rectangle lies in canvas units from the canvas's lower
// left corner (on a 1080 x 1920 screen the overlay canvas is 1:1 with pixels).
struct placed {
    glm::vec2 lower_left;
    glm::vec2 size;
};

placed where(const rect_transform& rt) {
    engine::rect r = rt.rect();
    glm::vec3 ll = rt.transform().transform_point({r.x, r.y, 0});
    glm::vec3 ur = rt.transform().transform_point({r.x + r.width, r.y + r.height, 0});
    return {{ll.x, ll.y}, {ur.x - ll.x, ur.y - ll.y}};
}

void expect_near(glm::vec2 got, glm::vec2 want, const char* what, int row) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what << " x, row " << row;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what << " y, row " << row;
}

TEST(RectTransform, AnchorsPivotAndSizeDeltaPlaceTheRectangleInItsParent) {
    struct row {
        glm::vec2 anchor_min, anchor_max, pivot, anchored, size_delta;
        glm::vec2 lower_left, size;
    };
    const std::vector<row> rows = {
        // fixed size at the centre, pivot in the middle
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {440, 910}, {200, 100}},
        // bottom-left corner, pivot at its own corner
        {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20}, {100, 50}},
        // top-right corner, offset inward
        {{1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {970, 1850}, {100, 50}},
        // stretched both ways with a margin of 20 and 30
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -60}, {20, 30}, {1040, 1860}},
        // a bar across the top, hanging from its top edge
        {{0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 120}, {0, 1790}, {1080, 120}},
        // stretched, the pivot decides which side the size delta shrinks
        {{0, 0}, {1, 1}, {1, 0.25f}, {0, 0}, {-100, -200}, {100, 50}, {980, 1720}},
        {{0, 0}, {1, 1}, {0, 0}, {5, 5}, {-10, -10}, {5, 5}, {1070, 1910}},
    };
    test::ui_scene u;
    u.build(1080, 1920);
    std::vector<rect_transform*> made;
    for (const row& r : rows) {
        rect_transform& rt = u.element("e", r.anchor_min, r.anchor_max, r.anchored, r.size_delta);
        rt.pivot = r.pivot;
        made.push_back(&rt);
    }
    u.frame();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        placed p = where(*made[i]);
        expect_near(p.lower_left, rows[i].lower_left, "lower left", static_cast<int>(i));
        expect_near(p.size, rows[i].size, "size", static_cast<int>(i));
    }
}

TEST(RectTransform, NestedElementsFollowTheirParentsInTheSameFrame) {
    test::ui_scene u;
    u.build(1080, 1920);
    rect_transform& panel = u.element("panel", {0, 0}, {1, 1}, {0, 0}, {-40, -60});
    rect_transform& badge = u.element("badge", {1, 1}, {1, 1}, {-10, -10}, {100, 100}, &panel.transform());
    badge.pivot = {1, 1};
    rect_transform& fill = u.element("fill", {0, 0}, {1, 1}, {0, 0}, {-20, -20}, &badge.transform());
    u.frame();
    expect_near(where(badge).lower_left, {950, 1780}, "badge", 0);
    expect_near(where(fill).lower_left, {960, 1790}, "fill", 0);
    expect_near(where(fill).size, {80, 80}, "fill size", 0);

    // The panel shrinks by 200 on the right: one frame later the whole chain
    // has moved with it.
    panel.anchored_position = {-100, 0};
    panel.size_delta = {-240, -60};
    u.frame();
    expect_near(where(badge).lower_left, {750, 1780}, "badge after", 0);
    expect_near(where(fill).lower_left, {760, 1790}, "fill after", 0);
}

TEST(RectTransform, MovingTheTransformMovesTheAnchoredPosition) {
    test::ui_scene u;
    u.build(1080, 1920);
    rect_transform& parent = u.element("parent", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    rect_transform& btn = u.element("btn", {1, 0}, {1, 0}, {-100, 50}, {80, 80}, &parent.transform());
    u.frame();
    expect_near(where(btn).lower_left, {940, 10}, "before", 0);

    // A slide written straight to the transform, as tweens do, stays put...
    glm::vec3 local = btn.transform().local_position();
    btn.transform().set_local_position(local + glm::vec3(0, -300, 0));
    u.frame();
    expect_near(btn.anchored_position, {-100, -250}, "anchored", 0);
    expect_near(where(btn).lower_left, {940, -290}, "slid", 0);

    // ...and still follows the anchors when the parent changes.
    parent.size_delta = {-200, 0};
    u.frame();
    expect_near(where(btn).lower_left, {840, -290}, "parent narrowed", 0);
}

} // namespace
