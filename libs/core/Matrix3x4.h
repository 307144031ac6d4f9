#pragma once
// A 3x4 float transform. Points are row vectors: p x linear + translation.

namespace mrth {

struct Matrix3x4 {
    // Rows 0-2: the 3x3 linear part; row 3: the translation.
    float m[4][3] = {};

    [[nodiscard]] static Matrix3x4 Identity();

    // Each rotation turns all four rows, the translation included, so it
    // applies after the existing transform, about the origin.
    void RotateX(float radians);
    void RotateY(float radians);
    void RotateZ(float radians);
    void Translate(float dx, float dy, float dz);
};

}  // namespace mrth
