/*
 * Keeps the one listener in an atomic pointer; a thread that loads it also sees what was written
 * before it was set.
 */
#include "core/CrashListener.h"

#include <atomic>

namespace mrth {
namespace {

std::atomic<CrashListener*> s_listener{nullptr};

}  // namespace

CrashListener* CurrentCrashListener() { return s_listener.load(std::memory_order_acquire); }

void SetCrashListener(CrashListener* listener) {
    s_listener.store(listener, std::memory_order_release);
}

}  // namespace mrth
