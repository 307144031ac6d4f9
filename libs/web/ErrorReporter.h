#pragma once
// Client error reports. This is the seam the crash listener's start-up step
// reports through; the reporter that sends to the web endpoint replaces the
// bodies. Until then no base address is configured, so Report sends nothing.

#include <string>

namespace mrth {

class ErrorReporter {
public:
    // Set by the reporter's static set-up, cleared by its teardown at exit.
    static bool IsEnabled();

    // Sends one error report with text and the captured frames (or none)
    // synchronously on the calling thread; nothing while no base address is
    // configured.
    static void Report(const std::string& text, const void* const* frames, int frameCount);
};

}  // namespace mrth
