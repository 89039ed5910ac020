/*
 * Checks string quoting on its own, then a whole document built through chained calls, where the
 * writer places the commas itself. Expected texts are compared character for character, so spacing
 * and number format are fixed too.
 */
#include "engine/core/json_writer.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using engine::json_quote;
using engine::json_writer;

TEST(JsonWriter, StringsAreEscapedToValidJson) {
    struct row {
        std::string text;
        const char* json;
    };
    // The explicit length 6 keeps the embedded NUL, which would otherwise end the string. Invalid
    // input gets one replacement per byte, so a cut three-byte sequence yields two.
    const row rows[] = {
        {"plain", R"("plain")"},
        {"", R"("")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"a\nb\rc\td", R"("a\nb\rc\td")"},
        {std::string("nul\0\x1f\x7f", 6), R"("nul\u0000\u001f\u007f")"},
        {"caf\xc3\xa9 \xf0\x9f\x90\x88", "\"caf\xc3\xa9 \xf0\x9f\x90\x88\""},
        // Bytes that are not UTF-8 cannot go into JSON as they are.
        {"bad\xff\xc0\xaf", R"("bad\ufffd\ufffd\ufffd")"},
        {"cut\xe2\x82", R"("cut\ufffd\ufffd")"},
        {"/slash", R"("/slash")"},
    };
    for (const row& r : rows)
        EXPECT_EQ(json_quote(r.text), r.json);
}

TEST(JsonWriter, NestsWithCommasAndWritesNumbersExactly) {
    json_writer w;
    w.begin_object();
    w.key("a").value(1);
    w.key("list").begin_array().value(0.1f).value(true).null().begin_object().end_object().end_array();
    // This is -(2^53 + 1), which a double cannot hold, so integers must not pass through floating
    // point.
    w.key("big").value(std::int64_t{-9007199254740993});
    w.key("third").value(1.0 / 3.0);
    w.key("nan").value(std::numeric_limits<double>::quiet_NaN());
    w.key("inf").value(std::numeric_limits<float>::infinity());
    w.key("q\"").value("v");
    w.key("empty").begin_array().end_array();
    w.end_object();
    EXPECT_EQ(w.text(),
              R"({"a":1,"list":[0.1,true,null,{}],"big":-9007199254740993,"third":0.3333333333333333,)"
              R"("nan":null,"inf":null,"q\"":"v","empty":[]})");
}

} // namespace
