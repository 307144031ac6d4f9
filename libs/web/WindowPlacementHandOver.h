#pragma once
// Carries the window placement from the main thread, which sees the window
// move, to the logic thread, which owns the preference sets. The main thread
// posts the latest placement record; the logic thread takes it on its tick
// and stores it in WindowSavedPosition with a deferred set, so a drag saves
// once after it settles. No item is touched by two threads.

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "web/PreferenceKinds.h"

namespace mrth::tarnwick {

class WindowPlacementHandOver {
public:
    static constexpr std::uint64_t SaveDelayMs = 500;

    // Main thread: replaces any placement not yet taken.
    void post(std::vector<std::uint8_t> placement);
    // Logic thread: hands the waiting placement, if any, to the item with a
    // SaveDelayMs deferred set. False when nothing was waiting.
    bool deliver(BlobPreference& windowSavedPosition);

private:
    std::mutex m_lock;
    std::optional<std::vector<std::uint8_t>> m_latest;
};

}  // namespace mrth::tarnwick
