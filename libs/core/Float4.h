#pragma once
// Four floats: a colour or a rectangle in floats, as interpolation uses them.

namespace mrth {

struct Float4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;

    friend bool operator==(const Float4&, const Float4&) = default;
};

// Each component (to - from) x t + from.
[[nodiscard]] inline Float4 LerpFloat4(const Float4& from, const Float4& to, float t) {
    return {(to.x - from.x) * t + from.x, (to.y - from.y) * t + from.y,
            (to.z - from.z) * t + from.z, (to.w - from.w) * t + from.w};
}

}  // namespace mrth
