/*
 * Binds the top-level window, its surface view and the render device into one lifetime.
 * CreateWindow builds the window and view, SetSurface points the device's contexts at that view,
 * and Init then creates the main context on it and hands over to OnStart. Work posted by the
 * device's resource code arrives through a process-wide target pointer that the constructor sets
 * and the destructor clears. Shutdown takes the device down, and the destructor handles whatever
 * is still left.
 */
#include "platform/graphics/GraphicsApp.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

#include "core/Clock.h"
#include "core/LogManager.h"
#include "core/TPSingleton.h"
#include "hal/render/MainThreadPoster.h"
#include "heap/ThreadHeap.h"
#include "platform/FrameClock.h"
#include "platform/SystemInfo.h"
#include "platform/Window.h"
#include "platform/graphics/GraphicsAppSettings.h"

namespace mrth {
namespace {

// The application whose render-task queue the device's resource code fills.
std::mutex s_posterLock;
// Guarded by s_posterLock. The application constructed last is the target.
GraphicsApp* s_posterTarget = nullptr;

// The lock is held across the push, so the destructor can't clear the target and tear down the
// queue halfway through. Work posted while there is no target is dropped.
void PostRenderTask(render::MainThreadWork work) {
    const std::lock_guard lock(s_posterLock);
    if (s_posterTarget == nullptr) return;
    s_posterTarget->QueueRenderTask([work = std::move(work)](Application&) { work(); });
}

}  // namespace

GraphicsApp::GraphicsApp(std::unique_ptr<GraphicsDevice> device)
    : m_device(std::move(device)),
      m_clientToken(MRTH_DEFAULT_CLIENT_TOKEN),
      m_toolServer("127.0.0.1") {
    m_frameStartNs = NowNanoseconds();
    m_previousFrameStartNs = m_frameStartNs;
    m_closeCallback = [this] { return RequestQuit(); };
    if (SystemInfo::Current() == nullptr) SystemInfo::Create();
    m_device->CreateDeviceIfMissing();
    {
        const std::lock_guard lock(s_posterLock);
        // Set before the poster is installed, so the first task posted through it already finds
        // its queue.
        s_posterTarget = this;
    }
    render::SetMainThreadPoster(&PostRenderTask);
}

GraphicsApp::~GraphicsApp() {
    {
        const std::lock_guard lock(s_posterLock);
        // An application constructed later may have taken over the target; its registration must
        // survive this one's end.
        if (s_posterTarget == this) {
            s_posterTarget = nullptr;
            render::SetMainThreadPoster(nullptr);
        }
    }
    // Shutdown destroys the device too, hence the check.
    if (m_device->DeviceExists()) m_device->DestroyDevice();
    if (SystemInfo::Current() != nullptr) SystemInfo::Destroy();
    // Cleared after the target is withdrawn, so PostRenderTask can't refill the queue.
    m_renderTasks.Clear();
    m_messagePump = nullptr;
    m_closeCallback = nullptr;
    // The window's close list holds the callback's address.
    if (m_window) m_window->CloseHandlerList().Remove(&m_closeCallback);
    m_surface.reset();
    m_window.reset();
    m_device->UnregisterResource(m_deviceResource);
}

void GraphicsApp::CreateWindow(const AppParams& params) {
    ApplyParams(params);
    // The previous window outlives the switch of the surface away from it.
    std::unique_ptr<AppWindow> previous = std::move(m_window);
    // The list stores the address of m_closeCallback, which the new window will use as well, so
    // the old window gives it up first.
    if (previous) previous->CloseHandlerList().Remove(&m_closeCallback);
    m_window = std::make_unique<AppWindow>(*this, m_windowParams);
    SetSurface(CreateSurfaceView());
    // Has to follow SetSurface: ApplyFullscreen returns at once without a surface.
    if (m_window->SavedFullscreen() != m_window->IsFullscreen()) {
        ApplyFullscreen(m_window->SavedFullscreen());
    }
    m_window->CloseHandlerList().Add(&m_closeCallback);
}

void GraphicsApp::DestroyWindow() {
    if (m_window) m_window->CloseHandlerList().Remove(&m_closeCallback);
    m_surface.reset();
    m_window.reset();
}

std::shared_ptr<Window> GraphicsApp::CreateSurfaceView() {
    // The null result is one SetSurface accepts.
    if (!m_window) return nullptr;
    return Window::Create(*m_window, GetInput());
}

// The old view is kept in a local until the end, so the contexts have moved off its window before
// this reference to it is released. A null surface moves them to a default handle.
void GraphicsApp::SetSurface(std::shared_ptr<Window> surface) {
    const std::shared_ptr<Window> previous = std::move(m_surface);
    m_surface = std::move(surface);
    if (m_window) {
        m_window->SetView(m_surface);
        if (m_surface) m_window->TakeInputFocus();
    }
    const os::GlWindowHandle target = m_surface ? m_surface->GlWindow() : os::GlWindowHandle();
    if (m_device->SharesWorkerContexts()) m_device->MoveWorkerContexts(target);
    m_device->MoveThreadContext(target);
    if (m_device->HasMainContext()) m_device->MoveMainContext(target);
}

void GraphicsApp::HandleWindowResize() {
    if (m_window && m_window->TakeWindowChanged()) {
        (void)m_window->ResizeHandlerList().Fire(m_window->ClientWidth(), m_window->ClientHeight());
        if (m_window->IsCreated()) SaveWindowPlacement(*m_window);
        // The logic thread lays its frame out for this size.
        int width = 0;
        int height = 0;
        m_window->GetDrawableSize(width, height);
        m_window->SurfaceState().PublishDrawableSize(width, height);
    }
    // This part runs on every call, changed window or not. The window's own view takes precedence
    // over m_surface; with no m_surface, that view still counts if the main context draws to its
    // window.
    const std::shared_ptr<Window> view = m_window ? m_window->View() : nullptr;
    const bool viewIsMain = view && m_device->HasMainContext() &&
                            view->GlWindow() == m_device->MainContextWindow();
    const std::shared_ptr<Window> surface = view ? view : m_surface;
    if (surface && (m_surface || viewIsMain) && m_device->IsMainContextUsable()) {
        m_device->UpdateBackBufferSize(*surface);
    }
}

// Uses the first size the surface lists. Without a window, a surface or any listed size nothing
// changes, whichever way on points.
void GraphicsApp::ApplyFullscreen(bool on) {
    if (!m_window || !m_surface) return;
    std::vector<SurfaceSize> sizes;
    m_surface->fullscreenSizes(sizes);
    if (sizes.empty()) return;
    m_surface->SetRequestedSize(sizes.front());
    (void)m_window->setFullscreen(on);
}

bool GraphicsApp::Init(const AppParams& params) {
    if (!m_window && !m_surface) CreateWindow(params);
    if (m_window && !m_window->IsCreated()) {
        // No window, no context: the start ends here, saying why, rather
        // than in the context's fatal report.
        LogManager::Instance().Log(0, LogManager::FatalLevel, __FILE__, __LINE__,
                                   "No window: %s", m_window->CreationError().c_str());
        std::fprintf(stderr, "no window could be opened: %s\n",
                     m_window->CreationError().c_str());
        // An exit code set earlier is kept.
        if (ExitCode() == 0) SetExitCode(NoWindowExitCode);
        return false;
    }
    m_device->InitGlobalCaches(CacheSizes);

    render::ContextParams contextParams;
    contextParams.width = 0;
    contextParams.height = 0;
    // The window asks for swaps synchronised to the display: a frame loop
    // with no limit of its own presents no faster than the display shows.
    contextParams.swapInterval = render::ContextParams::AdaptiveSwapInterval;
    contextParams.colourBits = 32;
    contextParams.depthBits = 24;
    contextParams.stencilBits = 8;
    contextParams.reserved = 0;
    contextParams.debug = false;
    contextParams.legacyOnly = false;
    contextParams.shared = false;
    contextParams.threaded = true;
    if (m_surface) contextParams.window = m_surface->GlWindow();
    // Comes after the defaults and the window handle, so an override sees them all and can change
    // each before the context is made.
    AdjustContextParams(contextParams);

    if (!m_device->CreateMainContext(contextParams)) return false;
    m_device->RegisterResource(m_deviceResource);
    ApplyParams(params);
    if (!m_device->HasPrimShaders()) m_device->CreatePrimShaders();
    m_startMs = NowNanoseconds() / NanosecondsPerMillisecond;
    // On success the lock stays held past the return for the first frame to release; if OnStart
    // fails it is released below.
    m_initLocked = m_device->LockThreadContext();
    HandleWindowResize();
    const bool result = OnStart(params);
    if (!result && m_initLocked) {
        m_device->UnlockThreadContext();
        m_initLocked = false;
    }
    FrameClock& clock = FrameClock::Process();
    // Ticked after OnStart, so the time spent starting up is not counted in the first frame's
    // interval.
    clock.Tick();
    m_previousClockNs = clock.NowNs();
    m_previousEndNs = m_previousClockNs;
    return result;
}

void GraphicsApp::Shutdown() {
    m_device->UnregisterResource(m_deviceResource);
    // The main context goes first, then the primitive shaders, then the device itself.
    if (m_device->HasMainContext()) m_device->ShutdownMainContext();
    m_device->DeletePrimShaders();
    // The device-wide caches belong to the device and go with it.
    m_device->DestroyDevice();
    ShutdownThreadHeap();
    TPSingleton::Destroy();
}

void GraphicsApp::ResetFrameStats() {
    m_frameStats.Reset();
}

AppWindow* GraphicsApp::GetWindow() {
    return m_window.get();
}

void GraphicsApp::SetWindow(AppWindow* window) {
    // Resetting a unique_ptr to the pointer it already holds would delete the window and keep a
    // dangling pointer. Any other window passed in becomes owned here.
    if (window == m_window.get()) return;
    if (m_window) m_window->CloseHandlerList().Remove(&m_closeCallback);
    m_window.reset(window);
}

Window* GraphicsApp::GetSurface() {
    return m_surface.get();
}

void GraphicsApp::ApplyParams(const AppParams& params) {
    Application::ApplyParams(params);
    // Zero width means not set yet, so the first non-zero width wins: 1280 x 720 followed by 800 x
    // 600 stays 1280 x 720. Height and flags are taken along with the width, not separately.
    if (m_windowParams.clientWidth == 0) {
        m_windowParams.clientWidth = params.width;
        m_windowParams.clientHeight = params.height;
        m_windowParams.flags = params.windowFlag;
    }
}

// Returns the pump that was installed before, so a caller can put it back later.
MessagePump GraphicsApp::SetMessagePump(MessagePump pump) {
    std::swap(pump, m_messagePump);
    return pump;
}

void GraphicsApp::SetHostFlag(bool on) {
    m_hostFlag = on;
}

bool GraphicsApp::GetHostFlag() const {
    return m_hostFlag;
}

void GraphicsApp::SetPresentEnabled(bool on) {
    m_presentEnabled = on;
}

bool GraphicsApp::IsPresentEnabled() const {
    return m_presentEnabled;
}

void GraphicsApp::OnFrame() {}

bool GraphicsApp::IsInFixedStep() const {
    return m_inFixedStep;
}

// Does nothing by default; HandleWindowResize calls it after a reported change of a created
// window.
void GraphicsApp::SaveWindowPlacement(AppWindow&) {}

void GraphicsApp::OnFewArguments() {}

void GraphicsApp::AdjustContextParams(render::ContextParams&) {}

// The close callback calls this through the object, so a derived class's override also decides
// what closing the window does.
bool GraphicsApp::RequestQuit() {
    SetRunning(false);
    return true;
}

void GraphicsApp::OnFirstFrame() {}

bool GraphicsApp::HasFocus() const {
    if (!m_window) return false;
    const std::shared_ptr<Window> view = m_window->View();
    return view && view->NativeHandle() != nullptr && m_window->HasInputFocus();
}

// PostRenderTask calls this with s_posterLock held, so nothing run from here may post through it
// again.
void GraphicsApp::QueueRenderTask(MainThreadTask task) {
    m_renderTasks.Push(std::move(task));
}

}  // namespace mrth
