/*
 * Checks how tagged text is split into runs and how UTF-8 is decoded into code points. Most
 * parsing cases sit in one table: each row pairs a source string with its expected runs, and a
 * single parameterised test compares them field by field. The remaining tests cover what the table
 * cannot show, namely that a caller's run buffer is reused and that broken bytes decode to
 * replacement characters.
 */
#include "engine/render/rich_text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using engine::color;
using engine::text_run;

// A size of 0 means that no size tag applies. The tint is compared only when has_color is true, so
// uncoloured rows leave it empty.
struct expected_run {
    std::string text;
    bool has_color;
    color tint;
    float size;
};

// The name doubles as the test's name after cleaning, so it must stay unique even once punctuation
// and spaces have become underscores.
struct parse_case {
    const char* name;
    std::string source;
    std::vector<expected_run> runs;
};

// The hex colour #FFCF31 as fractions: FF is 255, CF is 207 and 31 is 49.
const color gold{1.0f, 207 / 255.0f, 49 / 255.0f, 1.0f};
const color white{1.0f};
// Hex 80 is 128, so the alpha is 128 / 255, about 0.502 and not exactly one half.
const color half_red{1.0f, 0.0f, 0.0f, 128 / 255.0f};

// GoogleTest finds this by argument lookup and prints the case name in failures, where it would
// otherwise dump the struct's raw bytes.
void PrintTo(const parse_case& c, std::ostream* os) {
    *os << c.name;
}

class RichTextParse : public testing::TestWithParam<parse_case> {};

TEST_P(RichTextParse, SplitsIntoRuns) {
    const parse_case& c = GetParam();
    std::vector<text_run> runs = engine::parse_rich_text(c.source);
    // This has to stop the test on a mismatch, because the loop below indexes both lists with the
    // same counter.
    ASSERT_EQ(runs.size(), c.runs.size()) << c.source;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(runs[i].text), c.runs[i].text);
        EXPECT_EQ(runs[i].has_color, c.runs[i].has_color);
        if (c.runs[i].has_color) {
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(runs[i].tint[k], c.runs[i].tint[k], 1e-6f);
        }
        EXPECT_FLOAT_EQ(runs[i].size, c.runs[i].size);
    }
}

