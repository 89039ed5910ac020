#pragma once

// What every fuzz target shares: the libFuzzer entry points and a small reader
// that turns the input bytes into the values a target needs. The same sources
// build as libFuzzer targets (the fuzz preset) and as plain programs that
// replay their corpus under CTest (corpus_main.cpp).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fuzz {

// Takes values off the front of the input; once it runs dry every read gives
// zeros or empty strings, so any input is a valid one.
class reader {
public:
    reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return size_ == 0; }
    std::size_t left() const { return size_; }

    std::uint8_t byte() {
        if (size_ == 0) return 0;
        --size_;
        return *data_++;
    }
    template <class T> T raw() {
        T out{};
        unsigned char bytes[sizeof(T)] = {};
        const std::size_t n = std::min(size_, sizeof(T));
        std::memcpy(bytes, data_, n);
        data_ += n;
        size_ -= n;
        std::memcpy(&out, bytes, sizeof(T));
        return out;
    }
    // A value in [lo, hi], from one or two bytes.
    int in_range(int lo, int hi) {
        const unsigned span = static_cast<unsigned>(hi - lo) + 1;
        const unsigned v = span > 256 ? raw<std::uint16_t>() : byte();
        return lo + static_cast<int>(v % span);
    }
    // A string of up to `max` bytes, its length in the byte before it.
    std::string text(std::size_t max = 255) {
        const std::size_t n = std::min<std::size_t>({byte(), max, size_});
        return take(n);
    }
    std::string take(std::size_t n) {
        n = std::min(n, size_);
        std::string out(reinterpret_cast<const char*>(data_), n);
        data_ += n;
        size_ -= n;
        return out;
    }
    std::string rest() { return take(size_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// A broken promise the target checks beyond "no crash": report it and abort,
// which libFuzzer counts as a crash and keeps the input of.
[[noreturn]] inline void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "fuzz: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

inline void check(bool ok, const char* what, const std::string& detail = {}) {
    if (!ok) fail(what, detail);
}

} // namespace fuzz
