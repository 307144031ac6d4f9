/*
 * Copies the calling thread's return addresses into the caller's array. The walk fills a fixed
 * local buffer under a process-wide lock, and the wanted range is cut out afterwards.
 */
#include "core/CallStackCapture.h"

#include <algorithm>
#include <mutex>

#include "platform/os/OsBacktrace.h"

namespace mrth {
namespace {

// Skipped frames count towards this limit, as skipping happens after the walk.
constexpr std::uint32_t MaxCapturedFrames = 256;

std::recursive_mutex& CaptureLock() {
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace

std::uint16_t CaptureStackBackTrace(std::uint32_t skip, std::uint32_t count, void** out) {
    if (out == nullptr) return 0;
    std::fill(out, out + count, nullptr);
    void* frames[MaxCapturedFrames];
    std::size_t got = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(CaptureLock());
        got = os::CaptureBacktrace(frames, MaxCapturedFrames);
    }
    // Frame 0 is this function.
    const std::size_t first = std::min<std::size_t>(got, std::size_t{1} + skip);
    // With got 10, skip 2 and count 4, first is 3 and frames 3 to 6 are stored. When skip reaches
    // past the walk, first equals got and the result is 0.
    const std::size_t stored = std::min<std::size_t>(got - first, count);
    std::copy(frames + first, frames + first + stored, out);
    return static_cast<std::uint16_t>(stored);
}

}  // namespace mrth