// Tags nest, and a closing tag brings back the enclosing value: in the nested row, b has gold and
// size 40, c keeps 40 without colour, and d has neither. A malformed or unknown tag stays as
// literal text and does not split its run, so "a</color>b" remains one run. The size rows mark the
// range: 0 and 1e38 are refused, 10000 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextParse,
    testing::Values(
        parse_case{"plain", "3/12", {{"3/12", false, {}, 0}}}, parse_case{"empty", "", {}},
        parse_case{"coin amount",
                   "25 <color=#FFCF31>\u03D5</color>",
                   {{"25 ", false, {}, 0}, {"\u03D5", true, gold, 0}}},
        parse_case{
            "six hex digits are opaque", "<color=#ff0000>hit</color>", {{"hit", true, {1, 0, 0, 1}, 0}}},
        parse_case{"alpha and lower case", "<color=#ff000080>x</color>", {{"x", true, half_red, 0}}},
        parse_case{"named colour", "<color=white>a</color>b", {{"a", true, white, 0}, {"b", false, {}, 0}}},
        parse_case{"bonus banner",
                   "<size=50>10/10 \u01F4</size>\nBONUS!",
                   {{"10/10 \u01F4", false, {}, 50}, {"\nBONUS!", false, {}, 0}}},
        parse_case{"nested tags keep the outer ones",
                   "<size=40>a<color=#FFCF31>b</color>c</size>d",
                   {{"a", false, {}, 40}, {"b", true, gold, 40}, {"c", false, {}, 40}, {"d", false, {}, 0}}},
        parse_case{"inner colour wins, outer comes back",
                   "<color=#FFFFFFFF>a<color=#FF0000>b</color>c</color>",
                   {{"a", true, white, 0}, {"b", true, {1, 0, 0, 1}, 0}, {"c", true, white, 0}}},
        parse_case{"switch icon",
                   "<color=#FFFFFFFF>\u03D7</color>\u03DA",
                   {{"\u03D7", true, white, 0}, {"\u03DA", false, {}, 0}}},
        parse_case{"unknown tags stay as text", "<b>bold</b>", {{"<b>bold</b>", false, {}, 0}}},
        parse_case{
            "bad colour stays as text", "<color=#12>x</color>", {{"<color=#12>x</color>", false, {}, 0}}},
        parse_case{"bad hex digit stays as text", "<color=#GG0000>x", {{"<color=#GG0000>x", false, {}, 0}}},
        parse_case{"bad size stays as text", "<size=big>x</size>", {{"<size=big>x</size>", false, {}, 0}}},
        parse_case{"zero size stays as text", "<size=0>x", {{"<size=0>x", false, {}, 0}}},
        // Sizes near the float limit lay lines out to infinite widths.
        parse_case{
            "a size beyond any screen stays as text", "<size=1e38>x", {{"<size=1e38>x", false, {}, 0}}},
        parse_case{"the largest size is taken", "<size=10000>x", {{"x", false, {}, 10000}}},
        parse_case{"closing with nothing open", "a</color>b", {{"a</color>b", false, {}, 0}}},
        parse_case{"unclosed tag runs to the end",
                   "a<color=#FFCF31>bc",
                   {{"a", false, {}, 0}, {"bc", true, gold, 0}}},
        parse_case{"lone angle brackets", "1 < 2 > 0", {{"1 < 2 > 0", false, {}, 0}}},
        parse_case{"a bracket before a tag", "<<size=30>x", {{"<", false, {}, 0}, {"x", false, {}, 30}}},
        parse_case{"tag never closed", "x <color=#FFCF31", {{"x <color=#FFCF31", false, {}, 0}}},
        parse_case{"level lock", "\u039012 \u03B9", {{"\u039012 \u03B9", false, {}, 0}}}),
    [](const testing::TestParamInfo<parse_case>& param) {
        // GoogleTest allows only letters, digits and underscores here, so "coin amount" becomes
        // "coin_amount". The cast matters because isalnum is undefined for negative char values.
        std::string n = param.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// Parsing into an existing vector replaces its contents but keeps its storage. Three runs come
// first so that the second parse, with two, fits the capacity already there; an unchanged data
// pointer shows that nothing was reallocated.
TEST(RichText, ReparsingReusesTheRunBuffer) {
    std::vector<text_run> runs;
    engine::parse_rich_text("<size=20>a</size><size=30>b</size><size=40>c</size>", runs);
    ASSERT_EQ(runs.size(), 3u);
    const text_run* storage = runs.data();
    engine::parse_rich_text("<size=20>x</size>y", runs);
    EXPECT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs.data(), storage);
}

struct utf8_case {
    std::string text;
    std::vector<char32_t> code_points;
};

// Each invalid byte yields one U+FFFD and decoding resumes at the next byte, so the three-byte
// surrogate gives three of them. The valid four-byte row combines its payload bits as 0x1F000 +
// 0x400 + 0x1F = 0x1F41F.
TEST(RichText, DecodesTheIconCodePointsAndRejectsBrokenUtf8) {
    const std::vector<utf8_case> cases{
        {"\u03D5\u01F4\u039E\u03A5\u03A7", {0x3D5, 0x1F4, 0x39E, 0x3A5, 0x3A7}},
        {"\u0390\u03B9\u03D7\u03DA\u03DB", {0x390, 0x3B9, 0x3D7, 0x3DA, 0x3DB}},
        {"\u03DC\u03DD\u0376\u0377", {0x3DC, 0x3DD, 0x376, 0x377}},
        {"A\xC3", {'A', 0xFFFD}},                   // cut short
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},             // overlong
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}}, // a surrogate
        {"\xF0\x9F\x90\x9F", {0x1F41F}},
    };
    for (const utf8_case& c : cases) {
        std::vector<char32_t> got;
        std::size_t pos = 0;
        // next_code_point moves pos forward itself, and the loop ends only because it does so for
        // broken input too.
        while (pos < c.text.size())
            got.push_back(engine::next_code_point(c.text, pos));
        EXPECT_EQ(got, c.code_points);
    }
}

} // namespace
