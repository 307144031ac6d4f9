// State records, and the preset table's sampler rows and lifetime, without GL.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "hal/render/RenderDevice.h"
#include "hal/render/StandardStates.h"

namespace mrth::render {
namespace {

// Checks how state records are stamped and compared, and how the table of standard states lives
// and dies with the device. Records are built on the stack and compared through SameSettings,
// which leaves the header out. The preset table is looked at once as a local StandardStates and
// once through EnsureStandardStates and GetStandardStates. Tests that create the RenderDevice
// destroy it again before they end, so the next test starts without one.
TEST(StateRecords, HeaderFollowsTheDevice) {
    const DepthStencilState without;
    EXPECT_EQ(without.header.generation, 2u);
    EXPECT_EQ(without.header.kind, 3u);
    RenderDevice::Create();
    const BlendState with;
    EXPECT_EQ(with.header.generation, 2u);  // no main context yet
    EXPECT_EQ(with.header.kind, 1u);
    RenderDevice::Destroy();
}

TEST(StateRecords, SettingsCompareFieldByFieldHeadersAside) {
    DepthStencilState a;
    DepthStencilState b;
    b.header.generation = 99;
    EXPECT_TRUE(SameSettings(a, b));
    b.back.depthFail = GL_INCR;  // the back face counts on its own
    EXPECT_FALSE(SameSettings(a, b));
    RasterState r;
    RasterState s;
    // Negative zero has other bits than zero yet equals it, so a bytewise comparison would fail
    // here.
    s.polygonOffsetUnits = -0.0f;  // floats compare as values
    EXPECT_TRUE(SameSettings(r, s));
    BlendState x;
    BlendState y;
    y.writeMask = WriteRed;
    EXPECT_FALSE(SameSettings(x, y));
}

TEST(StandardStates, SamplerPresetsAsTabled) {
    struct Row {
        std::int32_t filter;
        std::uint32_t wrap;
    };
    constexpr std::uint32_t C = GL_CLAMP_TO_EDGE;
    constexpr std::uint32_t R = GL_REPEAT;
    // A row's position is its preset index, and its one wrap mode is expected on all three axes.
    constexpr Row rows[] = {{7, C}, {0, C}, {0, R}, {7, C}, {6, C}, {7, R},
                            {6, R}, {7, C}, {6, C}, {7, R}, {6, R}};
    const StandardStates states;
    // The loop indexes the samplers by row, so a differing count has to stop the test first.
    ASSERT_EQ(states.samplers.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE("sampler preset " + std::to_string(i));
        const SamplerState& s = states.samplers[i];
        EXPECT_EQ(s.filterCode, rows[i].filter);
        EXPECT_EQ(s.wrapS, rows[i].wrap);
        EXPECT_EQ(s.wrapT, rows[i].wrap);
        EXPECT_EQ(s.wrapR, rows[i].wrap);
        EXPECT_EQ(s.maxAnisotropy, 1.0f);
        EXPECT_EQ(s.compareFunction, static_cast<std::uint32_t>(GL_NEVER));
        EXPECT_EQ(s.minLod, -FLT_MAX);
        EXPECT_EQ(s.maxLod, FLT_MAX);
        EXPECT_EQ(s.borderColour[3], 0.0f);
    }
    EXPECT_EQ(states.depthStencil.size(), 8u);
    EXPECT_EQ(states.raster.size(), 9u);
    EXPECT_EQ(states.blend.size(), 15u);
}

TEST(StandardStates, MadeOnceAndDeletedWithTheDevice) {
    RenderDevice::Create();
    // Creating the device does not make the table; the first EnsureStandardStates does.
    EXPECT_EQ(GetStandardStates(), nullptr);
    const StandardStates& made = EnsureStandardStates();
    // Equal addresses show that the second call returns the same table instead of building
    // another. The reference is not used after Destroy.
    EXPECT_EQ(&EnsureStandardStates(), &made);
    EXPECT_EQ(GetStandardStates(), &made);
    RenderDevice::Destroy();
    EXPECT_EQ(GetStandardStates(), nullptr);
}

}  // namespace
}  // namespace mrth::render
