#include "run_game.h"

#include <array>
#include <cstdio>
#include <random>
#include <sys/wait.h>

namespace test {
namespace {

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q.append("'\\''");
        else
            q.push_back(c);
    }
    q.push_back('\'');
    return q;
}

} // namespace

run_result run_game(const std::vector<std::string>& args) {
    std::string cmd = quote(WD_GAME_EXE);
    for (const auto& a : args) {
        cmd.push_back(' ');
        cmd.append(quote(a));
    }
    cmd += " 2>&1";
    run_result r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe))
        r.output.append(buf.data(), n);
    int status = pclose(pipe);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

temp_dir::temp_dir() {
    std::random_device rd;
    path =
        std::filesystem::temp_directory_path() / ("wd-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path);
}

temp_dir::~temp_dir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

} // namespace test
