/*
 * Installs the built game once into a temporary prefix and checks what landed there: the files and
 * icon sizes, that the program runs from that copy, that the desktop and metainfo files validate,
 * and that the man page agrees with --help. The suite set-up performs the install and keeps its
 * result in static members; SetUp then stops each case at once if the install did not exit with 0.
 * A separate test drives --write-icon without the install. Commands go through run_in, and quote
 * guards the paths put into them.
 */
#include "engine/render/font.h"
#include "run_game.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Wraps a string in single quotes so the shell takes it as one literal word. A single quote cannot
// appear inside such quotes, so each one closes them, adds an escaped quote and opens them again:
// it's becomes 'it'\''s'. An empty string becomes '', still one argument.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A shell command run in `dir`; its exit status and what it printed.
test::run_result run_in(const fs::path& dir, const std::string& command) {
    test::run_result r;
    // The && keeps the command from running in the wrong place: if cd fails, its status is the one
    // returned. 2>&1 folds the command's error text into the output the callers search.
    std::string cmd = "cd " + quote(dir.string()) + " && " + command + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe))
        r.output.append(buf.data(), n);
    // pclose comes after the loop has read the output to its end, and it yields a wait status, not
    // an exit code: WEXITSTATUS means something only when WIFEXITED holds, and -1 marks other
    // endings, such as a signal.
    int status = pclose(pipe);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

bool have_tool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Width and height from a PNG's header, or {0, 0} when it is no PNG.
std::pair<std::uint32_t, std::uint32_t> png_size(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then the width at 16 and the height at 20. A shorter file fails the read and counts as no
    // PNG.
    std::array<unsigned char, 24> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return {0, 0};
    const std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!std::equal(signature.begin(), signature.end(), head.begin())) return {0, 0};
    if (std::string(head.begin() + 12, head.begin() + 16) != "IHDR") return {0, 0};
    auto be = [&](int at) {
        // PNG numbers are big-endian. Each byte is widened before the shift so that a high first
        // byte does not land in the sign bit of an int; 00 00 01 00 gives 256.
        return std::uint32_t{head[at]} << 24 | std::uint32_t{head[at + 1]} << 16 |
               std::uint32_t{head[at + 2]} << 8 | std::uint32_t{head[at + 3]};
    };
    return {be(16), be(20)};
}

// Every long option named in a text; the man page writes its hyphens as \-.
std::set<std::string> long_options(const std::string& source) {
    std::string text;
    text.reserve(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        // Drops only a backslash that stands before a hyphen, so \-\-write\-icon in the man page
        // reads as --write-icon, the form --help prints.
        if (source[i] == '\\' && i + 1 < source.size() && source[i + 1] == '-') continue;
        text.push_back(source[i]);
    }
    std::set<std::string> out;
    const std::regex option("--[a-z][a-z-]*[a-z]");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        out.insert(it->str());
    return out;
}

// One install into a fresh prefix, shared by the cases that look at it.
class installed_game : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix_ = new test::temp_dir;
        install_ = run_in(prefix_->path, quote(WD_CMAKE) + " --install " + quote(WD_BUILD_DIR) +
                                             " --prefix " + quote((prefix_->path / "usr").string()));
    }
    static void TearDownTestSuite() {
        delete prefix_;
        prefix_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(install_.exit_code, 0) << install_.output; }

    static fs::path root() { return prefix_->path / "usr"; }

    // A pointer, so that the folder is made and destroyed with the suite and not during static
    // initialisation. It is valid only between SetUpTestSuite and TearDownTestSuite, and root()
    // depends on it.
    static test::temp_dir* prefix_;
    static test::run_result install_;
};

test::temp_dir* installed_game::prefix_ = nullptr;
test::run_result installed_game::install_;

} // namespace

TEST_F(installed_game, lays_out_every_file_a_desktop_needs) {
    const char* const files[] = {
        "bin/whiskerdeep",
        "share/whiskerdeep/fonts/DejaVuSans-Bold.ttf",
        "share/applications/whiskerdeep.desktop",
        "share/metainfo/io.github.whiskerdeep.WhiskerDeep.metainfo.xml",
        "share/man/man6/whiskerdeep.6",
    };
    for (const char* file : files) {
        EXPECT_TRUE(fs::is_regular_file(root() / file)) << file;
        // file_size throws for a missing file, so an absent one is given size 0 and fails the
        // check like an empty one.
        EXPECT_GT(fs::exists(root() / file) ? fs::file_size(root() / file) : 0, 0u) << file;
    }
    for (std::uint32_t size : {16u, 32u, 48u, 64u, 128u, 256u, 512u}) {
        fs::path icon = root() / "share/icons/hicolor" / (std::to_string(size) + "x" + std::to_string(size)) /
                        "apps/whiskerdeep.png";
        // png_size gives {0, 0} for a missing or broken icon, so this one compare covers presence,
        // format and size.
        EXPECT_EQ(png_size(icon), std::make_pair(size, size)) << icon;
    }
    std::string desktop = test::read_file(root() / "share/applications/whiskerdeep.desktop");
    // The newlines on both sides pin the whole line: a TryExec= entry or added arguments would not
    // match.
    EXPECT_NE(desktop.find("\nExec=whiskerdeep\n"), std::string::npos);
    EXPECT_NE(desktop.find("\nIcon=whiskerdeep\n"), std::string::npos);
}

