/*
 * Holds one process-wide address in an atomic, so any thread reads the last one stored, or null
 * before that.
 */
#include "core/MainFunction.h"

#include <atomic>

namespace mrth {
namespace {

std::atomic<const void*> s_mainFunction{nullptr};

}  // namespace

void SetMainFunctionAddress(const void* address) {
    s_mainFunction.store(address, std::memory_order_release);
}

const void* MainFunctionAddress() {
    return s_mainFunction.load(std::memory_order_acquire);
}

}  // namespace mrth
