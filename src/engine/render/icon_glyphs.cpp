/*
 * Defines a set of icon shapes as signed-distance functions and finds them by code point.
 * Primitives such as segments, rings and polygons are joined with unite and carved with cut to
 * form an icon's distance at a point in ems. The on/off icons go through switch_state, which hands
 * a symbol function a point in the symbol's own units and scales the answer back. The icons table
 * ties code points to these functions, and find_icon searches it.
 */
#include "engine/render/icon_glyphs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <initializer_list>

namespace engine {
namespace {

using glm::vec2;

// Stroke half-width of the icons: the font's bold stems are about 0.15 em.
constexpr float stroke = 0.075f;

float circle(vec2 p, vec2 c, float r) {
    return glm::length(p - c) - r;
}

// The half size includes the corners: r is taken off for an inner box and added back as rounding.
// With half.x 0.45 and r 0.12, a point 0.45 to the right of the centre has q.x 0.12 and gets
// distance 0.
float rounded_box(vec2 p, vec2 c, vec2 half, float r) {
    vec2 q = glm::abs(p - c) - half + vec2(r);
    return glm::length(glm::max(q, vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

float segment(vec2 p, vec2 a, vec2 b, float r) {
    vec2 pa = p - a, ba = b - a;
    // Clamping h keeps the nearest point between a and b, which gives the stroke round ends. The
    // two ends must differ, or this divides zero by zero.
    float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}

float ring(vec2 p, vec2 c, float r, float half_width) {
    return std::abs(glm::length(p - c) - r) - half_width;
}

// Keeps the smallest squared distance to an edge and takes one root at the end. The sign flips at
// each edge that a horizontal ray from p crosses, so an odd count means inside, whichever way the
// points wind. It needs at least one point, and neighbouring points must differ.
float polygon(vec2 p, std::initializer_list<vec2> points) {
    const vec2* v = points.begin();
    int n = static_cast<int>(points.size());
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1;
    for (int i = 0, j = n - 1; i < n; j = i, ++i) {
        vec2 e = v[j] - v[i], w = p - v[i];
        vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        // Testing >= at one end and < at the other counts a corner shared by two edges once.
        bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

float unite(float a, float b) {
    return std::min(a, b);
}
// Negating b turns it inside out, so the result is inside a and outside b.
float cut(float a, float b) {
    return std::max(a, -b);
}

// Switch glyphs: a pill frame 1.5 em wide, its knob on the right when on.
constexpr vec2 frame_center{0.75f, 0.36f};
constexpr vec2 frame_half{0.72f, 0.38f};
constexpr vec2 knob_on{1.11f, 0.36f};
constexpr vec2 knob_off{0.39f, 0.36f};
constexpr float knob_radius = 0.22f;
constexpr float symbol_scale = 0.26f;
constexpr vec2 symbol_on{0.48f, 0.36f};
constexpr vec2 symbol_off{1.02f, 0.36f};

// Symbols in a unit square around their centre, scaled back to ems.
float note(vec2 q) {
    float head = circle(q, {-0.38f, -0.55f}, 0.4f);
    float stem = segment(q, {0.0f, -0.55f}, {0.0f, 0.85f}, 0.15f);
    float flag = segment(q, {0.0f, 0.85f}, {0.6f, 0.4f}, 0.15f);
    return unite(head, unite(stem, flag));
}

float speaker(vec2 q, bool waves) {
    float body = polygon(q, {{-0.95f, -0.32f},
                             {-0.55f, -0.32f},
                             {-0.05f, -0.8f},
                             {-0.05f, 0.8f},
                             {-0.55f, 0.32f},
                             {-0.95f, 0.32f}});
    if (!waves) return body;
    float arcs = unite(ring(q, {-0.05f, 0.0f}, 0.45f, 0.12f), ring(q, {-0.05f, 0.0f}, 0.85f, 0.12f));
    // Only the right-hand side of the rings, kept clear of the cone.
    arcs = std::max(arcs, -(q.x - 0.2f));
    // A wedge opening from the rings' centre trims the arcs to about 39 degrees above and below
    // the axis.
    arcs = std::max(arcs, std::abs(q.y) - 0.8f * (q.x + 0.05f));
    return unite(body, arcs);
}

float hd_letters(vec2 q) {
    constexpr float w = 0.15f;
    float h = unite(
        segment(q, {-0.95f, -0.7f}, {-0.95f, 0.7f}, w),
        unite(segment(q, {-0.3f, -0.7f}, {-0.3f, 0.7f}, w), segment(q, {-0.95f, 0.0f}, {-0.3f, 0.0f}, w)));
    float d_stem = segment(q, {0.1f, -0.7f}, {0.1f, 0.7f}, w);
    float bowl = std::max(ring(q, {0.35f, 0.0f}, 0.7f, w), -(q.x - 0.35f));
    float d_bars =
        unite(segment(q, {0.1f, 0.7f}, {0.35f, 0.7f}, w), segment(q, {0.1f, -0.7f}, {0.35f, -0.7f}, w));
    return unite(h, unite(d_stem, unite(bowl, d_bars)));
}

template <class Symbol> float switch_state(vec2 p, bool on, Symbol symbol) {
    vec2 knob = on ? knob_on : knob_off;
    vec2 at = on ? symbol_on : symbol_off;
    // The symbol answers in its own units, so its distance is multiplied back into ems to match
    // the knob's: 0.5 there is 0.13 em here.
    float s = symbol((p - at) / symbol_scale) * symbol_scale;
    if (!on) {
        // Struck through, with a gap so the slash reads apart from the symbol.
        float slash = segment(p, at + vec2(-0.25f, 0.25f), at + vec2(0.25f, -0.25f), 0.028f);
        // Lowering the slash distance by 0.022 widens its half-width from 0.028 to 0.05 for the
        // cut; the thin slash is then laid into that groove.
        s = unite(cut(s, slash - 0.022f), slash);
    }
    return unite(circle(p, knob, knob_radius), s);
}

float coin(vec2 p) {
    vec2 c{0.43f, 0.36f};
    return cut(circle(p, c, 0.4f), ring(p, c, 0.27f, 0.035f));
}

float star(vec2 p) {
    vec2 c{0.46f, 0.34f};
    std::array<vec2, 10> v;
    for (int i = 0; i < 10; ++i) {
        // Starts at 90 degrees so a tip points up, then steps 36 degrees between tips at 0.44 and
        // notches at 0.2.
        float a = 3.14159265f * 0.5f + static_cast<float>(i) * 3.14159265f / 5;
        float r = (i % 2 == 0) ? 0.44f : 0.2f;
        v[static_cast<std::size_t>(i)] = c + r * vec2(std::cos(a), std::sin(a));
    }
    // Subtracting 0.02 grows the outline by that much and rounds the tips.
    return polygon(p, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]}) - 0.02f;
}

float advertisement(vec2 p) {
    float screen = rounded_box(p, {0.5f, 0.36f}, {0.45f, 0.32f}, 0.12f);
    float play = polygon(p, {{0.4f, 0.18f}, {0.7f, 0.36f}, {0.4f, 0.54f}});
    return cut(screen, play);
}

float tick(vec2 p) {
    return unite(segment(p, {0.1f, 0.36f}, {0.34f, 0.1f}, stroke + 0.01f),
                 segment(p, {0.34f, 0.1f}, {0.82f, 0.64f}, stroke + 0.01f));
}

float cross(vec2 p) {
    return unite(segment(p, {0.14f, 0.04f}, {0.7f, 0.62f}, stroke + 0.01f),
                 segment(p, {0.14f, 0.62f}, {0.7f, 0.04f}, stroke + 0.01f));
}

float padlock(vec2 p) {
    float body = rounded_box(p, {0.37f, 0.2f}, {0.3f, 0.22f}, 0.07f);
    float arch = std::max(ring(p, {0.37f, 0.44f}, 0.18f, 0.055f), -(p.y - 0.44f));
    // The legs start at the ends of the half ring, 0.18 either side of x 0.37, and run down to y
    // 0.34, below the body's top edge at 0.42, so no gap shows.
    float legs = unite(segment(p, {0.19f, 0.44f}, {0.19f, 0.34f}, 0.055f),
                       segment(p, {0.55f, 0.44f}, {0.55f, 0.34f}, 0.055f));
    float keyhole =
        unite(circle(p, {0.37f, 0.24f}, 0.06f), segment(p, {0.37f, 0.24f}, {0.37f, 0.1f}, 0.028f));
    return unite(cut(body, keyhole), unite(arch, legs));
}

float level_mark(vec2 p) {
    return unite(segment(p, {0.3f, 0.02f}, {0.3f, 0.62f}, stroke),
                 unite(segment(p, {0.08f, 0.42f}, {0.3f, 0.66f}, stroke),
                       segment(p, {0.52f, 0.42f}, {0.3f, 0.66f}, stroke)));
}

float switch_frame(vec2 p) {
    // A corner radius equal to the half-height makes the ends semicircles; abs then turns the
    // filled pill into an outline 0.11 em wide, centred on its edge.
    return std::abs(rounded_box(p, frame_center, frame_half, frame_half.y)) - 0.055f;
}

// The table holds plain function pointers that take a point, so state and symbol are fixed in
// small wrappers like this one.
float music_on(vec2 p) {
    return switch_state(p, true, note);
}
float music_off(vec2 p) {
    return switch_state(p, false, note);
}
float sound_on(vec2 p) {
    return switch_state(p, true, [](vec2 q) { return speaker(q, true); });
}
float sound_off(vec2 p) {
    return switch_state(p, false, [](vec2 q) { return speaker(q, false); });
}
float hd_on(vec2 p) {
    return switch_state(p, true, hd_letters);
}
float hd_off(vec2 p) {
    return switch_state(p, false, hd_letters);
}

constexpr vec2 switch_min{0.0f, -0.05f};
constexpr vec2 switch_max{1.5f, 0.77f};

const std::array icons{
    icon_glyph{U'\u03D5', 0.86f, {0.0f, -0.07f}, {0.86f, 0.79f}, coin},
    icon_glyph{U'\u01F4', 0.92f, {0.0f, -0.1f}, {0.92f, 0.8f}, star},
    icon_glyph{U'\u039E', 1.0f, {0.03f, 0.02f}, {0.97f, 0.7f}, advertisement},
    icon_glyph{U'\u03A5', 0.92f, {0.0f, 0.0f}, {0.92f, 0.74f}, tick},
    icon_glyph{U'\u03A7', 0.84f, {0.04f, -0.06f}, {0.8f, 0.72f}, cross},
    icon_glyph{U'\u0390', 0.78f, {0.05f, -0.04f}, {0.69f, 0.7f}, padlock},
    icon_glyph{U'\u03B9', 0.6f, {0.0f, -0.06f}, {0.6f, 0.76f}, level_mark},
    // The frame takes no room: the state glyph after it draws inside it.
    icon_glyph{U'\u03D7', 0.0f, {-0.04f, -0.04f}, {1.54f, 0.76f}, switch_frame},
    icon_glyph{U'\u03DA', 1.56f, switch_min, switch_max, music_on},
    icon_glyph{U'\u03DB', 1.56f, switch_min, switch_max, music_off},
    icon_glyph{U'\u03DC', 1.56f, switch_min, switch_max, sound_on},
    icon_glyph{U'\u03DD', 1.56f, switch_min, switch_max, sound_off},
    icon_glyph{U'\u0376', 1.56f, switch_min, switch_max, hd_on},
    icon_glyph{U'\u0377', 1.56f, switch_min, switch_max, hd_off},
};

} // namespace

// The result points into the static table, so it stays valid while the program runs and is not the
// caller's to free.
const icon_glyph* find_icon(char32_t code) {
    for (const icon_glyph& g : icons)
        if (g.code == code) return &g;
    return nullptr;
}

} // namespace engine
