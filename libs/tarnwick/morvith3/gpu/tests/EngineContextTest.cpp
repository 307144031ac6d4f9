// The typed-value registries bracketed by the renderer's engine context,
// alone and beside loading stage 70 and the client's shutdown, which
// bracket the same registries.
#include <gtest/gtest.h>

#include "platform/Application.h"
#include "tarnwick/morvith3/config/ValueCodec.h"
#include "tarnwick/morvith3/config/ValueType.h"
#include "tarnwick/morvith3/gpu/EngineContext.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"

namespace mrth::tarnwick {
namespace {

class EngineContextApplication final : public Application {
public:
    void OnFrame() override {}
};

class EngineContextTest : public testing::Test {
protected:
    EngineContextTest() { clear(); }
    ~EngineContextTest() override { clear(); }
    static void clear() {
        destroyVarTypeDefaults();
        destroyVarTypeCodecs();
    }
};

TEST_F(EngineContextTest, PublishesWhatIsMissingAndRemovesOnlyThat) {
    const std::int32_t values[] = {4, 5};
    {
        const EngineContext context(nullptr, nullptr, nullptr, 1, 0, values);
        EXPECT_TRUE(context.ownsCodecs());
        EXPECT_TRUE(context.ownsValueTypes());
        ASSERT_NE(intCodec(), nullptr);
        ASSERT_NE(positionCodec(), nullptr);
        ASSERT_NE(findValueType(36), nullptr);
        EXPECT_EQ(findValueType(36)->m_codec, stringCodec());
        EXPECT_EQ(std::vector<std::int32_t>(context.values().begin(), context.values().end()),
                  (std::vector<std::int32_t>{4, 5}));
    }
    EXPECT_EQ(intCodec(), nullptr);
    EXPECT_EQ(stringCodec(), nullptr);
    EXPECT_EQ(valueTypeCount(), 0u);

    // Published already (loading stage 70 came first): the context leaves
    // the same objects in place, before and after.
    initVarTypeCodecs();
    initVarTypeDefaults();
    const ValueCodec* const codec = intCodec();
    const ValueType* const type = findValueType(0);
    {
        const EngineContext context(nullptr, nullptr, nullptr, 1, 0, {});
        EXPECT_FALSE(context.ownsCodecs());
        EXPECT_FALSE(context.ownsValueTypes());
        EXPECT_EQ(intCodec(), codec);
    }
    EXPECT_EQ(intCodec(), codec);
    EXPECT_EQ(findValueType(0), type);
}

// The program's order: the renderer first, then stage 70 (which keeps what
// is published), the client's shutdown, then the renderer's release, twice.
TEST_F(EngineContextTest, TheRendererBracketsTheRegistriesOnce) {
    EngineContextApplication application;
    auto renderer = std::make_unique<GpuRenderer>(application);
    const ValueCodec* const codec = intCodec();
    ASSERT_NE(codec, nullptr);
    initVarTypeCodecs();
    initVarTypeDefaults();
    EXPECT_EQ(intCodec(), codec);
    EXPECT_EQ(findValueType(110)->m_codec, longCodec());
    clear();
    renderer->DestroyResources();
    renderer->DestroyResources();
    EXPECT_EQ(intCodec(), nullptr);

    // Released at destruction when DestroyResources never ran.
    renderer = std::make_unique<GpuRenderer>(application);
    EXPECT_NE(intCodec(), nullptr);
    renderer.reset();
    EXPECT_EQ(intCodec(), nullptr);
    EXPECT_EQ(valueTypeCount(), 0u);
}

}  // namespace
}  // namespace mrth::tarnwick
