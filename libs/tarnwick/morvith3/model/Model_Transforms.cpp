// Animation transforms, fixed rotations, translation and scaling of lit
// models.
#include <algorithm>

#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/scene/TrigTables.h"

namespace mrth::tarnwick {
namespace {

// Frame rotations come in 256 steps to a turn; the tables have 2048.
constexpr std::int32_t FrameAngleSteps = 8;
// Alpha levels per unit of a frame's alpha delta: a delta of 10 adds 80.
constexpr std::int32_t AlphaStep = 8;

// Where rotations and scales of the frame being applied turn about.
struct FramePivot {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
};

// One pivot for the whole process: an origin transform sets it and later rotations and scales read
// it, so the frames of two models must not be applied in alternation.
FramePivot& framePivot() {
    static FramePivot pivot;
    return pivot;
}

// Frames come from the cache and may move vertices past the 32-bit range:
// coordinates wrap, as they do in the rotations.
std::int32_t wrapped(std::int64_t value) {
    return static_cast<std::int32_t>(value);
}

// Drops the 16 fraction bits left by multiplying with a table value. The shift rounds down, so
// small negative products give -1, not 0.
std::int32_t shifted(std::int64_t product) {
    return static_cast<std::int32_t>(product >> 16);
}

// A factor of 128 keeps the value. Division truncates towards zero: 64 on 5 gives 2, and 64 on -3
// gives -1.
std::int32_t scaled(std::int32_t factor, std::int32_t value) {
    return static_cast<std::int32_t>(std::int64_t{factor} * value / 128);
}

// Scales the distance from the pivot and adds the pivot back: factor 256 on 30 about 10 gives 20 *
// 2 + 10 = 50.
std::int32_t scaledAbout(std::int32_t factor, std::int32_t value, std::int32_t pivot) {
    return wrapped(std::int64_t{scaled(factor, wrapped(std::int64_t{value} - pivot))} + pivot);
}

}  // namespace

void Model::resetTransformOrigin() {
    framePivot() = {};
}

// Applies one transform to the members of the listed labels; a, b and c are offsets, angles or
// factors depending on the type. The type order in a frame matters, since rotations and scales use
// the pivot the last origin left. Bounds are not reset here, as a frame runs many of these.
void Model::applyTransform(std::int32_t type, std::span<const std::int32_t> labels, std::int32_t a,
                           std::int32_t b, std::int32_t c) {
    // Alpha labels name groups of faces, the other types groups of vertices.
    const SharedVector<std::vector<std::int32_t>>& groups =
        type == TransformAlpha ? m_faceGroups : m_vertexGroups;
    const std::size_t groupCount = groups ? groups->size() : 0;
    // Each listed label's members, in order; a label past the groups names nothing.
    const auto eachListed = [&](auto&& visit) {
        for (const std::int32_t label : labels) {
            if (label < 0 || static_cast<std::size_t>(label) >= groupCount) continue;
            // A member found under two listed labels is visited twice, so it is moved twice, or
            // counted twice in an origin's mean.
            for (const std::int32_t member : (*groups)[static_cast<std::size_t>(label)])
                visit(static_cast<std::size_t>(member));
        }
    };
    FramePivot& pivot = framePivot();
    switch (type) {
        case TransformOrigin: {
            std::int64_t sumX = 0;
            std::int64_t sumY = 0;
            std::int64_t sumZ = 0;
            std::int64_t count = 0;
            eachListed([&](std::size_t v) {
                sumX += m_vertexX[v];
                sumY += m_vertexY[v];
                sumZ += m_vertexZ[v];
                ++count;
            });
            if (count > 0) {
                // The pivot is the mean of the listed vertices plus the offset: x values 10, 20
                // and 33 average 21, and a = 5 puts it at 26.
                pivot = {static_cast<std::int32_t>(a + sumX / count),
                         static_cast<std::int32_t>(b + sumY / count),
                         static_cast<std::int32_t>(c + sumZ / count)};
            } else {
                // With no vertices to average, the offsets themselves are the pivot, which also
                // avoids dividing by zero.
                pivot = {a, b, c};
            }
            return;
        }
        case TransformTranslate:
            eachListed([&](std::size_t v) {
                m_vertexX[v] = wrapped(std::int64_t{m_vertexX[v]} + a);
                m_vertexY[v] = wrapped(std::int64_t{m_vertexY[v]} + b);
                m_vertexZ[v] = wrapped(std::int64_t{m_vertexZ[v]} + c);
            });
            return;
        case TransformRotate: {
            const std::int32_t* const sine = sineTable();
            const std::int32_t* const cosine = cosineTable();
            // Only the low byte counts, so the index stays within the table: 64 becomes 512, a
            // quarter of 2048.
            const std::int32_t angleZ = (c & 0xFF) * FrameAngleSteps;
            const std::int32_t angleX = (a & 0xFF) * FrameAngleSteps;
            const std::int32_t angleY = (b & 0xFF) * FrameAngleSteps;
            eachListed([&](std::size_t v) {
                std::int64_t x = std::int64_t{m_vertexX[v]} - pivot.x;
                std::int64_t y = std::int64_t{m_vertexY[v]} - pivot.y;
                std::int64_t z = std::int64_t{m_vertexZ[v]} - pivot.z;
                // The turns run about z, then x, then y, each on the result of the one before;
                // another order would give another pose. A zero angle is skipped.
                if (angleZ != 0) {
                    const std::int64_t s = sine[angleZ];
                    const std::int64_t k = cosine[angleZ];
                    // Held aside because the next line still needs the old x; the two turns below
                    // do the same.
                    const std::int32_t turned = shifted(y * s + x * k);
                    y = shifted(y * k - x * s);
                    x = turned;
                }
                if (angleX != 0) {
                    const std::int64_t s = sine[angleX];
                    const std::int64_t k = cosine[angleX];
                    const std::int32_t turned = shifted(y * k - z * s);
                    z = shifted(y * s + z * k);
                    y = turned;
                }
                if (angleY != 0) {
                    const std::int64_t s = sine[angleY];
                    const std::int64_t k = cosine[angleY];
                    const std::int32_t turned = shifted(x * k + z * s);
                    z = shifted(z * k - x * s);
                    x = turned;
                }
                m_vertexX[v] = wrapped(x + pivot.x);
                m_vertexY[v] = wrapped(y + pivot.y);
                m_vertexZ[v] = wrapped(z + pivot.z);
            });
            return;
        }
        case TransformScale:
            eachListed([&](std::size_t v) {
                // Each axis has its own factor, and 128 leaves that axis as it is.
                m_vertexX[v] = scaledAbout(a, m_vertexX[v], pivot.x);
                m_vertexY[v] = scaledAbout(b, m_vertexY[v], pivot.y);
                m_vertexZ[v] = scaledAbout(c, m_vertexZ[v], pivot.z);
            });
            return;
        case TransformAlpha: {
            if (!m_faceGroups || !m_faceAlphas) return;
            std::vector<std::uint8_t>& alphas = *m_faceAlphas;
            eachListed([&](std::size_t f) {
                // Added in 64 bits and clamped, so alpha stops at its ends instead of wrapping:
                // 100 with a = -20 comes to -60 and is stored as 0.
                const std::int64_t alpha = std::int64_t{alphas[f]} + std::int64_t{a} * AlphaStep;
                alphas[f] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(alpha, 0, 255));
            });
            return;
        }
        default:
            return;
    }
}

