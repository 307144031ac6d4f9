// Spot animation records and their models through the recording model
// operations: lighting, the cached lit model, the shared work model,
// scaling and quarter turns.
#include <gtest/gtest.h>

#include <vector>

#include "ConfigTestSupport.h"
#include "ModelTestSupport.h"
#include "cachebuilder/SampleConfig.h"
#include "tarnwick/morvith3/config/SpotAnimType.h"

namespace mrth::tarnwick {
namespace {

using configtest::Decode;
using configtest::Log;
using configtest::ModelWorld;

TEST(SpotAnimType, DecodesItsOpcodes) {
    bool refused = true;
    const auto spot =
        Decode<SpotAnimType>({1,    0x12, 0x34, 2,   0, 5,   4,  0, 64, 5, 0x01, 0x00, 6,
                              0x01, 0x0E, 7,    200, 8, 250, 41, 1, 0,  3, 0,    4,    0},
                             refused, 9);
    EXPECT_FALSE(refused);
    EXPECT_EQ(spot->m_id, 9);
    EXPECT_EQ(spot->m_modelId, 0x1234);
    EXPECT_EQ(spot->m_sequenceId, 5);
    EXPECT_EQ(spot->m_scaleXZ, 64);
    EXPECT_EQ(spot->m_scaleY, 256);
    EXPECT_EQ(spot->m_rotation, 270);
    EXPECT_EQ(spot->m_ambient, 200);
    EXPECT_EQ(spot->m_contrast, 250);
    EXPECT_EQ(spot->m_retextureFrom, (std::vector<std::uint16_t>{3}));
    EXPECT_EQ(spot->m_retextureTo, (std::vector<std::uint16_t>{4}));
    // Without a file: its id, model 0, no sequence.
    const auto missing = buildDefinition<SpotAnimType>(12, nullptr, refused);
    EXPECT_EQ(missing->m_id, 12);
    EXPECT_EQ(missing->m_modelId, 0);
    EXPECT_EQ(missing->m_sequenceId, -1);
}

class SpotAnimTest : public testing::Test {
protected:
    SpotAnimTest() : m_world(test::SampleConfigFiles(), test::SampleModelIds()) {
        setSpotAnimTypeArchives(&m_world.config(), &m_world.models());
        // The walk sequence's first frames are frames 3 and 4 of set 1; 3 has alpha.
        m_world.recorder().addFrameSet(1, {false, false, false, true, false});
    }
    ~SpotAnimTest() override { setSpotAnimTypeArchives(nullptr, nullptr); }

    ModelWorld m_world;
};

TEST_F(SpotAnimTest, LitOnceThenAnimatedScaledAndTurnedInTheWorkModel) {
    const auto spot = getSpotAnimType(0);
    const auto still = spot->getModel(-1);
    ASSERT_NE(still, nullptr);
    // Ambient 10 and contrast 20 light with 74 and 870; scale 128 and 64
    // halves the height only; 270 degrees are three quarter turns.
    const Log first{
        "load 600 -> d1",           "recolour d1 1 2",       "light d1 74 870 -30 -50 -30 -> m1",
        "toSpot m1 shared -> spot", "scale spot 128 64 128", "rotateY90 spot",
        "rotateY90 spot",           "rotateY90 spot"};
    EXPECT_EQ(m_world.take(), first);

    const auto framed = spot->getModel(0);
    const Log animated{"loadFrames 1 -> f1",    "toSpot m1 own -> spot", "animate spot f1 3",
                       "scale spot 128 64 128", "rotateY90 spot",        "rotateY90 spot",
                       "rotateY90 spot"};
    EXPECT_EQ(m_world.take(), animated);
    // Every frame comes back in the one work model.
    EXPECT_EQ(framed, still);
    EXPECT_EQ(spot->getModel(1), framed);
}

TEST_F(SpotAnimTest, OnlyRightAnglesTurnAndOnlyOtherScalesScale) {
    ASSERT_NE(getSpotAnimType(1)->getModel(-1), nullptr);  // 45 degrees
    EXPECT_EQ(m_world.take(), (Log{"load 601 -> d1", "light d1 64 850 -30 -50 -30 -> m1",
                                   "toSpot m1 shared -> spot"}));
    ASSERT_NE(getSpotAnimType(2)->getModel(-1), nullptr);  // 90 degrees, wider
    EXPECT_EQ(m_world.take(),
              (Log{"load 602 -> d2", "retexture d2 3 4", "light d2 64 850 -30 -50 -30 -> m2",
                   "toSpot m2 shared -> spot", "scale spot 200 128 200", "rotateY90 spot"}));
}

TEST_F(SpotAnimTest, AMissingModelCachesNothing) {
    const auto spot = getSpotAnimType(3);
    EXPECT_EQ(spot->getModel(-1), nullptr);
    EXPECT_EQ(spot->getModel(0), nullptr);
    EXPECT_EQ(m_world.take(), (Log{"load 110 -> none", "load 110 -> none"}));
    EXPECT_EQ(spotAnimModels().m_lit.size(), 0u);
}

}  // namespace
}  // namespace mrth::tarnwick
