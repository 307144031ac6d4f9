/*
 * Arithmetic on row-vector matrices, where a.multiply(b) applies a first and then b. The identity
 * and zero matrices are built once, on first use, and shared by reference; fromQuaternion starts
 * from a copy of the identity. Only invert changes its own matrix.
 */
#include "core/Matrix4.h"

#include <cmath>

namespace mrth {

const Matrix4& Matrix4::identity() {
    static const Matrix4 matrix = [] {
        Matrix4 result;
        for (int i = 0; i < 4; ++i) result.m[i][i] = 1.0f;
        return result;
    }();
    return matrix;
}

const Matrix4& Matrix4::zero() {
    static const Matrix4 matrix;
    return matrix;
}

Matrix4 Matrix4::multiply(const Matrix4& other) const {
    // A separate result lets other be this same matrix.
    Matrix4 result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            result.m[r][c] = m[r][0] * other.m[0][c] + m[r][1] * other.m[1][c] +
                             m[r][2] * other.m[2][c] + m[r][3] * other.m[3][c];
        }
    }
    return result;
}

void Matrix4::invert() {
    // Flat view of the rows: a[4 * r + c] is m[r][c], so a[6] is m[1][2].
    const float* a = &m[0][0];
    // 2x2 minors of the top two rows and of the bottom two rows.
    const float s0 = a[0] * a[5] - a[4] * a[1];
    const float s1 = a[0] * a[6] - a[4] * a[2];
    const float s2 = a[0] * a[7] - a[4] * a[3];
    const float s3 = a[1] * a[6] - a[5] * a[2];
    const float s4 = a[1] * a[7] - a[5] * a[3];
    const float s5 = a[2] * a[7] - a[6] * a[3];
    const float c5 = a[10] * a[15] - a[14] * a[11];
    const float c4 = a[9] * a[15] - a[13] * a[11];
    const float c3 = a[9] * a[14] - a[13] * a[10];
    const float c2 = a[8] * a[15] - a[12] * a[11];
    const float c1 = a[8] * a[14] - a[12] * a[10];
    const float c0 = a[8] * a[13] - a[12] * a[9];
    // Expansion along the top two rows: each of their minors is paired with the minor of the
    // bottom rows in the other two columns.
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Only an exact zero is refused, and the caller is not told; a tiny determinant still goes
    // through and gives large values.
    if (det == 0.0f) return;
    const float k = 1.0f / det;
    // Collected apart because a points into m: writing in place would spoil entries that later
    // lines read.
    float r[16];
    r[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * k;
    r[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * k;
    r[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * k;
    r[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * k;
    r[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * k;
    r[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * k;
    r[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * k;
    r[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * k;
    r[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * k;
    r[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * k;
    r[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * k;
    r[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * k;
    r[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * k;
    r[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * k;
    r[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * k;
    r[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * k;
    for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = r[i];
}

Float3 Matrix4::toEulerAngles() const {
    const float* a = &m[0][0];
    const float x = -std::asin(a[6]);
    // The four entries used here all carry the factor cos(x). Within about 0.3 degrees of a
    // quarter turn they are too small to give y and z.
    if (std::fabs(std::cos(x)) > 0.005f) {
        return {x, std::atan2(a[2], a[10]), std::atan2(a[4], a[5])};
    }
    return {x, std::atan2(a[1], a[0]), 0.0f};
}

bool Matrix4::equals(const Matrix4& other) const {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Exact comparison with no tolerance: 0 equals -0, and a NaN makes a matrix unequal
            // even to itself.
            if (!(m[r][c] == other.m[r][c])) return false;
        }
    }
    return true;
}

Matrix4 Matrix4::fromQuaternion(const Quaternion& q) {
    Matrix4 result = identity();
    // Expects a unit quaternion: nothing is normalised, so length n scales the linear part by n *
    // n. A quarter turn about z, (0, 0, 0.7071, 0.7071), gives row 0 as about (0, 1, 0).
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, ww = q.w * q.w;
    result.m[0][0] = xx + ww - yy - zz;
    result.m[0][1] = 2.0f * (q.x * q.y + q.z * q.w);
    result.m[0][2] = 2.0f * (q.x * q.z - q.y * q.w);
    result.m[1][0] = 2.0f * (q.x * q.y - q.z * q.w);
    result.m[1][1] = yy + ww - xx - zz;
    result.m[1][2] = 2.0f * (q.y * q.z + q.x * q.w);
    result.m[2][0] = 2.0f * (q.x * q.z + q.y * q.w);
    result.m[2][1] = 2.0f * (q.y * q.z - q.x * q.w);
    result.m[2][2] = zz + ww - xx - yy;
    return result;
}

}  // namespace mrth
