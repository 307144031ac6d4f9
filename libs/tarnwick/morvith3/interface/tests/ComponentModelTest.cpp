// Component models through the recording model operations: the lighting of
// each model type, the cache, readiness and the model key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cachebuilder/ObjTypeRecord.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/ModelOverride.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/config/tests/ModelTestSupport.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/ComponentGraphics.h"
#include "tarnwick/morvith3/interface/ComponentModels.h"

namespace mrth::tarnwick {
namespace {

// Asks components for their models in a small made-up world of one object config and two model
// files, and checks the outcome by the returned pointer, the ready flag and a log of model
// operations. The fixture points the object and graphics contexts at this world and clears the
// shared model cache before and after each test. Taking the log also empties it, so each check
// sees just the operations since the last take. The key tests need no world and use the key
// function alone.
constexpr std::int32_t LitObject = 20;

// The ambient and contrast values are added to the usual 64 and 768, so a model lit for this
// object must show 74 and 788 in the log.
std::vector<test::ConfigFile> ModelObjects() {
    test::ObjTypeRecord object;
    object.modelId = 700;
    object.ambient = 10;
    object.contrast = 4;  // 5 x the byte: 20
    return {{ConfigGroups::Obj, LitObject, test::EncodeObjType(object)}};
}

class ComponentModelTest : public ::testing::Test {
protected:
    ComponentModelTest() : m_world(ModelObjects(), {700, 701}) {
        componentModelCache().clear();
        setObjTypeContext(&m_world.config(), &m_world.models(), true);
        setComponentGraphicsArchives(&m_world.models(), nullptr, nullptr);
        (void)m_world.take();
    }
    // Runs before m_world is destroyed. The contexts hold pointers into it, so they are reset here
    // and the cache is emptied, leaving nothing for the next test.
    ~ComponentModelTest() override {
        componentModelCache().clear();
        setObjTypeContext(nullptr, nullptr, false);
        setComponentGraphicsArchives(nullptr, nullptr, nullptr);
    }
    // The light line of the log since the last call, from its arguments on.
    std::string LightArguments() {
        for (const std::string& line : m_world.take()) {
            // Searching backwards from position 0 can match at the start alone, which makes this a
            // prefix test. Other lines are skipped, but they are gone from the log as well.
            if (line.rfind("light ", 0) != 0) continue;
            // Position 6 is just past "light ", so this finds the space after the model's name.
            // For "light m 64 768 -50 -10 -50 -> x" it is 7, and the text from 8 up to the arrow
            // is returned.
            const std::size_t from = line.find(' ', 6);
            return line.substr(from + 1, line.find(" ->") - from - 1);
        }
        return "none";
    }

    configtest::ModelWorld m_world;
};

// Lighting is done once, when the model enters the cache. The second request must return the same
// pointer and leave no light line. Model type 4 takes its model and light values from the object
// config instead of a model file id.
TEST_F(ComponentModelTest, LitOnceWithTheTypesLightValues) {
    Component plain(1);
    plain.modelType = 1;
    plain.modelId = 701;
    bool ready = false;
    const auto model = plain.getModel({}, ready);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(ready);
    EXPECT_EQ(LightArguments(), "64 768 -50 -10 -50");
    EXPECT_EQ(plain.getModel({}, ready), model);  // from the cache
    EXPECT_EQ(LightArguments(), "none");

    Component object(2);
    object.modelType = 4;
    object.modelId = LitObject;
    ASSERT_NE(object.getModel({}, ready), nullptr);
    EXPECT_TRUE(ready);
    EXPECT_EQ(LightArguments(), "74 788 -50 -10 -50");
}

// The lit model in the cache is shared, so a sequence must work on a copy. The log shows one
// toSequence step and no new lighting, and afterwards the cache still holds the one lit model.
TEST_F(ComponentModelTest, ASequenceAnimatesACopy) {
    Component c(1);
    c.modelType = 1;
    c.modelId = 701;
    bool ready = false;
    const auto lit = c.getModel({}, ready);
    ASSERT_NE(lit, nullptr);
    (void)m_world.take();
    const auto sequence = getSeqType(100);  // no frames: the plain copy
    ComponentModelRequest request;
    // A plain pointer, so the sequence variable has to outlive the request.
    request.sequence = sequence.get();
    const auto animated = c.getModel(request, ready);
    ASSERT_NE(animated, nullptr);
    EXPECT_TRUE(ready);
    EXPECT_NE(animated, lit);
    EXPECT_EQ(
        m_world.take(),
        (configtest::Log{"toSequence " + m_world.recorder().nameOf(lit.get()) + " shared -> seq"}));
    EXPECT_EQ(c.getModel({}, ready), lit);
    EXPECT_EQ(componentModelCache().size(), 1u);
}

// A null model has two meanings: not ready means a file is still awaited, while ready means that
// there is nothing to show. Of these rows just the missing file 999 is not ready.
TEST_F(ComponentModelTest, ReadinessByType) {
    struct Case {
        const char* name;
        std::int32_t type, id;
        bool active;
        bool ready;
    };
    const Case cases[] = {
        {"missing model file", 1, 999, false, false},
        {"negative id", 1, -1, false, true},
        {"type 5", 5, 3, false, true},
        {"type 6 without an NPC", 6, 3, false, true},
        {"unknown type", 9, 3, false, true},
        {"active pair unset", 1, 701, true, true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        Component c(1);
        c.modelType = t.type;
        c.modelId = t.id;
        // Used by the last row alone: id 701 could be loaded, but the active flag selects this
        // pair, whose -1 stands for no model.
        c.activeModelType = 1;
        c.activeModelId = -1;
        // Starts at the opposite of the expected value, so the check fails if getModel leaves the
        // flag untouched.
        bool ready = !t.ready;
        ComponentModelRequest request;
        request.active = t.active;
        EXPECT_EQ(c.getModel(request, ready), nullptr);
        EXPECT_EQ(ready, t.ready);
    }
}

// The key is type * 65536 + id, with the override's id placed from bit 20 upwards. For type 6 and
// id 5 the low part is 393221, which is below 1 << 20, so the two parts do not overlap here.
TEST(ComponentModelKey, TypeIdAndHeadOverride) {
    ModelOverride head;
    head.m_id = 3;
    EXPECT_EQ(componentModelKey(1, 5, nullptr), 65536u + 5u);
    EXPECT_EQ(componentModelKey(6, 5, &head), ((6u * 65536u + 5u) | (3ull << 20)));
    EXPECT_NE(componentModelKey(6, 5, &head), componentModelKey(6, 5, nullptr));
    // Computed in 32 bits and sign-extended.
    EXPECT_EQ(componentModelKey(1, -65537, nullptr), 0xFFFFFFFFFFFFFFFFull);
}

}  // namespace
}  // namespace mrth::tarnwick
