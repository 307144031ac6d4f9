#pragma once
// A pretend driver behind the host's context layer, for tests of context
// creation without a display. Its contexts report versions as configured,
// and FakeGlContextLayer::LoadEntryPoints fills the dispatch table with
// entry points that answer from the current fake context. One active fake
// at a time (the latest constructed).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/OsGlContextLayer.h"

namespace mrth::test {

struct FakeDriver {
    // Highest version a core request may ask for; higher ones are refused.
    int maxMajor = 4;
    int maxMinor = 5;
    // When set (>= 0), every core context reports this version; otherwise
    // it reports the highest version, as Mesa does.
    int reportMajor = -1;
    int reportMinor = -1;
    bool createContextExtension = true;  // GLX_ARB_create_context listed
    bool refuseLegacy = false;
    bool refuseCore = false;        // every core attempt comes back null
    bool refuseBelowThree = false;  // core attempts below 3.0 come back null
    unsigned glewError = 0;         // what LoadEntryPoints returns
    bool nullEntryPoints = false;   // LoadEntryPoints leaves the table empty
    std::string renderer = "Fake Renderer";
    std::string vendor = "Fake Vendor";
};

struct FakeContextRequest {
    int major = 0;
    int minor = 0;
    bool debug = false;
    bool shared = false;
};

class FakeGlContextLayer final : public os::OsGlContextLayer {
public:
    explicit FakeGlContextLayer(FakeDriver driver = {});
    ~FakeGlContextLayer() override;

    // The loader to hand to RenderDevice::SetGlPlatform.
    static unsigned LoadEntryPoints();

    bool SetPixelFormat(os::GlWindowHandle window, const os::GlPixelFormat& format) override;
    os::GlContextHandle CreateContext(os::GlWindowHandle window,
                                      const os::GlContextRequest& request) override;
    bool MakeCurrent(os::GlWindowHandle window, os::GlContextHandle context) override;
    bool DeleteContext(os::GlContextHandle context) override;
    os::GlContextHandle CurrentContext() override { return m_current; }
    os::GlWindowHandle CurrentWindow() override { return m_currentWindow; }
    void GetDrawableSize(os::GlWindowHandle window, int& width, int& height) override;
    bool SwapWindow(os::GlWindowHandle window) override;
    bool SetSwapInterval(int interval) override;
    std::string PlatformExtensions() override;
    bool IsCurrentVisualSlow() override { return false; }
    std::string LastError() override { return m_lastError; }

    FakeDriver& Driver() { return m_driver; }
    // Every CreateContext call, legacy ones included, in order.
    const std::vector<FakeContextRequest>& Requests() const { return m_requests; }
    int LiveContexts() const;
    int MakeCurrentCalls() const { return m_makeCurrentCalls; }
    int Swaps() const { return m_swaps; }
    // Every interval SetSwapInterval was given, in order.
    const std::vector<int>& SwapIntervals() const { return m_swapIntervals; }
    // The version the current context reports (0.0 without one).
    void CurrentVersion(int& major, int& minor) const;

    // A stand-in window handle; the fake never touches it.
    static os::GlWindowHandle Window();

private:
    struct Context {
        int major = 0;
        int minor = 0;
        bool live = true;
    };

    FakeDriver m_driver;
    std::vector<std::unique_ptr<Context>> m_contexts;
    std::vector<FakeContextRequest> m_requests;
    os::GlContextHandle m_current = nullptr;
    os::GlWindowHandle m_currentWindow;
    int m_makeCurrentCalls = 0;
    int m_swaps = 0;
    std::vector<int> m_swapIntervals;
    std::string m_lastError;
};

}  // namespace mrth::test
