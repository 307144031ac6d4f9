#pragma once
// The touches currently down, and the observers that follow them.

#include <cstdint>
#include <set>

namespace mrth {

class TouchTracker;

class TouchObserver {
public:
    virtual ~TouchObserver() = default;
    virtual void OnTouchDown(TouchTracker& tracker, std::uint32_t id, float x, float y) = 0;
    virtual void OnTouchUp(TouchTracker& tracker, std::uint32_t id, float x, float y) = 0;
    virtual void OnTouchMove(TouchTracker& tracker, std::uint32_t id, float x, float y) = 0;
    // Once per frame, from the frame loop.
    virtual void Update() = 0;
};

// Main thread only.
class TouchTracker {
public:
    static constexpr std::uint32_t MaxTouchPoints = 256;

    struct Point {
        std::int32_t id = -1;  // -1: free
        float x = 0.0f;
        float y = 0.0f;
        std::uint64_t timeMs = 0;  // when the touch went down
    };

    TouchTracker();

    // Events for ids of MaxTouchPoints or more are ignored (false).
    bool TouchDown(std::uint32_t id, float x, float y);
    // Tells the observers only while the point is in use; the stored point
    // keeps its position from the touch down.
    bool TouchMove(std::uint32_t id, float x, float y);
    bool TouchUp(std::uint32_t id, float x, float y);

    // Frees every point and sets the count to 0, telling no one.
    void Reset();
    void UpdateObservers();

    // The observers are not owned; they are removed before they go.
    void AddObserver(TouchObserver* observer) { m_observers.insert(observer); }
    void RemoveObserver(TouchObserver* observer) { m_observers.erase(observer); }

    std::int32_t ActiveCount() const { return m_activeCount; }
    const Point& PointAt(std::uint32_t id) const { return m_points[id]; }

private:
    std::int32_t m_activeCount = 0;
    Point m_points[MaxTouchPoints];
    std::set<TouchObserver*> m_observers;
};

}  // namespace mrth
