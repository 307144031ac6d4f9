// Secondary contexts on the worker pool, on llvmpipe: one per worker on its
// own thread, failures, listeners, replacement, teardown, and a texture
// made on a worker drawn on the main context.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "hal/render/GlDispatch.h"
#include "hal/render/ShaderProgram.h"
#include "hal/render/tests/GlDrawHelpers.h"
#include "hal/render/tests/WorkerContextFixture.h"
#include "platform/os/OsGlWindow.h"

namespace mrth::render {
namespace {

TEST_F(WorkerContextTest, EachWorkerGetsAContextOfItsOwnOnItsOwnThread) {
    Start(4);
    const std::vector<WorkerView> views = ViewWorkers();
    ASSERT_EQ(views.size(), 4u);
    std::set<std::uint64_t> threads;
    std::set<ImmediateRenderContext*> contexts;
    for (const WorkerView& view : views) {
        threads.insert(view.thread);
        contexts.insert(view.context);
        ASSERT_NE(view.context, nullptr);
        EXPECT_EQ(view.slot, view.context);
        EXPECT_EQ(view.context->Gl().OwnerThread(), view.thread);
        EXPECT_TRUE(view.context->Gl().Params().shared);
        EXPECT_TRUE(view.current);
        EXPECT_NE(view.context->Gl().Window(), m_window->Handle());
    }
    EXPECT_EQ(threads.size(), 4u);
    EXPECT_EQ(contexts.size(), 4u);
    EXPECT_EQ(m_device->Surfaces().TotalCount(), 4u);
    EXPECT_EQ(m_listener.created.load(), 1);
    // An unthreaded main context: the caller keeps it and gets none of its own.
    EXPECT_EQ(m_device->OwnedThreadContext(), nullptr);
    EXPECT_EQ(m_device->ThreadContext(), &Main());
    EXPECT_TRUE(MainIsCurrent());
    EXPECT_EQ(m_live.LiveCount(), 5u);
}

TEST_F(WorkerContextTest, OneFailedWorkerGivesFalseOnceAllReportedAndTheMainContextIsBack) {
    Start(0);
    TPSingleton::Create(4);
    std::atomic<int> made{0};
    m_device->Surfaces().SetFactory([&made](const os::GlPixelFormat& format, std::string& error) {
        if (++made == 2) {
            error = "refused by the test";
            return std::unique_ptr<os::OsGlWindow>();
        }
        return os::OsGlWindow::CreateHidden(1, 1, format, error);
    });
    EXPECT_FALSE(m_device->CreateSecondaryRenderContexts());
    const std::vector<WorkerView> views = ViewWorkers();
    ASSERT_EQ(views.size(), 4u);
    int withContext = 0;
    for (const WorkerView& view : views) withContext += view.context != nullptr ? 1 : 0;
    EXPECT_EQ(withContext, 3);
    // Asked once, by CreateMainContext with no workers; not after a failure.
    EXPECT_EQ(m_listener.created.load(), 1);
    EXPECT_TRUE(MainIsCurrent());
}

TEST_F(WorkerContextTest, WithoutWorkersTheListenersAreStillAskedAndMaySayNo) {
    Start(0);
    EXPECT_EQ(m_listener.created.load(), 1);
    EXPECT_TRUE(m_device->CreateSecondaryRenderContexts());
    EXPECT_EQ(m_listener.created.load(), 2);
    CountingListener refusing;
    refusing.answer = false;
    m_device->AddListener(&refusing);
    EXPECT_FALSE(m_device->CreateSecondaryRenderContexts());
    // Every listener is asked, also after one said no.
    EXPECT_EQ(m_listener.created.load(), 3);
    EXPECT_EQ(refusing.created.load(), 1);
    m_device->RemoveListener(&refusing);
    EXPECT_EQ(m_live.LiveCount(), 1u);
    EXPECT_TRUE(MainIsCurrent());
}

TEST_F(WorkerContextTest, ASecondCreationReplacesTheFirstOnWorkersAndOnTheCaller) {
    Start(2);
    ASSERT_EQ(m_live.LiveCount(), 3u);
    EXPECT_TRUE(m_device->CreateSecondaryRenderContexts());
    EXPECT_EQ(m_live.LiveCount(), 3u);
    EXPECT_EQ(m_device->Surfaces().TotalCount(), 2u);  // each worker kept its window

    // On the main context's own thread, where that context is current.
    ASSERT_TRUE(m_device->CreateThreadContext());
    ImmediateRenderContext* const first = m_device->OwnedThreadContext();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_device->ThreadContext(), first);
    EXPECT_EQ(m_live.LiveCount(), 4u);
    ASSERT_TRUE(Main().Lock());
    Main().Unlock();
    ASSERT_TRUE(m_device->CreateThreadContext());
    EXPECT_EQ(m_device->ThreadContext(), m_device->OwnedThreadContext());
    EXPECT_EQ(m_live.LiveCount(), 4u);
    EXPECT_EQ(m_device->Surfaces().TotalCount(), 3u);
}

TEST_F(WorkerContextTest, DestructionEmptiesEverySlotAndKeepsTheWindowsForLater) {
    Start(3);
    m_device->DestroySecondaryRenderContexts();
    for (const WorkerView& view : ViewWorkers()) {
        EXPECT_EQ(view.context, nullptr);
        EXPECT_EQ(view.slot, nullptr);
    }
    EXPECT_EQ(m_live.LiveCount(), 1u);
    EXPECT_EQ(m_device->Surfaces().SpareCount(), 3u);
    EXPECT_TRUE(m_device->CreateSecondaryRenderContexts());
    EXPECT_EQ(m_device->Surfaces().TotalCount(), 3u);
    EXPECT_EQ(m_live.LiveCount(), 4u);
}

TEST_F(WorkerContextTest, AStoppingPoolAbandonsTheFanOutsWhichStillReturn) {
    Start(2);
    TPSingleton::Current()->Shutdown();
    int runs = 0;
    m_device->RunWithThreadPoolRenderContexts([&runs](ImmediateRenderContext*) { ++runs; });
    m_device->DestroySecondaryRenderContexts();
    EXPECT_EQ(runs, 0);
    // Nothing to give contexts to: no workers, the listeners still asked.
    EXPECT_TRUE(m_device->CreateSecondaryRenderContexts());
    EXPECT_TRUE(MainIsCurrent());
}

// One triangle over the window from the vertex index, sampling the middle
// of the texture on unit 0.
constexpr const char* Glsl130FullWindowVertex = R"(#version 130
void main() {
    vec2 corner = vec2(float((gl_VertexID & 2) << 1) - 1.0, float((gl_VertexID & 1) << 2) - 1.0);
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";
constexpr const char* SampleFragment = R"(#version 130
uniform sampler2D uTexture;
out vec4 fragColour;
void main() { fragColour = texture(uTexture, vec2(0.5)); }
)";

// Legacy-only contexts share objects too: the first context a secondary
// one makes already shares.
class WorkerTextureTest : public WorkerContextTest, public testing::WithParamInterface<bool> {};

TEST_P(WorkerTextureTest, ATextureMadeOnAWorkerSamplesOnTheMainContext) {
    Start(1, GetParam());
    // The worker makes and fills the texture, and waits for GL to finish
    // it so that the main context sees it complete.
    GLuint texture = 0;
    m_device->RunWithThreadPoolRenderContexts([&texture](ImmediateRenderContext* context) {
        if (context == nullptr || !context->Lock()) return;
        const std::array<GLubyte, 16> texels = {0, 200, 100, 255, 0, 200, 100, 255,
                                                0, 200, 100, 255, 0, 200, 100, 255};
        gl.GenTextures(1, &texture);
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      texels.data());
        gl.BindTexture(GL_TEXTURE_2D, 0);
        gl.Finish();
        context->Unlock();
    });
    ASSERT_NE(texture, 0u);

    ShaderProgram program("sample");
    drawtest::BuildProgram(program, Glsl130FullWindowVertex, SampleFragment);
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_SCISSOR_TEST);
    gl.UseProgram(program.GlName());
    gl.Uniform1i(gl.GetUniformLocation(program.GlName(), "uTexture"), 0);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
    const std::array<GLubyte, 4> pixel = drawtest::ReadPixel(WindowSize / 2, WindowSize / 2);
    EXPECT_EQ(pixel, (std::array<GLubyte, 4>{0, 200, 100, 255}));
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.UseProgram(0);
    gl.DeleteTextures(1, &texture);
    drawtest::DeleteProgram(program);
}

INSTANTIATE_TEST_SUITE_P(CoreAndLegacy, WorkerTextureTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("LegacyOnly") : std::string("Core");
                         });

}  // namespace
}  // namespace mrth::render
