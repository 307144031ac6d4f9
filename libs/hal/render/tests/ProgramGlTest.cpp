// Programs on llvmpipe: stages shared through the device's caches, failed
// texts, compute programs, texts and uniform names with one hash, builds on
// workers, the kept binary, and uniforms that reach GL only when changed.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "core/TPSingleton.h"
#include "hal/render/Fnv1a.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/PrimShaderSet.h"
#include "hal/render/ShaderProgram.h"
#include "hal/render/StageShaderCache.h"
#include "hal/render/tests/GlDrawFixture.h"
#include "hal/render/tests/GlDrawHelpers.h"
#include "rendertest/GlCallCounter.h"

namespace mrth::render {
namespace {

using drawtest::FullWindowVertex;

// Location 3 is fixed in the text so that a test can set uIndex by number. All four uniforms feed
// the output, which keeps them active; an inactive one would have location -1. uIndex goes to
// blue.
constexpr const char* UniformFragment = R"(#version 430 core
layout(location = 3) uniform int uIndex;
uniform vec4 uColour;
uniform float uScale;
uniform vec2 uOffset;
out vec4 fragColour;
void main() { fragColour = uColour * uScale + vec4(uOffset, float(uIndex), 0.0); }
)";

// The undeclared name is a compile error, so the build ends before there is anything to link.
constexpr const char* BrokenFragment = R"(#version 430 core
out vec4 fragColour;
void main() { fragColour = undeclared; }
)";

// Each colour gives a text of its own, and so a fragment stage of its own. The text ends in a
// newline, so a test can append a comment line without changing what is drawn.
std::string Solid(const char* rgb) {
    return std::string(
               "#version 430 core\nout vec4 fragColour;\nvoid main() { fragColour = vec4(") +
           rgb + ", 1.0); }\n";
}

using drawtest::Green;
using drawtest::Pixel;
using drawtest::Red;

// Watches the device's stage caches from outside. SetUp notes how many stages each cache holds and
// Added gives the growth since then, so a test counts only its own. Programs made through Create
// have the same vertex text and differ in their fragment text alone. DrawWith then shows by a
// pixel which program really ran.
class ProgramTest : public GlDrawTest {
protected:
    void SetUp() override {
        GlDrawTest::SetUp();
        // The main context's own copy programs hold stages already.
        for (const StageKind kind : {StageKind::Vertex, StageKind::Fragment, StageKind::Compute}) {
            m_heldBefore[static_cast<std::size_t>(kind)] = Cache(kind).Size();
        }
    }

    StageShaderCache& Cache(StageKind kind) { return *m_device->StageShaders(kind); }
    // Stages cached beyond those the context held when the test began.
    std::size_t Added(StageKind kind) {
        // The sizes are unsigned: if a cache fell below its starting size, the result would wrap
        // to a huge number instead of going negative.
        return Cache(kind).Size() - m_heldBefore[static_cast<std::size_t>(kind)];
    }
    // Indexed by the value of StageKind, so the three kinds must lie in 0 to 2.
    std::array<std::size_t, 3> m_heldBefore{};

    static bool Create(ShaderProgram& program, const std::string& fragment,
                       std::uint8_t flags = 0) {
        return program.CreateFromSourceString(FullWindowVertex, fragment, nullptr, 0, flags);
    }

    // Clears to black first, so a draw that does nothing cannot pass on the colour of the draw
    // before it. Depth goes back to 1.0 for the same reason: what an earlier triangle left there
    // must not decide this one.
    Pixel DrawWith(ShaderProgram& program) {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        Main().ClearColour(black);
        Main().ClearDepthStencil(1.0f, ClearDepthFlag);
        Main().SetProgram(&program);
        Main().DrawArrays(GL_TRIANGLES, 0, 3);
        return drawtest::ReadPixel(WindowSize / 2, WindowSize / 2);
    }
};

