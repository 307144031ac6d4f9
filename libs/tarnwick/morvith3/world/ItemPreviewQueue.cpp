/*
 * Collects previews in one mutex-guarded list shared by the process. Pushing appends; flushing
 * takes the whole list at once and then hands the entries out with the lock released.
 */
#include "tarnwick/morvith3/world/ItemPreviewQueue.h"

#include <mutex>
#include <utility>
#include <vector>

namespace mrth::tarnwick {
namespace {

struct PendingPreviews {
    std::mutex mutex;
    std::vector<ItemPreviewQueue::Preview> list;
};

PendingPreviews& pending() {
    static PendingPreviews previews;
    return previews;
}

}  // namespace

void ItemPreviewQueue::push(Preview preview) {
    PendingPreviews& previews = pending();
    const std::lock_guard lock(previews.mutex);
    previews.list.push_back(std::move(preview));
}

void ItemPreviewQueue::flush(const Consumer& consumer) {
    std::vector<Preview> taken;
    {
        PendingPreviews& previews = pending();
        const std::lock_guard lock(previews.mutex);
        // Previews pushed from here on wait for the next flush, even those the consumer pushes.
        taken.swap(previews.list);
    }
    // The consumer runs outside the lock: it may push again.
    for (const Preview& preview : taken) {
        // Without a consumer the taken previews are simply released.
        if (consumer) consumer(preview);
    }
}

bool hasPendingEntries() {
    // A snapshot: another thread may push right after the count.
    return ItemPreviewQueue::pendingCount() != 0;
}

std::size_t ItemPreviewQueue::pendingCount() {
    PendingPreviews& previews = pending();
    const std::lock_guard lock(previews.mutex);
    return previews.list.size();
}

}  // namespace mrth::tarnwick
