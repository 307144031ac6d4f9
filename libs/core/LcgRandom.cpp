/*
 * Every draw goes through LcgNextState, which steps the one shared seed; the bounded and plain
 * draws use its upper 15 bits.
 */
#include "core/LcgRandom.h"

#include <atomic>

namespace mrth {
namespace {
std::atomic<std::int32_t> g_seed{LcgInitialSeed};
}  // namespace

std::int32_t LcgNextState() {
    const std::int32_t seed = LcgStep(g_seed.load(std::memory_order_relaxed), LcgMultiplier);
    g_seed.store(seed, std::memory_order_relaxed);
    return seed;
}

std::int32_t LcgNextInt(std::int32_t bound) {
    const std::int32_t seed = LcgNextState();
    // With bound 10, a draw of 16384 gives 163840 >> 15 = 5. Bounds up to 65536 keep the product
    // below 2^31.
    const auto product = static_cast<std::uint32_t>(bound) * static_cast<std::uint32_t>(seed >> 15);
    return static_cast<std::int32_t>(product) >> 15;
}

std::int32_t LcgNextDraw() {
    return LcgNextState() >> 15;
}

std::int32_t LcgSeed() {
    return g_seed.load(std::memory_order_relaxed);
}

void SetLcgSeed(std::int32_t seed) {
    g_seed.store(seed, std::memory_order_relaxed);
}

}  // namespace mrth
