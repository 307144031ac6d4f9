/*
 * Puts a counting layer between a render device and SDL, so that tests can check which contexts
 * live, on which thread and in which slot. SetUp hands the layer and the listener to the device
 * before a main context exists. Start makes the pool first and the main context second, and has to
 * run before a test uses Main or ViewWorkers. ViewWorkers then collects one record from each
 * callback run on the pool.
 */
#pragma once
// A device on llvmpipe whose worker pool gets secondary contexts: the test
// thread stands for the main thread, a listener answers the device, and a
// layer over SDL's counts the contexts alive.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "core/TPSingleton.h"
#include "core/ThreadRecord.h"
#include "hal/render/DeviceListener.h"
#include "hal/render/WorkerSurfaces.h"
#include "hal/render/tests/GlTestWindow.h"

namespace mrth::render {

// Forwards to SDL's layer and keeps the set of contexts it made and did
// not delete yet.
class LiveContextLayer final : public os::OsGlContextLayer {
public:
    bool SetPixelFormat(os::GlWindowHandle window, const os::GlPixelFormat& format) override {
        return m_inner.SetPixelFormat(window, format);
    }
    os::GlContextHandle CreateContext(os::GlWindowHandle window,
                                      const os::GlContextRequest& request) override {
        const os::GlContextHandle context = m_inner.CreateContext(window, request);
        // A null handle means creation failed, so it is not counted. The lock covers the set
        // alone; creations on several workers do not wait here for one another's call into SDL.
        if (context != nullptr) {
            const std::lock_guard lock(m_mutex);
            m_live.insert(context);
        }
        return context;
    }
    bool MakeCurrent(os::GlWindowHandle window, os::GlContextHandle context) override {
        return m_inner.MakeCurrent(window, context);
    }
    bool DeleteContext(os::GlContextHandle context) override {
        {
            // The handle leaves the set before SDL deletes it. Afterwards another thread's
            // creation might receive the same value, and a late erase would drop that live context
            // from the count.
            const std::lock_guard lock(m_mutex);
            m_live.erase(context);
        }
        return m_inner.DeleteContext(context);
    }
    os::GlContextHandle CurrentContext() override { return m_inner.CurrentContext(); }
    os::GlWindowHandle CurrentWindow() override { return m_inner.CurrentWindow(); }
    void GetDrawableSize(os::GlWindowHandle window, int& width, int& height) override {
        m_inner.GetDrawableSize(window, width, height);
    }
    bool SwapWindow(os::GlWindowHandle window) override { return m_inner.SwapWindow(window); }
    bool SetSwapInterval(int interval) override { return m_inner.SetSwapInterval(interval); }
    std::string PlatformExtensions() override { return m_inner.PlatformExtensions(); }
    bool IsCurrentVisualSlow() override { return m_inner.IsCurrentVisualSlow(); }
    std::string LastError() override { return m_inner.LastError(); }

    // Includes the main context: after Start(4) the count is 5, four workers' contexts and the
    // main one.
    std::size_t LiveCount() const {
        const std::lock_guard lock(m_mutex);
        return m_live.size();
    }

private:
    os::OsGlContextLayer& m_inner = os::SdlGlContextLayer();
    mutable std::mutex m_mutex;
    std::unordered_set<os::GlContextHandle> m_live;
};

class CountingListener final : public DeviceListener {
public:
    bool OnContextsCreated() override {
        // Counted before answering, so a refusal shows up in the count as well.
        ++created;
        return answer.load();
    }
    void OnDeviceDestroyed() override { ++destroyed; }

    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};
    std::atomic<bool> answer{true};
};

// What one worker saw in RunWithThreadPoolRenderContexts.
struct WorkerView {
    std::uint64_t thread = 0;
    ImmediateRenderContext* context = nullptr;  // the worker's secondary context
    ImmediateRenderContext* slot = nullptr;     // the device's per-thread slot
    bool current = false;                       // its context current on the worker
};

class WorkerContextTest : public GlDeviceTest {
protected:
    void SetUp() override {
        ASSERT_EQ(TPSingleton::Current(), nullptr);
        GlDeviceTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function; without this check
        // the lines below would go on with a device that may not exist.
        if (HasFatalFailure()) return;
        // Set before Start creates the main context, so that one passes through m_live too and
        // Start(0) leaves a count of 1.
        m_device->SetGlPlatform(m_live, &LoadGlEntryPointsWithGlew);
        m_previousMain = MainThreadId();
        SetMainThreadId(CurrentThreadId());
        m_device->InitGlobalCaches({});
        m_device->AddListener(&m_listener);
    }

    void TearDown() override {
        // The base teardown runs while the pool still exists. The main thread id is restored last,
        // so both steps before it still see the test thread as main.
        GlDeviceTest::TearDown();
        TPSingleton::Destroy();
        SetMainThreadId(m_previousMain);
    }

    // A pool of workers (none for 0), then the main context, which gives
    // the workers their contexts.
    void Start(unsigned workers, bool legacyOnly = false) {
        if (workers > 0) TPSingleton::Create(workers);
        ContextParams params = Params();
        params.legacyOnly = legacyOnly;
        ASSERT_TRUE(m_device->CreateMainContext(params));
        ASSERT_TRUE(m_device->Caps().sharedWorkerContexts);
    }

    // The callback writes to locals by reference, which relies on the fan-out returning only after
    // its callbacks are done. Views come in the order workers finish, so tests must not read a
    // worker's index from the position.
    std::vector<WorkerView> ViewWorkers() {
        std::mutex mutex;
        std::vector<WorkerView> views;
        RenderDevice* const device = m_device;
        os::OsGlContextLayer& layer = m_live;
        device->RunWithThreadPoolRenderContexts([&](ImmediateRenderContext* context) {
            WorkerView view;
            view.thread = CurrentThreadId();
            view.context = context;
            view.slot = device->ThreadContext();
            // The null test comes first: a worker without a context reports false instead of
            // dereferencing null.
            view.current =
                context != nullptr && layer.CurrentContext() == context->Gl().PlatformContext();
            const std::lock_guard lock(mutex);
            views.push_back(view);
        });
        return views;
    }

    // Compares the window as well, because the right context could be current on a different
    // window.
    bool MainIsCurrent() {
        return m_live.CurrentContext() == Main().Gl().PlatformContext() &&
               m_live.CurrentWindow() == m_window->Handle();
    }

    LiveContextLayer m_live;
    CountingListener m_listener;
    std::uint64_t m_previousMain = 0;
};

}  // namespace mrth::render
