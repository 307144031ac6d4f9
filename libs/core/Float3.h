#pragma once
// Three floats: a point or a direction.

#include <cmath>

namespace mrth {

struct Float3 {
    float x = 0;
    float y = 0;
    float z = 0;

    // Scales to unit length; a zero vector stays zero.
    void Normalize() {
        const float length = std::sqrt(x * x + y * y + z * z);
        const float factor = length != 0.0f ? 1.0f / length : 0.0f;
        x *= factor;
        y *= factor;
        z *= factor;
    }

    friend bool operator==(const Float3&, const Float3&) = default;
};

}  // namespace mrth
