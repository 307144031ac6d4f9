/*
 * Holds one process-wide float behind an atomic; relaxed order is enough because no other data is
 * published through it.
 */
#include "hal/render/ApplicationTime.h"

#include <atomic>

namespace mrth::render {
namespace {

std::atomic<float> s_applicationSeconds{0.0f};

}  // namespace

float ApplicationSeconds() {
    return s_applicationSeconds.load(std::memory_order_relaxed);
}

void SetApplicationSeconds(float seconds) {
    s_applicationSeconds.store(seconds, std::memory_order_relaxed);
}

}  // namespace mrth::render
