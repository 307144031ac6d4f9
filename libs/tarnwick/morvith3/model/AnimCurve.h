#pragma once
// A keyframe curve of one animated property: cubic segments between keys
// (Bezier in time and value when weighted, cubic in time otherwise), with
// its behaviour before the first and after the last key. Baked once on a
// worker into one value per frame; after that only getValue is used.

#include <cstdint>
#include <vector>

namespace mrth::tarnwick {

class Buffer;

// Tangents are the largest finite float until decoded.
inline constexpr float CurveTangentUnset = 3.4028235e38f;

struct AnimCurveKey {
    std::int32_t frame = 0;
    float value = 0.0f;
    float inTangentX = CurveTangentUnset;
    float inTangentY = CurveTangentUnset;
    float outTangentX = CurveTangentUnset;
    float outTangentY = CurveTangentUnset;
};

// Infinity types.
enum class CurveInfinity : std::uint8_t {
    Constant = 0,
    Linear = 1,
    Cycle = 2,
    CycleOffset = 3,
    Oscillate = 4
};

class AnimCurve {
public:
    // Reads the key count, the header bytes and the keys; false on an overrun.
    bool decode(Buffer& buffer);
    // Every frame from the first key's to the last's, and the values just
    // outside them; then lets the keys go.
    void bake();
    // The baked value; the value before start or after end outside them.
    float getValue(std::int32_t frame) const;
    std::int32_t getStartFrame() const { return m_startFrame; }
    std::int32_t getEndFrame() const { return m_endFrame; }
    bool hasKeys() const { return !m_keys.empty(); }

    // Evaluation at time x over the keys (before baking).
    float evaluate(float x);

    // Setters for tests and tools that build curves in memory.
    void setKeys(std::vector<AnimCurveKey> keys, bool weighted, std::uint8_t preInfinity,
                 std::uint8_t postInfinity);

private:
    float evaluateInfinity(float x, bool after);
    void prepareHermiteSegment(float x0, float x1, float x2, float x3, float y0, float y1, float y2,
                               float y3);
    void prepareBezierSegment(float x0, float x1, float x2, float x3, float y0, float y1, float y2,
                              float y3);
    float evaluateSegment(float x) const;

    std::vector<AnimCurveKey> m_keys;
    bool m_weighted = false;
    std::uint8_t m_preInfinity = 0;
    std::uint8_t m_postInfinity = 0;
    bool m_dirty = true;
    std::int32_t m_segment = 0;
    float m_x0 = 0.0f;
    float m_x3 = 0.0f;
    bool m_linearTime = false;
    float m_time[4] = {};
    float m_value[4] = {};
    std::vector<float> m_baked;
    std::int32_t m_startFrame = 0;
    std::int32_t m_endFrame = 0;
    float m_beforeStart = 0.0f;
    float m_afterEnd = 0.0f;
};

// The roots of the polynomial (coefficients in ascending powers, degree
// n <= 3) in [0, 1], ascending, into roots (room for n); -1 for the zero
// polynomial. include0/include1 decide whether 0 and 1 themselves count.
int findPolynomialRootsInUnitInterval(float* roots, const float* coefficients, int degree,
                                      bool include0, bool include1);
// A root in [a, b], whose ends differ in sign.
float findRootBrent(const float* coefficients, int degree, float a, float b);

}  // namespace mrth::tarnwick
