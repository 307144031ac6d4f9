#pragma once
// The application base with a window and a render device: it owns the
// top-level window and the render surface, makes the process-wide render
// device and system description, creates the main render context and the
// primitive shader set, and runs the main thread's frame (pacing at the
// focused or unfocused rate, fixed steps, the main-thread and render-task
// queues, frame statistics, begin/end/present). The game's work goes into
// FixedStep and Render.
//
// Everything here runs on the main thread, except QueueRenderTask.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "hal/render/ContextParams.h"
#include "hal/render/DeviceResource.h"
#include "platform/AppWindow.h"
#include "platform/Application.h"
#include "platform/FrameStats.h"
#include "platform/MainThreadTaskQueue.h"
#include "platform/WindowParams.h"
#include "platform/graphics/DisplayPacer.h"
#include "platform/graphics/GraphicsDevice.h"

namespace mrth {

class Window;

class GraphicsApp : public Application {
public:
    static constexpr std::int32_t DefaultStepMs = 20;
    // Fixed steps run in one frame at most; older due steps are dropped.
    static constexpr std::uint32_t MaxStepsPerFrame = 100;
    static constexpr GlobalCacheSizes CacheSizes = {512, 512, 32, 512, 32, 2048};
    static constexpr std::uint64_t NanosecondsPerMillisecond = 1'000'000;
    static constexpr std::uint64_t NanosecondsPerSecond = 1'000'000'000;
    // The exit status of a start that could open no window (no display).
    static constexpr std::int32_t NoWindowExitCode = 1;

    // Makes the process-wide SystemInfo and render device, each only when
    // none exists; the render device is reached through the adapter over
    // RenderDevice (defined in device/, with the adapter).
    GraphicsApp();
    // The same over the given device (tests hand in a fake); not null.
    explicit GraphicsApp(std::unique_ptr<GraphicsDevice> device);
    // Deletes the render device and SystemInfo when they still exist and
    // destroys queued render tasks unrun.
    ~GraphicsApp() override;

    void CreateWindow(const AppParams& params) override;
    void DestroyWindow() override;
    [[nodiscard]] bool Init(const AppParams& params) override;
    void Shutdown() override;
    void Update(float seconds) override;
    void ResetFrameStats() override;
    AppWindow* GetWindow() override;
    void SetWindow(AppWindow* window) override;
    Window* GetSurface() override;
    void SetSurface(std::shared_ptr<Window> surface) override;
    void ApplyParams(const AppParams& params) override;
    MessagePump SetMessagePump(MessagePump pump) override;
    void SetHostFlag(bool on) override;
    bool GetHostFlag() const override;
    void SetPresentEnabled(bool on) override;
    bool IsPresentEnabled() const override;
    void OnFrame() override;

    virtual bool IsInFixedStep() const;
    virtual void SaveWindowPlacement(AppWindow& window);
    // Reads the shell's options from the arguments; nothing in this program
    // calls it.
    virtual void ParseCommandLine(const AppParams& params);
    virtual void OnFewArguments();
    // One fixed step of stepMs; last is true on the last step of a frame.
    virtual void FixedStep(bool last) = 0;
    virtual void Render(float seconds) = 0;
    virtual void AdjustContextParams(render::ContextParams& params);
    // The window's close handler: stops the frame loop.
    virtual bool RequestQuit();
    virtual void OnFirstFrame();

    // The window's view has a host window and that window has the keyboard focus.
    bool HasFocus() const;
    // Reports a changed window to the resize handlers and the placement,
    // and follows the surface's size with the main context's back buffer.
    void HandleWindowResize();
    void ApplyFullscreen(bool on);
    std::shared_ptr<Window> CreateSurfaceView();

    // The planned start of the next frame: with rate frames per second,
    // sleeps on the process clock until reference plus one period and
    // returns that time; a frame already late (or rate 0) does not wait and
    // returns now. Times in nanoseconds.
    static std::uint64_t WaitForNextFrame(std::uint32_t rate, std::uint64_t reference,
                                          std::uint64_t now);

    // Called from Render: the frame drew nothing new, the window still shows
    // the last picture swapped to it, so this frame swaps nothing. The next
    // frame is then paced as one the display did not hold back.
    void KeepWindowPicture() { m_keepPicture = true; }
    // Frames that swapped nothing so far.
    std::uint64_t KeptPictures() const { return m_keptPictures; }

    // Queues work for the main thread, run in Update while the main context
    // is usable; any thread. Tasks still queued at destruction never run.
    void QueueRenderTask(MainThreadTask task);