TEST_F(ProgramTest, ProgramsShareAVertexStageUntilTheLastOneLetsGo) {
    // The context's own programs hold vertex stages too, so the live count is compared with this
    // starting value and not with 0.
    const std::int64_t liveBefore = StageShader::LiveCount(StageKind::Vertex);
    test::GlCallCounter counter;
    ShaderProgram red("red");
    ShaderProgram green("green");
    ASSERT_TRUE(Create(red, Solid("1.0, 0.0, 0.0")));
    ASSERT_TRUE(Create(green, Solid("0.0, 1.0, 0.0")));
    EXPECT_EQ(red.GetState(), ShaderProgram::Ready);
    EXPECT_EQ(red.AttachedShaderCount(), 2);
    EXPECT_EQ(counter.Calls(GlEntry::CompileShader), 3u);  // one vertex text, two fragments
    EXPECT_EQ(Added(StageKind::Vertex), 1u);
    EXPECT_EQ(StageShader::LiveCount(StageKind::Vertex), liveBefore + 1);
    ASSERT_EQ(red.HeldStage(StageKind::Vertex), green.HeldStage(StageKind::Vertex));
    EXPECT_EQ(DrawWith(red), Red);
    EXPECT_EQ(DrawWith(green), Green);

    // GL keeps the current program, and the shaders attached to it.
    Main().SetProgram(nullptr);
    // Read while red still holds the stage; the name is needed after both releases to ask GL about
    // the shader.
    const GLuint shader = red.HeldStage(StageKind::Vertex)->GlName();
    EXPECT_EQ(red.Release(), ShaderProgram::Ready);
    EXPECT_EQ(red.GlName(), 0u);
    EXPECT_TRUE(gl.IsShader(shader));
    EXPECT_EQ(Added(StageKind::Vertex), 1u);

    EXPECT_EQ(green.Release(), ShaderProgram::Ready);
    EXPECT_FALSE(gl.IsShader(shader));
    EXPECT_EQ(Added(StageKind::Vertex), 0u);
    EXPECT_EQ(Added(StageKind::Fragment), 0u);
    EXPECT_EQ(StageShader::LiveCount(StageKind::Vertex), liveBefore);
}

TEST_F(ProgramTest, AFailingTextFailsItsProgramAndIsCompiledAgainForTheNext) {
    test::GlCallCounter counter;
    // The second attempt uses the same two texts. If the failure were remembered or the vertex
    // stage kept, it would compile fewer than 2 shaders.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        counter.Reset();
        ShaderProgram program("broken");
        EXPECT_FALSE(Create(program, BrokenFragment));
        EXPECT_EQ(program.GetState(), ShaderProgram::Failed);
        EXPECT_EQ(program.GlName(), 0u);
        EXPECT_EQ(program.HeldStage(StageKind::Vertex), nullptr);
        EXPECT_EQ(counter.Calls(GlEntry::CreateProgram), 0u);
        // Both texts again: the failed program let go of its vertex stage.
        EXPECT_EQ(counter.Calls(GlEntry::CompileShader), 2u);
        EXPECT_EQ(Added(StageKind::Vertex), 0u);
        EXPECT_EQ(Added(StageKind::Fragment), 0u);
    }
}

TEST_F(ProgramTest, AComputeProgramUsesOnlyTheComputeCache) {
    ShaderProgram program("compute");
    ASSERT_TRUE(program.CreateComputeFromSourceString(
        "#version 430 core\nlayout(local_size_x = 1) in;\nvoid main() {}\n", 0));
    EXPECT_EQ(program.GetState(), ShaderProgram::Ready);
    EXPECT_EQ(Added(StageKind::Compute), 1u);
    EXPECT_EQ(Added(StageKind::Vertex), 0u);
    EXPECT_EQ(Added(StageKind::Fragment), 0u);
    (void)program.Release();
    EXPECT_EQ(Added(StageKind::Compute), 0u);
}

TEST_F(ProgramTest, TextsWithOneHashGetStagesOfTheirOwn) {
    // The two comment numbers were found once by a birthday search.
    const std::string redText = Solid("1.0, 0.0, 0.0") + "// 65489\n";
    const std::string greenText = Solid("0.0, 1.0, 0.0") + "// 2220044\n";
    // Guards the premise: with another hash function the two texts would no longer collide, and
    // the checks below would pass without testing anything.
    ASSERT_EQ(Fnv1a32(redText), Fnv1a32(greenText));
    ShaderProgram red("red");
    ShaderProgram green("green");
    ASSERT_TRUE(Create(red, redText));
    ASSERT_TRUE(Create(green, greenText));
    EXPECT_EQ(Added(StageKind::Fragment), 2u);
    // A cache that matched by hash alone would give green the stage compiled for red, and the
    // second draw below would come out red.
    EXPECT_NE(red.HeldStage(StageKind::Fragment), green.HeldStage(StageKind::Fragment));
    EXPECT_EQ(DrawWith(red), Red);
    EXPECT_EQ(DrawWith(green), Green);
}

TEST_F(ProgramTest, TheWorkerFlagWithoutTheCapabilityBuildsAtOnce) {
    ShaderProgram good("good");
    EXPECT_TRUE(Create(good, Solid("1.0, 0.0, 0.0"), CompileOnWorker));
    EXPECT_EQ(good.GetState(), ShaderProgram::Ready);
    EXPECT_EQ(good.Flags() & CompileOnWorker, 0);
    EXPECT_FALSE(good.IsPending());

    ShaderProgram broken("broken");
    // Create can return false here because the build ends inside the call. A build left to a
    // worker returns true before its outcome is known.
    EXPECT_FALSE(Create(broken, BrokenFragment, CompileOnWorker));
    EXPECT_EQ(broken.GetState(), ShaderProgram::Failed);
}

