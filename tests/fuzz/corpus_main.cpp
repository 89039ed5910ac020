// The plain driver: without libFuzzer, a target replays every file of the
// folders (or the files) it is given, so the committed corpus, and with it
// every crash ever found, runs as an ordinary test in every build.

#include "fuzz_target.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// A target without set-up of its own needs no LLVMFuzzerInitialize.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg = argv[i];
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            for (const auto& entry : fs::directory_iterator(arg, ec))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
        } else if (fs::is_regular_file(arg, ec)) {
            inputs.push_back(arg);
        } else {
            std::fprintf(stderr, "%s: no corpus at %s\n", argv[0], argv[i]);
            return 2;
        }
    }
    // An empty corpus would pass while guarding nothing.
    if (inputs.empty()) {
        std::fprintf(stderr, "%s: usage: %s CORPUS_DIR_OR_FILE... (found no inputs)\n", argv[0], argv[0]);
        return 2;
    }
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& p : inputs) {
        std::ifstream in(p, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.eof() && in.fail()) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], p.c_str());
            return 2;
        }
        std::fprintf(stderr, "%s: %s (%zu bytes)\n", argv[0], p.filename().c_str(), bytes.size());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::fprintf(stderr, "%s: %zu inputs passed\n", argv[0], inputs.size());
    return 0;
}
