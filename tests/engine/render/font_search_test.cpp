/*
 * Checks where the default font file is looked for and how the text system copes with places that
 * are missing or hold unreadable data. The first test compares the candidate paths, then creates
 * and deletes files so that the search moves from one place to the next. The fixture tests write
 * files to a temporary folder, hand the text system an explicit list of places and read its
 * messages from captured standard error. Capturing has to start before default_font is called,
 * because that call loads the font and logs the failures.
 */
#include "../../support/count_of.h"
#include "engine/render/font.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

namespace {

using test::count_of;

namespace fs = std::filesystem;

TEST(FontSearch, BesideTheGameThenTheInstalledDataFolderThenTheSystem) {
    // The installed path is built from the parent of the game's folder: /opt/wd/bin leads to
    // /opt/wd/share. With an empty folder both relative places drop out and the system path alone
    // remains.
    EXPECT_EQ(engine::font::default_file_candidates("/opt/wd/bin"),
              (std::vector<fs::path>{"/opt/wd/bin/fonts/DejaVuSans-Bold.ttf",
                                     "/opt/wd/share/whiskerdeep/fonts/DejaVuSans-Bold.ttf",
                                     "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}));
    EXPECT_EQ(engine::font::default_file_candidates({}),
              std::vector<fs::path>{"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"});

    // The process id keeps test processes running side by side out of each other's folder, and the
    // removal clears what an earlier run with the same id may have left.
    const fs::path root = fs::path(testing::TempDir()) / ("wd-font-" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path bin = root / "bin";
    const fs::path beside = bin / "fonts" / "DejaVuSans-Bold.ttf";
    const fs::path installed = root / "share" / "whiskerdeep" / "fonts" / "DejaVuSans-Bold.ttf";
    for (const fs::path& f : {beside, installed}) {
        fs::create_directories(f.parent_path());
        // The content is not a font, and the search still accepts it: it goes by the file's
        // presence and leaves loading to others. The temporary stream closes the file at the end
        // of the statement.
        std::ofstream(f) << "a font";
    }
    EXPECT_EQ(engine::font::find_default_file_from(bin), beside);
    fs::remove(beside);
    EXPECT_EQ(engine::font::find_default_file_from(bin), installed);
    fs::remove(installed);
    const fs::path system = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    // Whether the system has this font depends on the machine, so both outcomes are covered. With
    // no file anywhere, the search returns its first candidate instead of an empty path.
    if (fs::exists(system)) {
        EXPECT_EQ(engine::font::find_default_file_from(bin), system);
    } else {
        EXPECT_EQ(engine::font::find_default_file_from(bin), beside)
            << "the error should name the first place";
    }
    fs::remove_all(root);
}

} // namespace

namespace {

struct font_places : testing::Test {
    fs::path root = fs::path(testing::TempDir()) / ("wd-font-places-" + std::to_string(getpid()));
    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    // Replaces a file of the same name. Binary mode keeps the bytes unaltered, and the temporary
    // stream is closed before the path is returned, so a reader sees the complete file.
    fs::path write(const char* name, const std::string& bytes) {
        const fs::path f = root / name;
        std::ofstream(f, std::ios::binary) << bytes;
        return f;
    }
    // Stream buffer iterators copy raw bytes without skipping white space. If the file cannot be
    // opened the result is empty, which the size check in the test below turns into a clear
    // failure.
    static std::string real_font_bytes() {
        std::ifstream in(engine::font::find_default_file(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

using FontFallback = font_places;

TEST_F(FontFallback, ABrokenFontIsNamedAndTheTextFallsBackToTheNextPlace) {
    const std::string real = real_font_bytes();
    ASSERT_GT(real.size(), 10000u);
    const fs::path system = write("system.ttf", real);
    // The rows fail at different depths: no font data, no data, a true start with the rest
    // missing, and the 12-byte header of a real font followed by filler, which passes for a font
    // until its tables are read.
    const struct {
        const char* what;
        std::string bytes;
    } broken[] = {
        {"garbage", std::string(5000, '\x5a')},
        {"empty", ""},
        {"cut short", real.substr(0, 2048)},
        {"a font's header on noise", real.substr(0, 12) + std::string(60000, '\x7f')},
    };
    for (const auto& row : broken) {
        SCOPED_TRACE(row.what);
        const fs::path bad = write("beside.ttf", row.bytes);
        // A new text system per row keeps the font loaded for one row from hiding the next
        // failure. The list puts a missing file, the broken one and a good one in that order.
        engine::text_system text({root / "not-there.ttf", bad, system});
        testing::internal::CaptureStderr();
        engine::font* f = text.default_font();
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_NE(f, nullptr) << log;
        EXPECT_EQ(count_of(log, "[error]"), 1u) << log;
        EXPECT_NE(log.find("[error] text: cannot read the font file " + bad.string()), std::string::npos)
            << log;
        EXPECT_NE(log.find("[warning] text: the text falls back to the font " + system.string()),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("not-there"), std::string::npos) << "a place without a font is no error:\n" << log;
        // A pointer alone would not prove that the fallback loaded properly, so a glyph is fetched
        // and its measurements checked.
        EXPECT_TRUE(f->glyph(U'W')->visible);
        EXPECT_GT(f->glyph(U'W')->advance, 0.5f);
        EXPECT_EQ(text.default_font(), f);
    }
}

TEST_F(FontFallback, NoFontThatLoadsIsOneErrorNamingEveryPlace) {
    const fs::path bad = write("bad.ttf", "not a font at all");
    engine::text_system text({root / "missing.ttf", bad});
    testing::internal::CaptureStderr();
    EXPECT_EQ(text.default_font(), nullptr);
    // The failure is remembered as well. Two errors are expected from both calls together, one for
    // the unreadable file and one summary; a second search would log more.
    EXPECT_EQ(text.default_font(), nullptr) << "asked again, it does not search again";
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(log, "[error]"), 2u) << log;
    EXPECT_NE(log.find("cannot read the font file " + bad.string()), std::string::npos) << log;
    // The summary lists the places in search order, including the missing one, which gets no error
    // of its own.
    EXPECT_NE(log.find("no font could be loaded; the game looks for DejaVuSans-Bold.ttf in " +
                       (root / "missing.ttf").string() + ", " + bad.string()),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("falls back"), std::string::npos) << log;
}

} // namespace
