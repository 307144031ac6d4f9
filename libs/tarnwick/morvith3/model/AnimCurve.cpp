/*
 * Turns keyframes into one stored value per frame. Keys arrive through decode or setKeys, bake
 * runs evaluate over their whole range and then drops them, and getValue reads the stored results
 * from then on. Between calls evaluate remembers the segment it used and that segment's
 * coefficients, so m_segment, m_dirty and the coefficient arrays form a cache that belongs to the
 * current keys. A weighted segment first solves a cubic for the curve parameter with the root
 * finders here, while times outside the keys are held, extended along a tangent or wrapped back
 * inside.
 */
#include "tarnwick/morvith3/model/AnimCurve.h"

#include <algorithm>
#include <cmath>

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

namespace {

constexpr float CurveEpsilon = 1.0f / 8388608.0f;  // 2^-23

float hornerValue(const float* a, int degree, float t) {
    float value = a[degree];
    for (int i = degree - 1; i >= 0; --i) value = value * t + a[i];
    return value;
}

// The coefficients of a cubic Bezier's control values in ascending powers.
void bezierToPowerBasis(float p0, float p1, float p2, float p3, float* out) {
    // The last term expands to p3 - 3 p2 + 3 p1 - p0. Evenly spaced values 0, 1, 2, 3 give 0, 3,
    // 0, 0, a straight line.
    const float d1 = p1 - p0;
    const float d2 = p2 - p1;
    const float dd = d2 - d1;
    out[0] = p0;
    out[1] = 3.0f * d1;
    out[2] = 3.0f * dd;
    out[3] = p3 - p2 - d2 - dd;
}

// Keeps the time Bezier monotonic so its parameter has one solution.
void clampBezierSecondControl(float& a, float& c) {
    if (a >= 1.3333333f) {
        a = 1.3333333f;
        c = 0.33333322f;
        return;
    }
    // Solves c*c + (a - 2)*c + (a - 1)*(a - 1) = 0 for the two limits of c. The square root's
    // argument equals a * (4 - 3a), negative past 4/3, which is why larger values return above.
    // For a = 1 the limits are 0 and 1, each moved inwards by the epsilon.
    const float p = a - 2.0f;
    const float q = a - 1.0f;
    const float s = std::sqrt(p * p - 4.0f * q * q);
    const float hi = 0.5f * s - 0.5f * p;
    const float lo = 0.5f * (-p - s) + CurveEpsilon;
    if (c + CurveEpsilon > hi) {
        c = hi - CurveEpsilon;
    } else if (c < lo) {
        c = lo;
    }
}

// Measures each inner control from its own end, a = d and c = 1 - e, which makes the test
// symmetric. For d = 1.5 and e = 0.5 the expression is -0.75, above the limit, so the pair becomes
// about 1.3333 and 0.6667.
void ensureBezierMonotonic(float& d, float& e) {
    float a = std::max(d, 0.0f);
    float c = std::max(1.0f - e, 0.0f);
    if ((a > 1.0f || c > 1.0f) && (a - 2.0f + c) * a + (c - 2.0f) * c > -1.0000001f) {
        clampBezierSecondControl(a, c);
    }
    d = a;
    e = 1.0f - c;
}

}  // namespace

