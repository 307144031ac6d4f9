// The primitive set's making and unmaking, over a program class that records
// what the set asks of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hal/render/PrimShaderSet.h"

namespace mrth::render {
namespace {

// Runs the primitive set with RecordingProgram as its program type, so that its making and
// unmaking can be checked without a GL context. What a creation is given stays in the program
// object, where Get can reach it; releases and destructions go to g_events, because that record
// has to outlive the programs. Serials are handed out at construction, so they tell the order in
// which a set's programs were made. The log and the counters are globals shared by the tests, and
// SetUp has to reset them before a set is constructed, or serials and call counts would carry
// over.
struct Event {
    std::string what;
    std::string name;
    int serial;
};

std::vector<Event> g_events;
int g_nextSerial = 0;
int g_failCreate = -1;  // the create call (counted from 0) that fails
int g_creates = 0;

class RecordingProgram {
public:
    explicit RecordingProgram(std::string name)
        : m_name(std::move(name)), m_serial(g_nextSerial++) {}
    ~RecordingProgram() { g_events.push_back({"destroy", m_name, m_serial}); }

    bool CreateFromSourceString(std::string vertex, std::string fragment,
                                const VertexAttributeDesc* attributes, std::size_t count,
                                std::uint8_t flags) {
        m_vertex = std::move(vertex);
        m_fragment = std::move(fragment);
        m_attributes.assign(attributes, attributes + count);
        m_flags = flags;
        // The count moves on whether or not the call fails. With g_failCreate = 2, calls 0 and 1
        // succeed, the third returns false, and the fourth compares 3 with 2 and succeeds again.
        // At -1 no call fails.
        return g_creates++ != g_failCreate;
    }
    void SetName(std::string name) { m_name = std::move(name); }
    void Release() { g_events.push_back({"release", m_name, m_serial}); }

    std::string m_name;
    int m_serial;
    std::string m_vertex;
    std::string m_fragment;
    std::vector<VertexAttributeDesc> m_attributes;
    // Starts at 0xff so that a program that was never created differs from one created with flags
    // 0.
    std::uint8_t m_flags = 0xff;
};

using TestSet = BasicPrimShaderSet<RecordingProgram>;

class PrimShaderSetTest : public testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        g_nextSerial = 0;
        g_failCreate = -1;
        g_creates = 0;
        m_caps.shadingLanguageMajor = 4;
        m_caps.shadingLanguageMinor = 50;
        m_caps.multisampleTextures = m_caps.imageLoadStore = m_caps.textureArrays =
            m_caps.textures3d = true;
    }

    DeviceCapabilities m_caps;
};

TEST_F(PrimShaderSetTest, BuildsEveryProgramTheDeviceSupports) {
    TestSet set;
    ASSERT_TRUE(set.Create(m_caps));
    EXPECT_EQ(g_creates, PRIM_SHADER_COUNT);
    for (std::int32_t i = 0; i < PRIM_SHADER_COUNT; ++i) {
        SCOPED_TRACE(i);
        const RecordingProgram& program = set.Get(i);
        EXPECT_EQ(program.m_name, PrimShaderTexts::Name(i));
        EXPECT_EQ(program.m_flags, 0);
        // The texts are built a second time from the same capabilities: this checks that the set
        // hands them on unchanged, not that the GLSL is right.
        const StageTexts texts = PrimShaderTexts::Build(i, GlslDialect::FromCaps(m_caps));
        EXPECT_EQ(program.m_vertex, texts.vertex);
        EXPECT_EQ(program.m_fragment, texts.fragment);
        const auto attributes = PrimShaderTexts::Attributes(PrimShaderTexts::LayoutOf(i));
        ASSERT_EQ(program.m_attributes.size(), attributes.size());
        for (std::size_t a = 0; a < attributes.size(); ++a) {
            EXPECT_EQ(program.m_attributes[a].name, attributes[a].name);
        }
    }
}

TEST_F(PrimShaderSetTest, SkipsMissingFeaturesAndCompilesOnWorkersWhenItCan) {
    m_caps.multisampleTextures = m_caps.imageLoadStore = m_caps.textureArrays = m_caps.textures3d =
        false;
    m_caps.asyncProgramCreation = true;
    TestSet set;
    ASSERT_TRUE(set.Create(m_caps));
    EXPECT_EQ(g_creates, 11);
    for (std::int32_t i = 0; i < PRIM_SHADER_COUNT; ++i) {
        SCOPED_TRACE(i);
        // These six are left out and 11 are created, 17 in all. A skipped program keeps the state
        // its constructor gave it.
        const bool skipped = i == 4 || i == 6 || i == 7 || i == 8 || i == 14 || i == 16;
        EXPECT_EQ(set.Get(i).m_name.empty(), skipped);
        EXPECT_EQ(set.Get(i).m_vertex.empty(), skipped);
        EXPECT_EQ(set.Get(i).m_flags, skipped ? 0xff : CompileAsynchronously);
    }
}

TEST_F(PrimShaderSetTest, OneFailureFailsTheSetAndTheRestAreStillBuilt) {
    g_failCreate = 2;
    TestSet set;
    EXPECT_FALSE(set.Create(m_caps));
    // A set that stopped at the failure would have made 3 calls, numbers 0 to 2.
    EXPECT_EQ(g_creates, PRIM_SHADER_COUNT);
    EXPECT_EQ(set.Get(PRIM_SHADER_IMAGE3D).m_name, "PRIM_SHADER_IMAGE3D");
}

TEST_F(PrimShaderSetTest, ReleasesAllThenDestroysLastToFirstAndLeavesTheDeviceOnce) {
    RenderDevice& device = RenderDevice::Create();
    device.MutableCaps() = m_caps;
    {
        TestSet set;
        device.RegisterResource(&set);
        ASSERT_EQ(device.ResourcesOfKind(PrimShaderResourceKind).size(), 1u);
        // The first creation fails, so the teardown below is that of a set whose Create returned
        // false.
        g_failCreate = 0;
        EXPECT_FALSE(set.Create());  // with the device's capabilities
        g_events.clear();
    }
    EXPECT_TRUE(device.ResourcesOfKind(PrimShaderResourceKind).empty());
    EXPECT_EQ(device.PendingUnregisterCount(), 0u);
    RenderDevice::Destroy();

    ASSERT_EQ(g_events.size(), 2u * PRIM_SHADER_COUNT);
    for (int i = 0; i < PRIM_SHADER_COUNT; ++i) {
        EXPECT_EQ(g_events[static_cast<std::size_t>(i)].what, "release");
        EXPECT_EQ(g_events[static_cast<std::size_t>(i)].serial, i);
        // The destructions fill the second half of the log. With 17 programs, entry 17 is serial
        // 16 and entry 33 is serial 0.
        const Event& destroyed = g_events[static_cast<std::size_t>(PRIM_SHADER_COUNT + i)];
        EXPECT_EQ(destroyed.what, "destroy");
        EXPECT_EQ(destroyed.serial, PRIM_SHADER_COUNT - 1 - i);
    }
}

TEST_F(PrimShaderSetTest, NoDeviceNoSet) {
    TestSet set;
    EXPECT_FALSE(set.Create());
    EXPECT_EQ(g_creates, 0);
}

}  // namespace
}  // namespace mrth::render
