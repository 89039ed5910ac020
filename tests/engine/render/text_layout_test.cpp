#include "engine/render/font.h"
#include "engine/render/rich_text.h"
#include "engine/render/text_layout.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using engine::text_alignment;
using engine::text_style;

class TextLayout : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(f.load(engine::font::find_default_file(), error)) << error;
    }
    glm::vec2 lay(const std::string& rich, text_style style, engine::screen_rect box = {}) {
        runs = engine::parse_rich_text(rich);
        return layout.layout(f, runs, style, box);
    }
    static text_style sized(float size) {
        text_style s;
        s.font_size = size;
        return s;
    }
    engine::font f;
    engine::text_layout layout;
    std::vector<engine::text_run> runs;
};

TEST_F(TextLayout, AdvancesMatchTheFontAndScaleWithSize) {
    // DejaVu Sans Bold: digits share one advance, a space is narrower, and an
    // em of 100 units puts 'M' at about 99.5.
    float digit = f.glyph('0')->advance;
    for (char c = '1'; c <= '9'; ++c)
        EXPECT_FLOAT_EQ(f.glyph(static_cast<char32_t>(c))->advance, digit);
    EXPECT_LT(f.glyph(' ')->advance, digit);
    EXPECT_NEAR(f.glyph('M')->advance, 0.995f, 0.005f);

    glm::vec2 small = lay("3/12", sized(50));
    glm::vec2 large = lay("3/12", sized(100));
    EXPECT_NEAR(large.x, small.x * 2, 1e-3f);
    EXPECT_NEAR(small.x, (3 * digit + f.glyph('/')->advance) * 50, 1.0f);
    EXPECT_NEAR(large.y, f.line_height() * 100, 1e-3f);
}

TEST_F(TextLayout, SizeTagsChangeOnlyTheirRun) {
    float plain = lay("ab", sized(40)).x;
    float mixed = lay("a<size=80>b</size>", sized(40)).x;
    float a = f.glyph('a')->advance * 40, b = f.glyph('b')->advance * 40;
    EXPECT_NEAR(plain, a + b, 1.0f);
    EXPECT_NEAR(mixed, a + 2 * b, 1.0f);
    // The line is as tall as its largest size.
    EXPECT_NEAR(layout.size().y, f.line_height() * 80, 1e-3f);
}

TEST_F(TextLayout, LineBreaksStackLinesAndAlignEachOne) {
    text_style s = sized(50);
    s.line_spacing = 1.5f;
    for (text_alignment a : {text_alignment::left, text_alignment::center, text_alignment::right}) {
        s.alignment = a;
        glm::vec2 size = lay("10/10\nBONUS!", s, {100, 200, 600, 300});
        ASSERT_EQ(layout.line_count(), 2);
        EXPECT_NEAR(size.y, f.line_height() * 50 * 1.5f + f.line_height() * 50, 1e-3f);
        float w0 = layout.line_width(0), w1 = layout.line_width(1);
        ASSERT_GT(w1, w0); // "BONUS!" is the wider line
        // The first glyph of each line starts where the alignment puts the line.
        const auto& q = layout.quads();
        float start0 = q.front().min.x - f.glyph('1')->quad_min.x * 50;
        float start1 = q[5].min.x - f.glyph('B')->quad_min.x * 50;
        float expect0 = a == text_alignment::left     ? 100
                        : a == text_alignment::center ? 400 - w0 / 2
                                                      : 700 - w0;
        float expect1 = a == text_alignment::left     ? 100
                        : a == text_alignment::center ? 400 - w1 / 2
                                                      : 700 - w1;
        EXPECT_NEAR(start0, expect0, 0.5f);
        EXPECT_NEAR(start1, expect1, 0.5f);
        // The second line sits one spaced line lower.
        EXPECT_LT(q[5].max.y, q.front().max.y - 50);
    }
}

TEST_F(TextLayout, VerticalAlignmentPlacesTheBlockInTheBox) {
    text_style s = sized(40);
    struct vcase {
        engine::text_vertical v;
        float top; // where the block's top should be
    };
    const float h = f.line_height() * 40;
    for (vcase c : {vcase{engine::text_vertical::top, 300}, vcase{engine::text_vertical::middle, 200 + h / 2},
                    vcase{engine::text_vertical::bottom, 100 + h}}) {
        s.vertical = c.v;
        lay("H", s, {0, 100, 200, 200});
        const auto& q = layout.quads();
        ASSERT_EQ(q.size(), 1u);
        // The glyph's quad top is its distance-field margin above the cap.
        float baseline = q[0].min.y - f.glyph('H')->quad_min.y * 40;
        EXPECT_NEAR(baseline, c.top - f.ascender() * 40, 0.5f);
    }
}

TEST_F(TextLayout, WrapsAtSpacesToFitTheWidth) {
    text_style s = sized(40);
    s.wrap = true;
    s.alignment = text_alignment::left;
    float one_word = lay("coins", sized(40)).x;
    lay("coins coins coins", s, {0, 0, one_word * 2.2f, 400});
    EXPECT_EQ(layout.line_count(), 2);
    EXPECT_NEAR(layout.line_width(0), lay("coins coins", sized(40)).x, 0.5f);
    lay("coins coins coins", s, {0, 0, one_word * 2.2f, 400});
    EXPECT_NEAR(layout.line_width(1), one_word, 0.5f);
}

