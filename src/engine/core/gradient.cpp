#include "engine/core/gradient.h"

#include <algorithm>
#include <vector>

namespace engine {
namespace {

// upper_bound keeps keys sharing a time in the order they were added.
template <class Key> void insert_sorted(std::vector<Key>& keys, const Key& key) {
    auto at = std::upper_bound(keys.begin(), keys.end(), key.time,
                               [](float t, const Key& k) { return t < k.time; });
    keys.insert(at, key);
}

// Linear between the neighbours of `time`, held beyond the ends. Of several keys sharing a time the last
// one wins from that time on, so a zero-length span is never divided by.
template <class Key, class Value, class Get>
Value sample(const std::vector<Key>& keys, float time, Value fallback, Get get) {
    if (keys.empty()) return fallback;
    auto next =
        std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
    if (next == keys.begin()) return get(*next);
    if (next == keys.end()) return get(keys.back());
    const Key& k0 = *(next - 1);
    const Key& k1 = *next;
    const float dt = k1.time - k0.time;
    if (!(dt > 0.0f)) return get(k1); // times a denormal apart under flush-to-zero
    const float s = (time - k0.time) / dt;
    return get(k0) + (get(k1) - get(k0)) * s;
}

} // namespace

gradient::gradient(std::initializer_list<color_key> colors, std::initializer_list<alpha_key> alphas) {
    colors_.reserve(colors.size());
    alphas_.reserve(alphas.size());
    for (const color_key& k : colors)
        add_color_key(k);
    for (const alpha_key& k : alphas)
        add_alpha_key(k);
}

void gradient::add_color_key(color_key key) {
    insert_sorted(colors_, key);
}

void gradient::add_alpha_key(alpha_key key) {
    insert_sorted(alphas_, key);
}

color gradient::evaluate(float time) const {
    const glm::vec3 rgb = sample(colors_, time, glm::vec3(1.0f), [](const color_key& k) { return k.rgb; });
    const float a = sample(alphas_, time, 1.0f, [](const alpha_key& k) { return k.alpha; });
    return color(rgb, a);
}

gradient gradient::between(color a, color b) {
    return gradient{{{glm::vec3(a), 0.0f}, {glm::vec3(b), 1.0f}}, {{a.w, 0.0f}, {b.w, 1.0f}}};
}

} // namespace engine