// Maps (x, z) to (z, -x), exactly and without the trig tables. rotateY270 undoes it.
void Model::rotateY90() {
    for (std::size_t v = 0; v < static_cast<std::size_t>(m_vertexCount); ++v) {
        const std::int32_t x = m_vertexX[v];
        m_vertexX[v] = m_vertexZ[v];
        // Negated in 64 bits, because the smallest 32-bit value has no positive counterpart.
        m_vertexZ[v] = wrapped(-std::int64_t{x});
    }
    resetBounds();
}

void Model::rotateY180() {
    for (std::size_t v = 0; v < static_cast<std::size_t>(m_vertexCount); ++v) {
        m_vertexX[v] = wrapped(-std::int64_t{m_vertexX[v]});
        m_vertexZ[v] = wrapped(-std::int64_t{m_vertexZ[v]});
    }
    resetBounds();
}

// Maps (x, z) to (-z, x).
void Model::rotateY270() {
    for (std::size_t v = 0; v < static_cast<std::size_t>(m_vertexCount); ++v) {
        const std::int32_t z = m_vertexZ[v];
        m_vertexZ[v] = m_vertexX[v];
        m_vertexX[v] = wrapped(-std::int64_t{z});
    }
    resetBounds();
}

// Turns about the model's own origin, not the frame pivot, and takes the angle in table steps
// rather than frame steps. Masking brings negative angles and those past a full turn into the
// table.
void Model::rotateX(std::int32_t angle) {
    const std::int64_t s = sineTable()[angle & TrigAngleMask];
    const std::int64_t k = cosineTable()[angle & TrigAngleMask];
    for (std::size_t v = 0; v < static_cast<std::size_t>(m_vertexCount); ++v) {
        // Both coordinates are read before either is written, as each result needs both old
        // values.
        const std::int64_t y = m_vertexY[v];
        const std::int64_t z = m_vertexZ[v];
        m_vertexZ[v] = shifted(z * k + y * s);
        m_vertexY[v] = shifted(y * k - z * s);
    }
    resetBounds();
}

// Moves the whole model whatever its labels, unlike a frame's translate transform.
void Model::translate(std::int32_t dx, std::int32_t dy, std::int32_t dz) {
    for (std::size_t v = 0; v < static_cast<std::size_t>(m_vertexCount); ++v) {
        m_vertexX[v] = wrapped(std::int64_t{m_vertexX[v]} + dx);
        m_vertexY[v] = wrapped(std::int64_t{m_vertexY[v]} + dy);
        m_vertexZ[v] = wrapped(std::int64_t{m_vertexZ[v]} + dz);
    }
    resetBounds();
}

// Scales about the model's origin in 128ths. Fractions are lost, so halving 7 with 64 gives 3 and
// doubling that gives 6.
void Model::scale(std::int32_t sx, std::int32_t sy, std::int32_t sz) {
    for (std::size_t v = 0; v < static_cast<std::size_t>(m_vertexCount); ++v) {
        m_vertexX[v] = scaled(sx, m_vertexX[v]);
        m_vertexY[v] = scaled(sy, m_vertexY[v]);
        m_vertexZ[v] = scaled(sz, m_vertexZ[v]);
    }
    resetBounds();
}

}  // namespace mrth::tarnwick
