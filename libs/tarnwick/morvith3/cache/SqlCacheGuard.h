#pragma once
// The disk-cache writers run their work in a guarded section: a crash there
// marks the writer's slot as failed and hands the report to the crash
// listener before the process-wide path, which then adds no second report.

#include <atomic>
#include <cstdint>

#include "core/GuardedSection.h"

namespace mrth::tarnwick {

class SqlCacheGuard {
public:
    static constexpr std::int32_t Slots = 63;

    // Runs body in the guarded section of writer slot (0 to 62).
    template <class Body>
    static void Run(std::int32_t slot, Body&& body) {
        RunGuarded(&OnCrash, &FailedFlag(slot), static_cast<Body&&>(body));
    }

    // True once a crash was reported inside the slot's section.
    [[nodiscard]] static bool HasFailed(std::int32_t slot) { return FailedFlag(slot).load(); }

    // The notifier: marks the slot, passes the report on, answers false so
    // the crash goes on to end the process.
    static bool OnCrash(CrashReport& report, void* context);

private:
    static std::atomic<bool>& FailedFlag(std::int32_t slot);
};

}  // namespace mrth::tarnwick
