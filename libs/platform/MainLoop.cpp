/*
 * Drives the application pass by pass: host events, then input, then Update with the elapsed
 * seconds. The loop and the pump share the application's running flag; a pump that reports false
 * clears it, which ends the loop.
 */
#include "platform/MainLoop.h"

#include <cstdint>

#include "core/Clock.h"
#include "platform/Application.h"
#include "platform/InputRouter.h"
#include "platform/os/OsEvents.h"

namespace mrth {

bool PumpMessages(Application& application) {
    if (!os::PumpEvents()) application.SetRunning(false);
    return application.IsRunning();
}

void RunMainLoop(Application& application) {
    application.SetRunning(true);
    // The pump the application held before is dropped here.
    application.SetMessagePump([&application] { return PumpMessages(application); });

    std::uint64_t previous = NowNanoseconds();
    while (application.IsRunning()) {
        const std::uint64_t now = NowNanoseconds();
        if (!PumpMessages(application)) break;
        if (InputRouter* input = application.GetInput()) {
            input->UpdateTouchObservers();
            input->PollGamepads();
        }
        // Unsigned subtraction would wrap if the clock had not advanced past the last sample, so
        // that case counts as 0.
        const std::uint64_t elapsed = now > previous ? now - previous : 0;
        previous = now;
        application.Update(static_cast<float>(static_cast<double>(elapsed) * 1e-9));
    }
    application.SetRunning(false);
}

void PumpCurrentApplication() {
    Application* application = Application::Current();
    if (application == nullptr) return;
    (void)PumpMessages(*application);
    // Runs even when the pump has just cleared the running flag, so tasks already queued are still
    // drained.
    application->DrainMainThreadQueue();
}

}  // namespace mrth
