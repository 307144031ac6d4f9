#pragma once
// A 4x4 float matrix, row by row, used with row vectors: a point
// (x, y, z, 1) becomes (x, y, z, 1) * M, so the translation is row 3.

#include "core/Float3.h"

namespace mrth {

// (x, y, z, w).
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    // The Hamilton product p (x) q.
    [[nodiscard]] static Quaternion multiply(const Quaternion& p, const Quaternion& q) {
        return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
                p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w,
                p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
    }
};

struct Matrix4 {
    float m[4][4] = {};

    // Rows 0-2 are the linear rows with 0 in the fourth column; row 3 is the
    // translation with 1.
    [[nodiscard]] static Matrix4 FromRotationTranslation(const float (&rows)[3][3],
                                                         const Float3& translation) {
        Matrix4 result;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) result.m[r][c] = rows[r][c];
        }
        result.m[3][0] = translation.x;
        result.m[3][1] = translation.y;
        result.m[3][2] = translation.z;
        result.m[3][3] = 1.0f;
        return result;
    }

    // The process-wide constants.
    static const Matrix4& identity();
    static const Matrix4& zero();

    // this * other.
    [[nodiscard]] Matrix4 multiply(const Matrix4& other) const;
    // Inverts in place through the adjugate; a singular matrix is left as it is.
    void invert();
    // (x, y, z) for a matrix of column form Ry * Rx * Rz.
    [[nodiscard]] Float3 toEulerAngles() const;
    [[nodiscard]] bool equals(const Matrix4& other) const;
    // The row-vector rotation of q; the rest keeps the identity's values.
    [[nodiscard]] static Matrix4 fromQuaternion(const Quaternion& q);
};

}  // namespace mrth