TEST_F(ProgramTest, AWorkerBuildIsWaitedForBeforeUseAndThenLeavesThePendingList) {
    m_device->MutableCaps().asyncProgramCreation = true;
    TPSingleton::Create(2);
    {
        // The inner scope ends the program before TPSingleton::Destroy takes the workers away.
        ShaderProgram program("worker");
        // True means only that the build was accepted; the state is not looked at until the draw
        // has waited for it.
        EXPECT_TRUE(Create(program, Solid("0.0, 1.0, 0.0"), CompileOnWorker));
        EXPECT_TRUE(program.IsPending());
        // Drawing waits for the build (done here when the worker has no
        // context of its own).
        EXPECT_EQ(DrawWith(program), Green);
        EXPECT_EQ(program.GetState(), ShaderProgram::Ready);
        // The program leaves the pending list in these hooks, so IsPending is checked after them
        // and not straight after the draw.
        m_device->RunFrameEndHooks();
        EXPECT_FALSE(program.IsPending());
    }
    TPSingleton::Destroy();
}

// The binary length and contents the driver reports, set by the test.
GLint g_binaryLength = 0;
bool g_binaryRead = false;
// The entry that was in the table before the swap, to which FakeGetProgramiv passes the queries it
// does not answer itself.
decltype(GlDispatch::GetProgramiv) g_getProgramiv = nullptr;

// Only the length is made up. Other queries, such as the link status, must still come from the
// driver, or Create could not tell whether the program linked.
void GLAPIENTRY FakeGetProgramiv(GLuint program, GLenum name, GLint* value) {
    if (name == GL_PROGRAM_BINARY_LENGTH) {
        *value = g_binaryLength;
        return;
    }
    g_getProgramiv(program, name, value);
}

// Fills the whole buffer it is offered and reports it as full, so the length kept is the size the
// caller asked for.
void GLAPIENTRY FakeGetProgramBinary(GLuint, GLsizei size, GLsizei* length, GLenum* format,
                                     void* binary) {
    g_binaryRead = true;
    std::memset(binary, 0xAB, static_cast<std::size_t>(size));
    *length = size;
    *format = 0x1234;
}

TEST_F(ProgramTest, TheBinaryReplacesTheTextsOnlyWhenShorter) {
    ASSERT_TRUE(m_device->Caps().programBinaries);
    const std::string fragment = Solid("1.0, 0.0, 0.0");
    // The limit is both source lengths added, without their terminating nulls. If they came to
    // 300, a binary of 300 bytes would leave the texts in place and one of 299 would replace them.
    const auto texts = static_cast<GLint>(std::strlen(FullWindowVertex) + fragment.size());
    struct Case {
        GLint length;
        bool kept;
    };
    for (const Case c : {Case{texts, false}, Case{texts - 1, true}}) {
        SCOPED_TRACE(c.length);
        // Made anew in each case, so the table is back to the driver's entries before the next one
        // begins. Otherwise the second case would save the fake in g_getProgramiv, and the fake
        // would call itself without end. It is declared before the program, so the program is
        // destroyed first.
        const test::ScopedGlDispatch restore;
        g_getProgramiv = gl.GetProgramiv;
        gl.GetProgramiv = &FakeGetProgramiv;
        gl.GetProgramBinary = &FakeGetProgramBinary;
        g_binaryLength = c.length;
        g_binaryRead = false;

        ShaderProgram program("binary");
        ASSERT_TRUE(Create(program, fragment));
        // A binary that is too long is not even fetched; the reported length alone decides.
        EXPECT_EQ(g_binaryRead, c.kept);
        EXPECT_EQ(program.Binary().size(), c.kept ? static_cast<std::size_t>(c.length) : 0u);
        EXPECT_EQ(program.BinaryFormat(), c.kept ? 0x1234u : 0u);
        EXPECT_EQ(program.VertexSource().empty(), c.kept);
        EXPECT_EQ(program.FragmentSource().empty(), c.kept);
    }
}

