/*
 * Holds one process-wide callback; PumpMainThread loads it once, so the null check and the call
 * use the same pointer even during a replacement.
 */
#include "core/MainThreadPump.h"

#include <atomic>

#include "core/ThreadRecord.h"

namespace mrth {
namespace {

std::atomic<MainThreadPumpFn> s_pump{nullptr};

}  // namespace

void SetMainThreadPump(MainThreadPumpFn pump) {
    s_pump.store(pump, std::memory_order_release);
}

void PumpMainThread() {
    const MainThreadPumpFn pump = s_pump.load(std::memory_order_acquire);
    if (pump != nullptr && IsMainThread()) pump();
}

}  // namespace mrth
