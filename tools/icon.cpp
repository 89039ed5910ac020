/*
 * Paints a square picture in software and hands it back as RGBA bytes or as a PNG file. Small
 * distance functions tell how far a point lies from a shape, and shade tests one point against
 * them in painting order, blending the hits with over. draw_icon calls shade on a grid of points
 * in each pixel and averages the results; write_icon checks the size and passes the pixels on to
 * the PNG writer. The shapes live in a 0..1 square, so one set of numbers serves all sizes.
 */
#include "tools/icon.h"

#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>

namespace tools {

namespace {

struct rgba {
    float r, g, b, a;
};

struct vec {
    float x, y;
};

float length(vec v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Signed distances in icon units (0..1 across, y down); negative inside.
float circle(vec p, vec c, float r) {
    return length({p.x - c.x, p.y - c.y}) - r;
}

float ellipse(vec p, vec c, float rx, float ry) {
    // Scaled circle: exact enough at icon sizes for the soft edge.
    vec q{(p.x - c.x) / rx, (p.y - c.y) / ry};
    // Scaling by the smaller radius keeps the sign right but makes the distance approximate: with
    // radii 0.2 and 0.175 the centre gives -0.175. fill looks at the sign alone, so the drawn
    // outline is exact.
    return (length(q) - 1.0f) * std::min(rx, ry);
}

float rounded_box(vec p, vec c, vec half, float r) {
    // half already includes the corner radius: the tile's half size 0.47 puts its edges at 0.03
    // and 0.97 whatever r is. Keep r no larger than the smaller half size; when they are equal, as
    // for the tub's rim, the ends become half circles.
    vec q{std::abs(p.x - c.x) - half.x + r, std::abs(p.y - c.y) - half.y + r};
    vec outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return length(outside) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

float segment(vec p, vec a, vec b, float half_width) {
    vec pa{p.x - a.x, p.y - a.y}, ba{b.x - a.x, b.y - a.y};
    // h is how far along a-b the nearest point lies. Clamping it to 0..1 gives the stroke round
    // ends instead of running on as an endless line. The divisor is the squared length, so a and b
    // must differ.
    float h = std::clamp((pa.x * ba.x + pa.y * ba.y) / (ba.x * ba.x + ba.y * ba.y), 0.0f, 1.0f);
    return length({pa.x - ba.x * h, pa.y - ba.y * h}) - half_width;
}

float triangle(vec p, vec a, vec b, vec c) {
    // Inside when on the same side of all three edges; distance to the nearest edge.
    auto edge = [&](vec e0, vec e1) {
        vec d{e1.x - e0.x, e1.y - e0.y};
        float n = length(d);
        // Cross product over edge length: the signed distance to the infinite line through the
        // edge. Its sign depends on the winding, which is why both signs are tried below.
        return ((p.x - e0.x) * d.y - (p.y - e0.y) * d.x) / n;
    };
    float ab = edge(a, b), bc = edge(b, c), ca = edge(c, a);
    // Either winding: inside is where all three edges agree.
    return std::min(std::max({ab, bc, ca}), std::max({-ab, -bc, -ca}));
}

// Source-over blending of colours that are not premultiplied, hence the division by the resulting
// alpha. The early return avoids dividing by zero when both layers are fully transparent.
void over(rgba& dst, rgba src, float coverage) {
    float a = src.a * coverage;
    float out_a = a + dst.a * (1.0f - a);
    if (out_a <= 0.0f) return;
    dst.r = (src.r * a + dst.r * dst.a * (1.0f - a)) / out_a;
    dst.g = (src.g * a + dst.g * dst.a * (1.0f - a)) / out_a;
    dst.b = (src.b * a + dst.b * dst.a * (1.0f - a)) / out_a;
    dst.a = out_a;
}

rgba mix(rgba a, rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// One sample of the picture at p, painted back to front.
rgba shade(vec p) {
    rgba px{0, 0, 0, 0};
    // A hard inside test: a sample is either hit or not. Smooth edges come only from draw_icon
    // averaging many samples.
    auto fill = [&](float d, rgba colour) {
        if (d < 0.0f) over(px, colour, 1.0f);
    };

    // Deep water in a rounded tile, lighter towards the surface.
    float tile = rounded_box(p, {0.5f, 0.5f}, {0.47f, 0.47f}, 0.12f);
    fill(tile, mix(rgba{0.13f, 0.55f, 0.75f, 1}, rgba{0.03f, 0.16f, 0.35f, 1}, p.y));
    // Leaving here clips all later shapes to the tile and keeps its outer corners transparent.
    if (tile >= 0.0f) return px;
    // The absolute value turns a disc into a ring: 0.035 give or take 0.008 covers radii 0.027 to
    // 0.043.
    for (vec bubble : {vec{0.18f, 0.26f}, vec{0.24f, 0.15f}, vec{0.82f, 0.34f}})
        fill(std::abs(circle(p, bubble, 0.035f)) - 0.008f, {0.8f, 0.95f, 1.0f, 0.7f});

    const vec head{0.5f, 0.47f};
    const rgba fur{0.96f, 0.62f, 0.22f, 1}, fur_dark{0.78f, 0.42f, 0.12f, 1}, ink{0.12f, 0.1f, 0.12f, 1};

    // The dome's inside: faint water-blue glass behind the cat.
    float dome = circle(p, {0.5f, 0.52f}, 0.33f);
    // max intersects two shapes, here the circle and everything above y 0.62. That straight cut is
    // later hidden by the tub's rim, which spans 0.59 to 0.66.
    fill(std::max(dome, p.y - 0.62f), {0.7f, 0.9f, 1.0f, 0.25f});

    // Ears, head, face.
    fill(triangle(p, {0.29f, 0.42f}, {0.33f, 0.22f}, {0.45f, 0.33f}), fur_dark);
    fill(triangle(p, {0.71f, 0.42f}, {0.67f, 0.22f}, {0.55f, 0.33f}), fur_dark);
    fill(triangle(p, {0.325f, 0.38f}, {0.345f, 0.27f}, {0.42f, 0.335f}), {1.0f, 0.7f, 0.72f, 1});
    fill(triangle(p, {0.675f, 0.38f}, {0.655f, 0.27f}, {0.58f, 0.335f}), {1.0f, 0.7f, 0.72f, 1});
    fill(ellipse(p, head, 0.2f, 0.175f), fur);
    fill(ellipse(p, {0.5f, 0.535f}, 0.065f, 0.04f), {1.0f, 0.88f, 0.72f, 1});
    // side mirrors positions about x 0.5. The pupil and highlight offsets are not multiplied by
    // it, so both eyes look the same way.
    for (float side : {-1.0f, 1.0f}) {
        vec eye{0.5f + side * 0.08f, 0.44f};
        fill(ellipse(p, eye, 0.05f, 0.058f), {1, 1, 1, 1});
        fill(ellipse(p, {eye.x + 0.008f, eye.y + 0.006f}, 0.028f, 0.04f), ink);
        fill(circle(p, {eye.x + 0.018f, eye.y - 0.014f}, 0.011f), {1, 1, 1, 1});
        // The inner end takes only 0.3 of the tilt, so the two whiskers fan out: they start at y
        // 0.5225 and 0.536 and end at 0.495 and 0.54.
        for (float tilt : {-0.025f, 0.02f})
            fill(segment(p, {0.5f + side * 0.1f, 0.53f + tilt * 0.3f}, {0.5f + side * 0.26f, 0.52f + tilt},
                         0.006f),
                 {1, 1, 1, 0.9f});
    }
    fill(triangle(p, {0.475f, 0.505f}, {0.525f, 0.505f}, {0.5f, 0.53f}), {0.85f, 0.35f, 0.4f, 1});

    // The tub: a red body, a lighter rim with paws on it, a band of portholes.
    fill(rounded_box(p, {0.5f, 0.72f}, {0.34f, 0.13f}, 0.12f), {0.86f, 0.2f, 0.2f, 1});
    fill(rounded_box(p, {0.5f, 0.625f}, {0.36f, 0.035f}, 0.035f), {0.98f, 0.85f, 0.55f, 1});
    for (float side : {-1.0f, 1.0f})
        fill(ellipse(p, {0.5f + side * 0.1f, 0.6f}, 0.045f, 0.03f), fur);
    for (float x : {0.33f, 0.5f, 0.67f}) {
        fill(circle(p, {x, 0.73f}, 0.045f), {0.98f, 0.85f, 0.55f, 1});
        fill(circle(p, {x, 0.73f}, 0.03f), {0.2f, 0.45f, 0.65f, 1});
    }

    // The glass over it all: a bright fresnel edge and one reflection.
    float rim = std::max(std::abs(dome) - 0.012f, p.y - 0.62f);
    fill(rim, {0.88f, 0.97f, 1.0f, 0.9f});
    // An arc of a ring inside the dome, cut down to its upper left part by the two limits.
    if (p.x < 0.4f && p.y < 0.42f) fill(std::abs(circle(p, {0.5f, 0.52f}, 0.28f)) - 0.012f, {1, 1, 1, 0.55f});
    return px;
}

} // namespace

std::vector<std::uint8_t> draw_icon(int size) {
    // Supersampled coverage keeps the small sizes' edges smooth.
    const int grid = size >= 128 ? 3 : size >= 32 ? 4 : 6;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < grid; ++sy) {
                for (int sx = 0; sx < grid; ++sx) {
                    // Samples sit at the centres of the sub-cells; a grid of 4 gives offsets
                    // 0.125, 0.375, 0.625 and 0.875 within the pixel.
                    vec p{
                        (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / static_cast<float>(grid)) /
                            static_cast<float>(size),
                        (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / static_cast<float>(grid)) /
                            static_cast<float>(size)};
                    rgba s = shade(p);
                    // Colours are weighted by alpha so that empty samples, which are black, do not
                    // darken the edges. With 8 of 16 samples opaque red, r / a stays 1 while a / n
                    // is 0.5, stored as 128.
                    r += s.r * s.a;
                    g += s.g * s.a;
                    b += s.b * s.a;
                    a += s.a;
                }
            }
            auto* px = &out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                             static_cast<std::size_t>(x)) *
                            4];
            auto byte = [](float v) {
                return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            };
            float n = static_cast<float>(grid * grid);
            px[0] = byte(a > 0 ? r / a : 0);
            px[1] = byte(a > 0 ? g / a : 0);
            px[2] = byte(a > 0 ? b / a : 0);
            px[3] = byte(a / n);
        }
    }
    return out;
}

bool write_icon(int size, const std::filesystem::path& file, std::string& error) {
    // Checked before drawing, since draw_icon sizes its buffer from this value unchecked; the
    // largest size needs 4 MiB.
    if (size < min_icon_size || size > max_icon_size) {
        error = "the icon size must be from " + std::to_string(min_icon_size) + " to " +
                std::to_string(max_icon_size) + " pixels, got " + std::to_string(size);
        return false;
    }
    std::vector<std::uint8_t> pixels = draw_icon(size);
    return engine::write_png(file, pixels.data(), size, size, error);
}

} // namespace tools