TEST_F(ProgramTest, IntegerUniformsReachGlOnlyWhenTheyChange) {
    ShaderProgram program("uniforms");
    ASSERT_TRUE(Create(program, UniformFragment));
    test::GlCallCounter counter;
    // Only the last value sent is compared: going from 2 back to 1 is a change, so these three
    // values make three calls.
    for (const int value : {1, 2, 1}) program.SetUniformInt(3, value);
    EXPECT_EQ(counter.Calls(GlEntry::Uniform1i), 3u);
    program.SetUniformInt(3, 1);
    // GL uses -1 for a uniform that is not there. The program drops the call itself, so the count
    // stays at 3.
    program.SetUniformInt(-1, 7);
    EXPECT_EQ(counter.Calls(GlEntry::Uniform1i), 3u);
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ProgramTest, UniformLocationsAreAskedForOnceMissingOnesToo) {
    ShaderProgram program("uniforms");
    ASSERT_TRUE(Create(program, UniformFragment));
    test::GlCallCounter counter;
    const UniformName missing("uMissing");
    EXPECT_EQ(program.GetUniformLocation(missing), -1);
    EXPECT_EQ(program.GetUniformLocation(missing), -1);
    const GLint colour = program.GetUniformLocation("uColour");
    EXPECT_GE(colour, 0);
    EXPECT_EQ(program.GetUniformLocation("uColour"), colour);
    // Four lookups of two names make two queries. The answer -1 is remembered like any other, or a
    // missing uniform would cost a driver call at each use.
    EXPECT_EQ(counter.Calls(GlEntry::GetUniformLocation), 2u);
}

TEST_F(ProgramTest, UnchangedFloatUniformsStayOffGlAndChangedOnesArrive) {
    ShaderProgram program("uniforms");
    ASSERT_TRUE(Create(program, UniformFragment));
    const GLint colour = program.GetUniformLocation("uColour");
    const GLint scale = program.GetUniformLocation("uScale");
    const GLint offset = program.GetUniformLocation("uOffset");
    test::GlCallCounter counter;
    for (int round = 0; round < 2; ++round) {
        // The scale doubles the fourth component as well, to 1.0, hence the alpha of 255 below.
        // Blue comes from uIndex, which is not set here and so is 0 after linking.
        program.SetUniform4f(colour, 0.5f, 0.0f, 0.0f, 0.5f);
        program.SetUniform1f(scale, 2.0f);
        program.SetUniform2f(offset, 0.0f, 1.0f);
    }
    EXPECT_EQ(counter.Calls(GlEntry::Uniform4fv), 1u);
    EXPECT_EQ(counter.Calls(GlEntry::Uniform1f), 1u);
    EXPECT_EQ(counter.Calls(GlEntry::Uniform2f), 1u);
    // 0.5 x 2 red, green from the offset.
    EXPECT_EQ(DrawWith(program), (Pixel{255, 255, 0, 255}));
}

TEST_F(ProgramTest, UniformNamesWithOneHashKeepTheirOwnLocations) {
    // Found once by a birthday search.
    const std::string firstName = "uA48139";
    const std::string secondName = "uB9372500";
    // As with the colliding texts, this fails if the hash changes and the names no longer meet.
    ASSERT_EQ(Fnv1a32(firstName), Fnv1a32(secondName));
    // Both uniforms go into the output colour, so the linker has to keep both and each has a
    // location.
    const std::string fragment = "#version 430 core\nuniform float " + firstName +
                                 ";\nuniform float " + secondName +
                                 ";\nout vec4 fragColour;\nvoid main() { fragColour = vec4(" +
                                 firstName + ", " + secondName + ", 0.0, 1.0); }\n";
    ShaderProgram program("names");
    ASSERT_TRUE(Create(program, fragment));
    // Asked of GL directly, past the program's own record of locations, so a mix-up in that record
    // cannot reach the expected values.
    const GLint first = gl.GetUniformLocation(program.GlName(), firstName.c_str());
    const GLint second = gl.GetUniformLocation(program.GlName(), secondName.c_str());
    ASSERT_NE(first, second);
    // The first round fills the record and the second reads from it. Matching by hash alone would
    // answer the second name with the first one's location.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(program.GetUniformLocation(firstName.c_str()), first);
        EXPECT_EQ(program.GetUniformLocation(secondName.c_str()), second);
    }
}

TEST_F(ProgramTest, ThePrimitiveSetBuildsEveryProgramTheDeviceHas) {
    PrimShaderSet set;
    ASSERT_TRUE(set.Create());
    for (std::int32_t index = 0; index < PRIM_SHADER_COUNT; ++index) {
        SCOPED_TRACE(PrimShaderTexts::Name(index));
        const bool available = PrimShaderTexts::IsAvailable(index, m_device->Caps());
        // A program the device has no features for stays in state None without a name, and Create
        // still returns true for the set.
        EXPECT_EQ(set.Get(index).GetState(),
                  available ? ShaderProgram::Ready : ShaderProgram::None);
        EXPECT_EQ(set.Get(index).Name(), available ? PrimShaderTexts::Name(index) : "");
    }
}

}  // namespace
}  // namespace mrth::render
