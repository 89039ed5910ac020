// Rich text as every text on screen and in the world takes it: any bytes
// parse into runs that view the source, and lay out in the game's font into
// finite quads, in any box, alignment, size and wrap the input picks.

#include "engine/render/font.h"
#include "engine/render/rich_text.h"
#include "engine/render/text_layout.h"
#include "fuzz_target.h"

#include <cmath>
#include <memory>

namespace {

// One font for the whole run: glyphs are rasterised on first use, so later
// inputs reuse them, as the game's one atlas does, and a long run also fills
// the atlas up to where it is full.
engine::font* game_font() {
    static std::unique_ptr<engine::font> f = [] {
        auto loaded = std::make_unique<engine::font>();
        std::string error;
        if (!loaded->load(WD_FUZZ_FONT, error)) {
            std::fprintf(stderr, "fuzz_rich_text: %s; only the parser is fuzzed\n", error.c_str());
            loaded.reset();
        }
        return loaded;
    }();
    return f.get();
}

bool finite(glm::vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    game_font();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::reader in(data, size);
    engine::text_style style;
    style.font_size = static_cast<float>(in.in_range(1, 400)) * 0.5f;
    style.alignment = static_cast<engine::text_alignment>(in.in_range(0, 2));
    style.vertical = static_cast<engine::text_vertical>(in.in_range(0, 2));
    style.line_spacing = static_cast<float>(in.in_range(0, 40)) * 0.1f;
    style.wrap = in.byte() & 1;
    const engine::screen_rect box{
        static_cast<float>(in.in_range(-2000, 2000)), static_cast<float>(in.in_range(-2000, 2000)),
        static_cast<float>(in.in_range(0, 4000)) * 0.5f, static_cast<float>(in.in_range(0, 4000)) * 0.5f};
    const std::string source = in.rest();

    std::vector<engine::text_run> runs;
    engine::parse_rich_text(source, runs);
    const char* const begin = source.data();
    const char* const end = begin + source.size();
    std::size_t shown = 0;
    for (const engine::text_run& r : runs) {
        fuzz::check(r.text.data() >= begin && r.text.data() + r.text.size() <= end,
                    "a run views text outside its source");
        fuzz::check(!r.has_color || (std::isfinite(r.tint.x) && std::isfinite(r.tint.w)),
                    "a run has no colour");
        fuzz::check(r.size == 0 || (std::isfinite(r.size) && r.size > 0), "a run has a size of no use");
        shown += r.text.size();
    }
    fuzz::check(shown <= source.size(), "the runs show more text than the source holds");
    // Parsing again into the same buffer gives the same runs.
    std::vector<engine::text_run> again = runs;
    engine::parse_rich_text(source, again);
    fuzz::check(again.size() == runs.size(), "parsing twice gave other runs");

    engine::font* f = game_font();
    if (!f) return 0;
    static engine::text_layout layout;
    const glm::vec2 laid = layout.layout(*f, runs, style, box);
    fuzz::check(finite(laid) && laid.x >= 0 && laid.y >= 0, "the laid-out block has no size");
    fuzz::check(layout.line_count() >= 1, "laid-out text has no line");
    for (int i = 0; i < layout.line_count(); ++i)
        fuzz::check(std::isfinite(layout.line_width(i)) && layout.line_width(i) >= 0, "a line has no width");
    for (const engine::glyph_quad& q : layout.quads())
        fuzz::check(finite(q.min) && finite(q.max) && finite(q.uv_min) && finite(q.uv_max),
                    "a glyph lies nowhere");
    const glm::vec2 measured = engine::measure_text(*f, runs, style, style.wrap ? box.width : 0);
    fuzz::check(finite(measured), "measured text has no size");
    return 0;
}
