#pragma once
// The lowest base of the application object: start parameters, the running
// and exit state, the application's reporter, and the main-thread task queue
// through which other threads hand work to the main thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/AppReportHandler.h"
#include "platform/AppParams.h"
#include "platform/MainThreadTask.h"
#include "platform/MainThreadTaskQueue.h"

namespace mrth {

class AppWindow;
class InputRouter;
class TextInputHook;
class Window;

// Drains the main thread's host events; false once a quit request arrived.
using MessagePump = std::function<bool()>;

class Application {
public:
    // Becomes the current reporter until destruction, which restores the
    // previous one.
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    virtual void CreateWindow(const AppParams& params);
    virtual void DestroyWindow();
    // ApplyParams, then OnStart.
    virtual bool Init(const AppParams& params);
    virtual void Shutdown();
    // Main thread, once per frame. The first call records the calling thread
    // as the main thread and names it "Main"; then the queue is drained and
    // OnFrame runs.
    virtual void Update(float seconds);
    virtual void ResetFrameStats();
    virtual void SetRunning(bool running);
    virtual InputRouter* GetInput();
    virtual AppWindow* GetWindow();
    // Ownership of the window passes to the application; the base keeps
    // none, derived classes that own a window override this.
    virtual void SetWindow(AppWindow* window);
    virtual Window* GetSurface();
    virtual void SetSurface(std::shared_ptr<Window> surface);
    virtual void ApplyParams(const AppParams& params);
    virtual void ResetInputState();
    virtual void OnAudioMute();
    virtual void OnAudioUnmute();
    // The platform's own text entry (an on-screen keyboard), which the title
    // screen's text-input requests reach on the main thread; null where
    // there is none, as on this desktop.
    virtual TextInputHook* GetTextInputHook();
    // Installs the pump and hands back the one held before (the base holds
    // none and drops the given one).
    virtual MessagePump SetMessagePump(MessagePump pump);
    virtual void SetHostFlag(bool on);
    virtual bool GetHostFlag() const;
    virtual void SetPresentEnabled(bool on);
    virtual bool IsPresentEnabled() const;
    virtual bool OnStart(const AppParams& params);
    virtual void OnFrame() = 0;

    // Runs the task on the main thread: at once when called there, else at
    // the main thread's next drain. Nothing wakes the main thread.
    void RunOnMainThread(MainThreadTask task);

    // Runs the task on the main thread and returns once it has run. The task
    // is used in place, not copied. On the main thread it runs at once.
    template <typename Task>
    void RunOnMainThreadAndWait(Task&& task) {
        using Stored = std::remove_reference_t<Task>;
        RunAndWait(const_cast<void*>(static_cast<const void*>(std::addressof(task))),
                   [](void* stored, Application& application) {
                       (*static_cast<Stored*>(stored))(application);
                   });
    }

    // Main thread: runs every queued task, tasks queued meanwhile included.
    void DrainMainThreadQueue();

    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
    bool IsExitRequested() const { return m_exitRequested.load(std::memory_order_acquire); }
    void SetExitRequested(bool requested) {
        m_exitRequested.store(requested, std::memory_order_release);
    }
    std::int32_t ExitCode() const { return m_exitCode.load(std::memory_order_acquire); }
    void SetExitCode(std::int32_t code) { m_exitCode.store(code, std::memory_order_release); }

    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    std::uint8_t WindowFlag() const { return m_windowFlag; }
    InstanceHandle Instance() const { return m_instance; }
    const std::vector<std::string>& Arguments() const { return m_arguments; }

    // The application the frame loop and the main-thread pump serve; null
    // outside the program entry's lifetime of the object.
    static Application* Current();
    static void SetCurrent(Application* application);

protected:
    // The first call records the calling thread as the main thread and
    // names it "Main"; later calls do nothing. Update overrides call it first.
    void BeginMainThreadFrame();

private:
    using WaitInvokeFn = void (*)(void* task, Application& application);
    void RunAndWait(void* task, WaitInvokeFn invoke);

    std::atomic<bool> m_exitRequested{false};
    std::atomic<bool> m_running{false};
    std::int32_t m_width = 1280;
    std::int32_t m_height = 720;
    std::uint8_t m_windowFlag = 1;
    InstanceHandle m_instance = nullptr;
    std::vector<std::string> m_arguments;
    AppReportHandler m_reporter;
    std::atomic<std::int32_t> m_exitCode{0};
    bool m_mainThreadRecorded = false;
    MainThreadTaskQueue m_taskQueue;
};

}  // namespace mrth
