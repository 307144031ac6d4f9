// The main thread's frame: pacing, fixed steps, render tasks and the
// device frame.

#include "core/Clock.h"
#include "platform/FrameClock.h"
#include "platform/Window.h"
#include "platform/graphics/GraphicsApp.h"

namespace mrth {
namespace {

// The counters are 32-bit and read by other parts; they wrap rather than
// overflow.
void Increment(std::int32_t& counter) {
    counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
}

std::uint64_t Since(std::uint64_t now, std::uint64_t then) {
    return now > then ? now - then : 0;
}

// WaitForNextFrame with the period in nanoseconds; 0 does not wait.
std::uint64_t WaitForPeriod(std::uint64_t period, std::uint64_t reference, std::uint64_t now) {
    if (period == 0) return now;
    // Unsigned: a reference ahead of now (a fresh one) counts as late too.
    if (now - reference >= period) return now;
    // The planned time, not the wake-up time: a late wake-up keeps the
    // schedule, so the average rate stays exact.
    const std::uint64_t planned = reference + period;
    ProcessClock().SleepUntilPrecise(planned);
    return planned;
}

}  // namespace

std::uint64_t GraphicsApp::WaitForNextFrame(std::uint32_t rate, std::uint64_t reference,
                                            std::uint64_t now) {
    return WaitForPeriod(rate == 0 ? 0 : NanosecondsPerSecond / rate, reference, now);
}

bool GraphicsApp::PresentsToWindow() const {
    const std::shared_ptr<Window> view = m_window ? m_window->View() : nullptr;
    return view && m_presentEnabled && m_device->HasMainContext() &&
           view->GlWindow() == m_device->MainContextWindow();
}

void GraphicsApp::Update(float seconds) {
    BeginMainThreadFrame();
    DrainMainThreadQueue();
    if (!m_firstFrameDone) {
        OnFirstFrame();
        m_device->SelectBackBuffer();
        if (m_initLocked) {
            m_device->UnlockThreadContext();
            m_initLocked = false;
        }
        m_firstFrameDone = true;
    }

    m_previousFrameStartNs = m_frameStartNs;
    m_frameStartNs = NowNanoseconds();
    ++m_updateCount;
    const std::uint32_t steps = StepsDue(m_frameStartNs);

    const bool locked = m_device->LockThreadContext();
    HandleWindowResize();
    RunRenderTasks();
    RunFixedSteps(steps);
    m_keepPicture = false;
    DrawFrame(seconds);

    // A frame that keeps the window's picture swaps nothing.
    const bool keeps = m_keepPicture && PresentsToWindow();
    if (keeps) ++m_keptPictures;
    // The wait comes after the frame's work, right before its present: the
    // present then lands on the planned time however long the work took
    // (the same shape a synchronised swap gives). Waiting first would move
    // every present by its own frame's work.
    PaceFrame(keeps);
    m_keptLastPicture = keeps;
    if (PresentsToWindow() && !keeps) m_device->Present();
    Increment(m_framesDrawn);
    m_device->RunFrameEndHooks();
    if (locked) m_device->UnlockThreadContext();
}

void GraphicsApp::PaceFrame(bool keepsPicture) {
    const std::int32_t rate = HasFocus() ? m_focusedFps : m_unfocusedFps;
    const bool presents = PresentsToWindow();
    const std::int32_t refreshHz = presents ? m_window->DisplayRefreshHz() : 0;
    const std::uint64_t now = NowNanoseconds();
    std::uint64_t frameNs = now;
    if (rate > 0) {
        frameNs = WaitForNextFrame(static_cast<std::uint32_t>(rate), m_pacedNs, now);
    } else if (presents) {
        // No swap holds back a frame that swaps nothing.
        const std::uint64_t period = keepsPicture ? DisplayPacer::OwnPeriodNs(refreshHz)
                                                  : m_displayPacer.PeriodNs(refreshHz);
        frameNs = WaitForPeriod(period, m_pacedNs, now);
    }
    // Since the last frame began, that frame's swap is the one that may have
    // waited; when it swapped nothing the period says nothing of who paces.
    if (presents && !m_keptLastPicture) {
        m_displayPacer.AddFrame(m_frameStartNs, Since(NowNanoseconds(), now), refreshHz);
    } else {
        m_displayPacer.Forget();
    }
    m_pacedNs = frameNs;
}

std::uint32_t GraphicsApp::StepsDue(std::uint64_t frameNs) {
    // Modulo 2^32 like the counters: a clock behind startMs gives a huge
    // due count, which the limit below turns into exactly 100 steps.
    const std::uint64_t elapsedMs = frameNs / NanosecondsPerMillisecond - m_startMs;
    const auto due = static_cast<std::uint32_t>(elapsedMs / static_cast<std::uint64_t>(m_stepMs));
    std::uint32_t count = due - static_cast<std::uint32_t>(m_stepsDone);
    // Compared unsigned, so a negative count is large as well.
    if (count > MaxStepsPerFrame) {
        count = MaxStepsPerFrame;
        m_stepsDone = static_cast<std::int32_t>(due - MaxStepsPerFrame);
    }
    return count;
}

void GraphicsApp::RunRenderTasks() {
    MainThreadTask task;
    while (m_device->IsMainContextUsable() && m_renderTasks.Pop(task)) {
        task(*this);
        task.Reset();
    }
}

void GraphicsApp::RunFixedSteps(std::uint32_t count) {
    m_inFixedStep = true;
    for (std::uint32_t step = 0; step < count; ++step) {
        const bool last = step + 1 == count;
        FixedStep(last);
        m_frameStats.AddStep();
        Increment(m_totalSteps);
        Increment(m_stepsDone);
        if (!last && m_messagePump && !m_messagePump()) break;
    }
    m_inFixedStep = false;
}

void GraphicsApp::DrawFrame(float seconds) {
    if (!m_device->BeginFrame()) return;
    FrameClock& clock = FrameClock::Process();
    clock.Tick();
    const std::uint64_t clockNs = clock.NowNs();
    const std::uint64_t intervalNs = Since(clockNs, m_previousClockNs);
    const std::uint64_t idleNs = Since(clockNs, m_previousEndNs);
    Render(seconds);
    const std::uint64_t endNs = NowNanoseconds();
    m_frameStats.AddFrame(intervalNs, Since(endNs, clockNs), idleNs);
    m_frameStats.AddStepCount();
    m_device->EndFrame();
    m_previousClockNs = clockNs;
    m_previousEndNs = endNs;
}

}  // namespace mrth
