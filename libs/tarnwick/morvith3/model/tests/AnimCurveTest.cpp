// Keyframe curves and the root finder.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tarnwick/morvith3/model/AnimCurve.h"

namespace mrth::tarnwick {
namespace {

// Put in all four tangent fields of a key, this marks the segment after it as stepped; the "step"
// case expects the next key's value from frame 1 on.
constexpr float Step = CurveTangentUnset;

// One curve and the values it must give once baked. pre and post are the infinity types used
// before the first key and after the last one.
struct CurveCase {
    const char* name;
    std::vector<AnimCurveKey> keys;
    std::uint8_t pre;
    std::uint8_t post;
    std::vector<std::pair<std::int32_t, float>> expected;  // frame, value
};

// Arguments follow the field order of AnimCurveKey: the incoming tangent before the outgoing one,
// each as a time part X and a value part Y, so X 1 with Y 2 is a slope of 2.
AnimCurveKey Key(std::int32_t frame, float value, float inX, float inY, float outX, float outY) {
    return {frame, value, inX, inY, outX, outY};
}

// Past the keys a baked curve answers the value one frame outside them.
TEST(AnimCurveTest, BakedValuesFollowTheSegmentAndInfinityRules) {
    // Cycle offset has keys 0 to 10 rising by 5, so frame 11 wraps to frame 1 (0.5) and adds one
    // period's rise for 5.5, while -1 wraps to 9 (4.5) and subtracts it for -0.5. Plain cycling
    // drops the rise, and oscillating mirrors 11 back to 9. With linear infinity at slope 2, frame
    // 50 still gives 22, the value at 11.
    const std::vector<CurveCase> cases = {
        {"linear",
         {Key(0, 0, 3, 3, 3, 3), Key(10, 10, 3, 3, 3, 3)},
         0,
         0,
         {{0, 0}, {1, 1}, {5, 5}, {9, 9}, {10, 10}, {11, 10}, {-1, 0}}},
        {"held",
         {Key(0, 2, 0, 0, 0, 0), Key(10, 8, 0, 0, 0, 0)},
         0,
         0,
         {{0, 2}, {5, 2}, {9, 2}, {10, 8}}},
        {"step",
         {Key(0, 2, Step, Step, Step, Step), Key(10, 8, 0, 0, 0, 0)},
         0,
         0,
         {{0, 2}, {1, 8}, {9, 8}, {10, 8}}},
        {"one key", {Key(4, 7, 1, 1, 1, 1)}, 1, 3, {{0, 7}, {4, 7}, {100, 7}}},
        {"late start",
         {Key(5, 3, 1, 0, 1, 0), Key(10, 3, 1, 0, 1, 0)},
         0,
         0,
         {{0, 3}, {4, 3}, {5, 3}}},
        {"linear outside",
         {Key(0, 0, 1, 2, 1, 2), Key(10, 20, 1, 2, 1, 2)},
         1,
         1,
         {{-1, -2}, {11, 22}, {50, 22}}},
        {"cycle", {Key(0, 0, 3, 3, 3, 3), Key(10, 10, 3, 3, 3, 3)}, 2, 2, {{11, 1}, {-1, 9}}},
        {"cycle offset",
         {Key(0, 0, 2, 1, 2, 1), Key(10, 5, 2, 1, 2, 1)},
         3,
         3,
         {{11, 5.5f}, {-1, -0.5f}}},
        {"oscillate", {Key(0, 0, 3, 3, 3, 3), Key(10, 10, 3, 3, 3, 3)}, 4, 4, {{11, 9}, {-1, 1}}},
    };
    for (const CurveCase& c : cases) {
        AnimCurve curve;
        curve.setKeys(c.keys, false, c.pre, c.post);
        curve.bake();
        for (const auto& [frame, value] : c.expected) {
            EXPECT_NEAR(curve.getValue(frame), value, 1e-4f) << c.name << " frame " << frame;
        }
    }
}

// Unbaked evaluation is not held to one frame outside the keys, so times several periods away can
// be checked; each type is set on both sides.
TEST(AnimCurveTest, InfinityTypesFurtherOut) {
    struct Far {
        std::uint8_t type;
        float at;
        float expected;
    };
    const std::vector<AnimCurveKey> keys = {Key(0, 0, 3, 3, 3, 3), Key(10, 10, 3, 3, 3, 3)};
    // Type 3 at 25 lies two whole periods on: the curve at 5 plus a rise of 20 gives 25. Type 4 at
    // 25 runs back from 10 to 0, then forward to 5.
    for (const Far c : {Far{2, 13, 3}, Far{2, -3, 7}, Far{4, 12, 8}, Far{4, -2, 2}, Far{3, 25, 25},
                        Far{4, 25, 5}, Far{1, 15, 15}, Far{9, 15, 5}}) {
        AnimCurve curve;
        curve.setKeys(keys, false, c.type, c.type);
        EXPECT_NEAR(curve.evaluate(c.at), c.expected, 1e-4f) << int{c.type} << " at " << c.at;
    }
    // An unknown type whose offset lies before the first key holds its
    // value (evaluating there would come back without end).
    AnimCurve late;
    // Time 3 is two frames before the first key, and an offset of 2 would again fall before frame
    // 5, so the first key's value 2 is expected.
    late.setKeys({Key(5, 2, 3, 3, 3, 3), Key(10, 7, 3, 3, 3, 3)}, false, 9, 9);
    EXPECT_EQ(late.evaluate(3.0f), 2.0f);
}

TEST(AnimCurveTest, LateStartAnswersTheBeforeValueNotABakedOne) {
    AnimCurve curve;
    curve.setKeys({Key(5, 1, 1, 1, 1, 1), Key(10, 6, 1, 1, 1, 1)}, false, 1, 0);
    // Taken before baking, one frame ahead of the first key: slope 1 from value 1 gives 0. Frames
    // 0 to 4 must all answer this one value; the line is not followed on to -4 at frame 0.
    const float before = curve.evaluate(4.0f);
    curve.bake();
    EXPECT_EQ(curve.getStartFrame(), 5);
    for (int f = 0; f < 5; ++f) EXPECT_EQ(curve.getValue(f), before) << f;
    EXPECT_NEAR(before, 0.0f, 1e-5f);
}

// The Bezier in double precision, solved for time by bisection.
double BezierReference(const AnimCurveKey& k, const AnimCurveKey& n, double x) {
    const double x0 = k.frame, x3 = n.frame;
    // Tangents hold three times the offset of a control point from its key. The incoming one is
    // subtracted because its control point lies before the later key.
    const double x1 = x0 + k.outTangentX / 3.0, x2 = x3 - n.inTangentX / 3.0;
    const double y0 = k.value, y3 = n.value;
    const double y1 = y0 + k.outTangentY / 3.0, y2 = y3 - n.inTangentY / 3.0;
    const auto bez = [](double p0, double p1, double p2, double p3, double t) {
        const double s = 1 - t;
        return s * s * s * p0 + 3 * s * s * t * p1 + 3 * s * t * t * p2 + t * t * t * p3;
    };
    double lo = 0, hi = 1;
    // A hundred halvings of the unit interval go past what a double can resolve. The search needs
    // time to rise with the parameter, which the caller's tangent range ensures.
    for (int i = 0; i < 100; ++i) {
        const double mid = 0.5 * (lo + hi);
        (bez(x0, x1, x2, x3, mid) < x ? lo : hi) = mid;
    }
    return bez(y0, y1, y2, y3, 0.5 * (lo + hi));
}

TEST(AnimCurveTest, WeightedSegmentsMatchADoublePrecisionReference) {
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> tangent(0.5f, 25.0f);
    std::uniform_real_distribution<float> slope(-30.0f, 30.0f);
    for (int trial = 0; trial < 50; ++trial) {
        // Time tangents within the span keep the time curve monotonic.
        const AnimCurveKey k =
            Key(0, 0, tangent(random), slope(random), tangent(random), slope(random));
        // With tangents of at most 25 over a span of 30, the inner control times stay below 8.4
        // and above 21.6, in order, so each frame has one parameter.
        const AnimCurveKey n =
            Key(30, 10, tangent(random), slope(random), tangent(random), slope(random));
        AnimCurve curve;
        curve.setKeys({k, n}, true, 0, 0);
        for (int f = 0; f <= 30; ++f) {
            // The tolerance is wide because steep value tangents magnify a small error in the
            // single-precision parameter.
            EXPECT_NEAR(curve.evaluate(static_cast<float>(f)), BezierReference(k, n, f), 2e-2)
                << "trial " << trial << " frame " << f;
        }
    }
}

TEST(AnimCurveTest, ThirdsGiveLinearTime) {
    AnimCurve curve;
    // u1 = 1/3 and u2 = 2/3 exactly: time is the parameter.
    curve.setKeys({Key(0, 0, 3, 0, 3, 0), Key(3, 3, 3, 0, 3, 0)}, true, 0, 0);
    // Time 1.5 of 3 is parameter 0.5. The control values are 0, 0, 3, 3, so the result is 0.375 *
    // 3 + 0.125 * 3 = 1.5.
    const float a = curve.evaluate(1.5f);
    EXPECT_NEAR(a, 1.5f, 1e-5f);
}

// Coefficients run from the constant term upwards. A count of -1 stands for a polynomial that is
// zero everywhere, unlike a nonzero constant, which has 0 roots.
struct RootCase {
    const char* name;
    std::vector<float> coefficients;
    bool include0;
    bool include1;
    int count;
    std::vector<float> roots;
};

TEST(AnimCurveTest, RootsInTheUnitInterval) {
    const std::vector<RootCase> cases = {
        {"zero", {0, 0, 0, 0}, true, true, -1, {}},
        {"t - 0.5", {-0.5f, 1, 0, 0}, false, false, 1, {0.5f}},
        {"two roots", {0.1875f, -1, 1, 0}, false, false, 2, {0.25f, 0.75f}},
        {"root at 0 excluded", {0, 1, 0, 0}, false, false, 0, {}},
        {"root at 0 included", {0, 1, 0, 0}, true, false, 1, {0.0f}},
        {"root at 1 excluded", {-1, 1, 0, 0}, false, false, 0, {}},
        {"root at 1 included", {-1, 1, 0, 0}, false, true, 1, {1.0f}},
        {"double root", {0.25f, -1, 1, 0}, false, false, 1, {0.5f}},
        {"cubic", {-0.125f, 0.75f, -1.5f, 1}, true, true, 1, {0.5f}},
        {"constant", {2, 0, 0, 0}, true, true, 0, {}},
    };
    for (const RootCase& c : cases) {
        float roots[3] = {};
        // The 3 is the degree, so four coefficients are read. A repeated root is reported once:
        // 0.25 - t + t * t is the square of t - 0.5 and counts 1.
        const int count = findPolynomialRootsInUnitInterval(roots, c.coefficients.data(), 3,
                                                            c.include0, c.include1);
        // A wrong count must stop the test here, as it bounds the reads of the expected roots
        // below; a count of -1 skips that loop.
        ASSERT_EQ(count, c.count) << c.name;
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(roots[i], c.roots[static_cast<std::size_t>(i)], 2e-3f) << c.name;
    }
    const float line[2] = {-0.3f, 1.0f};
    EXPECT_NEAR(findRootBrent(line, 1, 0.0f, 1.0f), 0.3f, 1e-6f);
}

}  // namespace
}  // namespace mrth::tarnwick