TEST_F(TextLayout, TrailingSpacesDoNotShiftCentredText) {
    float plain = lay("12", sized(40)).x;
    float spaced = lay("12   ", sized(40)).x;
    EXPECT_FLOAT_EQ(plain, spaced);
}

TEST_F(TextLayout, IconGlyphsAreTheGamesOwnShapes) {
    const char32_t icons[] = {0x3D5, 0x1F4, 0x39E, 0x3A5, 0x3A7, 0x390, 0x3B9,
                              0x3D7, 0x3DA, 0x3DB, 0x3DC, 0x3DD, 0x376, 0x377};
    for (char32_t c : icons) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_TRUE(engine::is_icon_code_point(c));
        const engine::glyph_info* g = f.glyph(c);
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->visible);
        // Icons stand on the baseline about as tall as the capitals.
        EXPECT_GT(g->quad_max.y, 0.6f);
        EXPECT_LT(g->quad_min.y, 0.0f);
    }
    EXPECT_FALSE(engine::is_icon_code_point('A'));
    EXPECT_FALSE(engine::is_icon_code_point(0x3A3)); // Sigma stays a letter
    // The switch frame takes no room, so the state glyph after it lands
    // inside it; on and off states are the same width as the frame.
    EXPECT_EQ(f.glyph(0x3D7)->advance, 0.0f);
    float frame_width = f.glyph(0x3D7)->quad_max.x - f.glyph(0x3D7)->quad_min.x;
    EXPECT_NEAR(f.glyph(0x3DA)->advance, frame_width - 2 * engine::font::spread_em(), 0.1f);
    float with_frame = lay("<color=#FFFFFFFF>\u03D7</color>\u03DA", sized(60)).x;
    float without = lay("\u03DA", sized(60)).x;
    EXPECT_FLOAT_EQ(with_frame, without);
}

TEST_F(TextLayout, IconShapesDifferFromTheFontsLettersAndFromEachOther) {
    // Sample each glyph's distance field on a 24 x 24 grid and compare: the
    // on and off states of a switch must not look alike, nor an icon and the
    // letter it stands in for.
    auto signature = [&](char32_t c) {
        const engine::glyph_info* g = f.glyph(c);
        std::vector<int> inside;
        const engine::texture& atlas = f.atlas();
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                float u = g->uv_min.x + (g->uv_max.x - g->uv_min.x) * (static_cast<float>(x) + 0.5f) / 24;
                float v = g->uv_min.y + (g->uv_max.y - g->uv_min.y) * (static_cast<float>(y) + 0.5f) / 24;
                int px = static_cast<int>(u * static_cast<float>(atlas.width()));
                int py = static_cast<int>(v * static_cast<float>(atlas.height()));
                inside.push_back(atlas.get_pixel(px, py).x > 0.5f ? 1 : 0);
            }
        return inside;
    };
    auto differing = [](const std::vector<int>& a, const std::vector<int>& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            n += a[i] != b[i];
        return n;
    };
    EXPECT_GT(differing(signature(0x3DA), signature(0x3DB)), 40);
    EXPECT_GT(differing(signature(0x3DC), signature(0x3DD)), 40);
    EXPECT_GT(differing(signature(0x376), signature(0x377)), 40);
    EXPECT_GT(differing(signature(0x3A5), signature(0x3A7)), 40);
    // The cross and the tick replace Chi and Upsilon, which look like X and Y.
    EXPECT_GT(differing(signature(0x3A7), signature('X')), 40);
    EXPECT_GT(differing(signature(0x3A5), signature('Y')), 40);
    // Each icon has ink and open space.
    for (char32_t c : {0x3D5, 0x1F4, 0x39E, 0x3A5, 0x3A7, 0x390, 0x3D7}) {
        auto s = signature(c);
        int ink = 0;
        for (int v : s)
            ink += v;
        EXPECT_GT(ink, 40) << static_cast<unsigned>(c);
        EXPECT_LT(ink, 520) << static_cast<unsigned>(c);
    }
}

TEST_F(TextLayout, ALetterTheFontLacksStillTakesRoom) {
    // CJK is outside DejaVu: its missing-glyph box keeps the layout honest.
    float w = lay("\u6C34", sized(40)).x;
    EXPECT_GT(w, 10.0f);
}

TEST(TextSystem, AMissingFontFileIsAClearErrorNotACrash) {
    engine::font f;
    std::string error;
    EXPECT_FALSE(f.load("/nonexistent/DejaVuSans-Bold.ttf", error));
    EXPECT_NE(error.find("/nonexistent/DejaVuSans-Bold.ttf"), std::string::npos);
    EXPECT_FALSE(f.loaded());
    EXPECT_EQ(f.glyph('A'), nullptr);
}

} // namespace
