#pragma once
// A 4x4 float matrix, row by row.

#include "core/Float3.h"

namespace mrth {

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
};

}  // namespace mrth
