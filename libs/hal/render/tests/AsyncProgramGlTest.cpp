// Programs built on workers with contexts of their own: a text two workers
// need at once compiles once and the two links of it run one after the
// other, and a program built there draws on the main context once waited
// for.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "hal/render/GlDispatch.h"
#include "hal/render/ShaderProgram.h"
#include "hal/render/tests/GlDrawHelpers.h"
#include "hal/render/tests/WorkerContextFixture.h"

namespace mrth::render {
namespace {

using drawtest::FullWindowVertex;
constexpr const char* BlueFragment = R"(#version 430 core
out vec4 fragColour;
void main() { fragColour = vec4(0.0, 0.0, 1.0, 1.0); }
)";

// The threads glCompileShader ran on; each compile is slowed down so that
// a second program asking for the same text finds it still compiling.
std::mutex g_compileMutex;
std::vector<std::uint64_t> g_compileThreads;
decltype(GlDispatch::CompileShader) g_compileShader = nullptr;

void GLAPIENTRY SlowCountingCompile(GLuint shader) {
    {
        const std::lock_guard lock(g_compileMutex);
        g_compileThreads.push_back(CurrentThreadId());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    g_compileShader(shader);
}

// Links running now and the most that ever ran at once; each link is
// slowed down so that two that may overlap do.
std::atomic<int> g_linking{0};
std::atomic<int> g_mostLinking{0};
decltype(GlDispatch::LinkProgram) g_linkProgram = nullptr;

void GLAPIENTRY SlowCountingLink(GLuint program) {
    const int now = ++g_linking;
    int most = g_mostLinking.load();
    while (now > most && !g_mostLinking.compare_exchange_weak(most, now)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    g_linkProgram(program);
    --g_linking;
}

class AsyncProgramTest : public WorkerContextTest {
protected:
    void SetUp() override {
        WorkerContextTest::SetUp();
        if (HasFatalFailure()) return;
        Start(2);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(m_device->Caps().asyncProgramCreation);
        g_compileThreads.clear();
        g_compileShader = gl.CompileShader;
        gl.CompileShader = &SlowCountingCompile;
        g_mostLinking = 0;
        g_linkProgram = gl.LinkProgram;
        gl.LinkProgram = &SlowCountingLink;
    }

    void TearDown() override {
        if (g_compileShader != nullptr) gl.CompileShader = g_compileShader;
        g_compileShader = nullptr;
        if (g_linkProgram != nullptr) gl.LinkProgram = g_linkProgram;
        g_linkProgram = nullptr;
        WorkerContextTest::TearDown();
    }

    static bool CreateOnWorker(ShaderProgram& program) {
        return program.CreateFromSourceString(FullWindowVertex, BlueFragment, nullptr, 0,
                                              CompileOnWorker);
    }

    std::vector<std::uint64_t> CompileThreads() {
        const std::lock_guard lock(g_compileMutex);
        return g_compileThreads;
    }
};

TEST_F(AsyncProgramTest, OneTextBuiltAtOnceOnTwoWorkersCompilesOnce) {
    ShaderProgram first("first");
    ShaderProgram second("second");
    ASSERT_TRUE(CreateOnWorker(first));
    ASSERT_TRUE(CreateOnWorker(second));
    first.WaitUntilReady();
    second.WaitUntilReady();
    EXPECT_EQ(first.GetState(), ShaderProgram::Ready);
    EXPECT_EQ(second.GetState(), ShaderProgram::Ready);
    EXPECT_EQ(first.HeldStage(StageKind::Fragment), second.HeldStage(StageKind::Fragment));
    EXPECT_EQ(first.HeldStage(StageKind::Vertex), second.HeldStage(StageKind::Vertex));
    // One vertex and one fragment compile, both on workers.
    const std::vector<std::uint64_t> threads = CompileThreads();
    EXPECT_EQ(threads.size(), 2u);
    for (const std::uint64_t thread : threads) EXPECT_NE(thread, CurrentThreadId());
    // The driver may compile a shared stage again while linking it.
    EXPECT_EQ(g_mostLinking.load(), 1);
}

TEST_F(AsyncProgramTest, AProgramBuiltOnAWorkerDrawsOnTheMainContextOnceReady) {
    ShaderProgram program("blue");
    ASSERT_TRUE(CreateOnWorker(program));
    program.WaitUntilReady();
    ASSERT_EQ(program.GetState(), ShaderProgram::Ready);
    EXPECT_EQ(CompileThreads().size(), 2u);
    for (const std::uint64_t thread : CompileThreads()) EXPECT_NE(thread, CurrentThreadId());

    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_BLEND);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    Main().ClearColour(black);
    Main().SetProgram(&program);
    Main().DrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(drawtest::ReadPixel(WindowSize / 2, WindowSize / 2),
              (std::array<GLubyte, 4>{0, 0, 255, 255}));
}

}  // namespace
}  // namespace mrth::render
