#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace engine {

class scene;
class context;

// A 64-bit fingerprint of simulation state (FNV-1a over exact bit patterns),
// so two runs can be compared frame by frame: replays and determinism tests
// compare digests, never tolerances.
class state_digest {
public:
    void add_bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value_ ^= p[i];
            value_ *= 0x100000001b3ull;
        }
    }
    template <class T> void add(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char raw[sizeof(T)];
        std::memcpy(raw, &v, sizeof(T));
        add_bytes(raw, sizeof(T));
    }
    void add(std::string_view s) {
        add(s.size());
        add_bytes(s.data(), s.size());
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

// The clocks, the shared generator and every live object of the current
// scene: name, active flag, local pose, and what each component adds through
// `component::digest` (rigid bodies their velocities, game components their
// run state).
std::uint64_t digest_state(const context& ctx);

} // namespace engine
