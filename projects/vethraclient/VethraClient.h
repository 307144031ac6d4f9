#pragma once
// The program's application object: a GraphicsApp holding the game client,
// the GPU renderer record, the window input and its router and the Steam
// bridge; the constructor installs the client console in the client. Init
// starts Steam, hands the start parameters to the client, sets up input, the render-target pool, the random seeds and the worker
// pool, and opens the window; OnStart starts the renderer side and the
// "Logic thread", which runs the client under the game shell's loop. Each
// pass of the frame loop presents exactly once through the frame presenter.
// Shutdown releases the presenter, stops and joins the logic thread and
// only then tears the renderer, the client and the device down.
//
// Main thread, except the logic thread's body.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/client/AppFrameFigures.h"
#include "core/Thread.h"
#include "platform/CrashLogListener.h"
#include "platform/OverlayHandler.h"
#include "platform/SteamBridge.h"
#include "platform/WindowInput.h"
#include "platform/WindowInputRouter.h"
#include "platform/graphics/GraphicsApp.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/world/Client.h"

namespace mrth {

namespace os {
class OsGamepads;
}
namespace render {
class RenderTargetPool;
}

class VethraClient : public GraphicsApp, private OverlayWindowControl {
public:
    static constexpr const char* ApplicationName = "VethraClient";
    static constexpr const char* ApplicationId = "com.morvith.vethraclient";
    static constexpr const char* WindowTitle = "Vethra Valdrenn";
    static constexpr std::int32_t FramesPerSecond = 60;
    static constexpr std::uint32_t StartWaitMilliseconds = 100;
    static constexpr std::uint32_t RenderTargetPoolCapacity = 1;

    // The real render device and game client.
    VethraClient();
    // Over the given device and client (tests); neither is null.
    VethraClient(std::unique_ptr<GraphicsDevice> device, std::unique_ptr<tarnwick::Client> client);
    ~VethraClient() override;

    [[nodiscard]] bool Init(const AppParams& params) override;
    void Shutdown() override;
    void Update(float seconds) override;
    InputRouter* GetInput() override;
    void ResetInputState() override;
    void OnAudioMute() override;
    void OnAudioUnmute() override;
    bool OnStart(const AppParams& params) override;
    void SaveWindowPlacement(AppWindow& window) override;
    void FixedStep(bool last) override;
    void Render(float seconds) override;
    void AdjustContextParams(render::ContextParams& params) override;

    tarnwick::Client& GetClient() { return *m_client; }
    tarnwick::GpuRenderer& GetGpuRenderer() { return m_gpuRenderer; }
    WindowInput& GetWindowInput() { return m_windowInput; }
    const SteamBridgeSlot& GetSteamBridge() const { return m_steamBridge; }
    render::RenderTargetPool* GetRenderTargetPool() const { return m_renderTargetPool.get(); }
    // The vector the client accepted; empty until Init has handed one over.
    const std::vector<std::string>& StartParameters() const { return m_startParameters; }
    bool RenderStarted() const { return m_renderStarted; }
    bool LogicStarted() const { return m_logicStarted.load(std::memory_order_acquire); }
    bool GamepadsAvailable() const { return m_gamepads != nullptr; }

private:
    void LogicThreadBody(std::atomic<bool>& started);
    void StartRenderer();
    [[nodiscard]] bool StartLogicThread();
    // After a present: the queued screenshot paths get the presented frame.
    void WriteScreenshots();
    // The frame rate, the main context's last triangles and the step count, for
    // the console on the logic thread.
    void PublishFrameFigures();

    // OverlayWindowControl.
    void SetRenderViewEnabled(bool enabled) override;
    void FocusTopLevelWindow() override;
    void FocusRenderView() override;

    CrashLogListener m_crashListener;
    tarnwick::GpuRenderer m_gpuRenderer;
    // What the console reads of the frame loop; before the client, whose
    // console holds it.
    AppFrameFigures m_frameFigures;
    std::unique_ptr<tarnwick::Client> m_client;
    Thread m_logicThread;
    std::unique_ptr<os::OsGamepads> m_gamepads;
    WindowInputRouter m_inputRouter;
    WindowInput m_windowInput;
    SteamBridgeSlot m_steamBridge;
    OverlayCallable m_overlayHandler;
    std::unique_ptr<render::RenderTargetPool> m_renderTargetPool;
    std::vector<std::string> m_startParameters;
    bool m_renderStarted = false;
    std::atomic<bool> m_logicStarted{false};
    bool m_renderedThisFrame = false;
};

}  // namespace mrth
