/*
 * Supplies the default behaviour of the application object and its hand-over of work to the main
 * thread. Most of the virtual methods do nothing or return a neutral value, so a derived class
 * overrides just what it supports. Other threads push tasks into a queue, which the frame update
 * empties before it runs the frame itself; a blocking variant also waits until its task has run.
 */
#include "platform/Application.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "core/ThreadRecord.h"

namespace mrth {
namespace {

// Stored with release and loaded with acquire, so a thread that gets the pointer also sees the
// writes made to the object before it was set.
std::atomic<Application*> s_current{nullptr};

}  // namespace

Application::Application() = default;

Application::~Application() = default;

void Application::CreateWindow(const AppParams&) {}

void Application::DestroyWindow() {}

bool Application::Init(const AppParams& params) {
    // The parameters go in first, so that OnStart already finds the size and arguments in place.
    ApplyParams(params);
    return OnStart(params);
}

void Application::Shutdown() {}

void Application::Update(float) {
    BeginMainThreadFrame();
    // Draining before OnFrame lets the frame see the effects of tasks queued since the last one.
    DrainMainThreadQueue();
    OnFrame();
}

void Application::ResetFrameStats() {}

void Application::SetRunning(bool running) {
    m_running.store(running, std::memory_order_release);
}

InputRouter* Application::GetInput() {
    return nullptr;
}

AppWindow* Application::GetWindow() {
    return nullptr;
}

void Application::SetWindow(AppWindow*) {}

Window* Application::GetSurface() {
    return nullptr;
}

void Application::SetSurface(std::shared_ptr<Window>) {}

void Application::ApplyParams(const AppParams& params) {
    m_width = params.width;
    m_height = params.height;
    m_windowFlag = params.windowFlag;
    m_instance = params.instance;
    m_arguments = params.arguments;
}

void Application::ResetInputState() {}

void Application::OnAudioMute() {}

void Application::OnAudioUnmute() {}

TextInputHook* Application::GetTextInputHook() {
    return nullptr;
}

MessagePump Application::SetMessagePump(MessagePump) {
    return {};
}

void Application::SetHostFlag(bool) {}

bool Application::GetHostFlag() const {
    return false;
}

void Application::SetPresentEnabled(bool) {}

bool Application::IsPresentEnabled() const {
    return true;
}

bool Application::OnStart(const AppParams&) {
    return true;
}

void Application::RunOnMainThread(MainThreadTask task) {
    if (IsMainThread()) {
        task(*this);
        return;
    }
    m_taskQueue.Push(std::move(task));
}

// Blocks until the main thread drains its queue, so the caller must not hold a lock that the main
// thread or the task needs.
void Application::RunAndWait(void* task, WaitInvokeFn invoke) {
    // The main thread was recorded during static initialisation, so a call
    // there runs at once instead of waiting for itself.
    if (IsMainThread()) {
        invoke(task, *this);
        return;
    }
    // The handshake lives on this stack. The main thread sets the flag and
    // wakes us while holding the mutex, so we cannot see the flag, return and
    // destroy these objects while it still touches them.
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
    // The captured references stay valid only because the caller does not return before done is
    // set. The task itself runs before the mutex is taken.
    m_taskQueue.Push([task, invoke, &mutex, &condition, &done](Application& application) {
        invoke(task, application);
        std::lock_guard<std::mutex> guard(mutex);
        done = true;
        condition.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers both a task that finished before this wait began and a spurious wakeup.
    condition.wait(lock, [&done] { return done; });
}

void Application::DrainMainThreadQueue() {
    m_taskQueue.Drain(*this);
}

Application* Application::Current() {
    return s_current.load(std::memory_order_acquire);
}

void Application::SetCurrent(Application* application) {
    s_current.store(application, std::memory_order_release);
}

void Application::BeginMainThreadFrame() {
    if (m_mainThreadRecorded) return;
    m_mainThreadRecorded = true;
    SetMainThreadId(CurrentThreadId());
    SetCurrentThreadName(MainThreadName);
}

}  // namespace mrth