TEST_F(installed_game, runs_from_the_installed_files_alone) {
    // Another working directory, far from the build tree and the sources.
    test::temp_dir elsewhere;
    fs::path data = elsewhere.path / "saves";
    test::run_result run = run_in(elsewhere.path, quote((root() / "bin/whiskerdeep").string()) +
                                                      " --headless --frames 30 --data-dir " +
                                                      quote(data.string()) + " --state state.json");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(test::read_file(elsewhere.path / "state.json").find("\"scene\""), std::string::npos);

    test::run_result version =
        run_in(elsewhere.path, quote((root() / "bin/whiskerdeep").string()) + " --version");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_NE(version.output.find("Whisker Deep " WD_VERSION), std::string::npos) << version.output;

    // The installed program finds the installed font before the system's copy.
    EXPECT_EQ(engine::font::find_default_file_from(root() / "bin"),
              (root() / "share/whiskerdeep/fonts/DejaVuSans-Bold.ttf").lexically_normal());
}

TEST_F(installed_game, desktop_file_and_metainfo_pass_their_validators) {
    if (!have_tool("desktop-file-validate") || !have_tool("appstreamcli"))
        GTEST_SKIP()
            << "desktop-file-validate or appstreamcli missing (scripts/install-deps.sh installs them)";
    test::run_result desktop =
        run_in(prefix_->path, "desktop-file-validate " +
                                  quote((root() / "share/applications/whiskerdeep.desktop").string()));
    EXPECT_EQ(desktop.exit_code, 0) << desktop.output;
    // Expects silence as well, so a warning fails the case even when the exit status is 0.
    EXPECT_EQ(desktop.output, "");
    test::run_result metainfo = run_in(
        prefix_->path,
        "appstreamcli validate --no-net " +
            quote((root() / "share/metainfo/io.github.whiskerdeep.WhiskerDeep.metainfo.xml").string()));
    EXPECT_EQ(metainfo.exit_code, 0) << metainfo.output;
}

TEST_F(installed_game, man_page_names_every_option_help_prints_and_no_other) {
    test::run_result help = test::run_game({"--help"});
    ASSERT_EQ(help.exit_code, 0);
    std::set<std::string> in_help = long_options(help.output);
    // Guards the loops below: if the pattern found nothing in the help text, the first loop would
    // pass without checking a thing.
    ASSERT_TRUE(in_help.count("--headless") && in_help.count("--autopilot") && in_help.count("--write-icon"))
        << help.output;
    std::set<std::string> in_man = long_options(test::read_file(root() / "share/man/man6/whiskerdeep.6"));
    for (const std::string& option : in_help)
        EXPECT_TRUE(in_man.count(option)) << option << " is in --help but not in the man page";
    for (const std::string& option : in_man)
        EXPECT_TRUE(in_help.count(option)) << option << " is in the man page but not in --help";
}

TEST(write_icon_option, refuses_bad_sizes_and_unwritable_files_plainly) {
    test::temp_dir dir;
    struct bad_case {
        std::vector<std::string> args;
        int exit_code;
        const char* says;
    };
    // 7 and 1025 sit just outside the range of 8 to 1024. Bad arguments end with 2, while a good
    // request whose file cannot be written ends with 1.
    const bad_case cases[] = {
        {{"--write-icon", "7", (dir.path / "a.png").string()}, 2, "size in pixels from 8 to 1024"},
        {{"--write-icon", "1025", (dir.path / "a.png").string()}, 2, "size in pixels from 8 to 1024"},
        {{"--write-icon", "big", (dir.path / "a.png").string()}, 2, "size in pixels"},
        {{"--write-icon", "64"}, 2, "and a file name"},
        {{"--write-icon", "64", (dir.path / "no/such/folder/a.png").string()}, 1, "a.png"},
    };
    for (const bad_case& c : cases) {
        test::run_result r = test::run_game(c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.args[1] << ": " << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    EXPECT_FALSE(fs::exists(dir.path / "a.png"));

    test::run_result good = test::run_game({"--write-icon", "24", (dir.path / "b.png").string()});
    EXPECT_EQ(good.exit_code, 0) << good.output;
    EXPECT_EQ(png_size(dir.path / "b.png"), std::make_pair(24u, 24u));
}
