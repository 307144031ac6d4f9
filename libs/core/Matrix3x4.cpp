/*
 * Builds a transform and changes it in place. Start from Identity, since a default-constructed
 * matrix is all zeros. Order matters: a translation made before a rotation is turned with it, one
 * made after is not.
 */
#include "core/Matrix3x4.h"

#include <cmath>

namespace mrth {

Matrix3x4 Matrix3x4::Identity() {
    Matrix3x4 result;
    result.m[0][0] = 1.0f;
    result.m[1][1] = 1.0f;
    result.m[2][2] = 1.0f;
    return result;
}

void Matrix3x4::RotateX(float radians) {
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    for (auto& row : m) {
        const float y = row[1];
        const float z = row[2];
        row[1] = y * c - z * s;
        row[2] = z * c + y * s;
    }
}

void Matrix3x4::RotateY(float radians) {
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    for (auto& row : m) {
        const float x = row[0];
        const float z = row[2];
        row[0] = x * c + z * s;
        row[2] = z * c - x * s;
    }
}

void Matrix3x4::RotateZ(float radians) {
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    for (auto& row : m) {
        // Both old values are read before either is written, as each result needs both. A quarter
        // turn takes (1, 0) to about (0, 1).
        const float x = row[0];
        const float y = row[1];
        row[0] = x * c - y * s;
        row[1] = y * c + x * s;
    }
}

void Matrix3x4::Translate(float dx, float dy, float dz) {
    m[3][0] += dx;
    m[3][1] += dy;
    m[3][2] += dz;
}

}  // namespace mrth
