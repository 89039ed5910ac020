#include "engine/render/font.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(FontSearch, BesideTheGameThenTheInstalledDataFolderThenTheSystem) {
    EXPECT_EQ(engine::font::default_file_candidates("/opt/wd/bin"),
              (std::vector<fs::path>{"/opt/wd/bin/fonts/DejaVuSans-Bold.ttf",
                                     "/opt/wd/share/whiskerdeep/fonts/DejaVuSans-Bold.ttf",
                                     "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}));
    EXPECT_EQ(engine::font::default_file_candidates({}),
              std::vector<fs::path>{"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"});

    const fs::path root = fs::path(testing::TempDir()) / ("wd-font-" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path bin = root / "bin";
    const fs::path beside = bin / "fonts" / "DejaVuSans-Bold.ttf";
    const fs::path installed = root / "share" / "whiskerdeep" / "fonts" / "DejaVuSans-Bold.ttf";
    for (const fs::path& f : {beside, installed}) {
        fs::create_directories(f.parent_path());
        std::ofstream(f) << "a font";
    }
    EXPECT_EQ(engine::font::find_default_file_from(bin), beside);
    fs::remove(beside);
    EXPECT_EQ(engine::font::find_default_file_from(bin), installed);
    fs::remove(installed);
    const fs::path system = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    if (fs::exists(system)) {
        EXPECT_EQ(engine::font::find_default_file_from(bin), system);
    } else {
        EXPECT_EQ(engine::font::find_default_file_from(bin), beside) << "the error should name the first place";
    }
    fs::remove_all(root);
}

} // namespace