// Brent's method: b is the best estimate so far, a the one before it, and c the end across the
// root from b. The ends must differ in sign unless one already counts as a root, since nothing
// here searches for a bracket.
float findRootBrent(const float* coefficients, int degree, float a, float b) {
    float fa = hornerValue(coefficients, degree, a);
    if (std::fabs(fa) < CurveEpsilon) return a;
    float fb = hornerValue(coefficients, degree, b);
    if (std::fabs(fb) < CurveEpsilon) return b;
    float c = a;
    float fc = fa;
    float d = b - a;
    float e = d;
    for (int iteration = 0; iteration < 100; ++iteration) {
        // The last step left b and c on the same side of the root, so the previous estimate, which
        // lies on the other side, becomes the new c.
        if ((fb > 0.0f) == (fc > 0.0f)) {
            c = a;
            fc = fa;
            d = b - a;
            e = d;
        }
        // Keeps the smaller residual in b, because b is what gets returned and refined.
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const float tolerance = 2.0f * CurveEpsilon * std::fabs(b);
        const float half = 0.5f * (c - b);
        if (std::fabs(half) <= tolerance || fb == 0.0f) return b;
        if (std::fabs(e) >= tolerance && std::fabs(fa) > std::fabs(fb)) {
            float p = 0.0f;
            float q = 0.0f;
            const float s = fb / fa;
            // With only two distinct points a secant step is possible; with three, inverse
            // quadratic interpolation is used. The step is held as p / q so that it can be judged
            // before dividing.
            if (a == c) {
                p = 2.0f * half * s;
                q = 1.0f - s;
            } else {
                const float qa = fa / fc;
                const float r = fb / fc;
                p = s * (2.0f * half * qa * (qa - r) - (b - a) * (r - 1.0f));
                q = (qa - 1.0f) * (r - 1.0f) * (s - 1.0f);
            }
            if (p > 0.0f) {
                q = -q;
            } else {
                p = -p;
            }
            // An interpolated step is taken only if it stays within three quarters of the way to c
            // and is shorter than half the step before last. Otherwise the bracket is halved, so
            // poor interpolation cannot stall the search.
            if (2.0f * p < std::min(3.0f * half * q - std::fabs(tolerance * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = half;
                e = d;
            }
        } else {
            d = half;
            e = d;
        }
        a = b;
        fa = fb;
        // Moves by at least the tolerance, towards c, so that b does not stay where it is when the
        // step is tiny.
        b += std::fabs(d) > tolerance ? d : (half > 0.0f ? tolerance : -tolerance);
        fb = hornerValue(coefficients, degree, b);
    }
    return b;
}

int findPolynomialRootsInUnitInterval(float* roots, const float* coefficients, int degree,
                                      bool include0, bool include1) {
    if (degree < 0 || degree > 3) return 0;
    const float tolerance = static_cast<float>(degree + 1) * CurveEpsilon;
    float sum = 0.0f;
    for (int i = 0; i <= degree; ++i) sum += std::fabs(coefficients[i]);
    if (sum <= tolerance) return -1;
    float a[4] = {};
    // Dividing by the sum of magnitudes makes the tolerance relative: scaling all coefficients by
    // the same factor leaves the roots found unchanged. Leading terms that are then negligible are
    // dropped, so a nearly straight cubic is solved as a line.
    for (int i = 0; i <= degree; ++i) a[i] = coefficients[i] / sum;
    while (degree > 0 && std::fabs(a[degree]) < tolerance) --degree;
    if (degree == 0) return 0;
    if (degree == 1) {
        float r = -a[0] / a[1];
        // An included end widens the interval by the tolerance and an excluded one narrows it. A
        // root a hair below 0 is thus accepted with include0 and then clamped to 0.
        const bool aboveZero = include0 ? r + tolerance > 0.0f : r - tolerance > 0.0f;
        const bool belowOne = include1 ? r - tolerance < 1.0f : r + tolerance < 1.0f;
        if (!aboveZero || !belowOne) return 0;
        if (include0 && r < 0.0f) r = 0.0f;
        if (include1 && r > 1.0f) r = 1.0f;
        roots[0] = r;
        return 1;
    }
    // The derivative's roots split [0, 1] into pieces on which the polynomial only rises or only
    // falls, so each piece holds at most one root. The recursion leaves out 0 and 1 because they
    // bound the pieces anyway.
    float derivative[3] = {};
    for (int i = 1; i <= degree; ++i) derivative[i - 1] = static_cast<float>(i) * a[i];
    float ends[4] = {};
    const int turning =
        findPolynomialRootsInUnitInterval(ends, derivative, degree - 1, false, false);
    if (turning < 0) return 0;
    int endCount = turning;
    ends[endCount++] = 1.0f;

    int count = 0;
    float start = 0.0f;
    bool startIsRoot = false;
    if (include0 && std::fabs(hornerValue(a, degree, 0.0f)) <= tolerance) {
        roots[count++] = 0.0f;
        startIsRoot = true;
    }
    for (int i = 0; i < endCount; ++i) {
        const float end = ends[i];
        const bool last = i == endCount - 1;
        // A piece that starts on a root has no second one, so it is passed over. The last piece is
        // still examined because its end, 1, is subject to include1.
        if (startIsRoot && !last) {
            startIsRoot = false;
            start = end;
            continue;
        }
        startIsRoot = false;
        const float valueStart = hornerValue(a, degree, start);
        const float valueEnd = hornerValue(a, degree, end);
        if (std::fabs(valueEnd) >= tolerance &&
            ((valueStart < 0.0f && valueEnd > 0.0f) || (valueStart > 0.0f && valueEnd < 0.0f))) {
            const float root = findRootBrent(a, degree, start, end);
            // Two finds within the tolerance are one root seen from neighbouring pieces, so they
            // are averaged instead of counted twice.
            if (count > 0 && std::fabs(root - roots[count - 1]) <= tolerance) {
                roots[count - 1] = 0.5f * (root + roots[count - 1]);
            } else if (count < degree) {
                roots[count++] = root;
            }
        } else if (std::fabs(valueEnd) < tolerance && !(end == 1.0f && !include1)) {
            // Catches a curve that touches zero at a turning point without changing sign. For 0.25
            // - t + t*t the turning point 0.5 has value 0 and is recorded once; startIsRoot then
            // tells the next piece about it.
            if (count < degree) roots[count++] = end;
            startIsRoot = true;
        }
        start = end;
    }
    return count;
}

// The cached segment may keep its index under new keys, so m_dirty has to be set here or the old
// coefficients would be used again.
void AnimCurve::setKeys(std::vector<AnimCurveKey> keys, bool weighted, std::uint8_t preInfinity,
                        std::uint8_t postInfinity) {
    m_keys = std::move(keys);
    m_weighted = weighted;
    m_preInfinity = preInfinity;
    m_postInfinity = postInfinity;
    m_dirty = true;
    m_segment = 0;
}

bool AnimCurve::decode(Buffer& buffer) {
    const int count = buffer.readUnsignedShort();
    // This header byte is not used, but it must be consumed for the following ones to line up.
    static_cast<void>(buffer.readUnsignedByte());
    m_preInfinity = static_cast<std::uint8_t>(buffer.readUnsignedByte());
    m_postInfinity = static_cast<std::uint8_t>(buffer.readUnsignedByte());
    m_weighted = buffer.readUnsignedByte() != 0;
    // 22 bytes a key: a count past the bytes left is an overrun.
    if (buffer.hasOverrun() || static_cast<std::uint64_t>(count) * 22 > buffer.remaining()) {
        buffer.setPosition(buffer.readableEnd());
        static_cast<void>(buffer.readUnsignedByte());
        return false;
    }
    m_keys.resize(static_cast<std::size_t>(count));
    for (AnimCurveKey& key : m_keys) {
        // A two-byte frame and five four-byte floats make up the 22 bytes checked above; three
        // keys need 66.
        key.frame = buffer.readShort();
        key.value = buffer.readFloat();
        key.inTangentX = buffer.readFloat();
        key.inTangentY = buffer.readFloat();
        key.outTangentX = buffer.readFloat();
        key.outTangentY = buffer.readFloat();
    }
    return !buffer.hasOverrun();
}

// Without keys this does nothing, so a second call keeps the values of the first. evaluate needs
// the keys, hence they are released last.
void AnimCurve::bake() {
    if (m_keys.empty()) return;
    m_startFrame = m_keys.front().frame;
    m_endFrame = m_keys.back().frame;
    // Keys out of order would give a negative span: nothing is baked then.
    const std::int32_t count = m_endFrame >= m_startFrame ? m_endFrame - m_startFrame + 1 : 0;
    m_baked.resize(static_cast<std::size_t>(count));
    // Ascending frames let evaluate reuse its cached segment until the next key is reached.
    for (std::int32_t i = 0; i < count; ++i) {
        m_baked[static_cast<std::size_t>(i)] = evaluate(static_cast<float>(m_startFrame + i));
    }
    // One value stands for everything on each side. With keys from 0 to 10, frames 11 and 50 both
    // return the value at 11, even for a cycling curve.
    m_beforeStart = evaluate(static_cast<float>(m_startFrame - 1));
    m_afterEnd = evaluate(static_cast<float>(m_endFrame + 1));
    m_keys.clear();
    m_keys.shrink_to_fit();
}

float AnimCurve::getValue(std::int32_t frame) const {
    if (frame < m_startFrame) return m_beforeStart;
    if (frame > m_endFrame) return m_afterEnd;
    const auto index = static_cast<std::size_t>(frame - m_startFrame);
    // The size check covers a curve that was never baked: frame 0 passes both range tests while
    // m_baked is still empty.
    return index < m_baked.size() ? m_baked[index] : m_afterEnd;
}

float AnimCurve::evaluate(float x) {
    if (m_keys.empty()) return 0.0f;
    const AnimCurveKey& first = m_keys.front();
    const AnimCurveKey& last = m_keys.back();
    if (x < static_cast<float>(first.frame)) {
        return m_preInfinity == 0 ? first.value : evaluateInfinity(x, false);
    }
    if (x > static_cast<float>(last.frame)) {
        return m_postInfinity == 0 ? last.value : evaluateInfinity(x, true);
    }
    const auto keyCount = static_cast<std::int32_t>(m_keys.size());
    std::int32_t segment = m_segment;
    const auto frameOf = [this](std::int32_t i) {
        return static_cast<float>(m_keys[static_cast<std::size_t>(i)].frame);
    };
    // The segment belonging to x starts at the last key whose frame is not above x, so at a key's
    // own frame that key's segment applies.
    const bool cachedHolds = segment >= 0 && segment < keyCount && frameOf(segment) <= x &&
                             (segment + 1 >= keyCount || frameOf(segment + 1) > x);
    if (!cachedHolds) {
        std::int32_t low = 0;
        std::int32_t high = keyCount - 1;
        while (low < high) {
            // Rounding up is needed because low can be set to mid. With low 2 and high 3, rounding
            // down would choose 2 again and never finish.
            const std::int32_t mid = (low + high + 1) / 2;
            if (frameOf(mid) <= x) {
                low = mid;
            } else {
                high = mid - 1;
            }
        }
        if (low != m_segment) {
            m_segment = low;
            m_dirty = true;
        }
        segment = low;
    }
    const AnimCurveKey& key = m_keys[static_cast<std::size_t>(segment)];
    const bool hasNext = segment + 1 < keyCount;
    // Two zero out tangents mark a step that holds this key's value until the next key. Two unset
    // ones, tested next, jump to the next key's value as soon as x passes this key.
    if (key.outTangentX == 0.0f && key.outTangentY == 0.0f) return key.value;
    if (key.outTangentX == CurveTangentUnset && key.outTangentY == CurveTangentUnset) {
        if (!hasNext || x == static_cast<float>(key.frame)) return key.value;
        return m_keys[static_cast<std::size_t>(segment) + 1].value;
    }
    if (!hasNext) return key.value;
    if (m_dirty) {
        const AnimCurveKey& next = m_keys[static_cast<std::size_t>(segment) + 1];
        const float x0 = static_cast<float>(key.frame);
        const float x3 = static_cast<float>(next.frame);
        // The inner controls lie a third of the tangent away from their keys: frame 10 with an out
        // tangent of 6 puts x1 at 12.
        const float x1 = x0 + key.outTangentX / 3.0f;
        const float x2 = x3 - next.inTangentX / 3.0f;
        const float y0 = key.value;
        const float y3 = next.value;
        const float y1 = y0 + key.outTangentY / 3.0f;
        const float y2 = y3 - next.inTangentY / 3.0f;
        if (m_weighted) {
            prepareBezierSegment(x0, x1, x2, x3, y0, y1, y2, y3);
        } else {
            prepareHermiteSegment(x0, x1, x2, x3, y0, y1, y2, y3);
        }
        m_dirty = false;
    }
    return evaluateSegment(x);
}

void AnimCurve::prepareHermiteSegment(float x0, float x1, float x2, float x3, float y0, float y1,
                                      float y2, float y3) {
    // Builds a cubic in frames since x0 that meets both end values with both end slopes; a tangent
    // without width counts as flat. From 0 to 10 over 10 frames with flat ends the cubic term is
    // -0.02 and the square term 0.3, giving 5 at frame 5.
    const float m0 = x1 != x0 ? (y1 - y0) / (x1 - x0) : 0.0f;
    const float m1 = x3 != x2 ? (y3 - y2) / (x3 - x2) : 0.0f;
    const float b = x3 - x0;
    const float d = y3 - y0;
    const float h = 1.0f / (b * b);
    m_x0 = x0;
    m_x3 = x3;
    m_value[3] = (m1 * b + m0 * b - d - d) * h / b;
    m_value[2] = (3.0f * d - m0 * b - m0 * b - m1 * b) * h;
    m_value[1] = m0;
    m_value[0] = y0;
}

void AnimCurve::prepareBezierSegment(float x0, float x1, float x2, float x3, float y0, float y1,
                                     float y2, float y3) {
    const float span = x3 - x0;
    if (span == 0.0f) return;
    // Time is scaled so the segment runs from 0 to 1. Controls at exactly one and two thirds make
    // time equal to the parameter, and evaluateSegment can then skip the root search.
    const float u1 = (x1 - x0) / span;
    const float u2 = (x2 - x0) / span;
    m_linearTime = u1 == 1.0f / 3.0f && u2 == 2.0f / 3.0f;
    float d = std::max(u1, 0.0f);
    float e = std::min(u2, 1.0f);
    if (d > 1.0f || e < -1.0f) ensureBezierMonotonic(d, e);
    if (d != u1) {
        // Moving a control in time scales its value offset by the same ratio, which keeps the
        // tangent's slope.
        if (u1 != 0.0f) y1 = (y1 - y0) * d / u1 + y0;
    }
    if (e != u2) {
        if (u2 != 1.0f) y2 = y3 - (y3 - y2) * (1.0f - e) / (1.0f - u2);
    }
    m_x0 = x0;
    m_x3 = x3;
    bezierToPowerBasis(0.0f, d, e, 1.0f, m_time);
    bezierToPowerBasis(y0, y1, y2, y3, m_value);
}

// m_value is a polynomial in frames since m_x0 for unweighted curves, but in the Bezier parameter
// for weighted ones, so the coefficients only make sense with the m_weighted they were prepared
// under.
float AnimCurve::evaluateSegment(float x) const {
    if (!m_weighted) {
        const float t = x - m_x0;
        return ((m_value[3] * t + m_value[2]) * t + m_value[1]) * t + m_value[0];
    }
    float u = 0.0f;
    if (x == m_x0) {
        u = 0.0f;
    } else if (x == m_x3) {
        u = 1.0f;
    } else {
        u = (x - m_x0) / (m_x3 - m_x0);
    }
    float t = u;
    if (!m_linearTime) {
        // Subtracting u turns "time equals u" into a root search. Any result other than exactly
        // one root falls back to the segment's start.
        const float cubic[4] = {m_time[0] - u, m_time[1], m_time[2], m_time[3]};
        float roots[3] = {};
        t = findPolynomialRootsInUnitInterval(roots, cubic, 3, true, true) == 1 ? roots[0] : 0.0f;
    }
    return ((t * m_value[3] + m_value[2]) * t + m_value[1]) * t + m_value[0];
}

float AnimCurve::evaluateInfinity(float x, bool after) {
    const AnimCurveKey first = m_keys.front();
    const AnimCurveKey last = m_keys.back();
    const float firstFrame = static_cast<float>(first.frame);
    const float lastFrame = static_cast<float>(last.frame);
    const float span = lastFrame - firstFrame;
    // Keys out of order give no span to wrap in.
    if (!(span > 0.0f)) return first.value;
    // With keys from 0 to 10 and x = 23, r is 2.3 minus one span, 1.3: n is 1, offset about 3 and
    // cycles 2. Cycling then reads frame 3, and a cycle with offset also adds twice the rise from
    // first to last value.
    const float r = x > lastFrame ? (x - lastFrame) / span : (x - firstFrame) / span;
    const float n = std::trunc(r);
    const float offset = std::fabs(r - n) * span;
    const float cycles = std::fabs(n + 1.0f);
    const bool even = std::trunc(cycles / 2.0f) == cycles / 2.0f;
    const std::uint8_t type = after ? m_postInfinity : m_preInfinity;
    // Rounding can leave a wrapped frame just outside the keys, which would
    // come back here; wrapped frames are kept inside them.
    const auto inside = [&](float frame) {
        return evaluate(std::clamp(frame, firstFrame, lastFrame));
    };
    float value = 0.0f;
    if (type == 1) {
        if (!after) {
            return first.inTangentX == 0.0f
                       ? first.value
                       : first.value - (firstFrame - x) * first.inTangentY / first.inTangentX;
        }
        return last.outTangentX == 0.0f
                   ? last.value
                   : last.value + (x - lastFrame) * last.outTangentY / last.outTangentX;
    }
    if (type == 2 || type == 3) {
        value = after ? inside(firstFrame + offset) : inside(lastFrame - offset);
    } else if (type == 4) {
        if (after) {
            // Oscillation runs backwards through the first repeat and forwards through the second:
            // with keys from 0 to 10, frame 13 reads 7 and frame 23 reads 3.
            value = even ? inside(firstFrame + offset) : inside(lastFrame - offset);
        } else {
            value = even ? inside(lastFrame - offset) : inside(firstFrame + offset);
        }
    } else if (offset < firstFrame || offset > lastFrame) {
        // An unknown type evaluates at the offset itself; outside the keys
        // that would come back here without end, so it holds the end value.
        value = offset < firstFrame ? first.value : last.value;
    } else {
        value = inside(offset);
    }
    if (type == 3) {
        const float delta = (last.value - first.value) * cycles;
        value = after ? value + delta : value - delta;
    }
    return value;
}

}  // namespace mrth::tarnwick
