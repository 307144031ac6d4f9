/*
 * Implements a one-slot mailbox in which an empty optional means nothing is waiting.
 */
#include "web/WindowPlacementHandOver.h"

#include <utility>

namespace mrth::tarnwick {

void WindowPlacementHandOver::post(std::vector<std::uint8_t> placement) {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_latest = std::move(placement);
}

bool WindowPlacementHandOver::deliver(BlobPreference& windowSavedPosition) {
    std::optional<std::vector<std::uint8_t>> placement;
    {
        // Swapping with an empty optional takes the record and clears the slot; the lock ends
        // before setDeferred, so post never waits for it.
        const std::lock_guard<std::mutex> guard(m_lock);
        placement.swap(m_latest);
    }
    if (!placement) return false;
    return windowSavedPosition.setDeferred(*placement, SaveDelayMs);
}

}  // namespace mrth::tarnwick
