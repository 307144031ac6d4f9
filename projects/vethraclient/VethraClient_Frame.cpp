// The application object once the window exists: the start of the renderer
// side and the logic thread, the per-pass present, the fixed steps, the
// placement record, input resets and the mute hooks.
#include <atomic>
#include <string>

#include "core/SleepPumpingMessages.h"
#include "core/ThreadRecord.h"
#include "hal/render/ApplicationTime.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "heap/ThreadHeap.h"
#include "platform/AppContext.h"
#include "platform/AppWindow.h"
#include "platform/FrameClock.h"
#include "platform/os/OsConsole.h"
#include "core/LogManager.h"
#include "tarnwick/morvith3/pix/PngWriter.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "vethraclient/PlacementRecord.h"
#include "vethraclient/VethraClient.h"

namespace mrth {
namespace {

constexpr std::uint32_t GlRendererName = 0x1F01;
constexpr std::uint32_t GlVersionName = 0x1F02;

// Titles the terminal the program runs in, as a console window would be.
void TitleConsole(const std::string& title) {
    if (!os::IsTerminal(os::Stream::Out)) return;
    const std::string text = "\x1b]0;" + title + " Console\x07";
    os::WriteAll(os::Stream::Out, text.data(), text.size());
}

}  // namespace

bool VethraClient::OnStart(const AppParams&) {
    if (AppWindow* const window = GetWindow()) {
        window->SetTitle(WindowTitle);
        window->Show(window->ShowState());
        window->SetShowState(ShowDefault);
    }
    TitleConsole(WindowTitle);
    // The login reports this machine; the main context answers the strings
    // when it is current here (none with a render thread of its own, and no
    // driver to ask without a window).
    std::string glRenderer;
    std::string glVersion;
    if (GetWindow() != nullptr) {
        (void)render::RenderDevice::ReadGlString(GlRendererName, glRenderer);
        (void)render::RenderDevice::ReadGlString(GlVersionName, glVersion);
    }
    m_client->collectMachineInfo(std::move(glRenderer), std::move(glVersion));
    m_gpuRenderer.CreateResources();
    StartRenderer();
    HandleWindowResize();
    // What the logic thread reads of the window and writes to it.
    if (AppWindow* const window = GetWindow()) m_client->setSurfaceState(&window->SurfaceState());
    // The logic thread's window requests and the window state it reads
    // travel in the frame record it is recording.
    m_client->setFrameRecordSource([this] { return &m_gpuRenderer.RecordingRecord(); });
    m_client->setFrameRateSink([this](std::int32_t focused, std::int32_t unfocused) {
        RunOnMainThread([focused, unfocused](Application& application) {
            static_cast<VethraClient&>(application).SetFrameRates(focused, unfocused);
        });
    });
    return StartLogicThread();
}

void VethraClient::StartRenderer() {
    m_gpuRenderer.SetMainThreadId(CurrentThreadId());
    const render::DeviceCapabilities& caps = render::CurrentDeviceCaps();
    m_gpuRenderer.SetMappedBuffers(caps.bufferRangeMapping || caps.persistentBufferMapping);
    m_gpuRenderer.SetStartFlag(false);
    m_gpuRenderer.SetFullscreenSwitch([this](bool on) { ApplyFullscreen(on); });
    m_gpuRenderer.StartCacheWorker(m_client->gameProfile());
    tarnwick::FramePresenter& presenter = tarnwick::FramePresenter::getInstance();
    // Released by an earlier run of an application in this process.
    if (presenter.isShutDown()) presenter.restart();
    m_renderStarted = true;
    SetFrameRates(FramesPerSecond, FramesPerSecond);
}

bool VethraClient::StartLogicThread() {
    std::atomic<bool> started{false};
    if (!m_logicThread.Start("Logic thread", [this, &started] { LogicThreadBody(started); })) {
        return false;
    }
    // The main thread keeps serving its window and queue meanwhile.
    while (!started.load(std::memory_order_acquire)) SleepPumpingMessages(StartWaitMilliseconds);
    return true;
}

void VethraClient::LogicThreadBody(std::atomic<bool>& started) {
    m_gpuRenderer.SetLogicThreadId(CurrentThreadId());
    (void)tarnwick::FramePresenter::getInstance();
    m_logicStarted.store(true, std::memory_order_release);
    // started lives on the main thread's stack: not touched after this.
    started.exchange(true, std::memory_order_acq_rel);
    m_client->run(m_windowInput);
    ShutdownThreadHeap();
}

void VethraClient::Update(float seconds) {
    m_renderedThisFrame = false;
    GraphicsApp::Update(seconds);
    PublishFrameFigures();
    // No device frame began: the logic thread still gets its frame back.
    if (!m_renderedThisFrame && m_renderStarted) {
        (void)tarnwick::FramePresenter::getInstance().present(false);
    }
    if (m_renderStarted) WriteScreenshots();
}

void VethraClient::PublishFrameFigures() {
    // The main context lives on this thread: its counts are read here.
    std::uint64_t triangles = 0;
    if (const render::RenderDevice* const device = render::GetRenderDevice()) {
        if (const render::ImmediateRenderContext* const context = device->MainContext())
            triangles = context->Gl().LastFrameCounts().triangles;
    }
    m_frameFigures.Publish(Stats().Fps(), triangles, TotalSteps());
}

void VethraClient::WriteScreenshots() {
    const std::vector<std::string> paths = m_client->screenshots().takeAll();
    if (paths.empty()) return;
    // The frame just presented stays the main thread's until the next present.
    const tarnwick::SoftwareFrame& frame = tarnwick::FramePresenter::getInstance().frontFrame();
    for (const std::string& path : paths) {
        std::string error;
        if (!tarnwick::WritePngArgb(path, {frame.pixels.data(), frame.pixels.size()},
                                    frame.canvasWidth, frame.canvasHeight, error)) {
            LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__,
                                       "Screenshot not saved: %s", error.c_str());
        }
    }
}

