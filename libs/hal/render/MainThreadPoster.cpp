/*
 * Keeps one process-wide function pointer for handing work over; posting loads it once into a
 * local, so a removal in between cannot make the call null.
 */
#include "hal/render/MainThreadPoster.h"

#include <atomic>
#include <utility>

namespace mrth::render {
namespace {

std::atomic<MainThreadPoster> s_poster{nullptr};

}  // namespace

void SetMainThreadPoster(MainThreadPoster poster) {
    s_poster.store(poster, std::memory_order_release);
}

bool PostToMainThread(MainThreadWork work) {
    const MainThreadPoster poster = s_poster.load(std::memory_order_acquire);
    if (poster == nullptr) return false;
    poster(std::move(work));
    return true;
}

}  // namespace mrth::render
