// Identity kit records, their readiness tests and their body and head
// models through the recording model operations.
#include <gtest/gtest.h>

#include <vector>

#include "ConfigTestSupport.h"
#include "ModelTestSupport.h"
#include "cachebuilder/IdentKitRecord.h"
#include "cachebuilder/SampleConfig.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/IdentKitType.h"

namespace mrth::tarnwick {
namespace {

using configtest::Decode;
using configtest::Log;
using configtest::ModelWorld;

TEST(IdentKitType, DecodesItsOpcodes) {
    bool refused = true;
    // 62 sets the third head model; 67 takes two bytes and changes nothing.
    const auto kit = Decode<IdentKitType>(
        {62, 0x01, 0x02, 67, 0xAB, 0xCD, 1, 5, 2, 2, 0xFF, 0xFF, 0, 7, 3, 0}, refused);
    EXPECT_FALSE(refused);
    EXPECT_EQ(kit->m_headModels, (std::array<std::int32_t, 5>{-1, -1, 258, -1, -1}));
    EXPECT_EQ(kit->m_bodyPart, 5);
    EXPECT_EQ(kit->m_models, (std::vector<std::int32_t>{65535, 7}));  // never "none"
    EXPECT_TRUE(kit->m_nonSelectable);
    // A model list longer than the record refuses it.
    (void)Decode<IdentKitType>({2, 3, 0, 1, 0}, refused);
    EXPECT_TRUE(refused);
}

class IdentKitTest : public testing::Test {
protected:
    IdentKitTest() : m_world(test::SampleConfigFiles(), test::SampleModelIds()) {
        setIdentKitTypeArchives(&m_world.config(), &m_world.models());
    }
    ~IdentKitTest() override { setIdentKitTypeArchives(nullptr, nullptr); }

    ModelWorld m_world;
};

TEST_F(IdentKitTest, BodyModelsMergeOnlyWhenThereAreSeveral) {
    // One model: itself, recoloured.
    ASSERT_NE(getIdentKitType(0)->getModel(), nullptr);
    EXPECT_EQ(m_world.take(), (Log{"load 500 -> d1", "recolour d1 10 20"}));
    // Two: merged in list order; the pairs in order, so 1 -> 2 -> 3.
    ASSERT_NE(getIdentKitType(1)->getModel(), nullptr);
    const Log merged{"load 502 -> d2",  "load 503 -> d3",  "merge d2 d3 -> d4",
                     "recolour d4 1 2", "recolour d4 2 3", "retexture d4 4 5"};
    EXPECT_EQ(m_world.take(), merged);
    // A lone model that does not load gives nothing to recolour.
    EXPECT_EQ(getIdentKitType(3)->getModel(), nullptr);
    EXPECT_EQ(m_world.take(), (Log{"load 110 -> none"}));
    // No file: no models.
    EXPECT_EQ(getIdentKitType(9)->getModel(), nullptr);
    EXPECT_TRUE(m_world.take().empty());
}

TEST_F(IdentKitTest, HeadModelsAreAlwaysMerged) {
    ASSERT_NE(getIdentKitType(0)->getHeadModel(), nullptr);
    EXPECT_EQ(m_world.take(),
              (Log{"load 501 -> d1", "merge d1 - - - - -> d2", "recolour d2 10 20"}));
    // The third head model fills the first slot of the list.
    ASSERT_NE(getIdentKitType(1)->getHeadModel(), nullptr);
    const Log third{"load 504 -> d3", "merge d3 - - - - -> d4", "recolour d4 1 2",
                    "recolour d4 2 3", "retexture d4 4 5"};
    EXPECT_EQ(m_world.take(), third);
    // None: an empty merge.
    ASSERT_NE(getIdentKitType(9)->getHeadModel(), nullptr);
    EXPECT_EQ(m_world.take(), (Log{"merge - - - - - -> d5"}));
}

TEST_F(IdentKitTest, ReadinessAsksForEveryModel) {
    // Both models of kit 1 held back: each is requested.
    test::InMemoryConfigArchive& models = m_world.modelStore();
    models.hold(502);
    models.hold(503);
    EXPECT_FALSE(getIdentKitType(1)->isModelReady());
    EXPECT_EQ(models.provider().requests.size(), 2u);
    models.release(502);
    models.release(503);
    EXPECT_TRUE(getIdentKitType(1)->isModelReady());
    EXPECT_TRUE(getIdentKitType(1)->isHeadModelReady());
    EXPECT_TRUE(getIdentKitType(9)->isModelReady());
    EXPECT_TRUE(getIdentKitType(9)->isHeadModelReady());
    EXPECT_FALSE(getIdentKitType(3)->isModelReady());
}

TEST_F(IdentKitTest, CountIsTheFileSlotsOfGroupThree) {
    EXPECT_EQ(identKitCount(),
              static_cast<std::int32_t>(test::SampleConfigDefinitions().identKits.size()));
    // A kit the designer skips is still there.
    EXPECT_TRUE(getIdentKitType(2)->m_nonSelectable);
    EXPECT_EQ(getIdentKitType(2)->m_bodyPart, 7);

    test::InMemoryConfigArchive withoutKits({{ConfigGroups::Obj, 0, {0}}});
    setIdentKitTypeArchives(&withoutKits.archive(), nullptr);
    EXPECT_EQ(identKitCount(), -1);
    setIdentKitTypeArchives(nullptr, nullptr);
    EXPECT_EQ(identKitCount(), -1);
}

}  // namespace
}  // namespace mrth::tarnwick
