#include "tarnwick/morvith3/pix/PngLimits.h"

#include <algorithm>
#include <atomic>

namespace mrth::tarnwick {
namespace {

std::atomic<std::uint32_t> g_maxWidth{PngLimits::DefaultMaxSide};
std::atomic<std::uint32_t> g_maxHeight{PngLimits::DefaultMaxSide};

}  // namespace

void SetPngLimits(PngLimits limits) {
    g_maxWidth.store(std::max<std::uint32_t>(limits.maxWidth, 1), std::memory_order_relaxed);
    g_maxHeight.store(std::max<std::uint32_t>(limits.maxHeight, 1), std::memory_order_relaxed);
}

PngLimits CurrentPngLimits() {
    PngLimits limits;
    limits.maxWidth = g_maxWidth.load(std::memory_order_relaxed);
    limits.maxHeight = g_maxHeight.load(std::memory_order_relaxed);
    return limits;
}

}  // namespace mrth::tarnwick
