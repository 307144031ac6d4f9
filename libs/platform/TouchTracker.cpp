/*
 * Keeps a fixed table of touch points indexed by touch id, with a count of those down, and passes
 * each event on to the registered observers. Observers are called synchronously in the set's
 * pointer order, not in the order they were added. One that removes itself during a call would
 * invalidate the iterator of the running loop.
 */
#include "platform/TouchTracker.h"

#include "core/Clock.h"

namespace mrth {

TouchTracker::TouchTracker() = default;

bool TouchTracker::TouchDown(std::uint32_t id, float x, float y) {
    if (id >= MaxTouchPoints) return false;
    ++m_activeCount;
    // Stored before the observers run, so they can already read the new point through the tracker.
    m_points[id] = {static_cast<std::int32_t>(id), x, y, NowNanoseconds() / 1'000'000};
    for (TouchObserver* observer : m_observers) observer->OnTouchDown(*this, id, x, y);
    return true;
}

bool TouchTracker::TouchMove(std::uint32_t id, float x, float y) {
    if (id >= MaxTouchPoints) return false;
    if (m_points[id].id != -1) {
        for (TouchObserver* observer : m_observers) observer->OnTouchMove(*this, id, x, y);
    }
    return true;
}

bool TouchTracker::TouchUp(std::uint32_t id, float x, float y) {
    if (id >= MaxTouchPoints) return false;
    if (m_activeCount > 0) --m_activeCount;
    for (TouchObserver* observer : m_observers) observer->OnTouchUp(*this, id, x, y);
    // Freed only after the observers have run: during OnTouchUp the point still holds its start
    // position and time, while the count is already lowered.
    m_points[id] = Point{};
    return true;
}

void TouchTracker::Reset() {
    for (Point& point : m_points) point = Point{};
    m_activeCount = 0;
}

void TouchTracker::UpdateObservers() {
    for (TouchObserver* observer : m_observers) observer->Update();
}

}  // namespace mrth
