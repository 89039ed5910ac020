#include "engine/core/curve.h"

#include <algorithm>
#include <cmath>

namespace engine {

curve::curve(std::initializer_list<curve_key> keys) {
    keys_.reserve(keys.size());
    for (const curve_key& k : keys)
        add_key(k);
}

void curve::add_key(curve_key key) {
    // upper_bound puts a key after any with the same time, so equal times keep the order they were added.
    auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                               [](float t, const curve_key& k) { return t < k.time; });
    keys_.insert(at, key);
}

float curve::evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    // First key strictly after `time`; the key before it is the one we are at or past. Of several keys
    // sharing a time this picks the last, so a zero-length segment is never interpolated.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const curve_key& k) { return t < k.time; });
    if (next == keys_.begin()) return next->value;
    if (next == keys_.end()) return keys_.back().value;
    const curve_key& k0 = *(next - 1);
    const curve_key& k1 = *next;

    // Infinite tangents are how a designer asks for a step.
    if (!std::isfinite(k0.out_tangent) || !std::isfinite(k1.in_tangent)) return k0.value;
    const float dt = k1.time - k0.time;
    if (!(dt > 0.0f)) return k1.value; // times a denormal apart under flush-to-zero

    const float s = (time - k0.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    // Tangents are slopes per second; scaling by dt makes them per segment.
    return h00 * k0.value + h10 * dt * k0.out_tangent + h01 * k1.value + h11 * dt * k1.in_tangent;
}

curve curve::linear(float t0, float v0, float t1, float v1) {
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return curve{{t0, v0, slope, slope}, {t1, v1, slope, slope}};
}

curve curve::constant(float value) {
    return curve{{0.0f, value, 0.0f, 0.0f}};
}

curve curve::ease_in_out(float t0, float v0, float t1, float v1) {
    return curve{{t0, v0, 0.0f, 0.0f}, {t1, v1, 0.0f, 0.0f}};
}

} // namespace engine
