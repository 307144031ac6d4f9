#pragma once
// Frame statistics of the frame loop: rates over the last 15 frames, a
// running mean since the last reset and a rate over about the last five
// seconds. Main thread only. Nothing allocates per frame.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mrth {

class FrameStats {
public:
    static constexpr std::size_t RingSize = 15;
    static constexpr std::int32_t WindowMs = 5000;

    FrameStats();

    // Records one frame: its interval, the time from its start to the end of
    // drawing and the idle time before it, all in nanoseconds.
    void AddFrame(std::uint64_t intervalNs, std::uint64_t drawNs, std::uint64_t idleNs);
    // Counts one fixed step in the current frame.
    void AddStep() { ++m_stepsThisFrame; }
    // Moves the current frame's step count into the step ring.
    void AddStepCount();
    void Reset();

    float Fps() const { return m_fps; }
    float StepsPerSecond() const { return m_stepsPerSecond; }
    std::int32_t AverageFps() const { return m_averageFps; }
    std::int32_t WindowFps() const { return m_windowFps; }
    // 0 before the first Reset; the largest 32-bit value right after one.
    std::int32_t MinFps() const { return m_minFps; }
    std::int32_t MaxFps() const { return m_maxFps; }
    std::int32_t StepsThisFrame() const { return m_stepsThisFrame; }
    float AverageDrawMs() const { return m_averageDrawMs; }
    float AverageIdleMs() const { return m_averageIdleMs; }
    float RunningMeanMs() const { return m_runningMeanMs; }
    std::size_t RecentFrameCount() const { return m_recentCount; }

private:
    void PushRecent(float intervalMs);
    void UpdateWindowFps();

    float m_fps = 0.0f;
    float m_stepsPerSecond = 0.0f;
    std::int32_t m_averageFps = 0;
    std::int32_t m_windowFps = 0;
    std::int32_t m_minFps = 0;
    std::int32_t m_maxFps = 0;
    std::int32_t m_stepsThisFrame = 0;
    std::array<std::uint64_t, RingSize> m_intervalRing{};
    std::array<std::uint64_t, RingSize> m_drawRing{};
    std::array<std::uint64_t, RingSize> m_idleRing{};
    std::array<std::uint32_t, RingSize> m_stepRing{};
    std::size_t m_ringIndex = 0;
    std::size_t m_stepRingIndex = 0;
    float m_runningMeanMs = 0.0f;
    std::uint32_t m_frameCount = 0;
    float m_averageDrawMs = 0.0f;
    float m_averageIdleMs = 0.0f;
    // Intervals (ms) covering the last WindowMs, newest first: a ring whose
    // storage only grows (4096 to start), so steady frames allocate nothing.
    std::vector<float> m_recent;
    std::size_t m_recentFirst = 0;
    std::size_t m_recentCount = 0;
};

}  // namespace mrth