void VethraClient::Render(float) {
    // The frame clock has just ticked for this device frame.
    render::SetApplicationSeconds(static_cast<float>(FrameClock::Process().SinceBaseSeconds()));
    m_renderedThisFrame = true;
    tarnwick::FramePresenter& presenter = tarnwick::FramePresenter::getInstance();
    (void)presenter.present(true);
    // An unchanged frame the window still shows: nothing to swap.
    if (!presenter.presentedNewPicture()) KeepWindowPicture();
}

void VethraClient::FixedStep(bool) {
    runSteamCallbacks(m_steamBridge);
}

void VethraClient::AdjustContextParams(render::ContextParams& params) {
    // The main context stays on the main thread: no render thread.
    params.threaded = false;
}

InputRouter* VethraClient::GetInput() {
    return &m_inputRouter;
}

void VethraClient::SaveWindowPlacement(AppWindow& window) {
    SavedPlacement placement = window.GetPlacement();
    if (placement.showCommand == ShowNormal && !window.IsFullscreen()) {
        placement.outer = window.OuterRect();
    }
    m_client->storeWindowPlacement(BuildPlacementRecord(placement));
}

void VethraClient::ResetInputState() {
    m_windowInput.Touches().Reset();
    // The gesture handler lives on the logic thread: reset on its next tick.
    m_client->requestInputReset();
}

void VethraClient::OnAudioMute() {
    m_client->getAppContext()->muteAudio();
}

void VethraClient::OnAudioUnmute() {
    m_client->getAppContext()->clearAudioMute();
}

// The host has no disabled state for a window: while the overlay shows,
// the focus move below is what keeps input away from the view.
void VethraClient::SetRenderViewEnabled(bool) {}

void VethraClient::FocusTopLevelWindow() {
    if (AppWindow* const window = GetWindow()) window->TakeInputFocus();
}

void VethraClient::FocusRenderView() {
    if (AppWindow* const window = GetWindow()) window->TakeInputFocus();
}

}  // namespace mrth
