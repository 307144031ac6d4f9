/*
 * Turns per-frame timings into rates of three kinds: means over rings of 15 frames, a running mean
 * since the last reset, and a rate over a window of recent intervals. AddFrame feeds all three
 * from one interval, while AddStepCount divides the same interval ring by its own ring of step
 * counts. Its result therefore depends on whether it runs before or after AddFrame in a frame.
 */
#include "platform/FrameStats.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace mrth {
namespace {

constexpr std::size_t InitialRecentFrames = 4096;

template <typename Ring>
std::uint64_t RingSum(const Ring& ring) {
    return std::accumulate(ring.begin(), ring.end(), std::uint64_t{0});
}

float NanosecondsToMs(std::uint64_t nanoseconds) {
    return static_cast<float>(static_cast<double>(nanoseconds) * 1e-6);
}

}  // namespace

FrameStats::FrameStats() : m_recent(InitialRecentFrames) {}

void FrameStats::AddFrame(std::uint64_t intervalNs, std::uint64_t drawNs, std::uint64_t idleNs) {
    m_intervalRing[m_ringIndex] = intervalNs;
    m_drawRing[m_ringIndex] = drawNs;
    m_idleRing[m_ringIndex] = idleNs;
    m_ringIndex = (m_ringIndex + 1) % RingSize;

    // Zero slots of a ring not yet full count: the Part divides by 15 always.
    m_averageDrawMs = NanosecondsToMs(RingSum(m_drawRing) / RingSize);
    m_averageIdleMs = NanosecondsToMs(RingSum(m_idleRing) / RingSize);

    // The sum is divided by 15 from the first frame on: a single 15 ms frame gives a mean of 1 ms
    // and a rate of 1000.
    const std::uint64_t meanIntervalNs = RingSum(m_intervalRing) / RingSize;
    if (meanIntervalNs >= 1) {
        m_fps = 1e9f / static_cast<float>(meanIntervalNs);
        if (m_fps > static_cast<float>(m_maxFps)) m_maxFps = static_cast<std::int32_t>(m_fps);
        if (m_fps < static_cast<float>(m_minFps)) m_minFps = static_cast<std::int32_t>(m_fps);
    }

    const float intervalMs = NanosecondsToMs(intervalNs);
    // Extends the mean without storing old frames: after 2 frames with a mean of 10 ms, one of 16
    // ms gives (2 * 10 + 16) / 3 = 12 ms.
    m_runningMeanMs = (static_cast<float>(m_frameCount) * m_runningMeanMs + intervalMs) /
                      static_cast<float>(m_frameCount + 1);
    ++m_frameCount;
    if (m_runningMeanMs >= 1.0f) {
        m_averageFps = static_cast<std::int32_t>(1000.0f / m_runningMeanMs);
    }

    PushRecent(intervalMs);
    UpdateWindowFps();
}

void FrameStats::AddStepCount() {
    m_stepRing[m_stepRingIndex] = static_cast<std::uint32_t>(m_stepsThisFrame);
    m_stepsThisFrame = 0;
    m_stepRingIndex = (m_stepRingIndex + 1) % RingSize;
    const std::uint64_t intervalSum = RingSum(m_intervalRing);
    const std::uint64_t stepSum = RingSum(m_stepRing);
    if (stepSum == 0) {
        // Nanoseconds per step would be infinite: no steps, a rate of 0.
        if (intervalSum != 0) m_stepsPerSecond = 0.0f;
        return;
    }
    // For 15 frames of 16 ms holding 30 steps, 240 ms / 30 is 8,000,000 ns per step, or 125 steps
    // per second.
    const float nanosecondsPerStep = static_cast<float>(intervalSum) / static_cast<float>(stepSum);
    if (nanosecondsPerStep >= 1.0f) m_stepsPerSecond = 1e9f / nanosecondsPerStep;
}

// The minimum starts at the largest value so that the next rate can lower it. The 15-frame rings
// and the rates taken from them are kept.
void FrameStats::Reset() {
    m_averageFps = 0;
    m_windowFps = 0;
    m_minFps = std::numeric_limits<std::int32_t>::max();
    m_maxFps = 0;
    m_recentFirst = 0;
    m_recentCount = 0;
    m_runningMeanMs = 0.0f;
    m_frameCount = 0;
}

void FrameStats::PushRecent(float intervalMs) {
    if (m_recentCount == m_recent.size()) {
        // Unroll into a larger ring, oldest last as before.
        std::vector<float> grown(m_recent.size() * 2);
        // Entries move up by one, leaving slot 0 free for the new interval that is stored below.
        for (std::size_t i = 0; i < m_recentCount; ++i) {
            grown[i + 1] = m_recent[(m_recentFirst + i) % m_recent.size()];
        }
        m_recent.swap(grown);
        m_recentFirst = 1;
    }
    // Adding the size before subtracting keeps the unsigned index from wrapping: from 0 in a ring
    // of 4096 it steps to 4095.
    m_recentFirst = (m_recentFirst + m_recent.size() - 1) % m_recent.size();
    m_recent[m_recentFirst] = intervalMs;
    ++m_recentCount;
}

void FrameStats::UpdateWindowFps() {
    // Walk newest first; the first frame reached once the sum already exceeds
    // the window is dropped with all older ones, so the frame that crosses
    // the window stays.
    float sum = 0.0f;
    std::size_t kept = 0;
    // With frames of 2000 ms the sums run 2000, 4000, 6000: the third is still added because 4000
    // is within 5000, and the walk stops there with 3 kept.
    while (kept < m_recentCount && sum <= static_cast<float>(WindowMs)) {
        sum += m_recent[(m_recentFirst + kept) % m_recent.size()];
        ++kept;
    }
    m_recentCount = kept;
    if (kept == 0) return;
    const float meanMs = sum / static_cast<float>(kept);
    if (meanMs >= 1.0f) m_windowFps = static_cast<std::int32_t>(std::lround(1000.0f / meanMs));
}

}  // namespace mrth
