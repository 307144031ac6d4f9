#include "web/GamePreferencePair.h"

namespace mrth::tarnwick {
namespace {

GamePreferencePair g_pair;
std::atomic<bool> g_created{false};

}  // namespace

GamePreferencePair* GamePreferencePair::find() {
    return g_created.load(std::memory_order_acquire) ? &g_pair : nullptr;
}

GamePreferencePair& GamePreferencePair::ensure() {
    // The storage is zeroed from the start and untouched until created, so
    // creating is only publishing it.
    g_created.store(true, std::memory_order_release);
    return g_pair;
}

}  // namespace mrth::tarnwick
