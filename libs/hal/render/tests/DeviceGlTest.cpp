// The render device on a real context: Mesa's llvmpipe under Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "hal/render/FrameEndHook.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/tests/GlTestWindow.h"
#include "rendertest/GlCallCounter.h"

namespace mrth::render {
namespace {

// Brings the render device up on a real GL context and checks what it holds: the version, the
// capability record, the lock count, the frame end hooks and the window. Each test starts by
// creating the main context from the fixture's Params, as the queries, locks and hooks depend on
// it. The fixture's layer counts context creations, make-current calls and swaps, so tests can
// tell a call that did work from one that had nothing to do. The threading test also moves the
// context between threads, which means releasing it on one before another locks it.
TEST_F(GlDeviceTest, MainContextIsCoreAndDraws) {
    ASSERT_TRUE(m_device->CreateMainContext(Params()));
    const GlStateCache& cache = Main().Gl();
    EXPECT_EQ(cache.Major(), 4);
    EXPECT_EQ(cache.Minor(), 5);
    EXPECT_NE(m_device->VersionString().find("Core Profile"), std::string::npos);
    EXPECT_TRUE(cache.IsInitialised());
    EXPECT_EQ(cache.LockCount(), 0);
    EXPECT_EQ(m_layer.swaps, 2);  // the two cleared frames
    EXPECT_TRUE(m_device->IsRenderThread());
    EXPECT_EQ(m_device->ThreadContext(), &Main());

    GLubyte pixel[4] = {};
    gl.ClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.ReadPixels(WindowSize / 2, WindowSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    // A quarter of 255 is 63.75, a half 127.5 and three quarters 191.25; the margin of 1 allows
    // for either rounding.
    EXPECT_NEAR(pixel[0], 64, 1);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_NEAR(pixel[2], 191, 1);

    // The record the probe left.
    const DeviceCapabilities& caps = m_device->Caps();
    EXPECT_EQ(caps.shadingLanguageMajor, 4);
    EXPECT_EQ(caps.shadingLanguageMinor, 50);
    EXPECT_EQ(m_device->ShaderLevel(), 3u);
    EXPECT_LE(caps.maxImageUnits, MaxImageUnits);
    EXPECT_GT(caps.maxCombinedTextureUnits, 0);
    EXPECT_GT(m_device->ExtensionCount(), 0u);
    EXPECT_TRUE(caps.sharedWorkerContexts);
    EXPECT_TRUE(caps.s3tcTextures);

    Main().Shutdown();
    EXPECT_FALSE(cache.IsInitialised());
}

TEST_F(GlDeviceTest, LegacyOnlyKeepsTheFirstContext) {
    ContextParams params = Params();
    params.legacyOnly = true;
    ASSERT_TRUE(m_device->CreateMainContext(params));
    // The first context is kept, so the version loop makes no second one.
    EXPECT_EQ(m_layer.creates, 1);
    // The version comes from GL itself.
    EXPECT_GE(Main().Gl().Major(), 2);
    EXPECT_EQ(m_device->VersionString().find("Core Profile"), std::string::npos);
}

TEST_F(GlDeviceTest, LiveRecordIsTheFunctionOfTheLiveDescription) {
    ASSERT_TRUE(m_device->CreateMainContext(Params()));
    // Reads the driver a second time, so the record the device holds can be compared with one
    // derived afresh from the same context.
    const DriverDescription live = ReadDriverDescription(Main().Gl(), false, 0);
    const DeviceCapabilities derived = DeriveCapabilities(live);
    const DeviceCapabilities& held = m_device->Caps();

    // The renderable-format rows are the probe's render targets' results.
    const std::vector<std::string> tested = {
        "rgba32fRenderable", "rgba16fRenderable",  "r11g11b10fRenderable", "r8Renderable",
        "depth24Renderable", "packedDepthStencil", "depth32Renderable"};
    // The renderable flags are left out because the device sets them from render targets it really
    // made, which a description alone cannot reproduce.
    const auto untested = [&](const char* name) {
        return std::find(tested.begin(), tested.end(), name) == tested.end();
    };
    // Keeping the names beside the values makes a mismatch show which flag differs.
    std::vector<std::pair<std::string, bool>> heldFlags;
    std::vector<std::pair<std::string, bool>> derivedFlags;
    ForEachCapabilityFlag(held, [&](const char* name, bool v) {
        if (untested(name)) heldFlags.emplace_back(name, v);
    });
    ForEachCapabilityFlag(derived, [&](const char* name, bool v) {
        if (untested(name)) derivedFlags.emplace_back(name, v);
    });
    EXPECT_EQ(heldFlags, derivedFlags);
    EXPECT_TRUE(m_device->RenderTargetsTested());
    EXPECT_EQ(held.maxTextureSize, derived.maxTextureSize);
    EXPECT_EQ(held.maxImageUnits, derived.maxImageUnits);
    EXPECT_EQ(held.vertexUniformVectors, derived.vertexUniformVectors);
    EXPECT_EQ(held.maxViewportWidth, derived.maxViewportWidth);
    EXPECT_EQ(held.shadingLanguage, derived.shadingLanguage);
    EXPECT_EQ(live.renderer, m_device->RendererString());
    // The queries behind the description.
    GlStateCache& cache = Main().Gl();
    const std::vector<std::string> names = cache.ListExtensions(4);
    EXPECT_NE(std::find(names.begin(), names.end(), "GL_ARB_sync"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "GLX_ARB_create_context"), names.end());
    // The list holds the GLX spelling, yet a question under the WGL name is answered with yes as
    // well.
    EXPECT_TRUE(cache.IsExtensionSupported("WGL_ARB_create_context", 4));
    EXPECT_TRUE(cache.IsExtensionSupported("GL_ARB_sync", 4));
    // Names are compared whole: one that merely begins with a supported extension's name doesn't
    // count.
    EXPECT_FALSE(cache.IsExtensionSupported("GL_ARB_sync_", 4));
    bool srgb = true;
    bool wideSubImage = false;
    EXPECT_TRUE(cache.ProbeEtc2Support(srgb, wideSubImage));
    EXPECT_TRUE(srgb);
    EXPECT_FALSE(wideSubImage);
    // The probe leaves no error and no texture behind.
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Starts at -1, so a query that wrote nothing could not pass for texture 0.
    GLint bound = -1;
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(GlDeviceTest, LockCountsAndMakesCurrentOnce) {
    ASSERT_TRUE(m_device->CreateMainContext(Params()));
    // With no context current the first Lock has to make one current. The counter is then reset to
    // leave out the calls made during creation.
    ASSERT_TRUE(os::SdlGlContextLayer().MakeCurrent({}, nullptr));
    m_layer.makeCurrents = 0;
    ASSERT_TRUE(Main().Lock());
    ASSERT_TRUE(Main().Lock());
    EXPECT_EQ(Main().Gl().LockCount(), 2);
    EXPECT_EQ(m_layer.makeCurrents, 1);
    Main().Unlock();
    Main().Unlock();
    EXPECT_EQ(Main().Gl().LockCount(), 0);
    // The last Unlock brings the count to 0 but leaves the context current on this thread.
    EXPECT_EQ(os::SdlGlContextLayer().CurrentContext(), Main().Gl().PlatformContext());
}

TEST_F(GlDeviceTest, WorkerThreadsFlushAroundTheLockTheMainThreadNever) {
    ASSERT_TRUE(m_device->CreateMainContext(Params()));
    test::GlCallCounter counter;
    ASSERT_TRUE(Main().Lock());
    Main().Unlock();
    EXPECT_EQ(counter.Calls(GlEntry::Flush), 0u);

    // A context can be current on one thread at a time, so the main thread lets go of it before
    // the worker locks. Each worker releases it again before it ends, for the next thread to use.
    ASSERT_TRUE(os::SdlGlContextLayer().MakeCurrent({}, nullptr));
    bool workerLocked = false;
    std::thread worker([&] {
        workerLocked = Main().Lock();
        Main().Unlock();
        (void)os::SdlGlContextLayer().MakeCurrent({}, nullptr);
    });
    // The join comes before workerLocked is read, so the two threads don't touch it at once.
    worker.join();
    EXPECT_TRUE(workerLocked);
    // The worker had no context before the lock: only the unlock flushes.
    EXPECT_EQ(counter.Calls(GlEntry::Flush), 1u);

    // One with a context of its own flushes that first.
    std::thread withContext([&] {
        workerLocked = Main().Lock();
        Main().Unlock();
        workerLocked = workerLocked && Main().Lock();
        Main().Unlock();
        (void)os::SdlGlContextLayer().MakeCurrent({}, nullptr);
    });
    withContext.join();
    EXPECT_TRUE(workerLocked);
    // The first lock finds no context and doesn't flush. Its unlock, the second lock and the
    // second unlock flush once each, which adds three to the earlier one.
    EXPECT_EQ(counter.Calls(GlEntry::Flush), 1u + 3u);

    // The main thread's lock and unlock leave the count at 4, even after workers have used the
    // context.
    ASSERT_TRUE(Main().Lock());
    Main().Unlock();
    EXPECT_EQ(counter.Calls(GlEntry::Flush), 4u);
}

class Hook : public FrameEndHook {
public:
    Hook(int id, std::vector<int>& calls) : m_id(id), m_calls(calls) {}
    void OnFrameEnd() override {
        // The call is noted before onEnd runs, because onEnd may free this object and m_id with
        // it.
        m_calls.push_back(m_id);
        if (onEnd) onEnd();  // may destroy this hook: nothing after it
    }
    std::function<void()> onEnd;

private:
    int m_id;
    std::vector<int>& m_calls;
};

TEST_F(GlDeviceTest, FrameEndHooksSurviveHooksDestroyedMidWalk) {
    std::vector<int> calls;
    std::vector<std::unique_ptr<Hook>> hooks;
    // Constructing a hook is enough to register it, as the count below shows.
    for (int id = 0; id < 4; ++id) hooks.push_back(std::make_unique<Hook>(id, calls));
    EXPECT_EQ(m_device->FrameEndHookCount(), 4u);

    m_device->RunFrameEndHooks();
    EXPECT_TRUE(calls.empty());  // no main context yet

    ASSERT_TRUE(m_device->CreateMainContext(Params()));
    // The last hook, called first, destroys itself and hook 1, not called yet.
    hooks[3]->onEnd = [&hooks] {
        // Hook 1 has to go first. Resetting hook 3 destroys the std::function that holds this
        // lambda, so the captured reference must not be used after that.
        hooks[1].reset();
        hooks[3].reset();
    };
    m_device->RunFrameEndHooks();
    // Hooks run from the newest to the oldest. Hook 1 was destroyed before its turn, so the walk
    // passes over it and still reaches hook 0.
    EXPECT_EQ(calls, (std::vector<int>{3, 2, 0}));
    EXPECT_EQ(m_device->FrameEndHookCount(), 2u);

    calls.clear();
    m_device->RunFrameEndHooks();
    EXPECT_EQ(calls.size(), 2u);

    calls.clear();
    // The two remaining hooks are still alive, but the walk does nothing once the main context has
    // been shut down.
    Main().Shutdown();
    m_device->RunFrameEndHooks();
    EXPECT_TRUE(calls.empty());  // the context is no longer initialised
}

TEST_F(GlDeviceTest, ContextMovesToAnotherWindow) {
    ASSERT_TRUE(m_device->CreateMainContext(Params()));
    std::string error;
    const auto other = os::OsGlWindow::CreateHidden(32, 16, {}, error);
    ASSERT_NE(other, nullptr) << error;
    GlStateCache& cache = Main().Gl();
    // Moving to the other window makes the context current there and takes over its size of 32 x
    // 16.
    ASSERT_TRUE(cache.SetWindow(other->Handle()));
    EXPECT_EQ(os::SdlGlContextLayer().CurrentWindow(), other->Handle());
    EXPECT_EQ(cache.Window(), other->Handle());
    EXPECT_EQ(cache.Width(), 32u);
    EXPECT_EQ(cache.Height(), 16u);

    GLubyte pixel[4] = {};
    gl.ClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    // The far corner of the 32 x 16 window, so the clear must have covered the new window in full.
    gl.ReadPixels(31, 15, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);

    m_layer.makeCurrents = 0;
    ASSERT_TRUE(cache.SetWindow(other->Handle()));  // the same window: nothing
    // An empty handle is accepted and ignored, so the context stays where it is.
    ASSERT_TRUE(cache.SetWindow({}));
    EXPECT_EQ(m_layer.makeCurrents, 0);
    // Back to the first window before the second one goes.
    ASSERT_TRUE(cache.SetWindow(m_window->Handle()));
    EXPECT_EQ(cache.Width(), static_cast<std::uint32_t>(WindowSize));
}

using GlDeviceDeathTest = GlDeviceTest;

TEST_F(GlDeviceDeathTest, SoftwareRenderingIsRefusedWhenAccelerationIsRequired) {
    // The threadsafe style starts the test program afresh for the child instead of continuing from
    // a bare fork, which would carry over the display connection but not the driver's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ContextParams params = Params();
    params.requireHardwareAcceleration = true;
    EXPECT_EXIT((void)m_device->CreateMainContext(params), testing::KilledBySignal(SIGSEGV),
                "WGL: Driver reports pixel format is not hardware accelerated\\.");
}

}  // namespace
}  // namespace mrth::render
