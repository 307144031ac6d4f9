#pragma once
// A context layer that forwards to another and counts what passes through;
// it can also pretend the window has another drawable size.

#include <atomic>

#include "platform/os/OsGlContextLayer.h"

namespace mrth::test {

// Forwards to another layer and counts what passes through.
class CountingGlContextLayer final : public os::OsGlContextLayer {
public:
    explicit CountingGlContextLayer(os::OsGlContextLayer& inner) : m_inner(inner) {}

    bool SetPixelFormat(os::GlWindowHandle window, const os::GlPixelFormat& format) override {
        return m_inner.SetPixelFormat(window, format);
    }
    os::GlContextHandle CreateContext(os::GlWindowHandle window,
                                      const os::GlContextRequest& request) override {
        ++creates;
        return m_inner.CreateContext(window, request);
    }
    bool MakeCurrent(os::GlWindowHandle window, os::GlContextHandle context) override {
        if (context != nullptr) ++makeCurrents;
        return m_inner.MakeCurrent(window, context);
    }
    bool DeleteContext(os::GlContextHandle context) override {
        ++deletes;
        return m_inner.DeleteContext(context);
    }
    os::GlContextHandle CurrentContext() override { return m_inner.CurrentContext(); }
    os::GlWindowHandle CurrentWindow() override { return m_inner.CurrentWindow(); }
    void GetDrawableSize(os::GlWindowHandle window, int& width, int& height) override {
        m_inner.GetDrawableSize(window, width, height);
        // A size set by the test stands in for a resized window.
        if (drawableWidth > 0) width = drawableWidth;
        if (drawableHeight > 0) height = drawableHeight;
    }
    bool SwapWindow(os::GlWindowHandle window) override {
        ++swaps;
        return m_inner.SwapWindow(window);
    }
    bool SetSwapInterval(int interval) override {
        ++swapIntervals;
        return m_inner.SetSwapInterval(interval);
    }
    std::string PlatformExtensions() override { return m_inner.PlatformExtensions(); }
    bool IsCurrentVisualSlow() override { return m_inner.IsCurrentVisualSlow(); }
    std::string LastError() override { return m_inner.LastError(); }

    std::atomic<int> creates{0};
    std::atomic<int> makeCurrents{0};  // with a context; releases are not counted
    std::atomic<int> deletes{0};
    std::atomic<int> swaps{0};
    std::atomic<int> swapIntervals{0};
    std::atomic<int> drawableWidth{0};  // 0: the window's own
    std::atomic<int> drawableHeight{0};

private:
    os::OsGlContextLayer& m_inner;
};

}  // namespace mrth::test
