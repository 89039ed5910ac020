#pragma once

#include <initializer_list>
#include <vector>

namespace engine {

// A designer's piecewise float curve: keys with in and out tangents, cubic
// Hermite between neighbouring keys, held flat beyond the first and last key.
struct curve_key {
    float time = 0;
    float value = 0;
    float in_tangent = 0;
    float out_tangent = 0;
};

class curve {
public:
    curve() = default;
    curve(std::initializer_list<curve_key> keys);

    // Keys are kept sorted by time.
    void add_key(curve_key key);
    const std::vector<curve_key>& keys() const { return keys_; }
    bool empty() const { return keys_.empty(); }

    // An empty curve evaluates to 0, a one-key curve to that key's value.
    float evaluate(float time) const;

    // Straight line from (t0, v0) to (t1, v1): both tangents set to the slope.
    static curve linear(float t0, float v0, float t1, float v1);
    // Constant value.
    static curve constant(float value);
    // Smooth ease from (t0, v0) to (t1, v1): flat tangents at both ends.
    static curve ease_in_out(float t0, float v0, float t1, float v1);

private:
    std::vector<curve_key> keys_;
};

} // namespace engine
