#include "tarnwick/morvith3/cache/SqlCacheGuard.h"

#include <array>

#include "core/CrashListener.h"

namespace mrth::tarnwick {

std::atomic<bool>& SqlCacheGuard::FailedFlag(std::int32_t slot) {
    // Slots past the table share the last flag rather than reach outside it.
    static std::array<std::atomic<bool>, Slots> s_failed{};
    const std::int32_t at = slot < 0 ? 0 : (slot >= Slots ? Slots - 1 : slot);
    return s_failed[static_cast<std::size_t>(at)];
}

bool SqlCacheGuard::OnCrash(CrashReport& report, void* context) {
    static_cast<std::atomic<bool>*>(context)->store(true);
    if (CrashListener* listener = CurrentCrashListener()) listener->OnCrash(report);
    return false;
}

}  // namespace mrth::tarnwick