    // Pacing rates in frames per second. 0 paces nothing of its own: a
    // frame presented to the window is then held to the display's refresh,
    // by the display's synchronised swaps or, where the host ignores those,
    // by sleeping to the refresh (DisplayPacer).
    void SetFrameRates(std::int32_t focused, std::int32_t unfocused) {
        m_focusedFps = focused;
        m_unfocusedFps = unfocused;
    }
    std::int32_t FocusedFps() const { return m_focusedFps; }
    std::int32_t UnfocusedFps() const { return m_unfocusedFps; }

    std::int32_t StepMs() const { return m_stepMs; }
    std::int32_t StepsPerSecond() const { return m_stepsPerSecond; }
    std::int32_t TotalSteps() const { return m_totalSteps; }
    std::int32_t StepsDone() const { return m_stepsDone; }
    std::int32_t FramesDrawn() const { return m_framesDrawn; }
    std::uint64_t StartMs() const { return m_startMs; }
    std::uint64_t UpdateCount() const { return m_updateCount; }
    std::uint64_t PacedNs() const { return m_pacedNs; }
    const FrameStats& Stats() const { return m_frameStats; }
    bool FirstFrameDone() const { return m_firstFrameDone; }

    WindowParams& MutableWindowParams() { return m_windowParams; }
    const WindowParams& GetWindowParams() const { return m_windowParams; }

    // Values of the shell's options ("-server" and the rest).
    const std::string& Server() const { return m_server; }
    const std::string& Port() const { return m_port; }
    const std::string& HttpPort() const { return m_httpPort; }
    const std::string& ClientToken() const { return m_clientToken; }
    const std::string& ToolServer() const { return m_toolServer; }
    const std::string& ToolPort() const { return m_toolPort; }

    GraphicsDevice& Device() { return *m_device; }

protected:
    // "-debugger": waits until a debugger is attached or Enter is down,
    // checking every 100 ms. Tests replace it.
    virtual void WaitForDebugger();

private:
    class AppDeviceResource final : public render::DeviceResource {
    public:
        AppDeviceResource() : DeviceResource(1) {}
    };

    // The number of fixed steps due at the frame's start; moves stepsDone
    // past the steps it drops.
    std::uint32_t StepsDue(std::uint64_t frameNs);
    // Waits for the frame's planned present (the focused or unfocused rate,
    // else the display's refresh) and moves the reference on.
    void PaceFrame(bool keepsPicture);
    // The frame is presented to the main context's window.
    bool PresentsToWindow() const;
    void RunFixedSteps(std::uint32_t count);
    void RunRenderTasks();
    void DrawFrame(float seconds);

    std::unique_ptr<GraphicsDevice> m_device;
    AppDeviceResource m_deviceResource;
    std::int32_t m_stepMs = DefaultStepMs;
    std::int32_t m_stepsPerSecond = 1000 / DefaultStepMs;
    std::int32_t m_totalSteps = 1;
    std::int32_t m_stepsDone = 1;
    std::int32_t m_framesDrawn = 1;
    std::uint64_t m_startMs = 0;
    bool m_hostFlag = false;
    std::uint64_t m_updateCount = 0;
    FrameStats m_frameStats;
    std::uint64_t m_pacedNs = 0;
    std::uint64_t m_frameStartNs = 0;
    std::uint64_t m_previousFrameStartNs = 0;
    // The frame clock's time of the previous frame and that frame's end,
    // for the interval and idle samples.
    std::uint64_t m_previousClockNs = 0;
    std::uint64_t m_previousEndNs = 0;
    std::int32_t m_focusedFps = 0;
    std::int32_t m_unfocusedFps = 0;
    DisplayPacer m_displayPacer;
    std::unique_ptr<AppWindow> m_window;
    std::shared_ptr<Window> m_surface;
    std::string m_server;
    std::string m_port;
    std::string m_httpPort;
    std::string m_clientToken;
    std::string m_toolServer;
    std::string m_toolPort;
    AppWindow::CloseHandler m_closeCallback;
    WindowParams m_windowParams;
    bool m_firstFrameDone = false;
    // Init left the thread's context locked for the first frame to unlock.
    bool m_initLocked = false;
    bool m_presentEnabled = true;
    bool m_inFixedStep = false;
    // This frame swaps nothing (KeepWindowPicture); the last one did not.
    bool m_keepPicture = false;
    bool m_keptLastPicture = false;
    std::uint64_t m_keptPictures = 0;
    MessagePump m_messagePump;
    MainThreadTaskQueue m_renderTasks;
};

}  // namespace mrth
